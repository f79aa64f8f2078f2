import { describe, expect, it } from 'vitest';
import { decimalMicros } from './decimal';
import {
  AMOUNT_EXCEEDS_AVAILABLE,
  AMOUNT_NOT_DECIMAL,
  checkWithdrawalAmount,
  withdrawalRequestState,
  type AmountCheck,
} from './withdrawal';

describe('decimalMicros', () => {
  it.each<[unknown, bigint | null]>([
    ['12.5', 12_500_000n],
    [' 1850.250000 ', 1_850_250_000n],
    ['0.000001', 1n],
    ['.5', 500_000n],
    ['-3', -3_000_000n],
    [12.5, 12_500_000n],
    // 0.1 + 0.2 is not 0.3 in binary; six decimals is what the service keeps
    [0.1 + 0.2, 300_000n],
    ['0.0000001', null],
    ['1e-7', null],
    ['1e3', null],
    ['abc', null],
    ['', null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    [null, null],
    [undefined, null],
    ['99999999999999999999.999999', 99_999_999_999_999_999_999_999_999n],
  ])('%j -> %s', (value, expected) => {
    expect(decimalMicros(value)).toBe(expected);
  });
});

describe('withdrawalRequestState', () => {
  it.each<[unknown, boolean, string]>([
    ['100', true, 'Ready'],
    [0.01, true, 'Ready'],
    ['0.000000', false, 'No available balance'],
    [0, false, 'No available balance'],
    ['-5', false, 'No available balance'],
    // an unreadable balance never lets a request through
    [Number.NaN, false, 'No available balance'],
    ['not a number', false, 'No available balance'],
  ])('available %j -> %s %s', (available, canRequest, label) => {
    expect(withdrawalRequestState({ available: available as number })).toEqual({ canRequest, label });
  });
});

describe('checkWithdrawalAmount against 100 available', () => {
  const balance = { available: '100.000000' };
  it.each<[string, AmountCheck]>([
    ['12.5', { allowed: true, amount: '12.5' }],
    ['  12.50 ', { allowed: true, amount: '12.50' }],
    ['100', { allowed: true, amount: '100' }],
    ['0.000001', { allowed: true, amount: '0.000001' }],
    ['100.000001', { allowed: false, message: AMOUNT_EXCEEDS_AVAILABLE }],
    ['150', { allowed: false, message: AMOUNT_EXCEEDS_AVAILABLE }],
    ['', { allowed: false }],
    ['   ', { allowed: false }],
    ['0', { allowed: false }],
    ['0.000', { allowed: false }],
    ['1e-7', { allowed: false, message: AMOUNT_NOT_DECIMAL }],
    ['0.0000001', { allowed: false, message: AMOUNT_NOT_DECIMAL }],
    ['-5', { allowed: false, message: AMOUNT_NOT_DECIMAL }],
    ['12.', { allowed: false, message: AMOUNT_NOT_DECIMAL }],
    ['1,000', { allowed: false, message: AMOUNT_NOT_DECIMAL }],
    ['NaN', { allowed: false, message: AMOUNT_NOT_DECIMAL }],
  ])('%j', (typed, expected) => {
    expect(checkWithdrawalAmount(typed, balance)).toEqual(expected);
  });

  it('compares exactly where binary numbers would round', () => {
    const big = { available: '9007199254740.993000' };
    expect(checkWithdrawalAmount('9007199254740.993001', big)).toEqual({ allowed: false, message: AMOUNT_EXCEEDS_AVAILABLE });
    expect(checkWithdrawalAmount('9007199254740.993', big).allowed).toBe(true);
  });

  it('refuses every amount when the balance is unreadable', () => {
    expect(checkWithdrawalAmount('1', { available: Number.NaN })).toEqual({ allowed: false, message: AMOUNT_EXCEEDS_AVAILABLE });
  });
});
