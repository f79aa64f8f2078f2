import { Button, ButtonGroup, Card, CardBody, Chip, Divider, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger } from '@heroui/react';
import { ChartColumn, EllipsisVertical, FileChartColumn } from 'lucide-react';
import { useMemo, useState } from 'react';
import { columnLabel, formatFixed, type ReportResult } from '../../../frame/format';
import { ActionBar } from '../../../frame/kit/ActionBar';
import { CardHeading } from '../../../frame/kit/CardHeading';
import { ChartCanvas } from '../../../frame/kit/ChartCanvas';
import { CommandStrip } from '../../../frame/kit/CommandStrip';
import { ReportTable } from '../../../frame/kit/ReportTable';
import { StatusLines } from '../../../frame/kit/StatusLines';
import { ExportModal } from './ExportModal';
import type { ReportActions } from './reportActions';
import {
  basisLabel,
  candidateDimensions,
  candidateMetrics,
  exportFieldCandidates,
  labelList,
  primaryMetric,
  primaryTotal,
  queryDimensions,
  queryMetrics,
  reportChartOption,
  resultRows,
  type FieldSet,
  type ReportPageState,
  type SavedView,
} from './reportModel';
import { ReportSettingsDrawer } from './ReportSettingsDrawer';

export interface ReportData {
  result: ReportResult;
  savedViews: SavedView[];
  fieldSets: FieldSet[];
}

export interface ReportWorkspaceProps {
  view: string;
  data: ReportData;
  state: ReportPageState;
  actions: ReportActions;
}

/**
 * Everything inside the report panel. The loading preview is a workspace
 * too, so the open drawer or modal stays open across a reload.
 */
export function ReportWorkspace({ view, data, state, actions }: ReportWorkspaceProps) {
  const { result, savedViews, fieldSets } = data;
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const rowCount = resultRows(result).length;
  const primary = primaryMetric(result);
  const dimensions = queryDimensions(result);
  const metrics = queryMetrics(result);
  const chartOption = useMemo(() => reportChartOption(result), [result]);
  const from = result.query?.dateRange?.from || '--';
  const to = result.query?.dateRange?.to || '--';

  const runExport = () => {
    actions.exportCsv();
    setExportOpen(false);
  };

  return (
    <div className="flex flex-col gap-4">
      <CommandStrip
        marks={{ 'data-report-visual': 'report-command-strip' }}
        icon={<FileChartColumn size={20} />}
        count={rowCount}
        countColor={rowCount > 0 ? 'success' : 'warning'}
        title="报表"
        chip={view}
        line={<span data-report-line="">{`${from} - ${to} · ${basisLabel(state.basis)} · ${columnLabel(primary)}`}</span>}
        tiles={[
          { label: '主指标合计', value: formatFixed(primaryTotal(result), 2) },
          { label: '汇总方式', value: labelList(dimensions) || 'none' },
          { label: '指标', value: labelList(metrics) || 'none' },
          { label: '常用配置', value: `${savedViews.length} 个视图 · ${fieldSets.length} 组导出字段` },
        ]}
        actions={
          <ActionBar label="报表命令">
            <Button size="sm" variant="flat" data-report-action="open-report-settings" onPress={() => setSettingsOpen(true)}>
              设置报表
            </Button>
            <Button size="sm" color="primary" data-report-action="open-report-export" onPress={() => setExportOpen(true)}>
              导出
            </Button>
            <ButtonGroup size="sm" variant="flat">
              <Button>本月至今</Button>
              <Button>对比</Button>
              <Button>常用</Button>
            </ButtonGroup>
            <ButtonGroup size="sm" aria-label="收益口径" role="group">
              {(['estimated', 'settled'] as const).map((basis) => (
                <Button
                  key={basis}
                  color={state.basis === basis ? 'primary' : 'default'}
                  variant={state.basis === basis ? 'solid' : 'bordered'}
                  aria-pressed={state.basis === basis}
                  onPress={() => actions.setBasis(basis)}
                >
                  {basisLabel(basis)}
                </Button>
              ))}
            </ButtonGroup>
            <Dropdown>
              <DropdownTrigger>
                <Button isIconOnly size="sm" variant="flat" aria-label="报表操作">
                  <EllipsisVertical size={16} aria-hidden />
                </Button>
              </DropdownTrigger>
              <DropdownMenu
                aria-label="报表操作"
                onAction={(key) => {
                  if (key === 'export') actions.exportCsv();
                  else if (key === 'save') actions.saveView();
                  else if (key === 'columns') actions.saveFieldSet();
                }}
              >
                <DropdownItem key="export">导出结果</DropdownItem>
                <DropdownItem key="save">保存当前视图</DropdownItem>
                <DropdownItem key="columns">保存当前字段</DropdownItem>
              </DropdownMenu>
            </Dropdown>
          </ActionBar>
        }
      />

      <Card shadow="none" radius="sm" className="border border-divider">
        <CardBody className="flex flex-col gap-4 p-4">
          <CardHeading icon={<ChartColumn size={18} />} title="收益明细">
            {dimensions.map((key) => (
              <Chip key={key} size="sm" variant="flat">
                {key}
              </Chip>
            ))}
          </CardHeading>
          <ReportTable result={result} />
          <Divider />
          <ChartCanvas option={chartOption} />
        </CardBody>
      </Card>

      <StatusLines status={state.status} error={state.error} />

      <ReportSettingsDrawer
        isOpen={settingsOpen}
        onClose={() => setSettingsOpen(false)}
        state={state}
        dimensions={candidateDimensions(result, state.groupByText)}
        metrics={candidateMetrics(result, state.metricsText)}
        savedViews={savedViews}
        actions={actions}
      />
      <ExportModal
        isOpen={exportOpen}
        onClose={() => setExportOpen(false)}
        result={result}
        state={state}
        candidates={exportFieldCandidates(result, state.exportFieldsText)}
        savedViews={savedViews}
        fieldSets={fieldSets}
        actions={actions}
        onExport={runExport}
      />
    </div>
  );
}
