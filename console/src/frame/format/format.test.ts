import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  canCreateInventory,
  columnLabel,
  csvField,
  defaultDateRange,
  downloadFile,
  enabledLabel,
  firstMessage,
  formatCount,
  formatChange,
  formatEcpm,
  formatFixed,
  formatMoney,
  formatMoneyFull,
  formatPercent,
  formatRate,
  formatReportCell,
  formatValue,
  isCountKey,
  isMetricKey,
  metricToneChip,
  noticeTone,
  pageFocus,
  reportColumns,
  splitListText,
  statusColor,
  statusLabel,
  toNumber,
  toneChipColor,
  toneHealthScore,
} from './index';

describe('toNumber', () => {
  it.each([
    [undefined, 0], [null, 0], ['12.5', 12.5], ['', 0], ['abc', 0], [Infinity, 0], [NaN, 0],
    [' 7 ', 7], [-3, -3], [true, 1], [{}, 0], [Symbol('x'), 0], ['1e400', 0],
  ])('%s -> %s', (input, expected) => {
    expect(toNumber(input)).toBe(expected);
  });
});

describe('number formatting', () => {
  it.each<[unknown, unknown, string]>([
    ['12', 'USD', '$12.00'],
    [12, 'EUR', '\u20ac12.00'],
    [1234.5, 'CNY', '\u00a51,234.50'],
    [1234567.891, undefined, '$1,234,567.89'],
    [-3, 'USD', '-$3.00'],
    ['2.500000', 'USD', '$2.50'],
    ['0.000000', 'USD', '$0.00'],
    [' 1130.130000 ', 'usd', '$1,130.13'],
    // a decimal text keeps digits a binary number would lose
    ['1234567890123.455', 'USD', '$1,234,567,890,123.46'],
    [5, 'ABC', 'ABC\u00a05.00'],
    [5, 'not a code', 'not a code 5.00'],
    [5, '', '5.00'],
    ['abc', 'USD', '--'],
    ['', 'USD', '--'],
    [null, 'USD', '--'],
    [Number.NaN, 'USD', '--'],
  ])('formatMoney(%j, %j) = %j', (value, currency, expected) => {
    expect(formatMoney(value, currency)).toBe(expected);
  });

  it('full precision for tooltips and eCPM as money', () => {
    expect(formatMoneyFull('0.123456', 'USD')).toBe('$0.123456');
    expect(formatMoneyFull('1130.130000', 'USD')).toBe('$1,130.13');
    expect(formatMoneyFull(undefined)).toBe('--');
    expect(formatEcpm('2.500000', 'USD')).toBe('$2.50');
  });

  it.each<[unknown, unknown, string]>([
    [1, 3, '33.3 %'], [3, 2, '150.0 %'], [0, 10, '0.0 %'], ['1', '4', '25.0 %'], [12345, 1, '1,234,500.0 %'],
    [5, 0, '--'], [5, -1, '--'], [5, 'x', '--'],
  ])('formatPercent(%j, %j) = %j', (part, whole, expected) => {
    expect(formatPercent(part, whole)).toBe(expected);
  });

  it.each<[unknown, 1 | 2 | undefined, string]>([
    [0.879883, undefined, '87.99 %'], ['0.879883', 1, '88.0 %'], [1, undefined, '100.00 %'], [0, undefined, '0.00 %'],
    [-0.05, undefined, '\u22125.00 %'], ['1', undefined, '100.00 %'], ['', undefined, '--'], ['n/a', undefined, '--'],
  ])('formatRate(%j, %j) = %j', (value, digits, expected) => {
    expect(formatRate(value, digits)).toBe(expected);
  });

  it.each<[unknown, string]>([
    [-0.14, '\u221214.0 %'], [0.125, '+12.5 %'], [0, '0.0 %'], ['-0.14', '\u221214.0 %'], [12.3456, '+1,234.6 %'], [undefined, '--'],
  ])('formatChange(%j) = %j', (value, expected) => {
    expect(formatChange(value)).toBe(expected);
  });

  it('counts round and group, fixed keeps the asked decimals', () => {
    expect(formatCount(1234.6)).toBe('1,235');
    expect(formatCount('1130.000000')).toBe('1,130');
    expect(formatCount('x')).toBe('0');
    expect(formatFixed(1.23456, 3)).toBe('1.235');
    expect(formatFixed('2')).toBe('2.00');
    expect(formatFixed(2, -1)).toBe('2');
  });

  it.each([
    [undefined, '--'], [null, '--'], [Infinity, '--'], [NaN, '--'], [true, 'true'], ['x', 'x'],
    [1234.56789, '1,234.568'], [0, '0'],
  ])('formatValue(%s) = %s', (value, expected) => {
    expect(formatValue(value)).toBe(expected);
  });
});

describe('report cells', () => {
  it.each([
    ['quantity_show', true, true],
    ['rate_fill', true, true],
    ['fee_rate', false, true],
    ['network', false, false],
    ['Quantity_Request', true, true],
    ['refill', false, false],
    ['row_views', true, false],
    ['net_prev', false, true],
  ])('%s: count %s, metric %s', (key, count, metric) => {
    expect(isCountKey(key)).toBe(count);
    expect(isMetricKey(key)).toBe(metric);
  });

  it.each([
    [1234.5, 'quantity_show', '1,235'],
    ['2.500000', 'gross_revenue', '2.50'],
    ['0.1234', 'fee_rate', '12.34 %'],
    [0.879883, 'rate_fill', '87.99 %'],
    [1, 'rate_fill', '100.00 %'],
    [0.12, 'ctr', '12.00 %'],
    [0.125, 'fee_received_delta_rate', '+12.5 %'],
    [-0.14, 'cpm_delta_rate', '\u221214.0 %'],
    [0, 'cpm_delta_rate', '0.0 %'],
    ['n/a', 'cpm_delta_rate', 'n/a'],
    ['n/a', 'gross_revenue', 'n/a'],
    ['  ', 'gross_revenue', '  '],
    ['', 'gross_revenue', '--'],
    [undefined, 'x', '--'],
    [null, 'x', '--'],
    ['US', 'country', 'US'],
  ])('formatReportCell(%j, %s) = %s', (value, key, expected) => {
    expect(formatReportCell(value, key)).toBe(expected);
  });

  it('lays out comparison companions per metric', () => {
    const query = { groupByList: ['date', 'network'], metrics: ['gross_revenue', 'cpm'], dateRange: { from: 'a', to: 'b' } };
    expect(reportColumns({ query: { ...query, dateCompare: 'previous_period' } })).toEqual([
      'date', 'network', 'gross_revenue', 'gross_revenue_prev', 'gross_revenue_delta_rate', 'cpm', 'cpm_prev', 'cpm_delta_rate',
    ]);
    expect(reportColumns({ query })).toEqual(['date', 'network', 'gross_revenue', 'cpm']);
    expect(reportColumns({})).toEqual([]);
  });
});

describe('labels', () => {
  it.each([
    ['gross_revenue', '总收入'],
    ['gross_revenue_prev', '总收入 上期'],
    ['fee_received_delta_rate', '净收入 变化'],
    ['fee_received_real_prev', '实际净收入 上期'],
    ['some_new_key', 'some new key'],
    ['some_new_key_delta_rate', 'some new key 变化'],
    ['cpm_prev_delta_rate', '千次展示收益 上期 变化'],
    ['_prev', ' 上期'],
    ['toString', 'toString'],
  ])('columnLabel(%s) = %s', (key, expected) => {
    expect(columnLabel(key)).toBe(expected);
  });

  it.each([
    ['paid', '已付款', 'success'],
    ['requested', '待处理', 'warning'],
    ['revoked', '已停用', 'danger'],
    ['changes_requested', '需修改', 'default'],
    ['weird', 'weird', 'default'],
    [undefined, '--', 'default'],
    ['constructor', 'constructor', 'default'],
  ])('status %s -> %s / %s', (state, label, color) => {
    expect(statusLabel(state)).toBe(label);
    expect(statusColor(state)).toBe(color);
  });

  it('labels enabled flags', () => {
    expect([enabledLabel(true), enabledLabel(false)]).toEqual(['已启用', '已停用']);
  });
});

describe('csvField', () => {
  it.each([
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['carriage\rreturn', '"carriage\rreturn"'],
    ['=SUM(A1:A2)', "'=SUM(A1:A2)"],
    ['+cmd', "'+cmd"],
    ['-2+3', "'-2+3"],
    ['@here', "'@here"],
    ['\tlead', "'\tlead"],
    ['\rlead', `"'\rlead"`],
    ['=1,2', `"'=1,2"`],
    ['-3.00', '-3.00'],
    ['+1e3', '+1e3'],
    ['-1,234.50', '"-1,234.50"'],
    ['-12.5%', '-12.5%'],
    ['-1\u202f234,5', '"-1\u202f234,5"'],
    ['-1e3+2', "'-1e3+2"],
    ['-', "'-"],
    ['', ''],
  ])('%j -> %j', (input, expected) => {
    expect(csvField(input)).toBe(expected);
  });
});

describe('small rules', () => {
  it('canCreateInventory', () => {
    expect(canCreateInventory()).toBe(true);
    expect(canCreateInventory(null)).toBe(true);
    expect(canCreateInventory([])).toBe(false);
    expect(canCreateInventory(['monetization:ad-unit:read'])).toBe(false);
    expect(canCreateInventory(['monetization:ad-unit:create'])).toBe(true);
    expect(canCreateInventory(['platform:monetization:manage'])).toBe(true);
  });

  it('splitListText keeps first occurrences in order', () => {
    expect(splitListText(' email, webhook  ,,email\tsms\n')).toEqual(['email', 'webhook', 'sms']);
    expect(splitListText('')).toEqual([]);
    expect(splitListText(undefined)).toEqual([]);
  });

  it.each([
    ['good', 'success', { color: 'success', text: '良好' }, 'success', 92],
    ['neutral', 'default', null, 'neutral', 64],
    ['warning', 'warning', { color: 'warning', text: '关注' }, 'warning', 42],
    ['danger', 'danger', { color: 'danger', text: '风险' }, 'danger', 18],
    [undefined, 'default', null, 'neutral', 18],
    ['odd', 'default', { color: 'danger', text: 'odd' }, 'neutral', 18],
  ])('tone %s', (tone, chip, metric, notice, score) => {
    expect(toneChipColor(tone)).toBe(chip);
    expect(metricToneChip(tone)).toEqual(metric);
    expect(noticeTone(tone)).toBe(notice);
    expect(toneHealthScore(tone)).toBe(score);
  });

  it('a page focus carries the common title and the items as given', () => {
    const items = [{ title: '报表内容', status: '可调整', tone: 'good' as const }];
    expect(pageFocus(items)).toEqual({ title: '本页重点', items });
  });
});

describe('defaultDateRange', () => {
  it.each([
    [new Date('2026-03-31T12:00:00Z'), 30, '2026-03-01', '2026-03-31'],
    [new Date('2026-01-10T12:00:00Z'), 30, '2025-12-11', '2026-01-10'],
    [new Date('2024-03-01T12:00:00Z'), 1, '2024-02-29', '2024-03-01'],
  ])('%s minus %d days', (now, days, from, to) => {
    expect(defaultDateRange(days, now)).toEqual({ from, to });
  });

  it('defaults to 30 days ending today (UTC date)', () => {
    const range = defaultDateRange();
    expect(range.to).toBe(new Date().toISOString().slice(0, 10));
    const span = (Date.parse(range.to) - Date.parse(range.from)) / 86_400_000;
    expect(span).toBeGreaterThanOrEqual(29);
    expect(span).toBeLessThanOrEqual(31);
  });
});

describe('downloadFile', () => {
  const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
  afterEach(() => {
    Object.assign(URL, { createObjectURL: original.create, revokeObjectURL: original.revoke });
  });

  it('clicks a detached anchor with the file name and releases the address', async () => {
    const created: Blob[] = [];
    const revoked: string[] = [];
    const createObjectURL = vi.fn((blob: Blob) => {
      created.push(blob);
      return 'blob:lumora/1';
    });
    const revokeObjectURL = vi.fn((url: string) => revoked.push(url));
    Object.assign(URL, { createObjectURL, revokeObjectURL });
    const clicks: { href: string; download: string; attached: boolean }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download, attached: this.isConnected });
    });

    downloadFile('a,b\n1,2\n', 'lumora-monetization-report-2026-01-01.csv', 'text/csv;charset=utf-8');

    expect(click).toHaveBeenCalledTimes(1);
    expect(clicks[0]).toEqual({ href: 'blob:lumora/1', download: 'lumora-monetization-report-2026-01-01.csv', attached: false });
    expect(revoked).toEqual(['blob:lumora/1']);
    expect(created[0].type).toBe('text/csv;charset=utf-8');
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(created[0]);
    });
    expect(text).toBe('a,b\n1,2\n');
  });
});

describe('firstMessage', () => {
  it('takes the first message, or the fallback when there is none', () => {
    expect(firstMessage(['a', 'b'], 'fallback')).toBe('a');
    expect(firstMessage([], 'fallback')).toBe('fallback');
    expect(firstMessage([''], 'fallback')).toBe('fallback');
  });
});
