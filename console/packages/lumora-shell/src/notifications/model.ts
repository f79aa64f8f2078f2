import type { NotificationCategory, NotificationKind, ShellNotification } from './types';

/** The product family's notification categories. */
export const BUILTIN_CATEGORIES: readonly NotificationCategory[] = [
  { key: 'system', fallback: '系统', color: '#475569', bg: '#f1f5f9' },
  { key: 'security', fallback: '安全', color: '#b91c1c', bg: '#fee2e2' },
  { key: 'account', fallback: '账号', color: '#1d4ed8', bg: '#dbeafe' },
  { key: 'approval', fallback: '审批', color: '#7c3aed', bg: '#ede9fe' },
  { key: 'release', fallback: '版本', color: '#0f766e', bg: '#ccfbf1' },
  { key: 'report', fallback: '报表', color: '#0369a1', bg: '#e0f2fe' },
  { key: 'webhook', fallback: '通知回调', color: '#4338ca', bg: '#e0e7ff' },
  { key: 'ai', fallback: 'AI 建议', color: '#a21caf', bg: '#fae8ff' },
  { key: 'platform', fallback: '平台', color: '#334155', bg: '#e2e8f0' },
  { key: 'finance', fallback: '财务', color: '#047857', bg: '#d1fae5' },
  { key: 'finance.withdrawal', fallback: '提现', color: '#065f46', bg: '#d1fae5' },
  { key: 'finance.settlement', fallback: '结算', color: '#15803d', bg: '#dcfce7' },
  { key: 'monetization', fallback: '变现', color: '#75602f', bg: '#f5f1e6' },
  { key: 'monetization.revenue', fallback: '收益', color: '#854d0e', bg: '#fef9c3' },
  { key: 'monetization.alert', fallback: '预警', color: '#c2410c', bg: '#ffedd5' },
  { key: 'advertiser', fallback: '投放', color: '#b45309', bg: '#fef3c7' },
  { key: 'advertiser.campaign', fallback: '广告活动', color: '#9a3412', bg: '#ffedd5' },
  { key: 'advertiser.creative', fallback: '素材', color: '#be185d', bg: '#fce7f3' },
  { key: 'billing', fallback: '账单', color: '#0e7490', bg: '#cffafe' },
];

/** Built-in categories with the caller's replacing those of the same key. */
export function mergeCategories(given: readonly NotificationCategory[] = []): NotificationCategory[] {
  const byKey = new Map<string, NotificationCategory>();
  for (const category of BUILTIN_CATEGORIES) byKey.set(category.key, category);
  for (const category of given) byKey.set(category.key, category);
  return [...byKey.values()];
}

/** By `category`, else the whole `type`, else the part of `type` before the first ".". */
export function categoryOf(
  notification: Pick<ShellNotification, 'category' | 'type'>,
  categories: readonly NotificationCategory[],
): NotificationCategory | null {
  const find = (key: string | null | undefined) => (key ? categories.find((category) => category.key === key) ?? null : null);
  const type = typeof notification.type === 'string' ? notification.type : '';
  const dot = type.indexOf('.');
  return find(notification.category) ?? find(type) ?? (dot > 0 ? find(type.slice(0, dot)) : null);
}

export function kindOf(notification: Pick<ShellNotification, 'severity'>): NotificationKind {
  return notification.severity === 'warning' || notification.severity === 'critical' ? 'alerts' : 'messages';
}

const pad = (n: number) => String(n).padStart(2, '0');

/** A moment in the viewer's local time as "YYYY-MM-DD HH:mm"; empty for a missing or unreadable time. */
export function localTime(createdAt: string | null | undefined): string {
  if (!createdAt) return '';
  const at = new Date(createdAt);
  if (Number.isNaN(at.getTime())) return '';
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} ${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

/** "刚刚", "n 分钟前" or "n 小时前" within a day, the local time beyond; empty for a missing or unreadable time. */
export function relativeTime(createdAt: string | null | undefined, now: number = Date.now()): string {
  if (!createdAt) return '';
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return '';
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return '刚刚';
  if (minutes < 60) return `${minutes} 分钟前`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} 小时前`;
  return localTime(createdAt);
}

export function countBadge(count: number): string {
  return count > 99 ? '99+' : String(count);
}

export function severityDot(severity: string | null | undefined, accent: string): string {
  if (severity === 'critical') return '#ef4444';
  if (severity === 'warning') return '#f59e0b';
  return accent;
}

export function toastBorder(severity: string | null | undefined, accent: string): string {
  if (severity === 'critical') return '#dc2626';
  if (severity === 'warning') return '#ea580c';
  return accent;
}

/** Puts a notification first, dropping an older copy, and keeps at most `limit`. */
export function prependNotification(list: readonly ShellNotification[], item: ShellNotification, limit = Infinity): ShellNotification[] {
  return [item, ...list.filter((other) => other.id !== item.id)].slice(0, limit);
}

/** Remembers ids in arrival order and forgets the oldest beyond `capacity`. */
export class SeenIds {
  private readonly ids = new Set<string>();
  constructor(private readonly capacity = 500) {}
  /** True when the id is new (and records it). */
  add(id: string): boolean {
    if (this.ids.has(id)) return false;
    this.ids.add(id);
    if (this.ids.size > this.capacity) {
      const oldest = this.ids.values().next().value as string;
      this.ids.delete(oldest);
    }
    return true;
  }
  get size(): number {
    return this.ids.size;
  }
}

export type NotificationTarget = { kind: 'external'; href: string } | { kind: 'app'; path: string };

/**
 * Where "前往处理" may lead: an http(s) address (opened outside the console) or a
 * path inside the console. Anything else (javascript:, data:, protocol-relative
 * "//host" addresses, other schemes) gives no link.
 */
export function notificationTarget(data: Record<string, unknown> | null | undefined): NotificationTarget | null {
  const raw = data?.link ?? data?.url;
  if (typeof raw !== 'string') return null;
  const text = raw.trim();
  if (text === '') return null;
  if (text.startsWith('/') && !text.startsWith('//') && !text.startsWith('/\\')) return { kind: 'app', path: text };
  try {
    const url = new URL(text);
    if (url.protocol === 'http:' || url.protocol === 'https:') return { kind: 'external', href: url.href };
  } catch {
    return null;
  }
  return null;
}

/** The `data` entries shown in the detail table (everything but the link targets). */
export function detailEntries(data: Record<string, unknown> | null | undefined): Array<[string, string]> {
  if (!data) return [];
  return Object.entries(data)
    .filter(([key]) => key !== 'link' && key !== 'url')
    .map(([key, value]) => [key, typeof value === 'string' ? value : JSON.stringify(value)]);
}
