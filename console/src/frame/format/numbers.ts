/**
 * Number and value formatting shared by every page. None of these throw:
 * unusable input becomes 0 or a placeholder. Locale-sensitive helpers use the
 * web view's default locale on purpose (no locale argument).
 */

import { finiteNumber, moneyText } from 'lumora-finance-ui/money';

export const PLACEHOLDER = '--';

/** Any value to a finite number; missing and non-finite values give 0. */
export const toNumber: (value: unknown) => number = finiteNumber;

function fixedDigits(value: number, digits: number): string {
  return value.toLocaleString(undefined, { useGrouping: true, minimumFractionDigits: digits, maximumFractionDigits: digits });
}

function clampDigits(digits: unknown): number {
  const n = Math.trunc(toNumber(digits));
  return Math.min(20, Math.max(0, n));
}

/** "$" for USD, otherwise the code and a blank; two decimals with grouping in the default locale. */
export function formatMoney(value: unknown, currency = 'USD'): string {
  return moneyText(value, currency === 'USD' ? '$' : `${currency} `);
}

/** part / whole as a percentage with one decimal, "0.0%" for a whole of 0 or less. */
export function formatPercent(part: unknown, whole: unknown): string {
  const w = toNumber(whole);
  if (w <= 0) return '0.0%';
  return `${((toNumber(part) / w) * 100).toFixed(1)}%`;
}

/** A rounded count with grouping. */
export function formatCount(value: unknown): string {
  return fixedDigits(toNumber(value), 0);
}

/** A number with grouping and exactly `digits` decimals (default 2). */
export function formatFixed(value: unknown, digits: number = 2): string {
  return fixedDigits(toNumber(value), clampDigits(digits));
}

/** Any value for display: "--" when missing or a non-finite number. */
export function formatValue(value: unknown): string {
  if (value === null || value === undefined) return PLACEHOLDER;
  if (typeof value === 'number') {
    return Number.isFinite(value) ? value.toLocaleString(undefined, { maximumFractionDigits: 3 }) : PLACEHOLDER;
  }
  return plainText(value);
}

/** String conversion that never throws (symbols, objects without toString). */
export function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return PLACEHOLDER;
  }
}

const DATE_TIME_FORMAT: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
};

let dateTimeFormatter: Intl.DateTimeFormat | null = null;

/**
 * A date-time text as local "YYYY/MM/DD HH:mm"; non-texts and the empty text
 * give "--", texts that are no date come back unchanged.
 */
export function formatDateTime(value: unknown): string {
  if (typeof value !== 'string' || value === '') return PLACEHOLDER;
  const time = Date.parse(value);
  if (Number.isNaN(time)) return value;
  dateTimeFormatter ??= new Intl.DateTimeFormat('zh-CN', DATE_TIME_FORMAT);
  return dateTimeFormatter.format(new Date(time));
}
