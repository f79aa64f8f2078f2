const SYMBOLS: Readonly<Record<string, string>> = {
  USD: '$',
  CNY: '¥',
  EUR: '€',
  GBP: '£',
  JPY: '¥',
};

function groupThousands(integerDigits: string): string {
  return integerDigits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/**
 * An amount with two decimals, comma-grouped integer part and "." as the
 * decimal mark whatever the locale; known currencies get their symbol, others
 * their code and a blank. A negative amount keeps its sign after the symbol.
 * Amounts that are not finite numbers read as 0 so a bad record cannot crash a card.
 */
export function formatCurrencyAmount(amount: number | string | null | undefined, currency: string): string {
  const prefix = Object.prototype.hasOwnProperty.call(SYMBOLS, currency) ? SYMBOLS[currency] : `${currency} `;
  const value = Number(amount ?? 0);
  const safe = Number.isFinite(value) ? value : 0;
  if (Math.abs(safe) >= 1e21) {
    // toFixed switches to exponent notation here; the en-US formatter does not
    return prefix + safe.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  }
  const fixed = safe.toFixed(2);
  const negative = fixed.startsWith('-');
  const [whole, fraction] = (negative ? fixed.slice(1) : fixed).split('.');
  return `${prefix}${negative ? '-' : ''}${groupThousands(whole)}.${fraction}`;
}
