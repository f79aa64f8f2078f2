/** The audit trail's label maps, its merged evidence timeline and the export's file name. */
import type { AuditLogEntry, Withdrawal } from '../../../api';
import { columnLabel, enabledLabel, formatFixed, statusColor, statusLabel, type ChipColor } from '../../../frame/format';
import type { AlertRuleRow } from '../alerts/model';
import { textOf } from '../formCheck';
import type { ApiKeyRow, WebhookRow } from '../openApi/model';

const SOURCE_LABELS: Readonly<Record<string, string>> = {
  enterprise: '核心审计',
  'openclaw-runtime': 'AI 执行',
  chatwoot: '客服系统',
  logto: '身份系统',
};

const ACTION_LABELS: Readonly<Record<string, string>> = {
  'withdrawal.approve': '提现审批',
  'withdrawal.pay': '提现付款',
  'withdrawal.request': '提现申请',
  'mon.placement.optimize': '广告位优化建议',
};

const RESOURCE_LABELS: Readonly<Record<string, string>> = {
  mon_withdrawals: '提现记录',
  mon_ad_units: '广告位',
  mon_open_api_keys: '开放 API key',
  mon_webhook_subscriptions: '系统通知地址',
};

const own = (map: Readonly<Record<string, string>>, key: string) => Object.prototype.hasOwnProperty.call(map, key);

export function auditSourceLabel(source: unknown): string {
  const text = typeof source === 'string' ? source : '';
  return own(SOURCE_LABELS, text) ? SOURCE_LABELS[text] : text;
}

export function auditActionLabel(action: unknown): string {
  const text = typeof action === 'string' ? action : '';
  return own(ACTION_LABELS, text) ? ACTION_LABELS[text] : text.replace(/[._-]/g, ' ');
}

export function auditResourceLabel(resourceType: unknown): string {
  const text = typeof resourceType === 'string' ? resourceType : '';
  if (text === '') return '审计记录';
  return own(RESOURCE_LABELS, text) ? RESOURCE_LABELS[text] : text;
}

export interface TimelineEntry {
  family: string;
  action: string;
  record: string;
  object: string;
  title: string;
  detail: string;
  status: string;
  time: string;
  color: ChipColor;
}

/** How many of each list the timeline takes, first ones as received. */
export const TIMELINE_LIMITS = { audit: 8, withdrawals: 5, keys: 4, webhooks: 4, rules: 4 } as const;

const WITHDRAWAL_ACTIONS: Readonly<Record<string, string>> = { requested: '创建', approved: '通过', paid: '付款' };
const KEY_ACTIONS: Readonly<Record<string, string>> = { active: '创建', revoked: '停用', expired: '过期' };

function auditEntry(entry: AuditLogEntry): TimelineEntry {
  const source = auditSourceLabel(entry.source);
  const action = auditActionLabel(entry.action);
  const record = auditResourceLabel(entry.resourceType);
  const id = textOf(entry.id) ?? '--';
  return {
    family: source,
    action,
    record,
    object: textOf(entry.resourceId, entry.actorEmail, entry.actorUserId) ?? id,
    title: action,
    detail: `${record} / ${textOf(entry.resourceId) ?? source}`,
    status: source,
    time: textOf(entry.occurredAt) ?? id,
    color: entry.source === 'enterprise' ? 'success' : 'warning',
  };
}

function withdrawalEntry(w: Withdrawal): TimelineEntry {
  const status = typeof w.status === 'string' ? w.status : '';
  const payee = textOf(w.payeeEnterpriseId) ?? '--';
  return {
    family: '提现结算',
    action: own(WITHDRAWAL_ACTIONS, status) ? WITHDRAWAL_ACTIONS[status] : '更新',
    record: '提现申请',
    object: payee,
    title: `提现${statusLabel(w.status)}`,
    detail: `${formatFixed(w.amount)} ${textOf(w.currency) ?? ''} / ${payee}`,
    status: statusLabel(w.status),
    time: textOf(w.paidAt, w.approvedAt, w.requestedAt, w.id) ?? '--',
    color: statusColor(w.status),
  };
}

function keyEntry(key: ApiKeyRow): TimelineEntry {
  return {
    family: '接口与通知',
    action: own(KEY_ACTIONS, key.status) ? KEY_ACTIONS[key.status] : '更新',
    record: 'API Key',
    object: key.name,
    title: `API Key ${statusLabel(key.status)}`,
    detail: `${key.name} / ${key.scopes.length > 0 ? key.scopes.join(', ') : '未设置权限'}`,
    status: statusLabel(key.status),
    time: key.expiresAt ?? key.keyPrefix,
    color: statusColor(key.status),
  };
}

function webhookEntry(webhook: WebhookRow): TimelineEntry {
  return {
    family: '系统通知',
    action: webhook.isActive ? '更新' : '停用',
    record: '通知地址',
    object: webhook.url,
    title: webhook.isActive ? '通知地址有效' : '通知地址已停用',
    detail: `${webhook.url} / ${webhook.events.length > 0 ? webhook.events.join(', ') : '未设置通知事件'}`,
    status: statusLabel(webhook.status),
    time: webhook.updatedAt ?? webhook.createdAt ?? webhook.id,
    color: webhook.isActive ? 'success' : 'default',
  };
}

function ruleEntry(rule: AlertRuleRow): TimelineEntry {
  return {
    family: '预警规则',
    action: '更新',
    record: '预警规则',
    object: columnLabel(rule.metric),
    title: rule.enabled ? '预警规则已启用' : '预警规则已停用',
    detail: `阈值规则 / ${rule.windowSpec}`,
    status: enabledLabel(rule.enabled),
    time: rule.id,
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
