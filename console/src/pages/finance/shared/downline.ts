/**
 * The downline answer (settlement lines of the caller's subtree, shaped like
 * a report) and what the finance pages build from it: the revenue share, the
 * relation and commission figures, and the settlement statement.
 *
 * Amounts are added up in whole millionths, so a total of many lines is the
 * exact sum of what the service sent rather than a binary approximation.
 */
import { decimalMicros, type LineVisibility, type RevenueShareData, type RevenueShareField, type StatementData } from 'lumora-finance-ui';
import { formatValue, statusColor, statusLabel, toNumber, type ReportResult } from '../../../frame/format';
import type { View } from '../../../frame/views';
import { asRecord, isPresent } from '../../shared/records';

export type DownlineRow = Record<string, unknown>;

export interface Downline {
  /** The caller's own enterprise, as the service names it. */
  enterpriseId: string;
  rows: DownlineRow[];
  /** The answer as a report result, for the raw table. */
  report: ReportResult;
}

function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
}

/** A report-shaped answer (the downline, a report query) as the report table reads it. */
export function readReport(response: unknown): ReportResult {
  const record = asRecord(response);
  const projection = asRecord(record.projection);
  const query = record.query === undefined || record.query === null ? undefined : asRecord(record.query);
  const range = query ? asRecord(query.dateRange) : {};
  return {
    enterpriseId: typeof record.enterpriseId === 'string' ? record.enterpriseId : '',
    projection: { view: typeof projection.view === 'string' ? projection.view : '', columns: textList(projection.columns) },
    rows: (Array.isArray(record.rows) ? record.rows.map(asRecord) : []) as ReportResult['rows'],
    ...(query
      ? {
          query: {
            groupByList: textList(query.groupByList),
            metrics: textList(query.metrics),
            dateRange: { from: String(range.from ?? ''), to: String(range.to ?? '') },
            ...(typeof query.revenueBasis === 'string' ? { revenueBasis: query.revenueBasis } : {}),
            ...(typeof query.dateCompare === 'string' && query.dateCompare !== '' ? { dateCompare: query.dateCompare } : {}),
          },
        }
      : {}),
  };
}

export function toDownline(response: unknown): Downline {
  const report = readReport(response);
  return { enterpriseId: report.enterpriseId, rows: report.rows as DownlineRow[], report };
}

/** An amount in millionths; unreadable amounts count as 0 (through `toNumber`), finer ones are rounded to six decimals. */
export function amountMicros(value: unknown): bigint {
  return decimalMicros(value) ?? decimalMicros(toNumber(value)) ?? 0n;
}

export function microsToNumber(micros: bigint): number {
  return Number(micros) / 1_000_000;
}

/** The exact sum of a field over the rows, as a number. */
export function sumField(rows: readonly DownlineRow[], read: (row: DownlineRow) => unknown): number {
  return microsToNumber(rows.reduce((total, row) => total + amountMicros(read(row)), 0n));
}

/** A line's amount: `amount_local`, else `own_override_amount`, else 0. */
export function rowAmount(row: DownlineRow): unknown {
  if (isPresent(row.amount_local)) return row.amount_local;
  if (isPresent(row.own_override_amount)) return row.own_override_amount;
  return 0;
}

const firstText = (...values: unknown[]): string | undefined => {
  const found = values.find(isPresent);
  return found === undefined ? undefined : formatValue(found);
};

/** The fields of the revenue share card each view may see. */
export function settlementFieldsForView(view: View | string): RevenueShareField[] {
  if (view === 'platform') return ['gross', 'platformCommission', 'tiers', 'net'];
  if (view === 'agent') return ['tiers', 'net'];
  return ['net'];
}

export const SHARE_TIERS = 8;

export function revenueShareFromDownline(downline: Pick<Downline, 'rows'>, view: View | string): RevenueShareData {
  const { rows } = downline;
  const platform = view === 'platform';
  return {
    currency: firstText(rows[0]?.currency) ?? 'USD',
    ...(platform ? { gross: sumField(rows, (row) => row.gross_revenue), platformCommission: sumField(rows, (row) => row.platform_margin) } : {}),
    net: sumField(rows, rowAmount),
    tiers: rows.slice(0, SHARE_TIERS).map((row, index) => {
      const payee = firstText(row.payee_enterprise_id);
      return {
        id: firstText(row.id, row.payee_enterprise_id) ?? String(index),
        label: firstText(row.payee_name) ?? payee ?? firstText(row.source_enterprise_id) ?? `收款方 ${index + 1}`,
        amount: sumField([row], rowAmount),
        currency: firstText(row.currency) ?? 'USD',
        ...(payee !== undefined ? { payeeId: payee } : {}),
      };
    }),
  };
}

export const STATEMENT_LINES = 8;
const NO_PERIOD = '---- --';

/** The statement of an empty downline: a draft with one zero "Net" line, issued at no time. */
export const EMPTY_STATEMENT: StatementData = {
  period: NO_PERIOD,
  currency: 'USD',
  totals: { net: 0 },
  lineItems: [{ key: 'net', label: '净额', amount: 0, currency: 'USD' }],
  status: 'draft',
  statusLabel: statusLabel('draft'),
  statusColor: statusColor('draft'),
};

const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/**
 * The statement's state and issue time as the service gives them on its
 * lines: the state every line shares (none when they differ or one has none),
 * and the latest issue date on any line (none when no line has one). Nothing
 * is made up: a statement the service says nothing about shows no state.
 */
export function statementState(rows: readonly DownlineRow[]): Pick<StatementData, 'status' | 'statusLabel' | 'statusColor' | 'issuedAt'> {
  const states = new Set(rows.map((row) => (nonEmptyText(row.pay_status) ? row.pay_status : '')));
  const [only] = states;
  const status = states.size === 1 && only !== '' ? only : undefined;
  const issued = rows.map((row) => row.issued_date).filter(nonEmptyText).sort();
  const issuedAt = issued.at(-1);
  return {
    ...(status !== undefined ? { status, statusLabel: statusLabel(status), statusColor: statusColor(status) } : {}),
    ...(issuedAt !== undefined ? { issuedAt } : {}),
  };
}

export function statementFromDownline(downline: Pick<Downline, 'rows'>): StatementData {
  const { rows } = downline;
  if (rows.length === 0) return EMPTY_STATEMENT;
  const first = rows[0];
  const currency = firstText(first.currency) ?? 'USD';
  return {
    period: (firstText(first.report_date, first.issued_date) ?? NO_PERIOD).slice(0, 7),
    currency,
    totals: { net: sumField(rows, rowAmount) },
    lineItems: rows.slice(0, STATEMENT_LINES).map((row, index) => {
      const payee = firstText(row.payee_enterprise_id);
      const description = isPresent(row.pay_status) ? statusLabel(row.pay_status) : undefined;
      return {
        key: firstText(row.payee_role) ?? 'net',
        label: firstText(row.payee_name) ?? payee ?? firstText(row.source_enterprise_id) ?? `结算明细 ${index + 1}`,
        amount: sumField([row], rowAmount),
        currency,
        ...(description !== undefined ? { description } : {}),
        ...(payee !== undefined ? { payeeId: payee } : {}),
      };
    }),
    ...statementState(rows),
  };
}

/**
 * Which statement lines a view sees. A merchant sees the net lines and
 * every line paying the merchant itself: the service tags a merchant's own
 * lines with its role, not "net", so keys alone would leave only a total.
 */
export function statementVisibility(view: View | string, ownEnterpriseId: string): LineVisibility | undefined {
  if (view !== 'merchant') return undefined;
  return ownEnterpriseId === '' ? { keys: ['net'] } : { keys: ['net'], ownPayeeId: ownEnterpriseId };
}
