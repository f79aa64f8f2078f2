import { columnLabel, formatReportCell, isMetricKey, reportColumns, reportTableMinWidth, type ReportResult } from '../format';
import { EmptyCard } from './EmptyCard';
import { userTextProps } from './UserText';

export const EMPTY_REPORT_TEXT = '暂无报表数据';

/** The wide report grid: dimensions first, then the metrics (with comparisons). */
export function ReportTable({ result }: { result: ReportResult }) {
  const columns = reportColumns(result);
  const rows = result.rows ?? [];
  if (rows.length === 0) return <EmptyCard label={EMPTY_REPORT_TEXT} />;
  const dimensions = result.query?.groupByList.length ?? 0;
  return (
    <div data-report-visual="report-hero-table" className="flex flex-col gap-2">
      <div className="flex items-center justify-between text-tiny text-default-500">
        <span>
          {rows.length} 行 · {columns.length} 列
        </span>
        <span className="font-mono">数值保留 2 位</span>
      </div>
      {/* focusable so a keyboard user can scroll the wide grid sideways */}
      <div
        data-report-visual="report-wide-grid"
        role="region"
        aria-label="报表数据"
        tabIndex={0}
        className="overflow-x-auto rounded-medium border border-divider"
      >
        <table
          data-slot="table"
          aria-label="Revenue report rows"
          className="table-fixed border-collapse text-small"
          style={{ minWidth: reportTableMinWidth(columns.length) }}
        >
          <colgroup>
            {columns.map((key, index) => (
              <col key={key} style={{ width: index < dimensions ? 180 : 156 }} />
            ))}
          </colgroup>
          <thead className="bg-default-50">
            <tr>
              {columns.map((key) => (
                <th
                  key={key}
                  title={key}
                  scope="col"
                  className={`truncate px-3 py-2 text-tiny font-semibold text-default-600 ${isMetricKey(key) ? 'text-right' : 'text-left'}`}
                >
                  {columnLabel(key)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row, rowIndex) => (
              <tr key={rowIndex} className="border-t border-divider">
                {columns.map((key, index) => {
                  const text = formatReportCell(row[key], key);
                  const metric = isMetricKey(key);
                  // Dimension values are data (names, dates, codes), never interface words.
                  const data = index < dimensions ? userTextProps : {};
                  return (
                    <td
                      key={key}
                      {...data}
                      title={text}
                      className={`truncate whitespace-nowrap px-3 py-1.5 ${metric ? 'text-right font-mono tabular-nums' : 'text-left'}`}
                    >
                      {text}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}
