import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import type { ReportResult } from '../format';
import { compareReportCells, ReportTable, VIRTUAL_ROW_THRESHOLD } from './ReportTable';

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
});
