import { describe, expect, it } from 'vitest';
import {
  EMPTY_STATEMENT,
  readReport,
  revenueShareFromDownline,
  settlementFieldsForView,
  statementFromDownline,
  statementState,
  statementVisibility,
  sumField,
  toDownline,
  type DownlineRow,
} from './downline';

const line = (n: number, extra: DownlineRow = {}): DownlineRow => ({
  id: `stl_${n}`,
  payee_enterprise_id: `ent_${n}`,
  source_enterprise_id: `src_${n}`,
  payee_role: n % 2 ? 'merchant' : 'agent',
  currency: 'USD',
  gross_revenue: 10,
  platform_margin: 1,
  amount_local: n,
  pay_status: 'pending',
  report_date: '2026-11-30',
  issued_date: '2026-12-01',
  ...extra,
});
const ten = Array.from({ length: 10 }, (_, i) => line(i + 1));

describe('toDownline', () => {
  it('reads the owner, the rows and the report shape; anything else is an empty downline', () => {
    const d = toDownline({
      enterpriseId: 'ent_m',
      projection: { view: 'merchant', columns: ['network'] },
      rows: [{ network: 'alpha' }, 'junk'],
      query: { groupByList: ['network'], metrics: ['fee_received'], dateRange: { from: '2026-11-01', to: '2026-11-30' } },
    });
    expect(d.enterpriseId).toBe('ent_m');
    expect(d.rows).toEqual([{ network: 'alpha' }, {}]);
    expect(d.report.query).toEqual({ groupByList: ['network'], metrics: ['fee_received'], dateRange: { from: '2026-11-01', to: '2026-11-30' } });
    expect(toDownline('oops')).toMatchObject({ enterpriseId: '', rows: [], report: { rows: [] } });
  });
});

describe('sumField', () => {
  it('adds exactly and counts unreadable amounts as 0', () => {
    const rows = [{ a: 0.1 }, { a: 0.2 }, { a: '0.000001' }, { a: 'abc' }, { a: Number.NaN }, { a: null }, {}];
    expect(sumField(rows, (r) => r.a)).toBe(0.300001);
  });
});

describe('settlementFieldsForView', () => {
  it.each([
    ['platform', ['gross', 'platformCommission', 'tiers', 'net']],
    ['agent', ['tiers', 'net']],
    ['merchant', ['net']],
    ['advertiser', ['net']],
  ])('%s', (view, fields) => expect(settlementFieldsForView(view)).toEqual(fields));
});

describe('revenueShareFromDownline', () => {
  it('platform: gross and commission over every row, 8 tiers, net over all 10', () => {
    const share = revenueShareFromDownline({ rows: ten }, 'platform');
    expect(share).toMatchObject({ currency: 'USD', gross: 100, platformCommission: 10, net: 55 });
    expect(share.tiers).toHaveLength(8);
    expect(share.tiers[0]).toEqual({ id: 'stl_1', label: 'ent_1', amount: 1, currency: 'USD', payeeId: 'ent_1' });
  });

  it('names the payee when the line carries its name, keeping the id', () => {
    const rows = [{ id: 'stl_9', payee_enterprise_id: 'ent_merchant_bluebird', payee_name: 'Bluebird Games', amount_local: '3.5', pay_status: 'paid' }];
    expect(revenueShareFromDownline({ rows }, 'agent').tiers[0]).toMatchObject({ label: 'Bluebird Games', payeeId: 'ent_merchant_bluebird' });
    expect(statementFromDownline({ rows }).lineItems[0]).toMatchObject({ label: 'Bluebird Games', payeeId: 'ent_merchant_bluebird', description: '已付款' });
  });

  it('agent: no gross and no commission, even if the rows carried them', () => {
    const share = revenueShareFromDownline({ rows: ten }, 'agent');
    expect(share).not.toHaveProperty('gross');
    expect(share).not.toHaveProperty('platformCommission');
    expect(share.net).toBe(55);
  });

  it('falls back: override amount, source id, position label and id, USD', () => {
    const rows = [
      {},
      { source_enterprise_id: 'src_2', own_override_amount: '2.5' },
      { amount_local: null, own_override_amount: 'abc' },
    ];
    const share = revenueShareFromDownline({ rows }, 'merchant');
    expect(share.currency).toBe('USD');
    expect(share.net).toBe(2.5);
    expect(share.tiers.map((t) => [t.id, t.label, t.amount, t.currency])).toEqual([
      ['0', '收款方 1', 0, 'USD'],
      ['1', 'src_2', 2.5, 'USD'],
      ['2', '收款方 3', 0, 'USD'],
    ]);
  });
});

describe('statementFromDownline', () => {
  it('an empty downline gives the draft with one zero Net line and no issue time', () => {
    expect(statementFromDownline({ rows: [] })).toBe(EMPTY_STATEMENT);
    expect(EMPTY_STATEMENT).toMatchObject({ period: '---- --', status: 'draft', statusLabel: '草稿', totals: { net: 0 } });
    expect(EMPTY_STATEMENT.issuedAt).toBeUndefined();
    expect(EMPTY_STATEMENT.lineItems).toEqual([{ key: 'net', label: '净额', amount: 0, currency: 'USD' }]);
  });

  it('10 rows: the period from the first report date, 8 lines, a total over all 10', () => {
    const s = statementFromDownline({ rows: ten });
    expect(s).toMatchObject({ period: '2026-11', currency: 'USD', totals: { net: 55 }, status: 'pending', issuedAt: '2026-12-01' });
    expect(s.lineItems).toHaveLength(8);
    expect(s.lineItems[1]).toEqual({ key: 'agent', label: 'ent_2', amount: 2, currency: 'USD', description: '待处理', payeeId: 'ent_2' });
  });

  it('falls back: issued date for the period, "net" key, position label', () => {
    const s = statementFromDownline({ rows: [{ issued_date: '', report_date: null }, { issued_date: '2026-10-02' }] });
    expect(s.period).toBe('---- --');
    expect(s.lineItems[0]).toEqual({ key: 'net', label: '结算明细 1', amount: 0, currency: 'USD' });
    expect(statementFromDownline({ rows: [{ issued_date: '2026-10-02' }] }).period).toBe('2026-10');
  });
});

describe('statementState: only what the service said', () => {
  it.each<[string, Record<string, unknown>[], Record<string, unknown>]>([
    ['every line pending', [{ pay_status: 'pending', issued_date: '2026-12-01' }, { pay_status: 'pending', issued_date: '2026-12-01' }], { status: 'pending', statusLabel: '待处理', statusColor: 'warning', issuedAt: '2026-12-01' }],
    ['every line paid', [{ pay_status: 'paid', issued_date: '2026-12-01' }], { status: 'paid', statusLabel: '已付款', statusColor: 'success', issuedAt: '2026-12-01' }],
    ['lines differ: no state', [{ pay_status: 'paid' }, { pay_status: 'pending' }], {}],
    ['one line without a state: no state', [{ pay_status: 'paid' }, { pay_status: '' }], {}],
    ['no state, no date sent', [{ network: 'alpha' }, { issued_date: '' }], {}],
    ['the latest issue date of the lines', [{ issued_date: '2026-11-01' }, { issued_date: '2026-12-01' }, { issued_date: null }], { issuedAt: '2026-12-01' }],
    ['an unknown state is kept as sent', [{ pay_status: 'on_hold' }], { status: 'on_hold', statusLabel: 'on_hold', statusColor: 'default' }],
  ])('%s', (_, rows, state) => {
    expect(statementState(rows)).toEqual(state);
    // never "issued", never "now"
    expect(statementFromDownline({ rows })).toMatchObject(state);
    expect(statementFromDownline({ rows }).status).not.toBe('issued');
  });
});

describe('statementVisibility', () => {
  it.each([
    ['platform', 'ent_p', undefined],
    ['agent', 'ent_a', undefined],
    ['merchant', 'ent_m', { keys: ['net'], ownPayeeId: 'ent_m' }],
    ['merchant', '', { keys: ['net'] }],
  ])('%s', (view, own, expected) => expect(statementVisibility(view, own)).toEqual(expected));
});

describe('readReport', () => {
  it('keeps the comparison so the table shows the previous period and the change', () => {
    const report = readReport({
      rows: [{ network: 'alpha', fee_received_real: 3 }],
      query: { groupByList: ['network'], metrics: ['fee_received_real'], dateRange: { from: 'a', to: 'b' }, dateCompare: 'prev_period', revenueBasis: 'settled' },
    });
    expect(report.query).toEqual({ groupByList: ['network'], metrics: ['fee_received_real'], dateRange: { from: 'a', to: 'b' }, dateCompare: 'prev_period', revenueBasis: 'settled' });
  });
});
