/**
 * The reconciliation: settled revenue of the last 30 days by network next to
 * the previous period, and for each network how far the settled net lies
 * from the estimate.
 */
import { defaultDateRange } from '../../../frame/format';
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
  /** "+3.2%", "-7.5%", or "--" when there is no estimate to compare with. */
  text: string;
  tone: Tone;
  /** (settled - estimated) / estimated, when known. */
  ratio?: number;
}

/**
 * The gap between the estimated and the settled net of one row. The service's
 * `rate_real` is settled net divided by estimated net, so the gap is that
 * ratio minus one; a ratio of 0 means no estimate (or nothing settled) and
 * gives no gap.
 */
export function settlementGap(rateReal: unknown): SettlementGap {
  const ratio = typeof rateReal === 'number' ? rateReal : typeof rateReal === 'string' && rateReal.trim() !== '' ? Number(rateReal) : Number.NaN;
  if (!Number.isFinite(ratio) || ratio <= 0) return { text: '--', tone: 'neutral' };
  const gap = ratio - 1;
  // round first so that a gap shown as 5.0% is never toned
  const percent = Math.round(gap * 1000) / 10;
  const sign = percent > 0 ? '+' : '';
  return { text: `${sign}${percent.toFixed(1)}%`, tone: Math.abs(percent) > GAP_TOLERANCE * 100 ? 'warning' : 'neutral', ratio: gap };
}
