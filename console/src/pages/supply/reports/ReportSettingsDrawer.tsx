import { Button, Drawer, DrawerBody, DrawerContent, DrawerFooter, DrawerHeader, Input } from '@heroui/react';
import { columnLabel } from '../../../frame/format';
import { SavedItemList } from '../../../frame/kit/SavedItemList';
import { StatusLines } from '../../../frame/kit/StatusLines';
import { UserText } from '../../../frame/kit/UserText';
import { KeyChips } from './KeyChips';
import { KeyToggles } from './KeyToggles';
import { labelList, localizeReportName, type ReportPageState, type SavedView } from './reportModel';
import type { ReportActions } from './reportActions';

export interface ReportSettingsDrawerProps {
  isOpen: boolean;
  onClose: () => void;
  state: ReportPageState;
  dimensions: readonly string[];
  metrics: readonly string[];
  savedViews: readonly SavedView[];
  actions: ReportActions;
}

/** Edits the working view (name, dimensions, metrics), runs it when applied, and manages the saved views. */
export function ReportSettingsDrawer({ isOpen, onClose, state, dimensions, metrics, savedViews, actions }: ReportSettingsDrawerProps) {
  return (
    // Only "关闭" closes it: the drawer stays open after a save so the user sees the updated list.
    <Drawer isOpen={isOpen} onClose={onClose} placement="right" size="md" isDismissable={false} hideCloseButton>
      <DrawerContent>
        <DrawerHeader className="flex flex-col gap-1">
          <span>报表设置</span>
          <span className="text-tiny font-normal text-default-500">
            {`${labelList(state.groupByText) || 'none'} · ${labelList(state.metricsText) || 'none'}`}
          </span>
        </DrawerHeader>
        <DrawerBody data-report-visual="report-settings-drawer" className="flex flex-col gap-5">
          <div className="rounded-medium border border-primary-200 bg-primary-50 p-3">
            <Input
              label="报表名称"
              size="sm"
              value={localizeReportName(state.workingName)}
              onValueChange={actions.setWorkingName}
            />
          </div>
          <KeyToggles
            mark="report-group-picker"
            title="汇总方式"
            countSuffix=" 个字段"
            text={state.groupByText}
            candidates={dimensions}
            onToggle={actions.toggleDimension}
          />
          <KeyToggles
            mark="report-metric-picker"
            title="查看指标"
            countSuffix=" 个指标"
            text={state.metricsText}
            candidates={metrics}
            onToggle={actions.toggleMetric}
          />
          <section data-report-visual="report-saved-views-fields" className="flex flex-col gap-2">
            <h4 className="text-small font-semibold">常用视图</h4>
            <SavedItemList
              title="常用视图"
              items={savedViews}
              itemKey={(view) => view.id}
              itemMark="saved-view"
              renderItem={(view) => (
                <>
                  <UserText value={localizeReportName(view.name)} className="text-small font-medium" />
                  <span className="text-tiny text-default-500">
                    {view.groupByList.length > 0 ? view.groupByList.map(columnLabel).join(' / ') : '无维度'}
                  </span>
                  <KeyChips keys={view.metrics} />
                </>
              )}
              onApply={actions.applyView}
              onDelete={actions.deleteView}
              emptyTitle="还没有常用视图"
              saveLabel="保存当前视图"
              onSave={actions.saveView}
            />
          </section>
          {/* The drawer covers the page, so the write lines show here as well. */}
          <StatusLines status={state.status} error={state.error} />
        </DrawerBody>
        <DrawerFooter>
          <Button variant="light" onPress={onClose}>
            关闭
          </Button>
          <Button variant="flat" onPress={actions.saveView}>
            保存为常用视图
          </Button>
          <Button color="primary" data-report-action="apply-report-settings" onPress={actions.applySettings}>
            应用
          </Button>
        </DrawerFooter>
      </DrawerContent>
    </Drawer>
  );
}
