import { describe, expect, it } from 'vitest';
import { checkPositiveDecimal } from './formCheck';

describe('checkPositiveDecimal', () => {
  it.each([
    ['0.5', null],
    ['100.000000', null],
    ['12', null],
    ['0', 'low'],
    ['0.000000', 'low'],
    ['-1', 'low'],
    ['abc', 'low'],
    ['', 'low'],
    ['1e3', 'low'],
    [' 0.5', 'low'],
    ['0.1234567', 'precise'],
  ])('%j gives %j', (text, expected) => {
    expect(checkPositiveDecimal(text, 'low', 'precise')).toBe(expected);
  });
});
