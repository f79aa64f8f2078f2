/**
 * Number and value formatting shared by every page. None of these throw:
 * unusable input becomes 0 or a placeholder. Figures are written with
 * Intl.NumberFormat in one locale, DISPLAY_LOCALE.
 */

import { finiteNumber } from 'lumora-finance-ui/money';

export const PLACEHOLDER = '--';

/** Any value to a finite number; missing and non-finite values give 0. */
export const toNumber: (value: unknown) => number = finiteNumber;

function fixedDigits(value: number, digits: number): string {
  return value.toLocaleString(DISPLAY_LOCALE, { useGrouping: true, minimumFractionDigits: digits, maximumFractionDigits: digits });
}

function clampDigits(digits: unknown): number {
  const n = Math.trunc(toNumber(digits));
  return Math.min(20, Math.max(0, n));
}

/**
 * The locale every figure is written in. The console's pages are written in
 * Chinese, so its figures follow zh-CN conventions on any machine.
 */
export const DISPLAY_LOCALE = 'zh-CN';

const DECIMAL_TEXT = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

/**
 * What Intl.NumberFormat should format: a plain decimal text is passed on as
 * text so that long amounts keep every digit, other finite numbers as numbers;
 * null for anything that is no number (missing, blank, letters, not finite).
 */
function formattable(value: unknown): number | string | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'bigint') return value.toString();
  if (typeof value !== 'string') return null;
  const text = value.trim();
  if (DECIMAL_TEXT.test(text)) return text;
  if (text === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

const moneyFormatters = new Map<string, Intl.NumberFormat>();

function moneyFormatter(currency: string, maxDigits: number): Intl.NumberFormat | null {
  const key = `${currency}/${maxDigits}`;
  let formatter = moneyFormatters.get(key);
  if (!formatter) {
    try {
      formatter = new Intl.NumberFormat(DISPLAY_LOCALE, {
        style: 'currency',
        currency,
        currencyDisplay: 'narrowSymbol',
        minimumFractionDigits: 2,
        maximumFractionDigits: maxDigits,
      });
    } catch {
      // not an ISO currency code
      return null;
    }
    moneyFormatters.set(key, formatter);
  }
  return formatter;
}

let plainMoneyFormatters: [Intl.NumberFormat, Intl.NumberFormat] | null = null;

function moneyWith(value: unknown, currency: unknown, maxDigits: 2 | 6): string {
  const amount = formattable(value);
  if (amount === null) return PLACEHOLDER;
  const code = typeof currency === 'string' ? currency.trim() : '';
  // Intl's typings take numbers only; a decimal text is formatted exactly (ES2023).
  const input = amount as number;
  const formatter = code === '' ? null : moneyFormatter(code, maxDigits);
  if (formatter) return formatter.format(input);
  plainMoneyFormatters ??= [
    new Intl.NumberFormat(DISPLAY_LOCALE, { minimumFractionDigits: 2, maximumFractionDigits: 2 }),
    new Intl.NumberFormat(DISPLAY_LOCALE, { minimumFractionDigits: 2, maximumFractionDigits: 6 }),
  ];
  const text = plainMoneyFormatters[maxDigits === 2 ? 0 : 1].format(input);
  return code === '' ? text : `${code} ${text}`;
}

/**
 * An amount of money for the screen: grouped, rounded to two decimals, with
 * the currency's symbol ("$1,234.50", "¥0.00", "-$3.00"; an unknown code is
 * written before the figure: "ABC 1.00"). Takes numbers and the service's
 * decimal texts ("2.500000"); "--" when the value is no amount.
 */
export function formatMoney(value: unknown, currency: unknown = 'USD'): string {
  return moneyWith(value, currency, 2);
}

/**
 * The same amount at full precision (up to the six decimals the service
 * keeps), for a tooltip: "$1,130.13", "$0.123456".
 */
export function formatMoneyFull(value: unknown, currency: unknown = 'USD'): string {
  return moneyWith(value, currency, 6);
}

/** eCPM (revenue per thousand impressions) is money: "$2.50". */
export const formatEcpm: (value: unknown, currency?: unknown) => string = formatMoney;

let shareFormatter: Intl.NumberFormat | null = null;

/** part / whole as a percentage with one decimal ("33.3 %"); "--" when the whole is 0 or less. */
export function formatPercent(part: unknown, whole: unknown): string {
  const w = toNumber(whole);
  if (w <= 0) return PLACEHOLDER;
  shareFormatter ??= new Intl.NumberFormat(DISPLAY_LOCALE, { style: 'percent', minimumFractionDigits: 1, maximumFractionDigits: 1 });
  return spacedPercent(shareFormatter.formatToParts(toNumber(part) / w));
}

/** A rounded count with grouping. */
export function formatCount(value: unknown): string {
  return fixedDigits(toNumber(value), 0);
}

/** A number with grouping and exactly `digits` decimals (default 2). */
export function formatFixed(value: unknown, digits: number = 2): string {
  return fixedDigits(toNumber(value), clampDigits(digits));
}

const rateFormatters = new Map<number, Intl.NumberFormat>();
let changeFormatter: Intl.NumberFormat | null = null;

/**
 * A ratio (0.879883) as a percentage with two decimals ("87.99 %"), or one
 * when asked ("88.0 %"); "--" when it is no number.
 */
export function formatRate(value: unknown, digits: 1 | 2 = 2): string {
  const n = numberOrNull(value);
  if (n === null) return PLACEHOLDER;
  let formatter = rateFormatters.get(digits);
  if (!formatter) {
    formatter = new Intl.NumberFormat(DISPLAY_LOCALE, { style: 'percent', minimumFractionDigits: digits, maximumFractionDigits: digits });
    rateFormatters.set(digits, formatter);
  }
  return spacedPercent(formatter.formatToParts(n));
}

/** A relative change (-0.14) as a signed percentage with one decimal ("−14.0 %", "+12.5 %", "0.0 %"); "--" when it is no number. */
export function formatChange(value: unknown): string {
  const n = numberOrNull(value);
  if (n === null) return PLACEHOLDER;
  changeFormatter ??= new Intl.NumberFormat(DISPLAY_LOCALE, {
    style: 'percent',
    minimumFractionDigits: 1,
    maximumFractionDigits: 1,
    signDisplay: 'exceptZero',
  });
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
    return Number.isFinite(value) ? value.toLocaleString(DISPLAY_LOCALE, { maximumFractionDigits: 3 }) : PLACEHOLDER;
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
