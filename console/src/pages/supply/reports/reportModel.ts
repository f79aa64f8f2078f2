/**
 * The revenue report page as pure rules: the fixed query, the working state
 * and its list texts, the candidate keys offered as toggles, the readers of
 * saved views and field sets, the checks that turn the working state into
 * request bodies, the export readiness, the CSV and the chart option.
 */
import {
  columnLabel,
  csvField,
  defaultDateRange,
  formatReportCell,
  formatValue,
  isMetricKey,
  PLACEHOLDER,
  splitListText,
  toNumber,
  type ReportResult,
} from '../../../frame/format';
import type { ColumnTemplate, ReportQueryBody, ReportResponse, ReportRow, ReportTemplate } from '../../../api/monetizationApi';
import { asRecord, firstNonBlank, isPresent } from '../../shared/records';

/** Saved views and field sets of this page are stored under this code. */
export const REPORT_PAGE_CODE = 'revenue_detail';

export type RevenueBasis = 'estimated' | 'settled';

export const DEFAULT_DIMENSIONS = ['date', 'network', 'ad_unit', 'country', 'site', 'downstream_merchant'] as const;
export const DEFAULT_METRICS = ['gross_revenue', 'fee_received', 'platform_margin', 'cpm', 'rate_fill', 'fee_rate'] as const;

const isPlatform = (view: string) => view === 'platform';

/** The metrics this view reports on; only the platform sees gross revenue. */
export function reportMetrics(view: string): string[] {
  return isPlatform(view) ? ['gross_revenue', 'fee_received', 'cpm'] : ['fee_received', 'cpm'];
}

/** The page's one report query: last 30 days by day and network with the previous period beside it. */
export function reportQuery(view: string): ReportQueryBody {
  return {
    groupByList: ['date', 'network'],
    metrics: reportMetrics(view),
    dateRange: defaultDateRange(),
    dateCompare: 'prev_period',
    revenueBasis: 'estimated',
    limit: 50,
  };
}

/** The empty result the workspace shows while the page loads. */
export function previewReportResult(view: string, basis: string): ReportResult {
  return {
    enterpriseId: 'report-preview',
    projection: { view, columns: [] },
    rows: [],
    query: {
      groupByList: ['date', 'network'],
      metrics: reportMetrics(view),
      revenueBasis: basis,
      dateRange: defaultDateRange(),
      dateCompare: 'prev_period',
    },
  };
}

/** The page's state outside its data panel; it survives every reload. */
export interface ReportPageState {
  groupByText: string;
  metricsText: string;
  exportFieldsText: string;
  workingName: string;
  basis: RevenueBasis;
  status: string | null;
  error: string | null;
}

export function initialReportState(view: string): ReportPageState {
  return {
    groupByText: 'date, network',
    metricsText: isPlatform(view) ? 'gross_revenue, fee_received, cpm' : 'fee_received, cpm',
    exportFieldsText: isPlatform(view)
      ? 'date, network, gross_revenue, fee_received, cpm'
      : 'date, network, fee_received, cpm',
    workingName: 'Daily revenue',
    basis: 'estimated',
    status: null,
    error: null,
  };
}

// ---- list texts ----

/** The keys of a list text as typed, repeats kept: cut at runs of commas and blanks. */
export function splitKeys(text: string | null | undefined): string[] {
  return (text ?? '')
    .split(/[\s,]+/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

/** The keys of a list text for a request body: first occurrences only, in order. */
export const parseKeys = splitListText;

/** Removes every occurrence of a key that is present, else appends it. */
export function toggleKey(text: string, key: string): string {
  const keys = splitKeys(text);
  return (keys.includes(key) ? keys.filter((k) => k !== key) : [...keys, key]).join(', ');
}

/** Keys as their column labels joined by "、"; empty when there are none. */
export function labelList(keys: string | readonly string[]): string {
  const list = typeof keys === 'string' ? splitKeys(keys) : keys;
  return list.map(columnLabel).join('、');
}

export function basisLabel(basis: unknown): string {
  return basis === 'settled' ? '已结算' : '预估';
}

// The console's own default view name. Names users give are shown exactly as
// typed: rewriting words inside them would change their data.
const DEFAULT_NAMES = new Map<string, string>([['Daily revenue', '每日收入']]);

/** A view name for display: the console's default name in Chinese, any other name as it stands. */
export function localizeReportName(name: string): string {
  return DEFAULT_NAMES.get(name) ?? name;
}

// ---- reading a result ----

const listOf = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);

/**
 * A `queryReport` answer as a result the workspace can always draw: rows
 * and projection columns are lists even when the service left them out.
 */
export function toReportResult(value: ReportResponse | null | undefined, view: string): ReportResult {
  const record = asRecord(value);
  const projection = asRecord(record.projection);
  const query = record.query === undefined || record.query === null ? undefined : asRecord(record.query);
  return {
    ...record,
    enterpriseId: typeof record.enterpriseId === 'string' ? record.enterpriseId : '',
    projection: { view: typeof projection.view === 'string' ? projection.view : view, columns: listOf(projection.columns) },
    rows: Array.isArray(record.rows) ? (record.rows.map(asRecord) as ReportResult['rows']) : [],
    ...(query
      ? {
          query: {
            ...query,
            groupByList: listOf(query.groupByList),
            metrics: listOf(query.metrics),
            dateRange: asRecord(query.dateRange) as { from: string; to: string },
          },
        }
      : { query: undefined }),
  } as ReportResult;
}

export function resultRows(result: ReportResult | null | undefined): ReportRow[] {
  return Array.isArray(result?.rows) ? (result.rows.map(asRecord) as ReportRow[]) : [];
}

export const queryDimensions = (result: ReportResult | null | undefined) => listOf(result?.query?.groupByList);
export const queryMetrics = (result: ReportResult | null | undefined) => listOf(result?.query?.metrics);

/** The result's first metric, else net revenue. */
export function primaryMetric(result: ReportResult | null | undefined): string {
  return firstNonBlank(queryMetrics(result)[0]) ?? 'fee_received';
}

export function primaryTotal(result: ReportResult | null | undefined): number {
  const key = primaryMetric(result);
  return resultRows(result).reduce((total, row) => total + toNumber(row[key]), 0);
}

// ---- candidates offered as toggles ----

const isCompanion = (key: string) => key.endsWith('_prev') || key.endsWith('_delta_rate');

function orderedCandidates(fixed: readonly string[], sources: readonly (readonly string[])[], keep: (key: string) => boolean): string[] {
  const seen = new Set<string>(fixed);
  for (const source of sources) for (const key of source) if (keep(key)) seen.add(key);
  return [...seen].filter((key) => !isCompanion(key));
}

function sampleRowKeys(result: ReportResult | null | undefined): string[] {
  return resultRows(result)
    .slice(0, 3)
    .flatMap((row) => Object.keys(row));
}

const projectionColumns = (result: ReportResult | null | undefined) => listOf(result?.projection?.columns);

export function candidateDimensions(result: ReportResult | null | undefined, groupByText: string): string[] {
  return orderedCandidates(
    DEFAULT_DIMENSIONS,
    [queryDimensions(result), splitKeys(groupByText), projectionColumns(result), sampleRowKeys(result)],
    (key) => !isMetricKey(key),
  );
}

export function candidateMetrics(result: ReportResult | null | undefined, metricsText: string): string[] {
  return orderedCandidates(
    DEFAULT_METRICS,
    [queryMetrics(result), splitKeys(metricsText), projectionColumns(result), sampleRowKeys(result)],
    isMetricKey,
  );
}

export function exportFieldCandidates(result: ReportResult | null | undefined, exportFieldsText: string): string[] {
  return orderedCandidates(
    [],
    [projectionColumns(result), splitKeys(exportFieldsText), queryDimensions(result), queryMetrics(result), sampleRowKeys(result)],
    () => true,
  );
}

// ---- saved views and field sets ----

export interface SavedView {
  id: string;
  name: string;
  pageCode: string;
  groupByList: string[];
  metrics: string[];
  updatedAt?: string;
}

export interface FieldSet {
  id: string;
  pageCode: string;
  columns: string[];
  updatedAt?: string;
}

const nonBlankTexts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => firstNonBlank(v) !== undefined) : [];

const pageCodeOf = (record: ReportTemplate | ColumnTemplate) => firstNonBlank(record.pageCode) ?? REPORT_PAGE_CODE;
const updatedAtOf = (record: ReportTemplate | ColumnTemplate) => firstNonBlank(record.updatedAt);

/** Shown for a stored view that has no name. */
export const UNNAMED_VIEW = '未命名视图';

/** The saved views of a `listReportTemplates` answer; the stored basis is not read back. */
export function normalizeSavedViews(templates: readonly ReportTemplate[]): SavedView[] {
  return templates.map((record, index) => {
    const filters = asRecord(record.filters);
    const view: SavedView = {
      id: firstNonBlank(record.id) ?? `report-template-${index + 1}`,
      name: firstNonBlank(record.name) ?? UNNAMED_VIEW,
      pageCode: pageCodeOf(record),
      groupByList: nonBlankTexts(filters.groupByList),
      metrics: nonBlankTexts(filters.metrics),
    };
    const updatedAt = updatedAtOf(record);
    if (updatedAt !== undefined) view.updatedAt = updatedAt;
    return view;
  });
}

function columnKey(entry: unknown): string | undefined {
  if (typeof entry === 'string') return entry !== '' ? entry : undefined;
  const record = asRecord(entry);
  return firstNonBlank(record.key, record.metric, record.field);
}

/** The field sets of a `listColumnTemplates` answer. */
export function normalizeFieldSets(templates: readonly ColumnTemplate[]): FieldSet[] {
  return templates.map((record, index) => {
    const columns = Array.isArray(record.columns) ? record.columns.map(columnKey).filter((k): k is string => k !== undefined) : [];
    const set: FieldSet = {
      id: firstNonBlank(record.id) ?? `column-template-${index + 1}`,
      pageCode: pageCodeOf(record),
      columns,
    };
    const updatedAt = updatedAtOf(record);
    if (updatedAt !== undefined) set.updatedAt = updatedAt;
    return set;
  });
}

export type Checked<T> = { ok: true; body: T } | { ok: false; message: string };

export interface SavedViewBody {
  name: string;
  pageCode: string;
  filters: { groupByList: string[]; metrics: string[]; revenueBasis: string };
}

export interface FieldSetBody {
  pageCode: string;
  columns: { key: string; order: number }[];
}

type WorkingView = Pick<ReportPageState, 'workingName' | 'groupByText' | 'metricsText' | 'basis'>;

/** The working view as a saved-view body, or the first message of the checks in order. */
export function checkSavedView(state: WorkingView, pageCode: string = REPORT_PAGE_CODE): Checked<SavedViewBody> {
  const name = state.workingName.trim();
  const groupByList = parseKeys(state.groupByText);
  const metrics = parseKeys(state.metricsText);
  const message =
    (name === '' && 'Name is required') ||
    (pageCode.trim() === '' && 'Page code is required') ||
    (groupByList.length === 0 && 'At least one group dimension is required') ||
    (metrics.length === 0 && 'At least one metric is required') ||
    null;
  if (message) return { ok: false, message };
  return {
    ok: true,
    body: { name, pageCode, filters: { groupByList, metrics, revenueBasis: String(state.basis ?? '').trim() || 'estimated' } },
  };
}

/** The export fields as a field-set body, or the first failing message. */
export function checkFieldSet(exportFieldsText: string, pageCode: string = REPORT_PAGE_CODE): Checked<FieldSetBody> {
  const keys = parseKeys(exportFieldsText);
  const message =
    (pageCode.trim() === '' && 'Page code is required') || (keys.length === 0 && 'At least one column is required') || null;
  if (message) return { ok: false, message };
  return { ok: true, body: { pageCode, columns: keys.map((key, index) => ({ key, order: index + 1 })) } };
}

/** What applying a saved view copies into the working state (the basis stays as it is). */
export function applySavedView(view: SavedView): Pick<ReportPageState, 'workingName' | 'groupByText' | 'metricsText'> {
  return { workingName: view.name, groupByText: view.groupByList.join(', '), metricsText: view.metrics.join(', ') };
}

export function applyFieldSet(set: FieldSet): Pick<ReportPageState, 'exportFieldsText'> {
  return { exportFieldsText: set.columns.join(', ') };
}

// ---- writes ----

/** The fixed text of a failed save or delete that brings no message of its own. */
export const OPERATION_FALLBACK = 'Saved view operation failed';

// ---- export ----

export interface Readiness {
  missing: string[];
  label: string;
  color: 'danger' | 'warning' | 'success';
  progress: number;
}

export interface ReadinessCounts {
  rows: number;
  metrics: number;
  savedViews: number;
  fieldSets: number;
}

/** Pre-export checks; shown to the user, never enforced. */
export function exportReadiness(counts: ReadinessCounts): Readiness {
  const blocking = [counts.rows === 0 && '暂无报表数据', counts.metrics === 0 && '还没有选择指标'].filter(Boolean) as string[];
  const advisory = [counts.savedViews === 0 && '还没有保存常用视图', counts.fieldSets === 0 && '还没有保存导出字段'].filter(
    Boolean,
  ) as string[];
  const missing = [...blocking, ...advisory];
  if (blocking.length > 0) return { missing, label: '需要补充', color: 'danger', progress: 38 };
  if (advisory.length > 0) return { missing, label: '基本可导出', color: 'warning', progress: 76 };
  return { missing, label: '可以导出', color: 'success', progress: 100 };
}

export function exportStatistics(counts: ReadinessCounts): { label: string; value: string }[] {
  return [
    { label: '报表行数', value: String(counts.rows) },
    { label: '已选指标', value: String(counts.metrics) },
    { label: '导出字段', value: String(counts.fieldSets) },
    { label: '常用视图', value: String(counts.savedViews) },
  ];
}

/** The columns an export writes: the chosen fields, else every candidate. */
export function exportFields(result: ReportResult | null | undefined, exportFieldsText: string): string[] {
  const chosen = parseKeys(exportFieldsText);
  return chosen.length > 0 ? chosen : exportFieldCandidates(result, exportFieldsText);
}

/**
 * A formatted cell as a CSV field. The "--" of a missing value goes out as
 * it is: it cannot run as a formula, and a leading apostrophe would make a
 * spreadsheet show it as text that differs from the table.
 */
function csvCell(text: string): string {
  return text === PLACEHOLDER ? text : csvField(text);
}

/** The report as CSV: labelled header, formatted cells, "\n" between lines, no final line feed. */
export function reportCsv(result: ReportResult | null | undefined, exportFieldsText: string): string {
  const fields = exportFields(result, exportFieldsText);
  const lines = [fields.map((key) => csvField(columnLabel(key))).join(',')];
  for (const row of resultRows(result)) {
    lines.push(fields.map((key) => csvCell(formatReportCell(row[key], key))).join(','));
  }
  return lines.join('\n');
}

/** "lumora-monetization-report-" + the UTC date + ".csv". */
export function reportFileName(now: Date = new Date()): string {
  return `lumora-monetization-report-${now.toISOString().slice(0, 10)}.csv`;
}

// ---- chart ----

export function reportChartOption(result: ReportResult | null | undefined) {
  const key = primaryMetric(result);
  const rows = resultRows(result);
  return {
    tooltip: { trigger: 'axis' },
    grid: { top: 20, left: 48, right: 24, bottom: 34 },
    xAxis: {
      type: 'category',
      data: rows.map((row, index) =>
        isPresent(row.network) ? formatValue(row.network) : isPresent(row.date) ? formatValue(row.date) : String(index + 1),
      ),
    },
    yAxis: { type: 'value' },
    series: [{ name: key, type: 'bar', data: rows.map((row) => toNumber(row[key])) }],
  };
}
