import { describe, expect, it } from 'vitest';
import { formatLocalDate, localDateText } from './dates';

describe('formatLocalDate', () => {
  const local = (text: string) => {
    const d = new Date(text);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  };

  it.each<[string, unknown, string]>([
    ['a bare date stays the calendar date it names', '2026-03-01', '2026-03-01'],
    ['a date-time near midnight UTC reads as the local date', '2026-03-01T23:30:00Z', local('2026-03-01T23:30:00Z')],
    ['a date-time with an offset', '2026-03-01T00:30:00+08:00', local('2026-03-01T00:30:00+08:00')],
    ['the empty text', '', '--'],
    ['a missing value', undefined, '--'],
    ['a number', 12, '--'],
    ['a text that is no date', 'soon', 'soon'],
    ['an invalid date object', new Date(Number.NaN), '--'],
  ])('%s', (_label, value, expected) => {
    expect(formatLocalDate(value)).toBe(expected);
  });

  it('writes a moment in local calendar terms, padded', () => {
    expect(localDateText(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
    expect(formatLocalDate(new Date(2026, 11, 31, 0, 1))).toBe('2026-12-31');
  });
});
