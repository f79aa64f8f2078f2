/** Revenue reports, their side views (funnel, SDK versions, drill-down) and the saved column and report templates. */
import { maybeRecord, oneRecord, recordList } from './casing';
import { enc, withQuery, type Http } from './http';

/**
 * Report rows and totals are keyed by column keys (`gross_revenue`, `fee_received_prev`, ...) and
 * filters by dimension keys (`ad_unit`): they keep their spelling.
 */
export const REPORT_RULES = { keep: ['rows', 'totals', 'filters'] };

export type RevenueBasis = 'estimated' | 'settled';

/** One report row: column key -> number, or a decimal or dimension text. */
export type ReportRow = Record<string, number | string | null | undefined>;

export interface ReportQueryEcho {
  groupByList?: string[];
  metrics?: string[];
  revenueBasis?: string;
  dateRange?: { from?: string; to?: string };
  dateCompare?: string | null;
  /** Settlement answers name the month they cover. */
  period?: string;
  /** Dimension -> the values the rows were cut to. */
  filters?: Record<string, string[]>;
  limit?: number;
}

/** How much one report request may ask for. */
export interface ReportLimits {
  maxRows?: number;
  maxDays?: number;
}

/** The answer of a report request as sent; the pages' readers fill in what is missing. */
export interface ReportResponse {
  enterpriseId?: string;
  projection?: { view?: string; columns?: string[] };
  rows?: ReportRow[];
  query?: ReportQueryEcho;
  /** Metric key (and `<metric>_prev`) -> its figure over every row of the query, not only those sent. */
  totals?: Record<string, number>;
  /** Rows the query had before the limit cut them. */
  totalRows?: number;
  truncated?: boolean;
  limits?: ReportLimits;
}

/** An audit event that can move revenue, placed on a report's date axis. */
export interface ChangeMarker {
  id: string;
  /** The calendar date it sits on (YYYY-MM-DD). */
  date: string;
  at?: string;
  action?: string;
  text?: string;
  actor?: string;
}

export interface ReportQueryBody {
  groupByList: string[];
  metrics: string[];
  dateRange: { from: string; to: string };
  dateCompare?: 'prev_period';
  revenueBasis: RevenueBasis;
  limit: number;
  /** Dimension -> the values to keep. */
  filters?: Record<string, string[]>;
}

export interface FunnelStage {
  key?: string;
  label?: string;
  value?: number;
  rate?: number;
}

export interface ReportFunnel {
  dateRange?: { from?: string; to?: string };
  stages?: FunnelStage[];
  feeReceived?: number;
}

export interface SdkVersionShare {
  sdkVersion?: string | null;
  platform?: string;
  appCount?: number;
  share?: number;
}

export interface TemplateFilter {
  pageCode?: string;
  userId?: string;
}

/** A saved column entry: the column key and its place, counting from 1. */
export interface TemplateColumn {
  key: string;
  order: number;
}

export interface ColumnTemplate {
  id?: string;
  pageCode?: string;
  userId?: string;
  /** Entries as stored: usually {key, order}; older ones may be bare keys. */
  columns?: unknown[];
  createdAt?: string;
  updatedAt?: string;
}

export interface ColumnTemplateBody {
  pageCode: string;
  columns: TemplateColumn[];
}

export interface ReportTemplateFilters {
  groupByList?: string[];
  metrics?: string[];
  revenueBasis?: string;
}

export interface ReportTemplate {
  id?: string;
  name?: string;
  pageCode?: string;
  userId?: string;
  filters?: ReportTemplateFilters;
  createdAt?: string;
  updatedAt?: string;
}

export interface ReportTemplateBody {
  name: string;
  pageCode: string;
  filters: { groupByList: string[]; metrics: string[]; revenueBasis: string };
}

export function reportResponse(response: unknown): ReportResponse {
  return oneRecord<ReportResponse>(response, REPORT_RULES);
}

function templateQuery(path: string, filter?: TemplateFilter | null): string {
  return withQuery(path, [
    ['page_code', filter?.pageCode],
    ['user_id', filter?.userId],
  ]);
}

export function reportOperations(http: Http) {
  return {
    queryReport: async (body: ReportQueryBody) => reportResponse(await http.post('/monetization/reports/query', body)),
    listChangeMarkers: async (from: string, to: string): Promise<ChangeMarker[]> => {
      const answer = oneRecord<{ markers?: unknown }>(
        await http.get(withQuery('/monetization/reports/change-markers', [['from', from], ['to', to]])),
      );
      return recordList<ChangeMarker>(answer.markers ?? []).filter((m) => typeof m.id === 'string' && typeof m.date === 'string');
    },
    listRevenue: async (date?: string) => reportResponse(await http.get(withQuery('/monetization/revenue', [['date', date]]))),
    getReportFunnel: async () => oneRecord<ReportFunnel>(await http.get('/monetization/reports/funnel')),
    getSdkVersions: async () => recordList<SdkVersionShare>(await http.get('/monetization/reports/sdk-versions')),
    getReportDrilldown: async () => reportResponse(await http.get('/monetization/reports/drilldown')),
    listColumnTemplates: async (filter?: TemplateFilter) =>
      recordList<ColumnTemplate>(await http.get(templateQuery('/monetization/column-templates', filter))),
    createColumnTemplate: async (body: ColumnTemplateBody) =>
      maybeRecord<ColumnTemplate>(await http.post('/monetization/column-templates', body)),
    updateColumnTemplate: async (id: string, body: Partial<ColumnTemplateBody>) =>
      maybeRecord<ColumnTemplate>(await http.patch(`/monetization/column-templates/${enc(id)}`, body)),
    deleteColumnTemplate: async (id: string): Promise<void> => {
      await http.del(`/monetization/column-templates/${enc(id)}`);
    },
    listReportTemplates: async (filter?: TemplateFilter) =>
      recordList<ReportTemplate>(await http.get(templateQuery('/monetization/report-templates', filter))),
    getReportTemplate: async (id: string) => oneRecord<ReportTemplate>(await http.get(`/monetization/report-templates/${enc(id)}`)),
    createReportTemplate: async (body: ReportTemplateBody) =>
      maybeRecord<ReportTemplate>(await http.post('/monetization/report-templates', body)),
    updateReportTemplate: async (id: string, body: Partial<ReportTemplateBody>) =>
      maybeRecord<ReportTemplate>(await http.patch(`/monetization/report-templates/${enc(id)}`, body)),
    deleteReportTemplate: async (id: string): Promise<void> => {
      await http.del(`/monetization/report-templates/${enc(id)}`);
    },
  };
}
