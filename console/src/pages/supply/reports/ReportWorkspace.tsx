import {
  Badge,
  Button,
  ButtonGroup,
  Card,
  CardBody,
  Chip,
  Divider,
  Dropdown,
  DropdownItem,
  DropdownMenu,
  DropdownTrigger,
} from '@heroui/react';
import { ChartColumn, EllipsisVertical, FileChartColumn } from 'lucide-react';
import { useMemo, useState } from 'react';
import { columnLabel, formatFixed, type ReportResult } from '../../../frame/format';
import { ChartCanvas } from '../../../frame/kit/ChartCanvas';
import { ReportTable } from '../../../frame/kit/ReportTable';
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
import { StatusLines } from './StatusLines';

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

function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="min-w-0 rounded-small border border-divider bg-default-50 px-3 py-2">
      <div className="text-tiny text-default-500">{label}</div>
      <div className="truncate text-small font-semibold text-foreground" title={value}>
        {value}
      </div>
    </div>
  );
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
      <Card data-report-visual="report-command-strip" shadow="none" radius="sm" className="border border-divider">
        <CardBody className="flex flex-col gap-4 p-4">
          <div className="flex flex-wrap items-center justify-between gap-3">
            <div className="flex min-w-0 items-center gap-3">
              <Badge content={rowCount} color={rowCount > 0 ? 'success' : 'warning'} size="sm" shape="rectangle">
                <span className="flex h-10 w-10 items-center justify-center rounded-small bg-primary-50 text-primary">
                  <FileChartColumn size={20} aria-hidden />
                </span>
              </Badge>
              <div className="min-w-0">
                <div className="flex items-center gap-2">
                  <h2 className="text-medium font-semibold">报表</h2>
                  <Chip size="sm" color="primary" variant="flat">
                    {view}
                  </Chip>
                </div>
                <p data-report-line="" className="text-tiny text-default-500">
                  {`${from} - ${to} · ${basisLabel(state.basis)} · ${columnLabel(primary)}`}
                </p>
              </div>
            </div>
            <div className="flex flex-wrap items-center gap-2">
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
            </div>
          </div>
          <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-4">
            <Tile label="主指标合计" value={formatFixed(primaryTotal(result), 2)} />
            <Tile label="汇总方式" value={labelList(dimensions) || 'none'} />
            <Tile label="指标" value={labelList(metrics) || 'none'} />
            <Tile label="常用配置" value={`${savedViews.length} 个视图 · ${fieldSets.length} 组导出字段`} />
          </div>
        </CardBody>
      </Card>

      <Card shadow="none" radius="sm" className="border border-divider">
        <CardBody className="flex flex-col gap-4 p-4">
          <div className="flex flex-wrap items-center gap-2">
            <ChartColumn size={18} aria-hidden className="text-primary" />
            <h3 className="text-small font-semibold">收益明细</h3>
            {dimensions.map((key) => (
              <Chip key={key} size="sm" variant="flat">
                {key}
              </Chip>
            ))}
          </div>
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
