import { DISPLAY_LOCALE, formatChange, formatRate, PLACEHOLDER, plainText } from './numbers';

const COUNT_TOKEN = /(^|_)(quantity|request|fill|show|click|impression|row|count|views?)($|_)/i;
const METRIC_TOKEN =
  /(^|_)(revenue|fee|margin|cpm|ecpm|rate|amount|commission|spend|balance|gross|net|price|cost|quantity|request|fill|show|click|impression|count)($|_)/i;

/** Column keys that hold whole counts (shown without decimals). */
export function isCountKey(key: string): boolean {
  return COUNT_TOKEN.test(key);
}

/** Column keys that hold numbers (right-aligned, monospace). */
export function isMetricKey(key: string): boolean {
  return METRIC_TOKEN.test(key);
}

function numericValue(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

const CHANGE_SUFFIX = '_delta_rate';
const RATE_KEY = /(^rate_|_rate$|^ctr$)/i;

/** Column keys that hold a change against the previous period (a ratio, shown signed). */
export function isChangeKey(key: string): boolean {
  return key.endsWith(CHANGE_SUFFIX);
}

/** Column keys that hold a rate or share (a ratio, shown as a percentage). */
export function isRateKey(key: string): boolean {
  return !isChangeKey(key) && RATE_KEY.test(key);
}

/**
 * One report cell: changes as signed percentages, rates as percentages,
 * counts without decimals, other numbers with two.
 */
export function formatReportCell(value: unknown, key: string): string {
  if (value === null || value === undefined || value === '') return PLACEHOLDER;
  const n = numericValue(value);
  if (n === null) return plainText(value);
  if (isChangeKey(key)) return formatChange(n);
  if (isRateKey(key)) return formatRate(n);
  return cellFormatter(isCountKey(key) ? 0 : 2).format(n);
}

// A grid formats tens of thousands of cells; building a formatter per call (as toLocaleString
// does) costs far more than the formatting itself, so one formatter per digit count is kept.
const cellFormatters = new Map<number, Intl.NumberFormat>();
function cellFormatter(digits: 0 | 2): Intl.NumberFormat {
  let formatter = cellFormatters.get(digits);
  if (!formatter) {
    formatter = new Intl.NumberFormat(DISPLAY_LOCALE, { useGrouping: true, minimumFractionDigits: digits, maximumFractionDigits: digits });
    cellFormatters.set(digits, formatter);
  }
  return formatter;
}

export interface ReportQuery {
  groupByList: string[];
  metrics: string[];
  revenueBasis?: 'estimated' | 'settled' | string;
  dateRange: { from: string; to: string };
  dateCompare?: string | null;
}

export interface ReportResult {
  enterpriseId: string;
  projection: { view: string; columns: string[] };
  rows: Record<string, number | string | null | undefined>[];
  query?: ReportQuery;
}

/**
 * The report grid's columns: the dimensions, then each metric alone or, when
 * a comparison was asked for, with its "_prev" and "_delta_rate" companions.
 */
export function reportColumns(result: Pick<ReportResult, 'query'>): string[] {
  const query = result.query;
  if (!query) return [];
  const columns = [...query.groupByList];
  for (const metric of query.metrics) {
    if (query.dateCompare) columns.push(metric, `${metric}_prev`, `${metric}_delta_rate`);
    else columns.push(metric);
  }
  return columns;
}

/** Minimum grid width: 1120 px, or 156 px per column when that is more. */
export function reportTableMinWidth(columnCount: number): number {
  return Math.max(1120, 156 * columnCount);
}
