/**
 * What the report workspace can do, bound to the page state and the data
 * panel's reload. The loading preview gets `NO_REPORT_ACTIONS`.
 */
import type { Dispatch, SetStateAction } from 'react';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { downloadFile, type ReportResult } from '../../../frame/format';
import type { OperationRunner } from '../../../frame/kit/operations';
import {
  applyFieldSet,
  applySavedView,
  checkFieldSet,
  checkSavedView,
  reportCsv,
  OPERATION_FALLBACK,
  reportFileName,
  toggleKey,
  type FieldSet,
  type ReportPageState,
  type RevenueBasis,
  type SavedView,
} from './reportModel';

export interface ReportActions {
  setWorkingName: (name: string) => void;
  setBasis: (basis: RevenueBasis) => void;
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
  result: ReportResult;
  /** Injected by tests; the browser download otherwise. */
  download?: (content: string, fileName: string, mimeType: string) => void;
}

export function createReportActions({ api, state, setState, reload, runner, result, download = downloadFile }: ReportActionContext): ReportActions {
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
    setBasis: (basis) => patch({ basis }),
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
    applyView: (view) => patch(applySavedView(view)),
    applyFieldSet: (set) => patch(applyFieldSet(set)),
    exportCsv: () => download(reportCsv(result, state.exportFieldsText), reportFileName(), 'text/csv'),
  };
}
