/** Built-in texts of the login screen (used when no lookup is given, and as its defaults). */
export const LOGIN_TEXTS: Record<string, string> = {
  'login.company': '公司名称',
  'login.companyPlaceholder': '请输入公司名称',
  'login.username': '用户名',
  'login.usernamePlaceholder': '请输入用户名',
  'login.password': '密码',
  'login.passwordPlaceholder': '请输入密码',
  'login.fillAll': '请填写所有字段',
  'login.signIn': '登录',
  'login.signingIn': '登录中...',
  'login.savePasswordPrompt': '是否保存密码到本设备？',
  'login.savePasswordYes': '保存',
  'login.savePasswordNo': '不保存',
  'login.savedPasswordHint': '已保存密码 · 点击清除',
  'login.ssoEnforced': '该企业已启用强制 SSO 登录,请使用下方第三方账号登录',
  'login.clearHistory': '清除本设备登录历史',
  'login.enterprise': '企业:',
  'login.registerLink': '没有账号？立即注册',
  'login.dataProtected': '您的数据受 AES-256 加密保护',
  'login.featureSecurity': '🔒 企业级安全',
  'login.featureMultiAccount': '👥 多账号管理',
  'login.featureCloudSync': '☁️ 云端同步',
  'login.loginFailed': '登录失败,请重试',
  or: '或',
  'login.orUseSso': '使用第三方账号登录',
  'login.ssoNeedCompany': '请先输入公司名称,再使用第三方账号登录',
  'loginWith.feishu': '使用飞书登录',
  'loginWith.dingtalk': '使用钉钉登录',
  'loginWith.wecom': '使用企业微信登录',
};

export type TextLookup = (key: string, defaultValue: string) => string | null | undefined;

/** Looks a text up: the caller's lookup first, then the built-in text, then the key itself. */
export function lookupText(t: TextLookup | undefined, key: string): string {
  const builtIn = LOGIN_TEXTS[key];
  if (!t) return builtIn ?? key;
  const answer = t(key, builtIn ?? key);
  return answer || builtIn || key;
}

/** Reason texts of the SSO result page. */
export const SSO_REASON_TEXTS: Record<string, string> = {
  not_found: '该邮箱未加入企业花名册,请联系管理员添加员工后再登录',
  not_provisioned: '您的账号未在 lumora 开通,请联系管理员开启 JIT 自动开通或先手动添加员工',
  left: '员工已离职,无权登录',
  enterprise_disabled: '企业账号已停用,请联系商务恢复',
  no_company: '未找到该公司或企业未启用 SSO,请在登录页核对公司名称后重试',
  no_email: '飞书/钉钉/企微 未返回邮箱,无法定位员工',
  no_binding: '该账号尚未绑定 SSO:请先用密码登录;若你的邮箱与企业花名册一致,下次 SSO 登录将自动完成绑定,否则请联系管理员核对邮箱',
  provider_error: '第三方平台错误,请稍后重试或联系管理员',
  linked: '飞书绑定成功',
  link_failed: '飞书绑定失败(该飞书账号可能已绑定其他用户)',
  state_mismatch: '此登录结果不是本窗口发起的 SSO 登录,已拒绝。如需登录,请回到登录页重新发起',
  unknown: 'SSO 登录失败',
};

/** Texts of the question asked before an SSO result replaces another signed-in user. */
export const SSO_SWITCH_TEXTS = {
  question: '当前已登录另一个账号。要退出该账号并以此 SSO 账号登录吗？',
  switch: '切换账号',
  keep: '保持当前账号',
};

export const SSO_SUCCESS_REASONS = new Set(['linked']);
