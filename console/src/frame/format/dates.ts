import { DISPLAY_LOCALE } from './numbers';

export interface DateRange {
  from: string;
  to: string;
}

/**
 * The last `days` calendar days up to now (local calendar arithmetic), both
 * ends written as the UTC calendar date YYYY-MM-DD.
 */
export function defaultDateRange(days = 30, now: Date = new Date()): DateRange {
  const to = new Date(now.getTime());
  const from = new Date(now.getTime());
  from.setDate(from.getDate() - days);
  return { from: from.toISOString().slice(0, 10), to: to.toISOString().slice(0, 10) };
}

const DATE_ONLY = /^\d{4}-\d{2}-\d{2}$/;

const pad = (n: number) => String(n).padStart(2, '0');

/** The local calendar date of a moment, written YYYY-MM-DD. */
export function localDateText(moment: Date): string {
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

/**
 * A date or date-time as the local calendar date YYYY-MM-DD. A bare date
 * (YYYY-MM-DD) is already a calendar date and stays as it is (reading it as
 * UTC midnight would move it a day back west of Greenwich). Non-texts and the
 * empty text give "--"; a text that is no date comes back unchanged.
 */
export function formatLocalDate(value: unknown): string {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? '--' : localDateText(value);
  if (typeof value !== 'string' || value === '') return '--';
  if (DATE_ONLY.test(value)) return value;
  const time = Date.parse(value);
  return Number.isNaN(time) ? value : localDateText(new Date(time));
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

let localTimeFormatter: Intl.DateTimeFormat | null = null;
let relativeFormatter: Intl.RelativeTimeFormat | null = null;

/** The moment a Date or a date-time text names; null for anything else. */
function momentOf(value: unknown): Date | null {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const time = Date.parse(value);
  return Number.isNaN(time) ? null : new Date(time);
}

/** A moment in the user's local time zone as "YYYY-MM-DD HH:mm" (24-hour clock). */
export function localTimeText(moment: Date): string {
  localTimeFormatter ??= new Intl.DateTimeFormat(DISPLAY_LOCALE, {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  });
  const part: Partial<Record<Intl.DateTimeFormatPartTypes, string>> = {};
  for (const { type, value } of localTimeFormatter.formatToParts(moment)) part[type] = value;
  return `${part.year}-${part.month}-${part.day} ${part.hour}:${part.minute}`;
}

/**
 * A date-time (text or Date) as local "YYYY-MM-DD HH:mm". Missing values,
 * non-texts and the empty text give "--"; a text that is no date comes back
 * unchanged.
 */
export function formatDateTime(value: unknown): string {
  const moment = momentOf(value);
  if (moment) return localTimeText(moment);
  return typeof value === 'string' && value.trim() !== '' ? value : '--';
}

/**
 * A date-time relative to `now` while it lies within a day of it ("30 秒钟前",
 * "3 分钟前", "5 小时后"), otherwise as formatDateTime writes it.
 */
export function formatRelativeTime(value: unknown, now: Date = new Date()): string {
  const moment = momentOf(value);
  if (!moment) return formatDateTime(value);
  const delta = moment.getTime() - now.getTime();
  const distance = Math.abs(delta);
  if (distance >= DAY) return localTimeText(moment);
  relativeFormatter ??= new Intl.RelativeTimeFormat(DISPLAY_LOCALE, { numeric: 'auto' });
  const [amount, unit]: [number, Intl.RelativeTimeFormatUnit] =
    distance < MINUTE ? [Math.trunc(delta / 1000), 'second'] : distance < HOUR ? [Math.trunc(delta / MINUTE), 'minute'] : [Math.trunc(delta / HOUR), 'hour'];
  // set the number off from its unit: "3 分钟前"
  const parts = relativeFormatter.formatToParts(amount, unit);
  return parts
    .map((part, index) => {
      const before = parts[index - 1];
      if (part.type === 'literal' && before && before.type !== 'literal' && !/^\s/.test(part.value)) return ` ${part.value}`;
      if (part.type !== 'literal' && before && before.type === 'literal' && !/\s$/.test(before.value)) return ` ${part.value}`;
      return part.value;
    })
    .join('');
}

/**
 * The exact moment for a tooltip or an export: the service's own text as
 * sent, a Date as ISO 8601 UTC; "" when there is none.
 */
export function isoTimeText(value: unknown): string {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? '' : value.toISOString();
  return typeof value === 'string' ? value : '';
}
