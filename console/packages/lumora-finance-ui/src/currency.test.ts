import { describe, expect, it } from 'vitest';
import { formatCurrencyAmount } from './currency';

describe('formatCurrencyAmount', () => {
  it.each([
    [1234.5, 'USD', '$1,234.50'],
    [1234.5, 'HKD', 'HKD 1,234.50'],
    [-5, 'USD', '$-5.00'],
    [0.5, 'JPY', '¥0.50'],
    [1234567, 'USD', '$1,234,567.00'],
    [999.999, 'EUR', '€1,000.00'],
    [-1234567.5, 'GBP', '£-1,234,567.50'],
    ['42.1', 'CNY', '¥42.10'],
    [Number.NaN, 'USD', '$0.00'],
    [null, 'USD', '$0.00'],
    [1e21, 'USD', '$1,000,000,000,000,000,000,000.00'],
    [100, 'toString', 'toString 100.00'],
  ])('%s %s -> %s', (amount, currency, expected) => {
    expect(formatCurrencyAmount(amount, currency)).toBe(expected);
  });
});
