/** The copilot's fixed capability table and its metric strip. */
import { formatCount, type ChipColor } from '../../../frame/format';
import type { MetricItem } from '../../../frame/kit';

export interface CopilotCapability {
  key: string;
  purpose: string;
  scope: string;
  confirmation: string;
}

export const COPILOT_CAPABILITIES: readonly CopilotCapability[] = [
  { key: 'mon.revenue.explain', purpose: '收益解释', scope: '报表数据', confirmation: '只读' },
  { key: 'mon.payout.forecast', purpose: '付款预测', scope: '结算和余额', confirmation: '只读' },
  { key: 'mon.network.recommend', purpose: '广告源推荐', scope: '广告源表现', confirmation: '人工复核' },
  { key: 'mon.anomaly.detect', purpose: '异常发现', scope: '预警和漏斗', confirmation: '规则优先' },
  { key: 'mon.placement.optimize', purpose: '广告位优化', scope: '广告位和收益排序', confirmation: '需要审批' },
];

/** Confirmations that call for a person's review or approval are marked as warnings. */
export function confirmationColor(confirmation: string): ChipColor {
  return confirmation === '人工复核' || confirmation === '需要审批' ? 'warning' : 'success';
}

export interface CopilotCounts {
  reportRows: number;
  withdrawals: number;
  alertRules: number;
}

export function copilotMetrics(counts: CopilotCounts): MetricItem[] {
  return [
    { label: '可用能力', value: formatCount(COPILOT_CAPABILITIES.length), hint: '收益相关任务', tone: 'good' },
    { label: '可用数据', value: formatCount(counts.reportRows), hint: '当前收益行' },
    { label: '提现参考', value: formatCount(counts.withdrawals), hint: '用于预测' },
    { label: '预警规则', value: formatCount(counts.alertRules), hint: '异常判断依据' },
    { label: '执行方式', value: '需确认', hint: '不会自动付款或改配置', tone: 'warning' },
  ];
}
