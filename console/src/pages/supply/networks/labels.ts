/**
 * The supply pages' codes as words: ad formats, systems, how a network
 * authorises, how finely it reports revenue, and the credential fields the
 * networks ask for. A code without a word is shown as it is.
 */

function lookup(words: Readonly<Record<string, string>>, code: unknown): string {
  if (typeof code !== 'string' || code === '') return '--';
  return Object.prototype.hasOwnProperty.call(words, code) ? words[code] : code;
}

export const AD_FORMAT_LABELS: Readonly<Record<string, string>> = {
  banner: '横幅',
  feed: '信息流',
  interstitial: '插屏',
  rewarded: '激励视频',
  splash: '开屏',
  native: '原生',
};

export const SYSTEM_LABELS: Readonly<Record<string, string>> = {
  android: 'Android',
  ios: 'iOS',
  web: '网页',
  h5: 'H5',
};

export const AUTH_TYPE_LABELS: Readonly<Record<string, string>> = {
  oauth: 'OAuth 授权',
  api_key: '接口密钥',
  'partner-id': '合作方编号',
};

export const GRANULARITY_LABELS: Readonly<Record<string, string>> = {
  'account-daily': '账户日报',
  'site-daily': '站点日报',
  'ad-unit-daily': '广告位日报',
};

/** Credential fields by field code; the network's own label is kept for codes not listed. */
export const CREDENTIAL_FIELD_LABELS: Readonly<Record<string, string>> = {
  publisherId: '发布商 ID',
  oauth: '谷歌账号',
  clientId: 'AdSense 客户端',
  reportKey: '报表密钥',
  sdkKey: 'SDK 密钥',
  organizationId: '组织',
  apiKey: 'API 密钥',
  userId: '用户 ID',
  securityKey: '安全密钥',
  partnerId: '合作方 ID',
  reportEndpoint: '报表接口地址',
};

/** Help under a credential field, by field code; format examples such as "pub-…" stay the network's own. */
export const CREDENTIAL_FIELD_HELP: Readonly<Record<string, string>> = {
  reportKey: '保存在密钥库中',
  reportEndpoint: '仅限 HTTPS',
};

export const adFormatLabel = (code: unknown) => lookup(AD_FORMAT_LABELS, code);
export const systemLabel = (code: unknown) => lookup(SYSTEM_LABELS, code);
export const authTypeLabel = (code: unknown) => lookup(AUTH_TYPE_LABELS, code);
export const granularityLabel = (code: unknown) => lookup(GRANULARITY_LABELS, code);

/** Whether a code has a word here; a code without one is shown marked as a code. */
export function hasWord(words: Readonly<Record<string, string>>, code: unknown): boolean {
  return typeof code === 'string' && Object.prototype.hasOwnProperty.call(words, code);
}
