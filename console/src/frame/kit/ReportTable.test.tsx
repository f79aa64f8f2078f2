import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { formatReportCell, type ReportResult } from '../format';
import { compareReportCells, ReportTable, VIRTUAL_ROW_THRESHOLD } from './ReportTable';

// Counts the cells the grid formats, so the tests can tell drawn rows from all rows.
vi.mock('../format', async (load) => {
  const actual = await load<typeof import('../format')>();
  return { ...actual, formatReportCell: vi.fn(actual.formatReportCell) };
});
const formatted = vi.mocked(formatReportCell);

const query = { groupByList: ['date', 'network'], metrics: ['fee_received'], dateRange: { from: '2026-03-01', to: '2026-03-03' } };

function result(rows: ReportResult['rows']): ReportResult {
  return { enterpriseId: 'e', projection: { view: 'merchant', columns: [] }, rows, query };
}

const firstColumn = (table: HTMLElement, index: number) =>
  within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) => within(row).getAllByRole('cell')[index].textContent);

describe('ReportTable', () => {
  it.each([
    [2, '10', -1],
    ['10', 9.5, 1],
    ['b', 'a', 1],
    [null, 0, 1],
    ['', null, 0],
  ])('compares %j with %j as %i', (a, b, sign) => {
    expect(Math.sign(compareReportCells(a, b))).toBe(sign);
  });

  it('sorts by any column from its header button, numbers by value, with aria-sort', async () => {
    const user = userEvent.setup();
    render(
      <ReportTable
        result={result([
          { date: '2026-03-01', network: 'b', fee_received: '9' },
          { date: '2026-03-02', network: 'a', fee_received: 10 },
          { date: '2026-03-03', network: 'c', fee_received: null },
        ])}
      />,
    );
    const table = screen.getByRole('table', { name: 'Revenue report rows' });
    const header = within(table).getByRole('columnheader', { name: '净收入' });
    expect(header).toHaveAttribute('aria-sort', 'none');
    // metrics sort largest first on the first press
    await user.click(within(header).getByRole('button'));
    expect(header).toHaveAttribute('aria-sort', 'descending');
    expect(firstColumn(table, 1)).toEqual(['a', 'b', 'c']);
    await user.click(within(header).getByRole('button'));
    expect(header).toHaveAttribute('aria-sort', 'ascending');
    expect(firstColumn(table, 1)).toEqual(['b', 'a', 'c']);
    const network = within(table).getByRole('columnheader', { name: '广告源' });
    await user.click(within(network).getByRole('button'));
    expect(network).toHaveAttribute('aria-sort', 'ascending');
    expect(header).toHaveAttribute('aria-sort', 'none');
    expect(firstColumn(table, 1)).toEqual(['a', 'b', 'c']);
  });

  it('dimension cells are user text; the drillable ones are buttons that name their value', async () => {
    const user = userEvent.setup();
    const onDrill = vi.fn();
    render(<ReportTable result={result([{ date: '2026-03-01', network: 'Alpha', fee_received: 1 }, { date: '2026-03-02', network: null }])} onDrill={onDrill} canDrill={(key) => key !== 'date'} />);
    const table = screen.getByRole('table', { name: 'Revenue report rows' });
    expect(within(table).queryByRole('button', { name: '2026-03-01' })).toBeNull();
    const cell = within(table).getByRole('button', { name: 'Alpha' }).closest('td');
    expect(cell).toHaveAttribute('data-user-text');
    expect(cell).toHaveAttribute('translate', 'no');
    await user.click(within(table).getByRole('button', { name: 'Alpha' }));
    expect(onDrill).toHaveBeenCalledWith('network', 'Alpha');
    // an empty value has nothing to cut to
    expect(within(table).getAllByRole('button', { name: /Alpha|--/ })).toHaveLength(1);
  });

  it('a long result draws only a window of its rows while naming the full count', () => {
    // jsdom lays nothing out: give the scrolling region the height it has on screen.
    const height = vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(560);
    onTestFinished(() => height.mockRestore());
    const count = VIRTUAL_ROW_THRESHOLD * 5;
    const rows = Array.from({ length: count }, (_, i) => ({ date: '2026-03-01', network: `n${i}`, fee_received: i }));
    render(<ReportTable result={result(rows)} />);
    const table = screen.getByRole('table', { name: 'Revenue report rows' });
    expect(table).toHaveAttribute('aria-rowcount', String(count + 1));
    expect(screen.getByText(`${count} 行 · 3 列`)).toBeInTheDocument();
    const drawn = within(table).getAllByRole('row').filter((row) => row.hasAttribute('aria-rowindex')).length - 1;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(100);
  });

  /** Gives the scrolling region the size it has on screen (jsdom lays nothing out). */
  function screenSized(width: number) {
    const height = vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(560);
    const wide = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(width);
    onTestFinished(() => {
      height.mockRestore();
      wide.mockRestore();
    });
  }

  it('formats only the drawn cells, once each: not every row up front, and not again on sorting', async () => {
    screenSized(1000);
    const user = userEvent.setup();
    const count = VIRTUAL_ROW_THRESHOLD * 5;
    const rows = Array.from({ length: count }, (_, i) => ({ date: '2026-03-01', network: `n${i}`, fee_received: i }));
    formatted.mockClear();
    render(<ReportTable result={result(rows)} />);
    const table = screen.getByRole('table', { name: 'Revenue report rows' });
    const drawnCells = () => within(table).getAllByRole('cell').filter((cell) => !cell.hasAttribute('aria-hidden')).length;
    expect(formatted.mock.calls.length).toBe(drawnCells());
    expect(formatted.mock.calls.length).toBeLessThan(count);

    // Largest first: the drawn rows are other rows now, formatted as they come into view.
    await user.click(within(within(table).getByRole('columnheader', { name: '净收入' })).getByRole('button'));
    const afterSort = formatted.mock.calls.length;
    expect(firstColumn(table, 1)[0]).toBe(`n${count - 1}`);
    expect(afterSort).toBeLessThanOrEqual(2 * drawnCells());
    // Back to the first order: those rows were drawn before and keep their texts.
    await user.click(within(within(table).getByRole('columnheader', { name: '净收入' })).getByRole('button'));
    await user.click(within(within(table).getByRole('columnheader', { name: '净收入' })).getByRole('button'));
    expect(firstColumn(table, 1)[0]).toBe('n0');
    expect(formatted.mock.calls.length).toBe(afterSort);
  });

  it('a long, wide result draws the columns in view and follows a sideways scroll; every header stays', () => {
    screenSized(700);
    const metrics = ['fee_received', 'gross_revenue', 'ecpm', 'request', 'fill', 'show', 'click', 'rate_fill'];
    const wide: ReportResult = {
      ...result([]),
      query: { ...query, metrics },
      rows: Array.from({ length: VIRTUAL_ROW_THRESHOLD + 50 }, (_, i) => ({
        date: `2026-03-${String(1 + (i % 28)).padStart(2, '0')}`,
        network: `n${i}`,
        ...Object.fromEntries(metrics.map((metric, m) => [metric, i * 10 + m])),
      })),
    };
    const columns = ['date', 'network', ...metrics];
    render(<ReportTable result={wide} onDrill={() => {}} />);
    const table = screen.getByRole('table', { name: 'Revenue report rows' });
    expect(table).toHaveAttribute('aria-colcount', String(columns.length));
    expect(within(table).getAllByRole('columnheader')).toHaveLength(columns.length);

    // Each drawn cell names its column; together they are a run of columns with their own values.
    const drawn = () => {
      const row = within(table).getAllByRole('row').find((tr) => tr.getAttribute('aria-rowindex') === '2')!;
      return [...row.querySelectorAll('td:not([aria-hidden])')].map((cell) => ({
        column: Number(cell.getAttribute('aria-colindex')) - 1,
        text: cell.textContent,
      }));
    };
    const first = drawn();
    expect(first[0].column).toBe(0);
    expect(first.length).toBeLessThan(columns.length);
    for (const cell of first) expect(cell.text).toBe(formatReportCell(wide.rows[0][columns[cell.column]], columns[cell.column]));
    expect(within(table).getByRole('button', { name: 'n0' })).toHaveAttribute('data-report-drill', 'network');

    const region = screen.getByRole('region', { name: '报表数据' });
    act(() => {
      region.scrollLeft = 900;
      fireEvent.scroll(region);
    });
    const later = drawn();
    expect(later[0].column).toBeGreaterThan(0);
    expect(later[later.length - 1].column).toBe(columns.length - 1);
    for (const cell of later) expect(cell.text).toBe(formatReportCell(wide.rows[0][columns[cell.column]], columns[cell.column]));
    // The spacers keep every drawn cell under its own header.
    const row = within(table).getAllByRole('row').find((tr) => tr.getAttribute('aria-rowindex') === '2')!;
    const spacer = row.querySelector('td[aria-hidden]');
    expect(Number(spacer?.getAttribute('colspan'))).toBe(later[0].column);
  });
});
