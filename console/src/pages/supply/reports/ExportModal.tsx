import { Button, Chip, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader, Progress } from '@heroui/react';
import { formatDateTime, type ReportResult } from '../../../frame/format';
import { SavedItemList } from '../../../frame/kit/SavedItemList';
import { StatusLines } from '../../../frame/kit/StatusLines';
import { KeyChips } from './KeyChips';
import { KeyToggles } from './KeyToggles';
import {
  basisLabel,
  exportReadiness,
  exportStatistics,
  labelList,
  queryMetrics,
  resultRows,
  splitKeys,
  type FieldSet,
  type ReportPageState,
  type SavedView,
} from './reportModel';
import type { ReportActions } from './reportActions';

export interface ExportModalProps {
  isOpen: boolean;
  onClose: () => void;
  result: ReportResult;
  state: ReportPageState;
  candidates: readonly string[];
  savedViews: readonly SavedView[];
  fieldSets: readonly FieldSet[];
  actions: ReportActions;
  /** Writes the CSV; the modal closes afterwards. */
  onExport: () => void;
}

/** Picks the export fields, shows what is missing before export, and exports. */
export function ExportModal({ isOpen, onClose, result, state, candidates, savedViews, fieldSets, actions, onExport }: ExportModalProps) {
  const counts = {
    rows: resultRows(result).length,
    metrics: queryMetrics(result).length,
    savedViews: savedViews.length,
    fieldSets: fieldSets.length,
  };
  const readiness = exportReadiness(counts);
  const fieldCount = splitKeys(state.exportFieldsText).length;
  return (
    <Modal isOpen={isOpen} onClose={onClose} placement="center" size="5xl" scrollBehavior="inside" isDismissable={false}>
      <ModalContent>
        <ModalHeader className="flex flex-col gap-1">
          <span>导出报表</span>
          <span className="text-tiny font-normal text-default-500">
            {`${counts.rows} 行 · ${fieldCount} 个字段 · ${basisLabel(result.query?.revenueBasis ?? state.basis)}`}
          </span>
        </ModalHeader>
        <ModalBody data-report-visual="report-export-modal" className="flex flex-col gap-5">
          <div className="flex flex-col gap-2 rounded-medium border border-divider bg-default-50 p-3">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <div className="flex flex-col">
                <span className="text-small font-semibold">导出前检查</span>
                <span className="text-tiny text-default-500">
                  {`${counts.rows} 行 · ${counts.metrics} 个指标 · ${counts.fieldSets} 组导出字段`}
                </span>
              </div>
              <Chip size="sm" variant="flat" color={readiness.color}>
                {readiness.label}
              </Chip>
            </div>
            <Progress aria-label="导出前检查进度" size="sm" color={readiness.color} value={readiness.progress} />
            {readiness.missing.length > 0 ? (
              <ul className="flex flex-wrap gap-2 text-tiny text-default-600">
                {readiness.missing.map((item) => (
                  <li key={item}>{item}</li>
                ))}
              </ul>
            ) : null}
          </div>
          <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
            {exportStatistics(counts).map((stat) => (
              <div key={stat.label} className="rounded-small border border-divider px-3 py-2">
                <div className="text-tiny text-default-500">{stat.label}</div>
                <div className="font-mono text-large font-semibold tabular-nums">{stat.value}</div>
              </div>
            ))}
          </div>
          <div data-report-visual="report-export-field-picker" className="flex flex-col gap-2">
            <KeyToggles
              mark="report-export-field-toggles"
              title="选择导出字段"
              countSuffix=" 个字段"
              text={state.exportFieldsText}
              candidates={candidates}
              onToggle={actions.toggleExportField}
            />
            <span className="text-tiny text-default-500">{`已选字段：${labelList(state.exportFieldsText) || '无'}`}</span>
          </div>
          <section className="flex flex-col gap-2">
            <h4 className="text-small font-semibold">已保存导出字段</h4>
            <SavedItemList
              title="已保存导出字段"
              items={fieldSets}
              itemKey={(set) => set.id}
              itemMark="field-set"
              renderItem={(set) => (
                <>
                  <span className="text-tiny text-default-500">{`更新时间 ${formatDateTime(set.updatedAt)}`}</span>
                  <KeyChips keys={set.columns} />
                </>
              )}
              onApply={actions.applyFieldSet}
              onDelete={actions.deleteFieldSet}
              emptyTitle="还没有保存导出字段"
              saveLabel="保存当前字段"
              onSave={actions.saveFieldSet}
            />
          </section>
          <StatusLines status={state.status} error={state.error} />
        </ModalBody>
        <ModalFooter>
          <Button variant="flat" onPress={actions.saveFieldSet}>
            保存当前字段
          </Button>
          <Button color="primary" onPress={onExport}>
            开始导出
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
