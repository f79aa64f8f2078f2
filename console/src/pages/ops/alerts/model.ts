/** Alert rules, channel routes and the scan counters as the page shows them, and the rule and route checks. */
import type { AlertChannelRouteBody, AlertRuleBody } from '../../../api';
import { formatValue, splitListText } from '../../../frame/format';
import { checked, flagOf, recordsOf, textEntries, textOf } from '../formCheck';
import { type FormCheck } from '../../../frame/format';

export interface AlertRuleRow {
  id: string;
  metric: string;
  op: string;
  /** Decimal text. */
  threshold: string;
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
  { key: 'gt', label: '大于 (gt)' },
  { key: 'gte', label: '大于等于 (gte)' },
  { key: 'lt', label: '小于 (lt)' },
  { key: 'lte', label: '小于等于 (lte)' },
  { key: 'eq', label: '等于 (eq)' },
] as const;

export interface AlertRuleForm {
  metric: string;
  op: string;
  threshold: string;
  windowSpec: string;
  channels: string;
  enabled: boolean;
}

export const INITIAL_RULE_FORM: AlertRuleForm = { metric: 'fee_received', op: 'gt', threshold: '100', windowSpec: '1d', channels: 'inapp', enabled: true };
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
    metric: textOf(record.metric) ?? 'fee_received',
    op: textOf(record.op) ?? 'gt',
    threshold: thresholdText(record.threshold),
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

/** The four counters of a scan for display; an answer that is not an object shows "--" in each. */
export function scanCounters(response: unknown): { key: (typeof SCAN_KEYS)[number]; value: string }[] {
  const record = response !== null && typeof response === 'object' && !Array.isArray(response) ? (response as Record<string, unknown>) : { result: response };
  return SCAN_KEYS.map((key) => ({ key, value: formatValue(record[key] ?? null) }));
}

export function ruleFormOf(rule: AlertRuleRow): AlertRuleForm {
  return { metric: rule.metric, op: rule.op, threshold: rule.threshold, windowSpec: rule.windowSpec, channels: rule.channels.join(', '), enabled: rule.enabled };
}

export function validateAlertRuleForm(form: AlertRuleForm): FormCheck<AlertRuleBody> {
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

/** "gt 100，周期 1d" */
export function ruleConditionText(rule: AlertRuleRow): string {
  return `${rule.op} ${rule.threshold}，周期 ${rule.windowSpec}`;
}
