/** The agent relations page's figures: distinct partners and networks among the visible lines. */
import { formatValue, PLACEHOLDER } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';
import type { View } from '../../../frame/views';
import { isPresent } from '../../shared/records';
import type { DownlineRow } from '../shared/downline';

function distinct(rows: readonly DownlineRow[], read: (row: DownlineRow) => unknown): number {
  const seen = new Set<string>();
  for (const row of rows) {
    const text = formatValue(read(row));
    if (text !== PLACEHOLDER) seen.add(text);
  }
  return seen.size;
}

const partnerOf = (row: DownlineRow) => [row.payee_enterprise_id, row.source_enterprise_id, row.enterprise_id].find(isPresent);

export function relationMetrics(rows: readonly DownlineRow[], view: View | string): MetricItem[] {
  return [
    { label: '可查看下级', value: String(distinct(rows, partnerOf)), hint: view === 'agent' ? '仅下级' : '全部管理关系', tone: 'good' },
    { label: '关系记录', value: String(rows.length), hint: '用于结算复核' },
    { label: '相关广告源', value: String(distinct(rows, (row) => row.network)), hint: '下游收益来源' },
    { label: '审批要求', value: '需要', hint: '变更上级或分成时', tone: 'warning' },
    { label: '数据边界', value: '已限制', hint: '同级代理不可见', tone: 'good' },
  ];
}

export const RELATION_APPROVAL_STEPS = [
  { title: '上级调整', text: '变更生效前需要平台审批。' },
  { title: '分成调整', text: '会影响后续结算分配，生效前需要财务复核。' },
  { title: '下游查看检查', text: '每次关系变更后，代理仍只能查看自己的下游。' },
] as const;
