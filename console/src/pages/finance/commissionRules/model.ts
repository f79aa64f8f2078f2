/** The commission rules page's totals: what commission rules act on, as far as the view may see. */
import { formatMoney, formatValue } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';
import type { View } from '../../../frame/views';
import { isPresent } from '../../shared/records';
import { sumField, type DownlineRow } from '../shared/downline';

export const HIDDEN_FIGURE = '不显示';

/** A payee's net: `fee_received`, else `net`. */
const payeeNet = (row: DownlineRow) => (isPresent(row.fee_received) ? row.fee_received : row.net);

export function commissionMetrics(rows: readonly DownlineRow[], view: View | string): MetricItem[] {
  const platform = view === 'platform';
  const currency = isPresent(rows[0]?.currency) ? formatValue(rows[0].currency) : 'USD';
  const money = (value: number) => formatMoney(value, currency);
  return [
    {
      label: '总收入',
      value: platform ? money(sumField(rows, (row) => row.gross_revenue)) : HIDDEN_FIGURE,
      hint: platform ? '平台可见' : '当前视角不显示',
      tone: platform ? 'good' : 'neutral',
    },
    { label: 'Payee net', value: money(sumField(rows, payeeNet)), hint: 'merchant and agent settlement' },
    {
      label: '平台留存',
      value: platform ? money(sumField(rows, (row) => row.platform_margin)) : HIDDEN_FIGURE,
      hint: '按当前视角展示',
      tone: platform ? 'good' : 'warning',
    },
    { label: '分成比例', value: '多级', hint: '支持多层级分成', tone: 'good' },
    { label: 'Change control', value: 'Approve', hint: 'effective-period evidence', tone: 'warning' },
  ];
}

export const RULE_REVIEW_GATES = [
  { title: '比例继承', description: '账户默认比例可在广告位单独调整，且不影响其它商户数据。', tone: 'good' },
  {
    title: 'Settlement impact',
    description: 'Every change needs a preview of merchant net, agent override, and platform margin before approval.',
    tone: 'warning',
  },
  { title: 'Historical evidence', description: 'Effective period, approver, and previous value must explain older payout statements.', tone: 'neutral' },
] as const;
