import type { GlossaryEntry } from '../matcher';

/** Chinese for the English texts of the ops pages (alerts, open API, audit trail) and of the yield proposals and copilot pages. */
export const opsGlossary: readonly GlossaryEntry[] = [
  // alerts: rule form checks, row actions, the page's fallback and the backend's refusals
  ['Metric is required', '请填写检查指标'],
  ['Threshold is required', '请填写阈值'],
  ['Threshold must be numeric', '阈值必须是数字'],
  ['Window is required', '请填写检查周期'],
  ['Operator is required', '请填写判断条件'],
  ['Channel is required', '请填写通知渠道'],
  ['Target is required', '请填写接收地址'],
  ['Alert operation failed', '预警操作失败'],
  ['Enable', '启用'],
  ['op must be gt, gte, lt, lte or eq', '判断条件必须是 gt、gte、lt、lte 或 eq'],
  ['windowSpec must be a span such as 1d, 7d or 12h', '检查周期必须是 1d、7d 或 12h 这样的时间跨度'],
  ['windowSpec may cover at most 90 days', '检查周期最多 90 天'],
  ["channel names hold lower-case letters, digits, '_' and '-'", '通知渠道只能包含小写字母、数字、_ 和 -'],
  ['target of the email channel must be an e-mail address', '邮件渠道的接收地址必须是邮箱地址'],
  ['target of the webhook channel must be an http(s) address', '网络回调渠道的接收地址必须是 http(s) 地址'],
  ['alert rules of another enterprise are read-only', '其他企业的预警规则只能查看，不能修改'],
  // open API: form checks, fallbacks and states
  ['At least one scope is required', '至少填写一个可访问范围'],
  ['Webhook URL must start with http:// or https://', '通知地址必须以 http:// 或 https:// 开头'],
  ['At least one event is required', '至少填写一个通知事件'],
  ['Unnamed key', '未命名密钥'],
  ['unknown', '未知'],
  ['retrying', '重试中'],
  ['expiresAt must be an ISO 8601 time', '过期时间必须是 ISO 8601 时间'],
  ['expiresAt must be in the future', '过期时间必须晚于当前时间'],
  ['only a failed delivery can be sent again', '只有失败的投递可以重新投递'],
  ['a test event needs an active subscription', '通知地址已停用，不能发送测试'],
  // yield proposals: states of a proposal and of a run
  ['pending_approval', '待审批'],
  ['dry_run', '预演'],
  ['submitted', '已提交'],
  ['only a proposal pending approval can be decided', '只有待审批的建议可以审批'],
];
