/**
 * Money as exact decimal text. Amounts travel to and from the backend as
 * texts with at most six decimals; comparing them as binary floating point
 * can call two different amounts equal, and writing a number back to text
 * can produce "1e-7". Here a decimal text is read into whole millionths.
 */

export const MONEY_DECIMALS = 6;
const MICROS_PER_UNIT = 1_000_000n;

const DECIMAL_TEXT = /^([+-]?)(\d+)(?:\.(\d*))?$|^([+-]?)\.(\d+)$/;

/**
 * The amount a decimal text or number stands for, in millionths, or null
 * when it is not a plain decimal (blank, exponent form, letters, not finite)
 * or carries more than six decimals.
 */
export function decimalMicros(value: unknown): bigint | null {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    // six decimals is the finest amount the service keeps
    text = value.toFixed(MONEY_DECIMALS);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else {
    return null;
  }
  const match = DECIMAL_TEXT.exec(text);
  if (!match) return null;
  const sign = match[1] ?? match[4] ?? '';
  const whole = match[2] ?? '0';
  const fraction = match[3] ?? match[5] ?? '';
  if (fraction.length > MONEY_DECIMALS) return null;
  const micros = BigInt(whole) * MICROS_PER_UNIT + BigInt(fraction.padEnd(MONEY_DECIMALS, '0'));
  return sign === '-' ? -micros : micros;
}
