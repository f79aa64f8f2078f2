import { describe, expect, it } from 'vitest';
import { revenueShareRows, type RevenueShareData } from './revenueShare';
import { visibleLineItems, type StatementLineItem } from './statement';

const line = (key: string, payeeId?: string): StatementLineItem => ({ key, label: payeeId ?? key, amount: 1, currency: 'USD', payeeId });

describe('visibleLineItems', () => {
  const lineItems = [line('merchant', 'ent_m'), line('agent', 'ent_a'), line('net'), line('agent', 'ent_m')];
  it.each<[string, Parameters<typeof visibleLineItems>[1], number[]]>([
    ['no visibility: every line', undefined, [0, 1, 2, 3]],
    ['listed keys only', ['net'], [2]],
    ['several keys, order kept', ['agent', 'net'], [1, 2, 3]],
    ['an empty key list hides every line', [], []],
    // the merchant view: the "net" key and every line paying the merchant itself
    ['own payee lines whatever their key', { keys: ['net'], ownPayeeId: 'ent_m' }, [0, 2, 3]],
    ['own payee alone', { ownPayeeId: 'ent_a' }, [1]],
  ])('%s', (_name, visible, expected) => {
    expect(visibleLineItems({ lineItems }, visible)).toEqual(expected.map((i) => lineItems[i]));
  });
});

describe('revenueShareRows', () => {
  const data: RevenueShareData = {
    currency: 'USD',
    gross: 100,
    platformCommission: 20,
    tiers: [
      { id: 'stl_1', label: 'ent_a', payeeId: 'ent_a', amount: 3, currency: 'USD' },
      { id: '2', label: 'Payee 3', amount: 77, currency: 'EUR' },
    ],
    net: 80,
  };
  const keys = (fields: Parameters<typeof revenueShareRows>[1], d: RevenueShareData = data) =>
    revenueShareRows(d, fields).map((row) => `${row.label}:${row.amount}${row.total ? '!' : ''}`);

  it.each<[string, Parameters<typeof revenueShareRows>[1], string[]]>([
    ['platform: all four parts', ['gross', 'platformCommission', 'tiers', 'net'], ['Gross:100', 'Platform commission:20', 'ent_a:3', 'Payee 3:77', 'Net:80!']],
    ['agent: tiers and net, no gross or commission', ['tiers', 'net'], ['ent_a:3', 'Payee 3:77', 'Net:80!']],
    ['merchant: net only', ['net'], ['Net:80!']],
  ])('%s', (_name, fields, expected) => {
    expect(keys(fields)).toEqual(expected);
  });

  it('leaves out gross and commission that the data does not carry, even when visible', () => {
    expect(keys(['gross', 'platformCommission', 'net'], { ...data, gross: undefined, platformCommission: undefined })).toEqual(['Net:80!']);
  });

  it('marks payee-id labels as ids and keeps each tier in its own currency', () => {
    const rows = revenueShareRows(data, ['tiers']);
    expect(rows.map((r) => [r.isId, r.currency])).toEqual([
      [true, 'USD'],
      [false, 'EUR'],
    ]);
  });
});
