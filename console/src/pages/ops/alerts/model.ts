/** Alert rules, channel routes and the scan counters as the page shows them, and the rule and route checks. */
import type { AlertChangeDirection, AlertChannelRouteBody, AlertRuleBody, AlertRuleKind } from '../../../api';
import { columnLabel, DISPLAY_LOCALE, formatCount, formatRate, formatValue, splitListText } from '../../../frame/format';
import { checked, flagOf, recordsOf, textEntries, textOf } from '../formCheck';
import { type FormCheck } from '../../../frame/format';

export interface AlertRuleRow {
  id: string;
  /** Rules without a kind are threshold rules. */
  kind: AlertRuleKind;
  metric: string;
  op: string;
  /** Decimal text. */
  threshold: string;
  /** Change rules only: the direction watched and the percentage (decimal text) it must pass. */
  direction: AlertChangeDirection;
  changePercent: string;
  windowSpec: string;
  channels: string[];
  enabled: boolean;
  updatedAt?: string;
}

export interface ChannelRoute {
  id: string;
  channel: string;
  target: string;
}

/** The metrics and operators the backend accepts for a rule. */
export const ALERT_METRICS = [
  'fee_received',
  'gross_revenue',
  'platform_margin',
  'quantity_request',
  'quantity_fill',
  'quantity_show',
  'quantity_click',
  'cpm',
  'ecpm',
  'rate_fill',
  'ctr',
  'margin_rate',
] as const;
export const ALERT_OPERATORS = [
  { key: 'gt', label: '高于' },
  { key: 'gte', label: '不低于' },
  { key: 'lt', label: '低于' },
  { key: 'lte', label: '不高于' },
  { key: 'eq', label: '等于' },
] as const;

const own = (map: Readonly<Record<string, string>>, key: string) => Object.prototype.hasOwnProperty.call(map, key);

/** A comparison in words; an unknown operator stays its code. */
export function operatorLabel(op: string): string {
  return ALERT_OPERATORS.find((o) => o.key === op)?.label ?? op;
}

const CHANNEL_LABELS: Readonly<Record<string, string>> = { inapp: '站内通知', email: '邮件', sms: '短信', webhook: '系统通知地址' };

/** A notification channel in words, or null when it has none (then it is shown as its code). */
export function channelLabel(channel: string): string | null {
  return own(CHANNEL_LABELS, channel) ? CHANNEL_LABELS[channel] : null;
}

/** Metrics whose figures are ratios, shown as percentages. */
const RATE_METRICS = new Set(['rate_fill', 'ctr', 'margin_rate']);
const COUNT_METRICS = new Set(['quantity_request', 'quantity_fill', 'quantity_show', 'quantity_click']);

/** A threshold as the metric's figures are written: rates as percentages, counts whole, others grouped with their decimals. */
export function thresholdLabel(metric: string, threshold: string): string {
  const n = Number(threshold);
  if (threshold.trim() === '' || !Number.isFinite(n)) return threshold;
  if (RATE_METRICS.has(metric)) return formatRate(n);
  if (COUNT_METRICS.has(metric)) return formatCount(n);
  return n.toLocaleString(DISPLAY_LOCALE, { maximumFractionDigits: 6 });
}

/** A window such as "7d" or "12h" in words ("7 天", "12 小时"); anything else as sent. */
export function windowLabel(windowSpec: string): string {
  const match = /^(\d+)([hd])$/.exec(windowSpec.trim());
  if (!match) return windowSpec;
  return `${match[1]} ${match[2] === 'h' ? '小时' : '天'}`;
}

export const RULE_KINDS: readonly { key: AlertRuleKind; label: string }[] = [
  { key: 'threshold', label: '阈值规则' },
  { key: 'change', label: '环比变化' },
];
export const CHANGE_DIRECTIONS: readonly { key: AlertChangeDirection; label: string }[] = [
  { key: 'rise', label: '增幅超过' },
  { key: 'fall', label: '降幅超过' },
];

export function directionLabel(direction: AlertChangeDirection): string {
  return direction === 'rise' ? '增幅超过' : '降幅超过';
}

/** What the change is measured against: the day before for one day, the week before for seven, else the window before. */
export function comparisonLabel(windowSpec: string): string {
  const spec = windowSpec.trim();
  if (spec === '1d' || spec === '24h') return '日环比';
  if (spec === '7d' || spec === '168h') return '周环比';
  return '环比';
}

export interface AlertRuleForm {
  kind: AlertRuleKind;
  metric: string;
  op: string;
  threshold: string;
  direction: AlertChangeDirection;
  changePercent: string;
  windowSpec: string;
  channels: string;
  enabled: boolean;
}

export const INITIAL_RULE_FORM: AlertRuleForm = {
  kind: 'threshold',
  metric: 'fee_received',
  op: 'gt',
  threshold: '100',
  direction: 'fall',
  changePercent: '20',
  windowSpec: '1d',
  channels: 'inapp',
  enabled: true,
};
export const INITIAL_ROUTE_CHANNEL = 'email';
/** Shown only as the target's placeholder, at a domain reserved for examples; never sent. */
export const ROUTE_TARGET_PLACEHOLDER = 'finance@example.com';

/**
 * A threshold as decimal text: a non-blank text as sent, a finite number as
 * its plain decimal digits (never exponent notation), else "0". Writing "0"
 * for a numeric threshold would let Edit + Save overwrite the real one.
 */
export function thresholdText(value: unknown): string {
  if (typeof value === 'string' && value.trim() !== '') return value;
  if (typeof value !== 'number' || !Number.isFinite(value)) return '0';
  const plain = String(value);
  if (!/e/i.test(plain)) return plain;
  // Exponent notation appears only for whole numbers from 1e21 on and for fractions below 1e-6.
  if (Math.abs(value) >= 1) return BigInt(value).toString();
  return value.toFixed(20).replace(/0+$/, '');
}

export function normalizeAlertRules(list: unknown): AlertRuleRow[] {
  return recordsOf(list).map((record, index) => ({
    id: textOf(record.id) ?? `rule-${index + 1}`,
    kind: record.kind === 'change' ? 'change' : 'threshold',
    metric: textOf(record.metric) ?? 'fee_received',
    op: textOf(record.op) ?? 'gt',
    threshold: thresholdText(record.threshold),
    direction: record.direction === 'rise' ? 'rise' : 'fall',
    // A change rule keeps its percentage in the threshold too; a threshold rule has none of its own.
    changePercent: record.kind === 'change' ? thresholdText(record.changePercent ?? record.threshold) : INITIAL_RULE_FORM.changePercent,
    windowSpec: textOf(record.windowSpec, record.window_spec) ?? '1d',
    channels: textEntries(record.channels),
    enabled: flagOf(record.enabled),
    updatedAt: textOf(record.updatedAt, record.updated_at),
  }));
}

export function normalizeChannelRoutes(list: unknown): ChannelRoute[] {
  return recordsOf(list).map((record, index) => ({
    id: textOf(record.id) ?? `route-${index + 1}`,
    channel: formatValue(record.channel ?? null),
    target: formatValue(record.target ?? null),
  }));
}

/** The saved target of a channel (the backend keeps one route per channel), or none. */
export function savedRouteTarget(routes: readonly ChannelRoute[], channel: string): string | undefined {
  const wanted = channel.trim();
  return routes.find((route) => route.channel === wanted && route.target !== '--')?.target;
}

export const SCAN_KEYS = ['scanned', 'fired', 'skipped', 'failed'] as const;

export const SCAN_LABELS: Readonly<Record<(typeof SCAN_KEYS)[number], string>> = {
  scanned: '已检查',
  fired: '已触发',
  skipped: '已跳过',
  failed: '投递失败',
};

/** The four counters of a scan for display; an answer that is not an object shows "--" in each. */
export function scanCounters(response: unknown): { key: (typeof SCAN_KEYS)[number]; label: string; value: string }[] {
  const record = response !== null && typeof response === 'object' && !Array.isArray(response) ? (response as Record<string, unknown>) : { result: response };
  return SCAN_KEYS.map((key) => {
    const value = record[key];
    return { key, label: SCAN_LABELS[key], value: typeof value === 'number' && Number.isFinite(value) ? formatCount(value) : formatValue(value ?? null) };
  });
}

export function ruleFormOf(rule: AlertRuleRow): AlertRuleForm {
  const shared = { metric: rule.metric, windowSpec: rule.windowSpec, channels: rule.channels.join(', '), enabled: rule.enabled };
  // A change rule's stored operator and threshold only mirror its direction and percentage; switching
  // it to a threshold rule starts from the usual comparison instead.
  if (rule.kind === 'change')
    return { ...INITIAL_RULE_FORM, ...shared, kind: 'change', direction: rule.direction, changePercent: rule.changePercent };
  return { ...INITIAL_RULE_FORM, ...shared, kind: 'threshold', op: rule.op, threshold: rule.threshold };
}

/** Above the backend's decimal texts: at most six decimals, no exponent. */
const PERCENT_TEXT = /^\d{1,15}(\.\d{1,6})?$/;
const MAX_RISE_PERCENT = 10000;

function validateChangeRuleForm(form: AlertRuleForm): FormCheck<AlertRuleBody> {
  const metric = form.metric.trim();
  const changePercent = form.changePercent.trim();
  const windowSpec = form.windowSpec.trim();
  const percent = Number(changePercent);
  const messages: string[] = [];
  if (metric === '') messages.push('Metric is required');
  if (changePercent === '') messages.push('请填写变化幅度');
  else if (!Number.isFinite(percent)) messages.push('变化幅度必须是数字');
  else if (percent <= 0) messages.push('变化幅度必须大于 0');
  else if (!PERCENT_TEXT.test(changePercent)) messages.push('变化幅度最多保留六位小数');
  else if (form.direction === 'fall' && percent >= 100) messages.push('降幅必须小于 100 %');
  else if (percent > MAX_RISE_PERCENT) messages.push(`变化幅度不能超过 ${MAX_RISE_PERCENT} %`);
  if (windowSpec === '') messages.push('Window is required');
  return checked(messages, () => ({
    kind: 'change' as const,
    metric,
    direction: form.direction,
    changePercent,
    windowSpec,
    channels: splitListText(form.channels),
    enabled: form.enabled,
  }));
}

export function validateAlertRuleForm(form: AlertRuleForm): FormCheck<AlertRuleBody> {
  if (form.kind === 'change') return validateChangeRuleForm(form);
  const metric = form.metric.trim();
  const op = form.op.trim();
  const threshold = form.threshold.trim();
  const windowSpec = form.windowSpec.trim();
  const messages: string[] = [];
  if (metric === '') messages.push('Metric is required');
  if (threshold === '') messages.push('Threshold is required');
  else if (!Number.isFinite(Number(threshold))) messages.push('Threshold must be numeric');
  if (windowSpec === '') messages.push('Window is required');
  if (op === '') messages.push('Operator is required');
  return checked(messages, () => ({ metric, op, threshold, windowSpec, channels: splitListText(form.channels), enabled: form.enabled }));
}

export function validateRouteForm(channel: string, target: string): FormCheck<AlertChannelRouteBody> {
  const messages: string[] = [];
  if (channel.trim() === '') messages.push('Channel is required');
  if (target.trim() === '') messages.push('Target is required');
  return checked(messages, () => ({ channel: channel.trim(), target: target.trim(), enabled: true }));
}

/** "净收入 低于 100，周期 1 天"; a change rule "净收入 日环比降幅超过 20 %，周期 1 天". */
export function ruleConditionText(
  rule: Pick<AlertRuleRow, 'metric' | 'op' | 'threshold' | 'windowSpec'> & Partial<Pick<AlertRuleRow, 'kind' | 'direction' | 'changePercent'>>,
): string {
  if (rule.kind === 'change') {
    const text = rule.changePercent ?? rule.threshold;
    const n = Number(text);
    const percent = text.trim() !== '' && Number.isFinite(n) ? n.toLocaleString(DISPLAY_LOCALE, { maximumFractionDigits: 6 }) : text;
    return `${columnLabel(rule.metric)} ${comparisonLabel(rule.windowSpec)}${directionLabel(rule.direction ?? 'fall')} ${percent} %，周期 ${windowLabel(rule.windowSpec)}`;
  }
  return `${columnLabel(rule.metric)} ${operatorLabel(rule.op)} ${thresholdLabel(rule.metric, rule.threshold)}，周期 ${windowLabel(rule.windowSpec)}`;
}
