/**
 * The revenue report page as pure rules: the fixed query, the working state
 * and its list texts, the candidate keys offered as toggles, the readers of
 * saved views and field sets, the checks that turn the working state into
 * request bodies, the export readiness, the CSV and the chart option.
 */
import {
  columnLabel,
  csvField,
  formatReportCell,
  formatValue,
  isMetricKey,
  localDateText,
  PLACEHOLDER,
  splitListText,
  toNumber,
  type DateRange,
  type ReportResult,
} from '../../../frame/format';
import type {
  ChangeMarker,
  ColumnTemplate,
  ReportQueryBody,
  ReportResponse,
  ReportRow,
  ReportTemplate,
} from '../../../api/monetizationApi';
import { asRecord, firstNonBlank, isPresent } from '../../shared/records';
import { withMarkerLine } from '../../../frame/kit/chartMarkers';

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

// ---- the working query ----

/** Row cap asked for until an answer names the service's own (`limits.maxRows`). */
export const DEFAULT_MAX_ROWS = 5000;
/** Longest range, in calendar days, until an answer names the service's own (`limits.maxDays`). */
export const DEFAULT_MAX_DAYS = 366;

export type RangePreset = 'today' | 'last7' | 'last30' | 'mtd' | 'last_month';
export type RangeChoice = { preset: RangePreset } | { preset: 'custom'; from: string; to: string };

export const RANGE_PRESETS: readonly { key: RangePreset; label: string }[] = [
  { key: 'today', label: '今天' },
  { key: 'last7', label: '近 7 天' },
  { key: 'last30', label: '近 30 天' },
  { key: 'mtd', label: '本月' },
  { key: 'last_month', label: '上月' },
];

const shifted = (now: Date, days: number) => new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);

/** A preset as local calendar dates, both ends included. */
export function presetRange(preset: RangePreset, now: Date = new Date()): DateRange {
  const today = localDateText(now);
  switch (preset) {
    case 'today':
      return { from: today, to: today };
    case 'last7':
      return { from: localDateText(shifted(now, -6)), to: today };
    case 'last30':
      return { from: localDateText(shifted(now, -29)), to: today };
    case 'mtd':
      return { from: localDateText(new Date(now.getFullYear(), now.getMonth(), 1)), to: today };
    case 'last_month':
      return {
        from: localDateText(new Date(now.getFullYear(), now.getMonth() - 1, 1)),
        to: localDateText(new Date(now.getFullYear(), now.getMonth(), 0)),
      };
  }
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Days since the epoch of a real calendar date written YYYY-MM-DD, else null. */
function dayNumber(text: string): number | null {
  const match = DATE_TEXT.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const time = Date.UTC(year, month - 1, day);
  const back = new Date(time);
  if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day) return null;
  return time / 86_400_000;
}

/** Calendar days from `from` to `to`, both included. */
export function rangeDays(range: DateRange): number {
  const from = dayNumber(range.from);
  const to = dayNumber(range.to);
  return from === null || to === null ? 0 : to - from + 1;
}

/** The dates a choice covers, or the message that says why it cannot be asked for. */
export function checkRange(choice: RangeChoice, maxDays: number = DEFAULT_MAX_DAYS, now: Date = new Date()): Checked<DateRange> {
  if (choice.preset !== 'custom') return { ok: true, body: presetRange(choice.preset, now) };
  const from = choice.from.trim();
  const to = choice.to.trim();
  if (from === '' || to === '') return { ok: false, message: '请填写开始日期和结束日期' };
  if (dayNumber(from) === null || dayNumber(to) === null) return { ok: false, message: '日期应写成 YYYY-MM-DD，且是真实存在的日期' };
  const days = rangeDays({ from, to });
  if (days < 1) return { ok: false, message: '开始日期不能晚于结束日期' };
  if (days > maxDays) return { ok: false, message: `日期范围最多 ${maxDays} 天，当前选择了 ${days} 天` };
  return { ok: true, body: { from, to } };
}

/** What the report shows: the query the page runs, apart from the filters kept in the address. */
export interface WorkingQuery {
  groupByList: string[];
  metrics: string[];
  basis: RevenueBasis;
  range: RangeChoice;
  compare: boolean;
}

/** The page's first query: the last 30 days by day and network with the previous period beside it, estimated. */
export function initialWorkingQuery(view: string): WorkingQuery {
  return { groupByList: ['date', 'network'], metrics: reportMetrics(view), basis: 'estimated', range: { preset: 'last30' }, compare: true };
}

/** Dimension -> the values the report is cut to. */
export type ReportFilters = Record<string, string[]>;

export interface QueryLimits {
  limit?: number;
  maxDays?: number;
  now?: Date;
}

/** The request body of a working query, or the message that stops it being sent. */
export function buildReportQuery(query: WorkingQuery, filters: ReportFilters = {}, limits: QueryLimits = {}): Checked<ReportQueryBody> {
  const groupByList = [...new Set(query.groupByList)];
  const metrics = [...new Set(query.metrics)];
  if (groupByList.length === 0) return { ok: false, message: '至少选择一个汇总方式' };
  if (metrics.length === 0) return { ok: false, message: '至少选择一个指标' };
  const range = checkRange(query.range, limits.maxDays ?? DEFAULT_MAX_DAYS, limits.now);
  if (!range.ok) return range;
  const cut = Object.fromEntries(Object.entries(filters).filter(([, values]) => values.length > 0));
  return {
    ok: true,
    body: {
      groupByList,
      metrics,
      dateRange: range.body,
      ...(query.compare ? { dateCompare: 'prev_period' as const } : {}),
      revenueBasis: query.basis,
      limit: limits.limit ?? DEFAULT_MAX_ROWS,
      ...(Object.keys(cut).length > 0 ? { filters: cut } : {}),
    },
  };
}

/** The page's default query as a body (the view's metrics, 30 days, compared, estimated). */
export function reportQuery(view: string, now: Date = new Date()): ReportQueryBody {
  const built = buildReportQuery(initialWorkingQuery(view), {}, { now });
  if (!built.ok) throw new Error(built.message);
  return built.body;
}

/** The empty result the workspace shows while the page first loads. */
export function previewReportResult(view: string, basis: string): ReportResult {
  return {
    enterpriseId: 'report-preview',
    projection: { view, columns: [] },
    rows: [],
    query: {
      groupByList: ['date', 'network'],
      metrics: reportMetrics(view),
      revenueBasis: basis,
      dateRange: presetRange('last30'),
      dateCompare: 'prev_period',
    },
  };
}

// ---- filters in the address ----

const FILTER_PREFIX = 'f.';
const DIMENSION_KEY = /^[a-z][a-z0-9_]*$/;

/** The filters an address carries: every `f.<dimension>` parameter, repeats allowed. */
export function filtersFromParams(params: URLSearchParams): ReportFilters {
  const filters: ReportFilters = {};
  for (const [name, value] of params) {
    if (!name.startsWith(FILTER_PREFIX)) continue;
    const dimension = name.slice(FILTER_PREFIX.length);
    if (!DIMENSION_KEY.test(dimension) || value === '') continue;
    const values = (filters[dimension] ??= []);
    if (!values.includes(value)) values.push(value);
  }
  return filters;
}

/** The address parameters with the report cut to one value of a dimension (other parameters kept). */
export function paramsWithFilter(params: URLSearchParams, dimension: string, value: string): URLSearchParams {
  const next = new URLSearchParams(params);
  next.set(`${FILTER_PREFIX}${dimension}`, value);
  return next;
}

/** The address parameters without one value of a dimension's filter. */
export function paramsWithoutFilter(params: URLSearchParams, dimension: string, value: string): URLSearchParams {
  const next = new URLSearchParams();
  for (const [name, current] of params) if (!(name === `${FILTER_PREFIX}${dimension}` && current === value)) next.append(name, current);
  return next;
}

/** One chip per filtered value, in address order. */
export function filterChips(filters: ReportFilters): { dimension: string; value: string; label: string }[] {
  return Object.entries(filters).flatMap(([dimension, values]) =>
    values.map((value) => ({ dimension, value, label: columnLabel(dimension) })),
  );
}

/** Dimensions a click can cut the report to; a date is a range, not a filter. */
export const isDrillDimension = (key: string) => key !== 'date';

/** The page's state outside its data panel; it survives every reload. */
export interface ReportPageState {
  /** The drawer's working dimensions and metrics; they run once applied. */
  groupByText: string;
  metricsText: string;
  exportFieldsText: string;
  workingName: string;
  basis: RevenueBasis;
  /** The query the report runs (its filters live in the address). */
  applied: WorkingQuery;
  status: string | null;
  error: string | null;
}

export function initialReportState(view: string): ReportPageState {
  return {
    applied: initialWorkingQuery(view),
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

/** A report answer with what the service adds beside the rows. */
export type ReportAnswer = ReportResult & Pick<ReportResponse, 'totals' | 'totalRows' | 'truncated' | 'limits'>;

/** A metric's total over every row of the query: the service's figure, else the sum of the rows at hand. */
export function metricTotal(result: ReportAnswer | null | undefined, key: string): number {
  const total = result?.totals?.[key];
  if (typeof total === 'number' && Number.isFinite(total)) return total;
  return resultRows(result).reduce((sum, row) => sum + toNumber(row[key]), 0);
}

export function primaryTotal(result: ReportAnswer | null | undefined): number {
  return metricTotal(result, primaryMetric(result));
}

/** The plain words shown when the service cut the rows; null when every row is here. */
export function truncationNotice(result: ReportAnswer | null | undefined): string | null {
  if (result?.truncated !== true) return null;
  const shown = resultRows(result).length;
  const total = typeof result.totalRows === 'number' ? `（共 ${result.totalRows} 行）` : '';
  return `结果超过 ${shown} 行，仅显示前 ${shown} 行${total}。合计按全部结果计算；请缩小日期范围或按维度筛选后查看其余行。`;
}

/** Whether an export must ask again for more rows than the screen holds. */
export function exportNeedsRequery(result: ReportAnswer | null | undefined): boolean {
  if (result?.truncated !== true) return false;
  const asked = Number((result.query as { limit?: unknown } | undefined)?.limit);
  const cap = result.limits?.maxRows;
  return typeof cap === 'number' && Number.isFinite(asked) && asked < cap;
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

/**
 * The report as CSV: labelled header, formatted cells, "\n" between lines, no
 * final line feed. When the service sent totals, a last line "合计" carries
 * them under their columns (blank under the others).
 */
export function reportCsv(result: ReportAnswer | null | undefined, exportFieldsText: string): string {
  const fields = exportFields(result, exportFieldsText);
  const lines = [fields.map((key) => csvField(columnLabel(key))).join(',')];
  for (const row of resultRows(result)) {
    lines.push(fields.map((key) => csvCell(formatReportCell(row[key], key))).join(','));
  }
  const totals = result?.totals;
  if (totals && fields.some((key) => typeof totals[key] === 'number')) {
    let labelled = false;
    const cells = fields.map((key) => {
      const value = totals[key];
      if (typeof value === 'number') return csvCell(formatReportCell(value, key));
      if (labelled) return '';
      labelled = true;
      return '合计';
    });
    lines.push(cells.join(','));
  }
  return lines.join('\n');
}

/** "lumora-monetization-report-" + the basis of the rows + the local date + ".csv". */
export function reportFileName(basis: unknown, now: Date = new Date()): string {
  const word = basis === 'settled' ? 'settled' : 'estimated';
  return `lumora-monetization-report-${word}-${localDateText(now)}.csv`;
}

// ---- chart ----

/** What a click on the chart cuts the report to. */
export interface ChartTarget {
  dimension: string;
  value: string;
}

/** The chart's series, each tied to the dimension value a click on it filters by. */
export interface ReportChart {
  option: Record<string, unknown>;
  /** Series index -> filter (chart over dates); or data index -> filter (chart over a dimension). */
  targets: { bySeries: (ChartTarget | null)[]; byData: (ChartTarget | null)[] };
  /** The category axis lists dates (change markers can sit on it). */
  dates: string[];
}

const MAX_SERIES = 8;

/** Every date of a range, both ends included (none for a range that is missing, wrong or too long to draw). */
export function rangeDates(range: Partial<DateRange> | null | undefined, maxDays: number = DEFAULT_MAX_DAYS): string[] {
  const from = dayNumber(range?.from ?? '');
  const to = dayNumber(range?.to ?? '');
  if (from === null || to === null || to < from || to - from + 1 > maxDays) return [];
  return Array.from({ length: to - from + 1 }, (_, i) => new Date((from + i) * 86_400_000).toISOString().slice(0, 10));
}
const dimensionText = (value: unknown) => (isPresent(value) ? formatValue(value) : PLACEHOLDER);

/**
 * The report chart of the primary metric. Over dates when the rows have a
 * date: one line per value of the next dimension (the largest few), else one
 * line. Without dates: one bar per value of the first dimension. A ratio
 * (rate, CPM) is never summed across rows: such a chart shows each row alone.
 */
export function reportChart(result: ReportAnswer | null | undefined, markers: readonly ChangeMarker[] = []): ReportChart {
  const key = primaryMetric(result);
  const rows = resultRows(result);
  const dimensions = queryDimensions(result);
  const label = columnLabel(key);
  const base = {
    tooltip: { trigger: 'axis' },
    grid: { top: 28, left: 56, right: 24, bottom: 34 },
    yAxis: { type: 'value' },
  };
  if (dimensions.includes('date')) {
    const dates = [...new Set([...rangeDates(result?.query?.dateRange), ...rows.map((row) => dimensionText(row.date))])].sort();
    const split = dimensions.find((d) => d !== 'date');
    const groups = new Map<string, Map<string, number>>();
    const weight = new Map<string, number>();
    for (const row of rows) {
      const name = split ? dimensionText(row[split]) : label;
      const perDate = groups.get(name) ?? new Map<string, number>();
      const date = dimensionText(row.date);
      perDate.set(date, (perDate.get(date) ?? 0) + toNumber(row[key]));
      groups.set(name, perDate);
      weight.set(name, (weight.get(name) ?? 0) + Math.abs(toNumber(row[key])));
    }
    const names = [...groups.keys()].sort((a, b) => (weight.get(b) ?? 0) - (weight.get(a) ?? 0)).slice(0, MAX_SERIES);
    const series: Record<string, unknown>[] = names.map((name) => ({
      name,
      type: 'line',
      showSymbol: dates.length <= 45,
      // A day without rows is a gap, not a zero: a rate of 0 % would be a claim.
      data: dates.map((date) => groups.get(name)?.get(date) ?? null),
    }));
    return {
      option: {
        ...base,
        legend: names.length > 1 ? { top: 0, type: 'scroll' } : undefined,
        xAxis: { type: 'category', data: dates },
        series: withMarkerLine(series, markers, dates),
      },
      targets: { bySeries: names.map((name) => (split && isDrillDimension(split) && name !== PLACEHOLDER ? { dimension: split, value: name } : null)), byData: [] },
      dates,
    };
  }
  const first = dimensions[0];
  const labels = rows.map((row, index) => (first ? dimensionText(row[first]) : String(index + 1)));
  return {
    option: {
      ...base,
      xAxis: { type: 'category', data: labels },
      series: [{ name: label, type: 'bar', data: rows.map((row) => toNumber(row[key])) }],
    },
    targets: {
      bySeries: [],
      byData: labels.map((value) => (first && isDrillDimension(first) && value !== PLACEHOLDER ? { dimension: first, value } : null)),
    },
    dates: [],
  };
}

// The marker texts of the chart kit, beside the rest of the report's chart rules.
export { escapeHtml, markerTooltip } from '../../../frame/kit/chartMarkers';
