/** Yield proposals: the report and dry-run requests, the proposal rows, the dry-run card and each proposal's expected change. */
import type { PlacementOptimizationBody, PlacementProposal, ReportQueryBody, ReportResponse } from '../../../api';
import { defaultDateRange, formatChange, formatCount, formatMoney, statusLabel, toNumber, type ReportResult } from '../../../frame/format';

export const REPORT_METRICS = ['fee_received', 'rate_fill', 'cpm'];

/**
 * The report the proposals are judged against, grouped by ad unit and
 * network: grouped by network alone its rows carry no ad unit, and the dry
 * run would never find one to optimise.
 */
export function proposalReportQuery(now: Date = new Date()): ReportQueryBody {
  return { groupByList: ['ad_unit_id', 'network'], metrics: REPORT_METRICS, dateRange: defaultDateRange(30, now), revenueBasis: 'estimated', limit: 20 };
}

/** The ad unit of the first report row that names one, or none. */
export function dryRunAdUnit(rows: readonly Record<string, unknown>[]): string | undefined {
  const row = rows.find((r) => typeof r.ad_unit_id === 'string');
  const unit = row?.ad_unit_id as string | undefined;
  return unit && unit.trim() !== '' ? unit : undefined;
}

export function dryRunBody(adUnitId: string, now: Date = new Date()): PlacementOptimizationBody {
  const range = defaultDateRange(30, now);
  return { ad_unit_ids: [adUnitId], from: range.from, to: range.to, approver_employee_id: 'platform-approval', dry_run: true };
}

const RUN_STATUS_LABELS: Readonly<Record<string, string>> = { dry_run: '预演', submitted: '已提交审批' };

/** "预演 · 0 个审批 · 2 条建议": what the run was, the approvals it created and the proposals it made. */
export function dryRunSummary(result: unknown): string {
  const record = result !== null && typeof result === 'object' && !Array.isArray(result) ? (result as Record<string, unknown>) : { result };
  const count = Array.isArray(record.proposals) ? record.proposals.length : 0;
  const status = typeof record.status === 'string' && record.status in RUN_STATUS_LABELS ? RUN_STATUS_LABELS[record.status] : statusLabel(record.status ?? null);
  const created = record.created === undefined || record.created === null ? '--' : formatCount(record.created);
  return `${status} · ${created} 个审批 · ${formatCount(count)} 条建议`;
}

/** The proposals a run answered with (only the ones that are objects); none when it sent no list. */
export function runProposals(result: unknown): PlacementProposal[] {
  const record = result !== null && typeof result === 'object' && !Array.isArray(result) ? (result as Record<string, unknown>) : {};
  return Array.isArray(record.proposals)
    ? record.proposals.filter((p): p is PlacementProposal => p !== null && typeof p === 'object' && !Array.isArray(p))
    : [];
}

const EMPLOYEE_ID = /^[A-Za-z0-9_.-]{1,64}$/;

/**
 * Why the approver named for keeping proposals cannot be sent, or null. The
 * service checks the rest (a colleague who may approve, not the caller).
 */
export function approverProblem(text: string): string | null {
  const id = text.trim();
  if (id === '') return '请填写审批人的员工 ID（即用户 ID）';
  if (!EMPLOYEE_ID.test(id)) return '员工 ID 只能包含字母、数字和 _ . -，最多 64 个字符';
  return null;
}

/** Keeping a dry run's proposals: the same run, for real, waiting for the named approver. */
export function keepBody(dryRun: PlacementOptimizationBody, approver: string): PlacementOptimizationBody {
  return { ...dryRun, approver_employee_id: approver.trim(), dry_run: false };
}

/** An expected lift given in percent (6.5) as a signed change ("+6.5 %"); "--" when there is none. */
export function liftText(lift: unknown): string {
  return lift === undefined || lift === null || lift === '' ? '--' : formatChange(toNumber(lift) / 100);
}

/** Only a proposal waiting for approval can be approved or rejected. */
export function isDecidable(proposal: PlacementProposal): boolean {
  return proposal.status === 'pending_approval';
}

export interface ExpectedChange {
  current: string;
  expected: string;
}

/**
 * The ad unit's revenue in the shown report (all its networks) and what the
 * proposal's lift would make of it; none when the report has no row of the
 * unit or the proposal names no lift.
 */
export function expectedChange(proposal: PlacementProposal, rows: readonly Record<string, unknown>[]): ExpectedChange | null {
  if (proposal.expectedLiftPct === undefined || proposal.expectedLiftPct === null || !proposal.adUnitId) return null;
  const own = rows.filter((row) => row.ad_unit_id === proposal.adUnitId);
  if (own.length === 0) return null;
  const current = own.reduce((sum, row) => sum + toNumber(row.fee_received), 0);
  const expected = current * (1 + toNumber(proposal.expectedLiftPct) / 100);
  return { current: formatMoney(current), expected: formatMoney(expected) };
}

export function reportRows(report: ReportResponse | ReportResult | undefined): Record<string, unknown>[] {
  return Array.isArray(report?.rows) ? report.rows : [];
}

/** The report answer as the report table draws it: the rows, and the query it echoed (or the one asked). */
export function proposalReportResult(report: ReportResponse, asked: ReportQueryBody): ReportResult {
  const echo = report.query;
  const list = (value: unknown, fallback: string[]) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : fallback);
  return {
    enterpriseId: report.enterpriseId ?? '',
    projection: { view: report.projection?.view ?? '', columns: list(report.projection?.columns, []) },
    rows: reportRows(report) as ReportResult['rows'],
    query: {
      groupByList: list(echo?.groupByList, asked.groupByList),
      metrics: list(echo?.metrics, asked.metrics),
      revenueBasis: echo?.revenueBasis ?? asked.revenueBasis,
      dateRange: { from: echo?.dateRange?.from ?? asked.dateRange.from, to: echo?.dateRange?.to ?? asked.dateRange.to },
    },
  };
}
