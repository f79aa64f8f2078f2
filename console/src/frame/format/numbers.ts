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

let rateFormatter: Intl.NumberFormat | null = null;
let changeFormatter: Intl.NumberFormat | null = null;

/** A ratio (0.879883) as a percentage with two decimals ("87.99 %"); "--" when it is no number. */
export function formatRate(value: unknown): string {
  const n = numberOrNull(value);
  if (n === null) return PLACEHOLDER;
  rateFormatter ??= new Intl.NumberFormat(undefined, { style: 'percent', minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return spacedPercent(rateFormatter.formatToParts(n));
}

/** A relative change (-0.14) as a signed percentage with one decimal ("−14.0 %", "+12.5 %"); "--" when it is no number. */
export function formatChange(value: unknown): string {
  const n = numberOrNull(value);
  if (n === null) return PLACEHOLDER;
  changeFormatter ??= new Intl.NumberFormat(undefined, { style: 'percent', minimumFractionDigits: 1, maximumFractionDigits: 1, signDisplay: 'exceptZero' });
  return spacedPercent(changeFormatter.formatToParts(n));
}

/** A finite number from a number or a numeric text; null otherwise. */
function numberOrNull(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

// The percent sign set off by a blank and a true minus sign, whatever the locale writes.
function spacedPercent(parts: Intl.NumberFormatPart[]): string {
  return parts
    .map((part) => {
      if (part.type === 'minusSign') return '\u2212';
      if (part.type === 'percentSign') return ' %';
      return part.type === 'literal' && part.value.trim() === '' ? '' : part.value;
    })
    .join('')
    .trim();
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
