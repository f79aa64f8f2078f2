import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import type { ChangeMarker } from '../../../api/monetizationApi';
import { PageFocusStrip } from '../../../frame/kit/ControlStrip';
import { DataPanel } from '../../../frame/kit/DataPanel';
import { useOperationRunner } from '../../../frame/kit/operations';
import { PageShell } from '../../../frame/kit/PageShell';
import { usePageFactsReporter } from '../../../frame/loadStatus';
import type { PageProps } from '../../shared/pageProps';
import { reportFocus } from './focus';
import { createReportActions, NO_REPORT_ACTIONS } from './reportActions';
import {
  buildReportQuery,
  DEFAULT_MAX_DAYS,
  filtersFromParams,
  initialReportState,
  normalizeFieldSets,
  normalizeSavedViews,
  paramsWithFilter,
  paramsWithoutFilter,
  previewReportResult,
  REPORT_PAGE_CODE,
  toReportResult,
  type ReportAnswer,
  type ReportFilters,
  type ReportPageState,
} from './reportModel';
import { ReportWorkspace, type ReportData } from './ReportWorkspace';

interface Limits {
  maxRows?: number;
  maxDays?: number;
}

const positive = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined);

/**
 * The revenue report page ("/report"): runs the working view (dimensions,
 * metrics, basis, range, comparison) cut by the filters in the address, with
 * its saved views and field sets, change markers and the CSV export.
 */
export default function ReportPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  // Lives outside the panel so that reloads keep the working view and the lines.
  const [state, setState] = useState<ReportPageState>(() => initialReportState(view));
  const { runner } = useOperationRunner();
  const describe = usePageFactsReporter();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const paramText = params.toString();
  const filters = useMemo<ReportFilters>(() => filtersFromParams(new URLSearchParams(paramText)), [paramText]);
  // What the service said it allows; the first request uses the defaults.
  const limits = useRef<Limits>({});
  const reloadRef = useRef<(() => void) | null>(null);
  const lastData = useRef<ReportData | null>(null);

  const body = useCallback(
    (limit?: number) => {
      const built = buildReportQuery(state.applied, filters, { limit: limit ?? limits.current.maxRows, maxDays: limits.current.maxDays });
      if (!built.ok) throw new Error(built.message);
      return built.body;
    },
    [state.applied, filters],
  );

  const load = useCallback(async (): Promise<ReportData> => {
    const query = body();
    const [answer, columnTemplates, reportTemplates, markers] = await Promise.all([
      api.queryReport(query),
      api.listColumnTemplates({ pageCode: REPORT_PAGE_CODE }),
      api.listReportTemplates({ pageCode: REPORT_PAGE_CODE }),
      // Markers only annotate the chart: without them the report is still whole.
      Promise.resolve()
        .then(() => api.listChangeMarkers(query.dateRange.from, query.dateRange.to))
        .catch((): ChangeMarker[] => []),
    ]);
    const result = toReportResult(answer, view) as ReportAnswer;
    limits.current = { maxRows: positive(result.limits?.maxRows), maxDays: positive(result.limits?.maxDays) };
    if (result.query?.revenueBasis) describe({ basis: result.query.revenueBasis });
    return {
      result,
      fieldSets: normalizeFieldSets(columnTemplates),
      savedViews: normalizeSavedViews(reportTemplates),
      markers: Array.isArray(markers) ? markers : [],
    };
  }, [api, view, body, describe]);

  const requery = useCallback(async () => toReportResult(await api.queryReport(body(limits.current.maxRows)), view) as ReportAnswer, [api, body, view]);

  // A new working query or a new cut in the address runs the report again.
  const queryKey = `${JSON.stringify(state.applied)}|${paramText}`;
  const firstKey = useRef(queryKey);
  useEffect(() => {
    if (queryKey === firstKey.current) return;
    firstKey.current = queryKey;
    reloadRef.current?.();
  }, [queryKey]);

  const previewData = useMemo<ReportData>(
    () => ({ result: previewReportResult(view, state.applied.basis), savedViews: [], fieldSets: [], markers: [] }),
    [view, state.applied.basis],
  );

  const drill = {
    filters,
    onDrill: (dimension: string, value: string) => setParams(paramsWithFilter(params, dimension, value)),
    onRemoveFilter: (dimension: string, value: string) => setParams(paramsWithoutFilter(params, dimension, value)),
    // The audit trail is the platform staff's; it opens at the entry behind the marker.
    onOpenMarker: view === 'platform' ? (marker: ChangeMarker) => navigate(`/audit-trail?id=${encodeURIComponent(marker.id)}`) : undefined,
  };

  return (
    <PageShell title="报表" eyebrow={view}>
      <PageFocusStrip focus={reportFocus} />
      <DataPanel
        title="收益报表"
        summary="选择汇总方式和指标，查看收益明细并导出结果。"
        // While a new query runs the last answer stays on screen (the preview only before the first).
        loadingPreview={
          <ReportWorkspace view={view} data={lastData.current ?? previewData} state={state} actions={NO_REPORT_ACTIONS} drill={drill} loading />
        }
        load={load}
        render={(data, reload) => {
          reloadRef.current = reload;
          lastData.current = data;
          return (
            <ReportWorkspace
              view={view}
              data={data}
              state={state}
              drill={drill}
              actions={createReportActions({
                api,
                state,
                setState,
                reload,
                runner,
                result: data.result,
                maxDays: limits.current.maxDays ?? DEFAULT_MAX_DAYS,
                requery,
              })}
            />
          );
        }}
      />
    </PageShell>
  );
}
