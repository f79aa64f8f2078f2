import { describe, expect, it } from 'vitest';
import { commissionMetrics } from './model';

describe('commissionMetrics', () => {
  const rows = [
    { gross_revenue: 100.5, fee_received: 60, net: 1, platform_margin: 30.25 },
    { gross_revenue: '1000', net: '9.5', platform_margin: 'abc' },
  ];
  const strip = (rs: typeof rows, view: string) => commissionMetrics(rs, view).map((m) => [m.label, m.value, m.hint, m.tone]);

  it('platform: every total shown', () => {
    expect(strip(rows, 'platform')).toEqual([
      ['总收入', '$1,100.50', '平台可见', 'good'],
      ['Payee net', '$69.50', 'merchant and agent settlement', undefined],
      ['平台留存', '$30.25', '按当前视角展示', 'good'],
      ['分成比例', '多级', '支持多层级分成', 'good'],
      ['Change control', 'Approve', 'effective-period evidence', 'warning'],
    ]);
  });

  it('agent: gross and platform margin read 不显示', () => {
    const items = strip(rows, 'agent');
    expect(items[0]).toEqual(['总收入', '不显示', '当前视角不显示', 'neutral']);
    expect(items[2]).toEqual(['平台留存', '不显示', '按当前视角展示', 'warning']);
  });

  it('no rows: zero totals', () => {
    expect(strip([], 'platform').slice(0, 3).map((i) => i[1])).toEqual(['$0.00', '$0.00', '$0.00']);
  });

  it('totals carry the lines\' currency', () => {
    expect(commissionMetrics([{ currency: 'CNY', net: '12.5' }], 'merchant')[1].value).toBe('¥12.50');
  });
});
