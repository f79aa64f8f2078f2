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
  const M = '\u2212';
  it.each<[unknown, unknown, string, string]>([
    [1, 10, '0.0 %', 'neutral'],
    [0.97, 10, `${M}3.0 %`, 'neutral'],
    [1.05, 10, '+5.0 %', 'neutral'],
    [1.051, 10, '+5.1 %', 'warning'],
    [0.9, 10, `${M}10.0 %`, 'warning'],
    ['1.2', '10', '+20.0 %', 'warning'],
    [0.99999, 10, '0.0 %', 'neutral'],
    // settled revenue without an estimate: no gap to show
    [0, 10, '--', 'neutral'],
    [null, 10, '--', 'neutral'],
    ['abc', 10, '--', 'neutral'],
    // nothing settled yet
    [0, 0, '未结算', 'neutral'],
    [0, null, '未结算', 'neutral'],
    [0, undefined, '未结算', 'neutral'],
    [0, '', '未结算', 'neutral'],
  ])('rate %j, settled %j -> %s %s', (rate, settled, text, tone) => {
    expect(settlementGap({ rate_real: rate, fee_received_real: settled })).toMatchObject({ text, tone });
  });
});
