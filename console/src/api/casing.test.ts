import { describe, expect, it } from 'vitest';
import { camelCaseKeys, camelKey, recordList, type CasingRules } from './casing';

describe('camelKey', () => {
  it.each([
    ['total_spend', 'totalSpend'],
    ['ad_unit_ids', 'adUnitIds'],
    ['quantity_7d', 'quantity7d'],
    ['availableAmount', 'availableAmount'],
    ['id', 'id'],
    ['_private', '_private'],
    ['X-API-Key', 'X-API-Key'],
    ['Mixed_Case', 'Mixed_Case'],
    ['trailing_', 'trailing_'],
  ])('%s -> %s', (key, expected) => {
    expect(camelKey(key)).toBe(expected);
  });
});

describe('camelCaseKeys', () => {
  const cases: [string, unknown, CasingRules, unknown][] = [
    ['snake members', { total_spend: '3.50', today_spend: '1' }, {}, { totalSpend: '3.50', todaySpend: '1' }],
    ['camel members stay', { availableAmount: '1.000000' }, {}, { availableAmount: '1.000000' }],
    ['both twins: camel wins', { available_amount: '1', availableAmount: '2' }, {}, { availableAmount: '2' }],
    ['both twins, camel first in the record', { availableAmount: '2', available_amount: '1' }, {}, { availableAmount: '2' }],
    ['both twins, camel null: snake fills in', { availableAmount: null, available_amount: '1' }, {}, { availableAmount: '1' }],
    ['both twins, snake null: camel kept', { availableAmount: '2', available_amount: null }, {}, { availableAmount: '2' }],
    ['snake first where asked', { totalSpend: '9', total_spend: '1' }, { snakeFirst: ['totalSpend'] }, { totalSpend: '1' }],
    ['snake first, snake missing', { totalSpend: '9', total_spend: null }, { snakeFirst: ['totalSpend'] }, { totalSpend: '9' }],
    [
      'nested records and lists',
      { approval: { approver_employee_id: 'e1' }, proposals: [{ ad_unit_id: 'u1', to_network: 'n' }], tags: ['a_b', 'c_d'] },
      {},
      { approval: { approverEmployeeId: 'e1' }, proposals: [{ adUnitId: 'u1', toNetwork: 'n' }], tags: ['a_b', 'c_d'] },
    ],
    [
      'map-like members keep their keys',
      { enterprise_id: 'e', rows: [{ gross_revenue: '1', fee_received_prev: 2 }], query: { group_by_list: ['ad_unit'] } },
      { keep: ['rows'] },
      { enterpriseId: 'e', rows: [{ gross_revenue: '1', fee_received_prev: 2 }], query: { groupByList: ['ad_unit'] } },
    ],
    [
      'a kept member is found by its camelCase name whatever its spelling',
      { credential_schema: [{ api_key: 'required' }], auth_type: 'api_key' },
      { keep: ['credentialSchema'] },
      { credentialSchema: [{ api_key: 'required' }], authType: 'api_key' },
    ],
    ['a list of records', [{ page_code: 'a' }, { pageCode: 'b' }], {}, [{ pageCode: 'a' }, { pageCode: 'b' }]],
    ['plain values pass', 'text', {}, 'text'],
    ['null passes', null, {}, null],
  ];

  it.each(cases)('%s', (_label, input, rules, expected) => {
    expect(camelCaseKeys(input, rules)).toEqual(expected);
  });

  it('leaves the input untouched', () => {
    const input = { total_spend: '1', nested: { ad_unit: 'u' } };
    camelCaseKeys(input);
    expect(input).toEqual({ total_spend: '1', nested: { ad_unit: 'u' } });
  });
});

describe('recordList', () => {
  it.each<[string, unknown, unknown[]]>([
    ['an array', [{ page_code: 'x' }], [{ pageCode: 'x' }]],
    ['a list wrapped in items', { items: [{ page_code: 'x' }] }, [{ pageCode: 'x' }]],
    ['entries that are no records read as empty ones', [null, 'x', 3, [1]], [{}, {}, {}, {}]],
    ['an object without items', { page_code: 'x' }, []],
    ['nothing', undefined, []],
    ['a text', 'oops', []],
  ])('%s', (_label, response, expected) => {
    expect(recordList(response)).toEqual(expected);
  });
});
