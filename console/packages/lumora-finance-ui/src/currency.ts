const SYMBOLS: Readonly<Record<string, string>> = {
  USD: '$',
  CNY: '¥',
  EUR: '€',
  GBP: '£',
  JPY: '¥',
};

/** Any value as a finite number: the standard numeric conversion, with missing, failing and non-finite values read as 0. */
export function finiteNumber(value: unknown): number {
  if (value === null || value === undefined) return 0;
  let result: number;
  try {
    result = Number(value);
  } catch {
    // symbols and objects whose conversion throws
    return 0;
  }
  return Number.isFinite(result) ? result : 0;
}

/**
 * The one place money is turned into text: the amount as a finite number
 * (0 otherwise), rounded to two decimals with grouping, after the prefix; a
 * negative amount keeps its sign after the prefix. `locale` is the web
 * view's default when not given.
 */
export function moneyText(amount: unknown, prefix: string, locale?: string, maxDigits = 2): string {
  const value = finiteNumber(amount);
  return prefix + value.toLocaleString(locale, { useGrouping: true, minimumFractionDigits: 2, maximumFractionDigits: Math.max(2, maxDigits) });
}

/**
 * An amount with two decimals, comma-grouped integer part and "." as the
 * decimal mark whatever the locale; known currencies get their symbol, others
 * their code and a blank. Amounts that are not finite numbers read as 0 so a
 * bad record cannot crash a card. `maxDigits` (up to six, the service's
 * precision) keeps more decimals, for a tooltip.
 */
export function formatCurrencyAmount(amount: number | string | null | undefined, currency: string, maxDigits = 2): string {
  const prefix = Object.prototype.hasOwnProperty.call(SYMBOLS, currency) ? SYMBOLS[currency] : `${currency} `;
  return moneyText(amount, prefix, 'en-US', maxDigits);
}
