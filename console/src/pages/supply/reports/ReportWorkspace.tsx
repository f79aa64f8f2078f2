import { Button, ButtonGroup, Card, CardBody, Chip, Divider, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger, Input } from '@heroui/react';
import { ChartColumn, EllipsisVertical, FileChartColumn, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import type { ChangeMarker } from '../../../api/monetizationApi';
import { columnLabel, formatFixed, formatReportCell, localDateText } from '../../../frame/format';
import { ActionBar } from '../../../frame/kit/ActionBar';
import { CardHeading } from '../../../frame/kit/CardHeading';
import { ChartCanvas, type ChartClick } from '../../../frame/kit/ChartCanvas';
import { clickedMarker, markersOnDates } from '../../../frame/kit/chartMarkers';
import { ChartMarkerList } from '../../../frame/kit/ChartMarkerList';
import { CommandStrip } from '../../../frame/kit/CommandStrip';
import { MetricStrip } from '../../../frame/kit/MetricStrip';
import { Notice } from '../../../frame/kit/Notice';
import { ReportTable } from '../../../frame/kit/ReportTable';
import { StatusLines } from '../../../frame/kit/StatusLines';
import { UserText } from '../../../frame/kit/UserText';
import { viewLabel } from '../../../frame/views';
import { ExportModal } from './ExportModal';
import type { ReportActions } from './reportActions';
import {
  basisLabel,
  candidateDimensions,
  candidateMetrics,
  exportFieldCandidates,
  filterChips,
  isDrillDimension,
  labelList,
  metricTotal,
  primaryMetric,
  primaryTotal,
  queryDimensions,
  queryMetrics,
  RANGE_PRESETS,
  reportChart,
  resultRows,
  truncationNotice,
  type FieldSet,
  type RangeChoice,
  type ReportAnswer,
  type ReportFilters,
  type ReportPageState,
  type SavedView,
} from './reportModel';
import { ReportSettingsDrawer } from './ReportSettingsDrawer';

export interface ReportData {
  result: ReportAnswer;
  savedViews: SavedView[];
  fieldSets: FieldSet[];
  markers: ChangeMarker[];
}

/** The report's cut to dimension values and the ways to change it. */
export interface ReportDrill {
  filters: ReportFilters;
  onDrill: (dimension: string, value: string) => void;
  onRemoveFilter: (dimension: string, value: string) => void;
  /** Opens the audit entry behind a change marker; absent where the audit trail is not the viewer's. */
  onOpenMarker?: (marker: ChangeMarker) => void;
}

export interface ReportWorkspaceProps {
  view: string;
  data: ReportData;
  state: ReportPageState;
  actions: ReportActions;
  drill: ReportDrill;
  /** A new query is running; the last answer stays on screen meanwhile. */
  loading?: boolean;
}

/**
 * Everything inside the report panel. The loading preview is a workspace
 * too, so the open drawer or modal stays open across a reload.
 */
export function ReportWorkspace({ view, data, state, actions, drill, loading = false }: ReportWorkspaceProps) {
  const { result, savedViews, fieldSets, markers } = data;
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const rowCount = resultRows(result).length;
  const primary = primaryMetric(result);
  const dimensions = queryDimensions(result);
  const metrics = queryMetrics(result);
  const chart = useMemo(() => reportChart(result, markers), [result, markers]);
  const plottedMarkers = useMemo(() => markersOnDates(markers, chart.dates), [markers, chart.dates]);
  const from = result.query?.dateRange?.from || '--';
  const to = result.query?.dateRange?.to || '--';
  // Every label names the basis of the rows on screen, as the service answered.
  const shownBasis = basisLabel(result.query?.revenueBasis);
  const notice = truncationNotice(result);
  const chips = filterChips(drill.filters);

  const runExport = () => {
    actions.exportCsv();
    setExportOpen(false);
  };

  const onChartClick = (event: ChartClick) => {
    if (event.componentType === 'markLine') {
      const marker = clickedMarker(event, markers);
      if (marker && drill.onOpenMarker) drill.onOpenMarker(marker);
      return;
    }
    const target =
      (event.seriesIndex !== undefined ? chart.targets.bySeries[event.seriesIndex] : null) ??
      (event.dataIndex !== undefined ? chart.targets.byData[event.dataIndex] : null);
    if (target) drill.onDrill(target.dimension, target.value);
  };

  return (
    <div className="flex flex-col gap-4" aria-busy={loading || undefined}>
      <CommandStrip
        marks={{ 'data-report-visual': 'report-command-strip' }}
        icon={<FileChartColumn size={20} />}
        count={rowCount}
        countColor={rowCount > 0 ? 'success' : 'warning'}
        title="报表"
        chip={viewLabel(view)}
        line={<span data-report-line="">{`${from} - ${to} · ${shownBasis} · ${columnLabel(primary)}`}</span>}
        tiles={[
          { label: '主指标合计', value: formatFixed(primaryTotal(result), 2) },
          { label: '汇总方式', value: labelList(dimensions) || '无' },
          { label: '指标', value: labelList(metrics) || '无' },
          { label: '常用配置', value: `${savedViews.length} 个视图 · ${fieldSets.length} 组导出字段` },
        ]}
        actions={
          <ActionBar label="报表命令" readOnly>
            <Button size="sm" variant="flat" data-report-action="open-report-settings" onPress={() => setSettingsOpen(true)}>
              设置报表
            </Button>
            <Button size="sm" color="primary" data-report-action="open-report-export" onPress={() => setExportOpen(true)}>
              导出
            </Button>
            <Button
              size="sm"
              variant={state.applied.compare ? 'solid' : 'bordered'}
              color={state.applied.compare ? 'primary' : 'default'}
              aria-pressed={state.applied.compare}
              onPress={() => actions.setCompare(!state.applied.compare)}
            >
              对比上期
            </Button>
            <ButtonGroup size="sm" aria-label="收益口径" role="group">
              {(['estimated', 'settled'] as const).map((basis) => (
                <Button
                  key={basis}
                  color={state.applied.basis === basis ? 'primary' : 'default'}
                  variant={state.applied.basis === basis ? 'solid' : 'bordered'}
                  aria-pressed={state.applied.basis === basis}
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

      <RangeBar range={state.applied.range} onRange={actions.setRange} />

      {chips.length > 0 ? (
        <div data-report-visual="report-filters" className="flex flex-wrap items-center gap-2">
          <span className="text-tiny text-default-500">筛选</span>
          {chips.map((chip) => (
            <Chip
              key={`${chip.dimension}=${chip.value}`}
              size="sm"
              variant="flat"
              color="primary"
              endContent={
                <button
                  type="button"
                  aria-label={`移除筛选 ${chip.label}: ${chip.value}`}
                  className="ml-1 rounded-full p-0.5 hover:bg-primary-100"
                  onClick={() => drill.onRemoveFilter(chip.dimension, chip.value)}
                >
                  <X size={12} aria-hidden />
                </button>
              }
            >
              {`${chip.label}: `}
              <UserText value={chip.value} />
            </Chip>
          ))}
        </div>
      ) : null}

      {notice ? <Notice tone="warning" title={notice} /> : null}

      <MetricStrip
        items={metrics.slice(0, 5).map((key) => {
          const previous = result.totals?.[`${key}_prev`];
          return {
            label: `${columnLabel(key)}合计`,
            value: formatReportCell(metricTotal(result, key), key),
            hint: typeof previous === 'number' ? `上期 ${formatReportCell(previous, key)}` : undefined,
          };
        })}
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
          <ReportTable result={result} onDrill={drill.onDrill} canDrill={isDrillDimension} />
          <Divider />
          <h4 data-report-chart-title="" className="text-small font-semibold">{`${columnLabel(primary)} · ${shownBasis}`}</h4>
          <ChartCanvas option={chart.option} onClick={onChartClick} label={`${columnLabel(primary)}图表（${shownBasis}）`} />
          {plottedMarkers.length > 0 ? (
            <ChartMarkerList markers={plottedMarkers} onOpen={drill.onOpenMarker} markerAttribute="data-report-marker" />
          ) : null}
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

/** The presets and the custom range; a custom range is checked before anything is sent. */
function RangeBar({ range, onRange }: { range: RangeChoice; onRange: (choice: RangeChoice) => boolean }) {
  const today = localDateText(new Date());
  const [customOpen, setCustomOpen] = useState(range.preset === 'custom');
  const [from, setFrom] = useState(range.preset === 'custom' ? range.from : today);
  const [to, setTo] = useState(range.preset === 'custom' ? range.to : today);
  return (
    <div data-report-visual="report-range" className="flex flex-wrap items-end gap-2">
      <ButtonGroup size="sm" aria-label="日期范围" role="group">
        {RANGE_PRESETS.map((preset) => {
          const on = range.preset === preset.key;
          return (
            <Button
              key={preset.key}
              color={on ? 'primary' : 'default'}
              variant={on ? 'solid' : 'bordered'}
              aria-pressed={on}
              onPress={() => {
                setCustomOpen(false);
                onRange({ preset: preset.key });
              }}
            >
              {preset.label}
            </Button>
          );
        })}
        <Button
          color={range.preset === 'custom' ? 'primary' : 'default'}
          variant={range.preset === 'custom' ? 'solid' : 'bordered'}
          aria-pressed={range.preset === 'custom'}
          aria-expanded={customOpen}
          onPress={() => setCustomOpen((open) => !open)}
        >
          自定义
        </Button>
      </ButtonGroup>
      {customOpen ? (
        <form
          className="flex flex-wrap items-end gap-2"
          onSubmit={(event) => {
            event.preventDefault();
            onRange({ preset: 'custom', from, to });
          }}
        >
          <Input size="sm" type="date" label="开始日期" className="w-44" value={from} onValueChange={setFrom} />
          <Input size="sm" type="date" label="结束日期" className="w-44" value={to} onValueChange={setTo} />
          <Button size="sm" type="submit" color="primary" variant="flat">
            应用日期
          </Button>
        </form>
      ) : null}
    </div>
  );
}
