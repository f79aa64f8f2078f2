import {
  createSortedRowModel,
  rowSortingFeature,
  tableFeatures,
  useTable,
  type ColumnDef,
  type Row,
  type SortingState,
} from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ArrowDown, ArrowUp, ArrowUpDown } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';
import { columnLabel, formatReportCell, isMetricKey, reportColumns, reportTableMinWidth, type ReportResult } from '../format';
import { EmptyCard } from './EmptyCard';
import { userTextProps } from './UserText';

export const EMPTY_REPORT_TEXT = '暂无报表数据';

type ReportRow = ReportResult['rows'][number];

const features = tableFeatures({ rowSortingFeature, sortedRowModel: createSortedRowModel() });

/** Rows beyond this many are drawn as they scroll into view; fewer are drawn at once. */
export const VIRTUAL_ROW_THRESHOLD = 200;
const ROW_HEIGHT = 33;
const GRID_HEIGHT = 560;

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
export function ReportTable({ result, onDrill, canDrill = () => true }: ReportTableProps) {
  const columns = reportColumns(result);
  const rows = result.rows ?? [];
  if (rows.length === 0) return <EmptyCard label={EMPTY_REPORT_TEXT} />;
  return <ReportGrid result={result} columns={columns} rows={rows} onDrill={onDrill} canDrill={canDrill} />;
}

interface GridProps {
  result: ReportResult;
  columns: string[];
  rows: ReportRow[];
  onDrill?: (dimension: string, value: string) => void;
  canDrill: (dimension: string) => boolean;
}

function ReportGrid({ result, columns, rows, onDrill, canDrill }: GridProps) {
  const dimensions = result.query?.groupByList.length ?? 0;
  const [sorting, setSorting] = useState<SortingState>([]);
  const columnKey = columns.join('\u0000');
  const columnDefs = useMemo<ColumnDef<typeof features, ReportRow>[]>(
    () =>
      columns.map((key) => ({
        id: key,
        // Empty cells read as undefined so that they stay last in both directions.
        accessorFn: (row: ReportRow) => (row[key] === null || row[key] === '' ? undefined : row[key]),
        sortUndefined: 'last' as const,
        header: columnLabel(key),
        sortFn: (a: Row<typeof features, ReportRow>, b: Row<typeof features, ReportRow>) =>
          compareReportCells(a.original[key], b.original[key]),
        sortDescFirst: isMetricKey(key),
      })),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the column list
    [columnKey],
  );
  const table = useTable({
    features,
    columns: columnDefs,
    data: rows,
    state: { sorting },
    onSortingChange: setSorting,
  });
  const sortedRows = table.getRowModel().rows;
  const scroller = useRef<HTMLDivElement>(null);
  const virtual = sortedRows.length > VIRTUAL_ROW_THRESHOLD;
  // eslint-disable-next-line react-hooks/incompatible-library -- the console is not built with the React compiler; the virtualizer's functions are read fresh on every render
  const virtualizer = useVirtualizer({
    count: virtual ? sortedRows.length : 0,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 12,
    initialRect: { width: 1120, height: GRID_HEIGHT },
  });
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
          className="table-fixed border-collapse text-small"
          style={{ minWidth: reportTableMinWidth(columns.length) }}
        >
          <colgroup>
            {columns.map((key, index) => (
              <col key={key} style={{ width: index < dimensions ? 180 : 156 }} />
            ))}
          </colgroup>
          <thead className="sticky top-0 z-10 bg-default-50">
            <tr aria-rowindex={1}>
              {table.getHeaderGroups()[0]?.headers.map((header) => {
                const key = header.column.id;
                const sorted = header.column.getIsSorted();
                const Icon = sorted === 'asc' ? ArrowUp : sorted === 'desc' ? ArrowDown : ArrowUpDown;
                return (
                  <th
                    key={key}
                    title={key}
                    scope="col"
                    aria-sort={sorted ? ARIA_SORT[sorted] : 'none'}
                    className={`truncate px-1 py-1 text-tiny font-semibold text-default-600 ${isMetricKey(key) ? 'text-right' : 'text-left'}`}
                  >
                    <button
                      type="button"
                      className={`inline-flex w-full items-center gap-1 rounded-small px-2 py-1 hover:bg-default-100 ${isMetricKey(key) ? 'justify-end' : 'justify-start'}`}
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
          <tbody>
            {padTop > 0 ? (
              <tr aria-hidden>
                <td colSpan={columns.length} style={{ height: padTop, padding: 0 }} />
              </tr>
            ) : null}
            {shown.map(({ row, index }) => (
              <tr key={row.id} aria-rowindex={index + 2} className="border-t border-divider" style={{ height: ROW_HEIGHT }}>
                {columns.map((key, columnIndex) => {
                  const value = row.original[key];
                  const text = formatReportCell(value, key);
                  const metric = isMetricKey(key);
                  const isDimension = columnIndex < dimensions;
                  // Dimension values are data (names, dates, codes), never interface words.
                  const data = isDimension ? userTextProps : {};
                  const drill =
                    isDimension && onDrill && canDrill(key) && value !== null && value !== undefined && value !== '';
                  return (
                    <td
                      key={key}
                      {...data}
                      title={text}
                      className={`truncate whitespace-nowrap px-3 py-1.5 ${metric ? 'text-right font-mono tabular-nums' : 'text-left'}`}
                    >
                      {drill ? (
                        <button
                          type="button"
                          data-report-drill={key}
                          className="max-w-full truncate text-left text-primary hover:underline"
                          onClick={() => onDrill(key, String(value))}
                        >
                          {text}
                        </button>
                      ) : (
                        text
                      )}
                    </td>
                  );
                })}
              </tr>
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
