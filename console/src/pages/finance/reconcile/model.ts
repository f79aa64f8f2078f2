/**
 * The reconciliation: settled revenue of the last 30 days by network next to
 * the previous period, and for each network how far the settled net lies
 * from the estimate.
 */
import { defaultDateRange, formatChange } from '../../../frame/format';
import type { Tone } from '../../../frame/format';
import type { View } from '../../../frame/views';

export const RECONCILE_LIMIT = 20;

export function reconcileMetrics(view: View | string): string[] {
  return view === 'platform' ? ['gross_revenue', 'fee_received_real', 'rate_real', 'platform_margin'] : ['fee_received_real', 'rate_real'];
}

export function reconcileQuery(view: View | string, range = defaultDateRange()) {
  return {
    groupByList: ['network'],
    metrics: reconcileMetrics(view),
    dateRange: range,
    dateCompare: 'prev_period' as const,
    revenueBasis: 'settled' as const,
    limit: RECONCILE_LIMIT,
  };
}

/** Gaps beyond this share of the estimate are toned for review. */
export const GAP_TOLERANCE = 0.05;

export interface SettlementGap {
  /** "+3.2 %", "−7.5 %", "未结算" when nothing is settled yet, or "--" when there is no estimate to compare with. */
  text: string;
  tone: Tone;
  /** (settled - estimated) / estimated, when known. */
  ratio?: number;
}

export const NOT_SETTLED_TEXT = '未结算';

function numeric(value: unknown): number {
  return typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
}

/**
 * The gap between the estimated and the settled net of one row. The service's
 * `rate_real` is settled net divided by estimated net, so the gap is that
 * ratio minus one. A row whose settled net is 0 or missing has nothing settled
 * yet and says so; a ratio of 0 with something settled means no estimate and
 * gives no gap.
 */
export function settlementGap(row: { rate_real?: unknown; fee_received_real?: unknown }): SettlementGap {
  const settled = numeric(row.fee_received_real);
  if (!Number.isFinite(settled) || settled === 0) return { text: NOT_SETTLED_TEXT, tone: 'neutral' };
  const ratio = numeric(row.rate_real);
  if (!Number.isFinite(ratio) || ratio <= 0) return { text: '--', tone: 'neutral' };
  // round first so that a gap shown as 5.0 % is never toned
  const gap = Math.round((ratio - 1) * 1000) / 1000;
  return { text: formatChange(gap), tone: Math.abs(gap) > GAP_TOLERANCE ? 'warning' : 'neutral', ratio: ratio - 1 };
}
