import { useCallback, useMemo, useState } from 'react';
import { PageFocusStrip } from '../../../frame/kit/ControlStrip';
import { DataPanel } from '../../../frame/kit/DataPanel';
import { useOperationRunner } from '../../../frame/kit/operations';
import { PageShell } from '../../../frame/kit/PageShell';
import type { PageProps } from '../../shared/pageProps';
import { reportFocus } from './focus';
import { createReportActions, NO_REPORT_ACTIONS } from './reportActions';
import {
  initialReportState,
  normalizeFieldSets,
  normalizeSavedViews,
  previewReportResult,
  REPORT_PAGE_CODE,
  reportQuery,
  toReportResult,
  type ReportPageState,
} from './reportModel';
import { ReportWorkspace, type ReportData } from './ReportWorkspace';

/** The revenue report page ("/report"): the fixed report, its saved views and field sets, and the CSV export. */
export default function ReportPage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  // Lives outside the panel so that reloads keep the working view and the lines.
  const [state, setState] = useState<ReportPageState>(() => initialReportState(view));
  const { runner } = useOperationRunner();

  const load = useCallback(async (): Promise<ReportData> => {
    const [result, columnTemplates, reportTemplates] = await Promise.all([
      api.queryReport(reportQuery(view)),
      api.listColumnTemplates({ pageCode: REPORT_PAGE_CODE }),
      api.listReportTemplates({ pageCode: REPORT_PAGE_CODE }),
    ]);
    return {
      result: toReportResult(result, view),
      fieldSets: normalizeFieldSets(columnTemplates),
      savedViews: normalizeSavedViews(reportTemplates),
    };
  }, [api, view]);

  const previewData = useMemo<ReportData>(
    () => ({ result: previewReportResult(view, state.basis), savedViews: [], fieldSets: [] }),
    [view, state.basis],
  );

  return (
    <PageShell title="报表" eyebrow={view}>
      <PageFocusStrip focus={reportFocus} />
      <DataPanel
        title="收益报表"
        summary="选择汇总方式和指标，查看收益明细并导出结果。"
        loadingPreview={<ReportWorkspace view={view} data={previewData} state={state} actions={NO_REPORT_ACTIONS} />}
        load={load}
        render={(data, reload) => (
          <ReportWorkspace
            view={view}
            data={data}
            state={state}
            actions={createReportActions({ api, state, setState, reload, runner, result: data.result })}
          />
        )}
      />
    </PageShell>
  );
}
