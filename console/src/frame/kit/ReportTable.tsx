import {
  createSortedRowModel,
  rowSortingFeature,
  tableFeatures,
  useTable,
  type ColumnDef,
  type ReactTable,
  type Row,
  type SortingState,
} from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ArrowDown, ArrowUp, ArrowUpDown } from 'lucide-react';
import { memo, useMemo, useRef, useState } from 'react';
import { columnLabel, formatReportCell, isMetricKey, reportColumns, reportTableMinWidth, type ReportResult } from '../format';
import { EmptyCard } from './EmptyCard';
import { userTextProps } from './UserText';

export const EMPTY_REPORT_TEXT = '暂无报表数据';

type ReportRow = ReportResult['rows'][number];
type Table = ReactTable<typeof features, ReportRow>;

const features = tableFeatures({ rowSortingFeature, sortedRowModel: createSortedRowModel() });

/** Rows beyond this many are drawn as they scroll into view; fewer are drawn at once. */
export const VIRTUAL_ROW_THRESHOLD = 200;
const ROW_HEIGHT = 33;
const GRID_HEIGHT = 560;
// Every drawn cell costs its layout, so only a few rows and columns beyond the view are kept.
const OVERSCAN_ROWS = 4;
const OVERSCAN_COLUMNS = 2;
const DIMENSION_WIDTH = 180;
const METRIC_WIDTH = 156;
const rowHeight = () => ROW_HEIGHT;
const drillAll = () => true;

function numeric(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/**
 * Ascending order of two cells: numbers by value (numeric texts included),
 * other texts by the user's collation; empty cells sort after everything.
 */
export function compareReportCells(a: unknown, b: unknown): number {
  const emptyA = a === null || a === undefined || a === '';
  const emptyB = b === null || b === undefined || b === '';
  if (emptyA || emptyB) return emptyA === emptyB ? 0 : emptyA ? 1 : -1;
  const na = numeric(a);
  const nb = numeric(b);
  if (na !== null && nb !== null) return na - nb;
  return String(a).localeCompare(String(b));
}

const ARIA_SORT = { asc: 'ascending', desc: 'descending' } as const;

export interface ReportTableProps {
  result: ReportResult;
  /** Makes the named dimension cells buttons that cut the report to their value. */
  onDrill?: (dimension: string, value: string) => void;
  /** Which dimensions a click may cut to (all of them by default). */
  canDrill?: (dimension: string) => boolean;
}

/**
 * The wide report grid: dimensions first, then the metrics (with comparisons).
 * Every header sorts its column; long results are virtualized so that tens of
 * thousands of rows stay responsive while the markup stays a real table.
 */
export function ReportTable({ result, onDrill, canDrill = drillAll }: ReportTableProps) {
  const rows = result.rows ?? [];
  if (rows.length === 0) return <EmptyCard label={EMPTY_REPORT_TEXT} />;
  return <ReportGrid result={result} rows={rows} onDrill={onDrill} canDrill={canDrill} />;
}

interface GridProps {
  result: ReportResult;
  rows: ReportRow[];
  onDrill?: (dimension: string, value: string) => void;
  canDrill: (dimension: string) => boolean;
}

/** What each column needs to draw its cells, worked out once per column list. */
interface ColumnInfo {
  key: string;
  metric: boolean;
  dimension: boolean;
  drill: boolean;
}

function ReportGrid({ result, rows, onDrill, canDrill }: GridProps) {
  const dimensions = result.query?.groupByList.length ?? 0;
  const listed = reportColumns(result);
  const columnKey = listed.join('\u0000');
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the column list
  const columns = useMemo(() => listed, [columnKey]);
  const [sorting, setSorting] = useState<SortingState>([]);
  const columnDefs = useMemo<ColumnDef<typeof features, ReportRow>[]>(
    () =>
      columns.map((key) => ({
        id: key,
        // Empty cells read as undefined so that they stay last in both directions.
        accessorFn: (row: ReportRow) => (row[key] === null || row[key] === '' ? undefined : row[key]),
        sortUndefined: 'last' as const,
        header: columnLabel(key),
        // Sorting compares the raw values; the shown texts are made only for drawn rows.
        sortFn: (a: Row<typeof features, ReportRow>, b: Row<typeof features, ReportRow>) =>
          compareReportCells(a.original[key], b.original[key]),
        sortDescFirst: isMetricKey(key),
      })),
    [columns],
  );
  const table = useTable({
    features,
    columns: columnDefs,
    data: rows,
    state: { sorting },
    onSortingChange: setSorting,
  });
  const infos = useMemo<ColumnInfo[]>(
    () =>
      columns.map((key, index) => ({
        key,
        metric: isMetricKey(key),
        dimension: index < dimensions,
        drill: index < dimensions && onDrill !== undefined && canDrill(key),
      })),
    [columns, dimensions, onDrill, canDrill],
  );
  // Each row keeps the texts of its cells while the columns stay, each made the first time
  // its cell is drawn; sorting and scrolling back reuse them.
  const texts = useMemo(() => ({ columns, byRow: new WeakMap<ReportRow, (string | undefined)[]>() }), [columns]);
  const textsOf = (row: ReportRow): (string | undefined)[] => {
    let shown = texts.byRow.get(row);
    if (!shown) {
      shown = [];
      texts.byRow.set(row, shown);
    }
    return shown;
  };

  const sortedRows = table.getRowModel().rows;
  const scroller = useRef<HTMLDivElement>(null);
  const virtual = sortedRows.length > VIRTUAL_ROW_THRESHOLD;
  // eslint-disable-next-line react-hooks/incompatible-library -- the console is not built with the React compiler; the virtualizer's functions are read fresh on every render
  const virtualizer = useVirtualizer({
    count: virtual ? sortedRows.length : 0,
    getScrollElement: () => scroller.current,
    estimateSize: rowHeight,
    overscan: OVERSCAN_ROWS,
    initialRect: { width: 1120, height: GRID_HEIGHT },
  });
  // A long result is wider than the view as well: its rows draw only the columns in view
  // (every header stays, so each column can still be sorted and is announced in full).
  const columnVirtualizer = useVirtualizer({
    horizontal: true,
    count: virtual ? columns.length : 0,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (index < dimensions ? DIMENSION_WIDTH : METRIC_WIDTH),
    // The headers are measured: the browser shares the table's width out among the columns,
    // so their widths are near the set ones but not equal to them.
    measureElement: (element, _entry, instance) =>
      element.getBoundingClientRect().width || (instance.indexFromElement(element) < dimensions ? DIMENSION_WIDTH : METRIC_WIDTH),
    overscan: OVERSCAN_COLUMNS,
    initialRect: { width: 1120, height: GRID_HEIGHT },
  });
  const columnItems = virtual ? columnVirtualizer.getVirtualItems() : [];
  const from = columnItems.length > 0 ? columnItems[0].index : 0;
  const to = columnItems.length > 0 ? columnItems[columnItems.length - 1].index + 1 : columns.length;
  const items = virtual ? virtualizer.getVirtualItems() : [];
  const shown = virtual ? items.map((item) => ({ row: sortedRows[item.index], index: item.index })) : sortedRows.map((row, index) => ({ row, index }));
  const padTop = virtual && items.length > 0 ? items[0].start : 0;
  const padBottom = virtual && items.length > 0 ? virtualizer.getTotalSize() - items[items.length - 1].end : 0;

  return (
    <div data-report-visual="report-hero-table" className="flex flex-col gap-2">
      <div className="flex items-center justify-between text-tiny text-default-500">
        <span>
          {rows.length} 行 · {columns.length} 列
        </span>
        <span className="font-mono">数值保留 2 位</span>
      </div>
      {/* focusable so a keyboard user can scroll the grid both ways */}
      <div
        ref={scroller}
        data-report-visual="report-wide-grid"
        role="region"
        aria-label="报表数据"
        tabIndex={0}
        className="overflow-auto rounded-medium border border-divider"
        style={virtual ? { maxHeight: GRID_HEIGHT } : undefined}
      >
        <table
          data-slot="table"
          aria-label="Revenue report rows"
          aria-rowcount={rows.length + 1}
          aria-colcount={columns.length}
          className="table-fixed border-collapse text-small"
          style={{ minWidth: reportTableMinWidth(columns.length) }}
        >
          <colgroup>
            {infos.map((info) => (
              <col key={info.key} style={{ width: info.dimension ? DIMENSION_WIDTH : METRIC_WIDTH }} />
            ))}
          </colgroup>
          <HeaderRow table={table} sorting={sorting} columns={columnDefs} measure={virtual ? columnVirtualizer.measureElement : undefined} />
          <tbody>
            {padTop > 0 ? (
              <tr aria-hidden>
                <td colSpan={columns.length} style={{ height: padTop, padding: 0 }} />
              </tr>
            ) : null}
            {shown.map(({ row, index }) => (
              <BodyRow
                key={row.id}
                row={row.original}
                rowIndex={index}
                texts={textsOf(row.original)}
                infos={infos}
                from={from}
                to={to}
                onDrill={onDrill}
              />
            ))}
            {padBottom > 0 ? (
              <tr aria-hidden>
                <td colSpan={columns.length} style={{ height: padBottom, padding: 0 }} />
              </tr>
            ) : null}
          </tbody>
        </table>
      </div>
    </div>
  );
}

interface HeaderRowProps {
  table: Table;
  /** The sorting the headers show; a new value draws them again. */
  sorting: SortingState;
  /** The column list the headers belong to; a new list draws them again. */
  columns: unknown;
  /** Takes each header cell when the columns are windowed, to learn their widths. */
  measure?: (element: HTMLElement | null) => void;
}

// Drawn again only when the sorting or the columns change, not on every scrolled frame.
const HeaderRow = memo(function HeaderRow({ table, measure }: HeaderRowProps) {
  return (
    <thead className="sticky top-0 z-10 bg-default-50">
      <tr aria-rowindex={1}>
        {table.getHeaderGroups()[0]?.headers.map((header, index) => {
          const key = header.column.id;
          const sorted = header.column.getIsSorted();
          const Icon = sorted === 'asc' ? ArrowUp : sorted === 'desc' ? ArrowDown : ArrowUpDown;
          const metric = isMetricKey(key);
          return (
            <th
              key={key}
              ref={measure}
              data-index={index}
              title={key}
              scope="col"
              aria-sort={sorted ? ARIA_SORT[sorted] : 'none'}
              className={`truncate px-1 py-1 text-tiny font-semibold text-default-600 ${metric ? 'text-right' : 'text-left'}`}
            >
              <button
                type="button"
                className={`inline-flex w-full items-center gap-1 rounded-small px-2 py-1 hover:bg-default-100 ${metric ? 'justify-end' : 'justify-start'}`}
                onClick={header.column.getToggleSortingHandler()}
              >
                <span className="truncate">{columnLabel(key)}</span>
                <Icon size={12} aria-hidden className={sorted ? 'text-primary' : 'text-default-300'} />
              </button>
            </th>
          );
        })}
      </tr>
    </thead>
  );
});

const METRIC_CELL = 'truncate whitespace-nowrap px-3 py-1.5 text-right font-mono tabular-nums';
const TEXT_CELL = 'truncate whitespace-nowrap px-3 py-1.5 text-left';

interface BodyRowProps {
  row: ReportRow;
  rowIndex: number;
  /** The row's cell texts made so far, by column; the missing ones are made when drawn. */
  texts: (string | undefined)[];
  infos: ColumnInfo[];
  /** The drawn columns, from `from` up to before `to`; the others are held by empty spacers. */
  from: number;
  to: number;
  onDrill?: (dimension: string, value: string) => void;
}

// Plain cells, and a row drawn once while it stays in view: scrolling draws only the rows
// that come into view.
const BodyRow = memo(function BodyRow({ row, rowIndex, texts, infos, from, to, onDrill }: BodyRowProps) {
  const windowed = from > 0 || to < infos.length;
  return (
    <tr aria-rowindex={rowIndex + 2} className="border-t border-divider" style={{ height: ROW_HEIGHT }}>
      {from > 0 ? <td aria-hidden colSpan={from} className="p-0" /> : null}
      {infos.slice(from, to).map((info, offset) => {
        const columnIndex = from + offset;
        const value = row[info.key];
        const text = (texts[columnIndex] ??= formatReportCell(value, info.key));
        // Dimension values are data (names, dates, codes), never interface words.
        const data = info.dimension ? userTextProps : undefined;
        const drill = info.drill && onDrill && value !== null && value !== undefined && value !== '';
        return (
          <td
            key={info.key}
            {...data}
            aria-colindex={windowed ? columnIndex + 1 : undefined}
            title={text}
            className={info.metric ? METRIC_CELL : TEXT_CELL}
          >
            {drill ? (
              <button
                type="button"
                data-report-drill={info.key}
                className="max-w-full truncate text-left text-primary hover:underline"
                onClick={() => onDrill(info.key, String(value))}
              >
                {text}
              </button>
            ) : (
              text
            )}
          </td>
        );
      })}
      {to < infos.length ? <td aria-hidden colSpan={infos.length - to} className="p-0" /> : null}
    </tr>
  );
});
