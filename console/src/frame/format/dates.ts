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
