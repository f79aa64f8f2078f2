/**
 * The amount rule that the advertiser pages' spend and recharge share (the
 * backend takes decimal texts with at most six decimals and nothing around them).
 */

const DECIMAL = /^\d+(\.\d+)?$/;
const SIX_DECIMALS = /^\d+(\.\d{1,6})?$/;

/**
 * Null when the (already trimmed) text is a decimal above zero with at most
 * six decimals; otherwise the message that fits.
 */
export function checkPositiveDecimal(text: string, notPositive: string, tooPrecise: string): string | null {
  if (!DECIMAL.test(text) || !(Number(text) > 0)) return notPositive;
  if (!SIX_DECIMALS.test(text)) return tooPrecise;
  return null;
}
