import { describe, expect, it } from 'vitest';
import { relationMetrics } from './model';

describe('relationMetrics', () => {
  const rows = [
    { payee_enterprise_id: 'ent_a', network: 'alpha' },
    { payee_enterprise_id: 'ent_a', network: 'beta' },
    { source_enterprise_id: 'ent_b', network: 'alpha' },
    { enterprise_id: 'ent_c' },
    // partner and network all missing: a record, but no partner and no network
    {},
    { payee_enterprise_id: null, network: null },
  ];
  it.each([
    ['agent', '仅下级'],
    ['platform', '全部管理关系'],
  ])('%s view', (view, hint) => {
    expect(relationMetrics(rows, view).map((m) => [m.label, m.value, m.hint, m.tone])).toEqual([
      ['可查看下级', '3', hint, 'good'],
      ['关系记录', '6', '用于结算复核', undefined],
      ['相关广告源', '2', '下游收益来源', undefined],
      ['审批要求', '需要', '变更上级或分成时', 'warning'],
      ['数据边界', '已限制', '同级代理不可见', 'good'],
    ]);
  });
});
