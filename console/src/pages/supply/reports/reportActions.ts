/**
 * What the report workspace can do, bound to the page state and the data
 * panel's reload. The loading preview gets `NO_REPORT_ACTIONS`.
 */
import type { Dispatch, SetStateAction } from 'react';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { downloadFile } from '../../../frame/format';
import type { OperationRunner } from '../../../frame/kit/operations';
import {
  applyFieldSet,
  applySavedView,
  checkFieldSet,
  checkRange,
  checkSavedView,
  exportNeedsRequery,
  parseKeys,
  reportCsv,
  OPERATION_FALLBACK,
  reportFileName,
  toggleKey,
  type FieldSet,
  type RangeChoice,
  type ReportAnswer,
  type ReportPageState,
  type RevenueBasis,
  type SavedView,
} from './reportModel';

export interface ReportActions {
  setWorkingName: (name: string) => void;
  setBasis: (basis: RevenueBasis) => void;
  /** Runs the drawer's dimensions and metrics. */
  applySettings: () => void;
  /** Runs a date range; false (with the reason shown) when it cannot be asked for. */
  setRange: (choice: RangeChoice) => boolean;
  setCompare: (compare: boolean) => void;
  toggleDimension: (key: string) => void;
  toggleMetric: (key: string) => void;
  toggleExportField: (key: string) => void;
  saveView: () => void;
  saveFieldSet: () => void;
  deleteView: (view: SavedView) => void;
  deleteFieldSet: (set: FieldSet) => void;
  applyView: (view: SavedView) => void;
  applyFieldSet: (set: FieldSet) => void;
  exportCsv: () => void;
}

const nothing = () => {};

export const NO_REPORT_ACTIONS: ReportActions = {
  setWorkingName: nothing,
  setBasis: nothing,
  applySettings: nothing,
  setRange: () => false,
  setCompare: nothing,
  toggleDimension: nothing,
  toggleMetric: nothing,
  toggleExportField: nothing,
  saveView: nothing,
  saveFieldSet: nothing,
  deleteView: nothing,
  deleteFieldSet: nothing,
  applyView: nothing,
  applyFieldSet: nothing,
  exportCsv: nothing,
};

export type ReportWriteApi = Pick<
  MonetizationApi,
  'createReportTemplate' | 'createColumnTemplate' | 'deleteReportTemplate' | 'deleteColumnTemplate'
>;

export interface ReportActionContext {
  api: ReportWriteApi;
  state: ReportPageState;
  setState: Dispatch<SetStateAction<ReportPageState>>;
  reload: () => void;
  /** The page's runner: it outlives these actions, so a write still running cannot be started again. */
  runner: OperationRunner;
  result: ReportAnswer;
  /** Longest range the service takes, in days. */
  maxDays: number;
  /** The shown query again with the service's whole row cap, for an export of every row. */
  requery: () => Promise<ReportAnswer>;
  /** Injected by tests; the browser download otherwise. */
  download?: (content: string, fileName: string, mimeType: string) => void;
}

export function createReportActions({
  api,
  state,
  setState,
  reload,
  runner,
  result,
  maxDays,
  requery,
  download = downloadFile,
}: ReportActionContext): ReportActions {
  const patch = (change: Partial<ReportPageState>) => setState((current) => ({ ...current, ...change }));
  const output = {
    setStatus: (status: string | null) => patch({ status }),
    setError: (error: string | null) => patch({ error }),
    reload,
  };
  const run = (progress: string, request: () => Promise<unknown>) =>
    void runner.run({ progress, request, fallback: OPERATION_FALLBACK }, output);
  const refuse = (message: string) => patch({ error: message, status: null });

  return {
    setWorkingName: (workingName) => patch({ workingName }),
    setBasis: (basis) => setState((s) => ({ ...s, basis, applied: { ...s.applied, basis } })),
    applySettings: () => {
      const groupByList = parseKeys(state.groupByText);
      const metrics = parseKeys(state.metricsText);
      if (groupByList.length === 0) return refuse('至少选择一个汇总方式');
      if (metrics.length === 0) return refuse('至少选择一个指标');
      setState((s) => ({ ...s, error: null, applied: { ...s.applied, groupByList, metrics } }));
    },
    setRange: (range) => {
      const checked = checkRange(range, maxDays);
      if (!checked.ok) {
        refuse(checked.message);
        return false;
      }
      setState((s) => ({ ...s, error: null, applied: { ...s.applied, range } }));
      return true;
    },
    setCompare: (compare) => setState((s) => ({ ...s, applied: { ...s.applied, compare } })),
    toggleDimension: (key) => setState((s) => ({ ...s, groupByText: toggleKey(s.groupByText, key) })),
    toggleMetric: (key) => setState((s) => ({ ...s, metricsText: toggleKey(s.metricsText, key) })),
    toggleExportField: (key) => setState((s) => ({ ...s, exportFieldsText: toggleKey(s.exportFieldsText, key) })),
    saveView: () => {
      const checked = checkSavedView(state);
      if (!checked.ok) return refuse(checked.message || '常用视图不完整');
      run('正在保存常用视图', () => api.createReportTemplate({ ...checked.body }));
    },
    saveFieldSet: () => {
      const checked = checkFieldSet(state.exportFieldsText);
      if (!checked.ok) return refuse(checked.message || '导出字段不完整');
      run('正在保存导出字段', () => api.createColumnTemplate({ ...checked.body }));
    },
    deleteView: (view) => run('正在删除常用视图', () => api.deleteReportTemplate(view.id)),
    deleteFieldSet: (set) => run('正在删除导出字段', () => api.deleteColumnTemplate(set.id)),
    applyView: (view) =>
      setState((s) => ({
        ...s,
        ...applySavedView(view),
        error: null,
        applied: {
          ...s.applied,
          ...(view.groupByList.length > 0 ? { groupByList: [...new Set(view.groupByList)] } : {}),
          ...(view.metrics.length > 0 ? { metrics: [...new Set(view.metrics)] } : {}),
        },
      })),
    applyFieldSet: (set) => patch(applyFieldSet(set)),
    exportCsv: () => {
      const write = (answer: ReportAnswer) =>
        download(reportCsv(answer, state.exportFieldsText), reportFileName(answer.query?.revenueBasis), 'text/csv');
      if (!exportNeedsRequery(result)) return write(result);
      // The screen holds fewer rows than the service allows: ask again for all of them.
      void runner.run(
        { progress: '正在导出全部结果', request: async () => write(await requery()), success: '已导出全部结果', fallback: '导出失败' },
        { ...output, reload: nothing },
      );
    },
  };
}
