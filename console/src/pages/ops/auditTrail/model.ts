/** The audit trail's label maps, its merged evidence timeline and the export's file name. */
import type { AuditLogEntry, Withdrawal } from '../../../api';
import { columnLabel, enabledLabel, formatCount, formatMoney, statusColor, statusLabel, type ChipColor } from '../../../frame/format';
import { ruleConditionText, type AlertRuleRow } from '../alerts/model';
import { textOf } from '../formCheck';
import type { ApiKeyRow, WebhookRow } from '../openApi/model';

const SOURCE_LABELS: Readonly<Record<string, string>> = {
  enterprise: '核心审计',
  'openclaw-runtime': 'AI 执行',
  chatwoot: '客服系统',
  logto: '身份系统',
};

const ACTION_LABELS: Readonly<Record<string, string>> = {
  'user.sign_in': '用户登录',
  'user.sign_out': '用户退出登录',
  'user.sign_in_failed': '登录失败',
  'user.sign_in_throttled': '登录尝试过多被暂停',
  'user.sso_sign_in': '单点登录',
  'user.launcher_handoff': '从启动器登录',
  'user.avatar_preset': '更换头像',
  'user.avatar_upload': '上传头像',
  'withdrawal.request': '提现申请',
  'withdrawal.approval_create': '提交提现审批',
  'withdrawal.approve': '提现审批',
  'withdrawal.reject': '拒绝提现',
  'withdrawal.cancel': '取消提现',
  'withdrawal.pay': '提现付款',
  'alert_rule.create': '新增预警规则',
  'alert_rule.update': '修改预警规则',
  'alert_rule.enable': '启用预警规则',
  'alert_rule.disable': '停用预警规则',
  'alert_channel.upsert': '保存预警通知方式',
  'alert.scan': '执行预警检查',
  'api_key.create': '创建 API Key',
  'api_key.revoke': '停用 API Key',
  'webhook.create': '新增通知地址',
  'webhook.update': '修改通知地址',
  'webhook.delete': '删除通知地址',
  'webhook.test': '发送测试通知',
  'webhook.redeliver': '重新投递通知',
  'notification.read': '阅读通知',
  'notification.read_all': '全部通知标为已读',
  'notification.clear': '清空通知',
  'notification.delete': '删除通知',
  'account.link': '关联广告源账号',
  'media_app.create': '新增媒体应用',
  'media_app.update': '修改媒体应用',
  'ad_space.create': '新增广告空间',
  'ad_unit.create': '新增广告位',
  'ad_unit.enable': '启用广告位',
  'ad_unit.disable': '停用广告位',
  'store_app.install_link': '生成应用安装链接',
  'integration_setting.create': '新增集成设置',
  'integration_credential.create': '新增集成凭证',
  'mediation_rule.save': '保存聚合规则',
  'report_template.create': '新增报表模板',
  'report_template.update': '修改报表模板',
  'report_template.delete': '删除报表模板',
  'column_template.create': '新增列模板',
  'column_template.update': '修改列模板',
  'column_template.delete': '删除列模板',
  'campaign.create': '新增广告活动',
  'campaign.status': '更改广告活动状态',
  'ad_group.create': '新增广告组',
  'ad.create': '新增广告',
  'creative.create': '新增素材',
  'creative.submit_review': '提交素材审核',
  'creative.review_approved': '素材审核通过',
  'creative.review_rejected': '素材审核拒绝',
  'recharge.create': '预充值',
  'spend.deduct': '扣除消耗',
  'mon.placement.optimize': '广告位优化建议',
};

const RESOURCE_LABELS: Readonly<Record<string, string>> = {
  users: '用户',
  notifications: '通知',
  mon_withdrawals: '提现记录',
  mon_ad_units: '广告位',
  mon_ad_spaces: '广告空间',
  mon_media_apps: '媒体应用',
  mon_app_installs: '应用安装',
  mon_accounts: '广告源账号',
  mon_open_api_keys: 'API Key',
  mon_webhook_subscriptions: '系统通知地址',
  mon_alert_rules: '预警规则',
  mon_alert_channel_routes: '预警通知方式',
  mon_integration_settings: '集成设置',
  mon_mediation_rules: '聚合规则',
  mon_report_templates: '报表模板',
  mon_column_templates: '列模板',
  mon_placement_proposals: '广告位优化建议',
  mon_dsp_campaigns: '广告活动',
  mon_dsp_ad_groups: '广告组',
  mon_dsp_ads: '广告',
  mon_dsp_creatives: '素材',
  mon_dsp_recharges: '预充值',
  mon_dsp_spend: '消耗',
};

const own = (map: Readonly<Record<string, string>>, key: string) => Object.prototype.hasOwnProperty.call(map, key);

/** A source in words; an unknown source is shown as its code (see isKnownAuditSource). */
export function auditSourceLabel(source: unknown): string {
  const text = typeof source === 'string' ? source : '';
  return own(SOURCE_LABELS, text) ? SOURCE_LABELS[text] : text;
}

/** An action in words; an unknown action is shown as its code. */
export function auditActionLabel(action: unknown): string {
  const text = typeof action === 'string' ? action : '';
  return own(ACTION_LABELS, text) ? ACTION_LABELS[text] : text;
}

/** Whether an action has words (else the page shows it as a code). */
export function isKnownAuditAction(action: unknown): boolean {
  return typeof action === 'string' && own(ACTION_LABELS, action);
}

export function auditResourceLabel(resourceType: unknown): string {
  const text = typeof resourceType === 'string' ? resourceType : '';
  if (text === '') return '审计记录';
  return own(RESOURCE_LABELS, text) ? RESOURCE_LABELS[text] : text;
}

/** A record an entry is about, or who acted: a name (user data), an interface word, and/or an id (a code). */
export interface EntryParty {
  name?: string;
  word?: string;
  id?: string;
}

export interface TimelineEntry {
  family: string;
  /** The action in words, or its code when it has none. */
  action: string;
  actionIsCode: boolean;
  record: string;
  object: EntryParty;
  /** Who acted, when the record says. */
  actor?: EntryParty;
  title: string;
  /** Interface words and formatted figures only; names and ids go in `object` and `actor`. */
  detail: string;
  status: string;
  /** When it happened (ISO 8601 as sent); none when the record does not say. */
  time?: string;
  color: ChipColor;
}

/** How many of each list the timeline takes, first ones as received. */
export const TIMELINE_LIMITS = { audit: 8, withdrawals: 5, keys: 4, webhooks: 4, rules: 4 } as const;

const WITHDRAWAL_ACTIONS: Readonly<Record<string, string>> = { requested: '创建', approved: '通过', paid: '付款' };
const KEY_ACTIONS: Readonly<Record<string, string>> = { active: '创建', revoked: '停用', expired: '过期' };

function auditEntry(entry: AuditLogEntry): TimelineEntry {
  const source = auditSourceLabel(entry.source);
  const known = isKnownAuditAction(entry.action);
  const action = auditActionLabel(entry.action);
  const record = auditResourceLabel(entry.resourceType);
  const actorName = textOf(entry.actorName, entry.actorEmail);
  const actorId = textOf(entry.actorUserId);
  return {
    family: source,
    action,
    actionIsCode: !known,
    record,
    object: { id: textOf(entry.resourceId) ?? textOf(entry.id) },
    ...(actorName !== undefined || actorId !== undefined ? { actor: { name: actorName, id: actorId } } : {}),
    title: known ? action : record,
    detail: record,
    status: source,
    time: textOf(entry.occurredAt),
    color: entry.source === 'enterprise' ? 'success' : 'warning',
  };
}

function withdrawalEntry(w: Withdrawal): TimelineEntry {
  const status = typeof w.status === 'string' ? w.status : '';
  return {
    family: '提现结算',
    action: own(WITHDRAWAL_ACTIONS, status) ? WITHDRAWAL_ACTIONS[status] : '更新',
    actionIsCode: false,
    record: '提现申请',
    object: { name: textOf(w.payeeName), id: textOf(w.payeeEnterpriseId) },
    title: `提现${statusLabel(w.status)}`,
    detail: `金额 ${formatMoney(w.amount, textOf(w.currency) ?? 'USD')}`,
    status: statusLabel(w.status),
    time: textOf(w.paidAt, w.approvedAt, w.requestedAt),
    color: statusColor(w.status),
  };
}

function keyEntry(key: ApiKeyRow): TimelineEntry {
  return {
    family: '接口与通知',
    action: own(KEY_ACTIONS, key.status) ? KEY_ACTIONS[key.status] : '更新',
    actionIsCode: false,
    record: 'API Key',
    object: { name: key.name, id: key.keyPrefix },
    title: `API Key ${statusLabel(key.status)}`,
    detail: key.scopes.length > 0 ? `${formatCount(key.scopes.length)} 项权限` : '未设置权限',
    status: statusLabel(key.status),
    time: key.revokedAt ?? key.createdAt,
    color: statusColor(key.status),
  };
}

function webhookEntry(webhook: WebhookRow): TimelineEntry {
  return {
    family: '系统通知',
    action: webhook.isActive ? '更新' : '停用',
    actionIsCode: false,
    record: '通知地址',
    object: { name: webhook.url },
    title: webhook.isActive ? '通知地址有效' : '通知地址已停用',
    detail: webhook.events.length > 0 ? `${formatCount(webhook.events.length)} 个通知事件` : '未设置通知事件',
    status: statusLabel(webhook.status),
    time: webhook.updatedAt ?? webhook.createdAt,
    color: webhook.isActive ? 'success' : 'default',
  };
}

function ruleEntry(rule: AlertRuleRow): TimelineEntry {
  return {
    family: '预警规则',
    action: '更新',
    actionIsCode: false,
    record: '预警规则',
    object: { word: columnLabel(rule.metric) },
    title: rule.enabled ? '预警规则已启用' : '预警规则已停用',
    detail: ruleConditionText(rule),
    status: enabledLabel(rule.enabled),
    time: rule.updatedAt,
    color: rule.enabled ? 'warning' : 'default',
  };
}

export interface TimelineSources {
  audit: readonly AuditLogEntry[];
  withdrawals: readonly Withdrawal[];
  keys: readonly ApiKeyRow[];
  webhooks: readonly WebhookRow[];
  rules: readonly AlertRuleRow[];
}

/** The merged timeline: the first few of each source, in this order, not re-sorted. */
export function buildTimeline(sources: TimelineSources): TimelineEntry[] {
  return [
    ...sources.audit.slice(0, TIMELINE_LIMITS.audit).map(auditEntry),
    ...sources.withdrawals.slice(0, TIMELINE_LIMITS.withdrawals).map(withdrawalEntry),
    ...sources.keys.slice(0, TIMELINE_LIMITS.keys).map(keyEntry),
    ...sources.webhooks.slice(0, TIMELINE_LIMITS.webhooks).map(webhookEntry),
    ...sources.rules.slice(0, TIMELINE_LIMITS.rules).map(ruleEntry),
  ];
}

/** `total` when the backend sent a number, else the loaded records. */
export function auditCount(total: unknown, loaded: number): number {
  return typeof total === 'number' && Number.isFinite(total) ? total : loaded;
}

/** "lumora-monetization-audit-" + the UTC date + ".csv" */
export function auditExportFileName(now: Date): string {
  return `lumora-monetization-audit-${now.toISOString().slice(0, 10)}.csv`;
}
