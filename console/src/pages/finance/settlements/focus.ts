import type { StatementData } from 'lumora-finance-ui';
import { pageFocus, type PageFocus, type Tone } from '../../../frame/format';

const STATE_TONES: Readonly<Record<string, Tone>> = { success: 'good', warning: 'warning', danger: 'danger' };

/**
 * The settlements focus strip. Its state chip repeats the statement's own
 * state (the one beside it on the card), so the two never disagree; before
 * the statement is loaded, or when the service names no state, it claims none.
 */
export function statementFocus(statement?: Pick<StatementData, 'status' | 'statusLabel' | 'statusColor'>): PageFocus {
  const known = statement?.status !== undefined;
  return pageFocus([
    {
      title: '结算状态',
      status: known ? (statement.statusLabel ?? statement.status ?? '') : statement ? '未标明' : '--',
      tone: known ? (STATE_TONES[statement.statusColor ?? ''] ?? 'neutral') : 'neutral',
      description: '与结算单上的状态一致；服务未给出状态时不显示。',
    },
    { title: '收款明细', status: '按视角展示', description: '商户只看自己的收款明细，平台可看完整上下文。' },
    { title: '关账记录', status: '可导出', tone: 'good', description: '金额、周期、明细和出账时间集中供财务复核。' },
  ]);
}

export const settlementsFocus = statementFocus();
