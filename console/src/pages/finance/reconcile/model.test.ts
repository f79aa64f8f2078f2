import { describe, expect, it } from 'vitest';
import { reconcileQuery, settlementGap } from './model';

describe('reconcileQuery', () => {
  const range = { from: '2026-11-13', to: '2026-12-13' };
  it.each([
    ['platform', ['gross_revenue', 'fee_received_real', 'rate_real', 'platform_margin']],
    ['merchant', ['fee_received_real', 'rate_real']],
  ])('%s', (view, metrics) => {
    expect(reconcileQuery(view, range)).toEqual({
      groupByList: ['network'],
      metrics,
      dateRange: range,
      dateCompare: 'prev_period',
      revenueBasis: 'settled',
      limit: 20,
    });
  });
});

describe('settlementGap from settled / estimated', () => {
  it.each<[unknown, string, string]>([
    [1, '0.0%', 'neutral'],
    [0.97, '-3.0%', 'neutral'],
    [1.05, '+5.0%', 'neutral'],
    [1.051, '+5.1%', 'warning'],
    [0.9, '-10.0%', 'warning'],
    ['1.2', '+20.0%', 'warning'],
    [0.99999, '0.0%', 'neutral'],
    [0, '--', 'neutral'],
    [null, '--', 'neutral'],
    ['', '--', 'neutral'],
    ['abc', '--', 'neutral'],
  ])('%j -> %s %s', (rate, text, tone) => {
    expect(settlementGap(rate)).toMatchObject({ text, tone });
  });
});
