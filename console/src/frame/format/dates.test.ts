import { describe, expect, it } from 'vitest';
import { formatDateTime, formatLocalDate, formatRelativeTime, isoTimeText, localDateText } from './dates';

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

describe('times', () => {
  // local wall-clock moments, so the expectations hold in any time zone
  const now = new Date(2026, 11, 13, 21, 19, 30);
  const before = (ms: number) => new Date(now.getTime() - ms).toISOString();

  it.each<[string, unknown, string]>([
    ['a local moment, padded, 24-hour clock', new Date(2026, 0, 5, 0, 7, 59).toISOString(), '2026-01-05 00:07'],
    ['the end of the year', new Date(2026, 11, 31, 23, 59), '2026-12-31 23:59'],
    ['a UTC text is shown in local time', '2026-03-01T12:00:00Z', (() => {
      const d = new Date('2026-03-01T12:00:00Z');
      const p = (n: number) => String(n).padStart(2, '0');
      return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}`;
    })()],
    ['the empty text', '', '--'],
    ['a number', 12345, '--'],
    ['an invalid date', new Date(Number.NaN), '--'],
    ['a text that is no date', 'not a date', 'not a date'],
  ])('formatDateTime: %s', (_label, value, expected) => {
    expect(formatDateTime(value)).toBe(expected);
  });

  it.each<[string, unknown, string]>([
    ['the same moment', now, '现在'],
    ['seconds ago', before(30_000), '30 秒钟前'],
    ['just under a minute', before(59_999), '59 秒钟前'],
    ['minutes ago', before(3 * 60_000 + 20_000), '3 分钟前'],
    ['hours ago', before(5 * 3_600_000 + 59 * 60_000), '5 小时前'],
    ['just under a day', before(86_399_000), '23 小时前'],
    ['a day ago is absolute', before(86_400_000), '2026-12-12 21:19'],
    ['later today', new Date(now.getTime() + 2 * 3_600_000).toISOString(), '2 小时后'],
    ['missing', undefined, '--'],
    ['no date', 'soon', 'soon'],
  ])('formatRelativeTime: %s', (_label, value, expected) => {
    expect(formatRelativeTime(value, now)).toBe(expected);
  });

  it('keeps the exact moment for tooltips', () => {
    expect(isoTimeText('2026-12-13T13:19:00.123Z')).toBe('2026-12-13T13:19:00.123Z');
    expect(isoTimeText(new Date(Date.UTC(2026, 0, 1)))).toBe('2026-01-01T00:00:00.000Z');
    expect(isoTimeText(null)).toBe('');
  });
});
