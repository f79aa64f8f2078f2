import '../../shared/testEnvironment';
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import ReconcilePage from '../reconcile/ReconcilePage';
import SettlementsPage from './SettlementsPage';

const merchantDownline = {
  enterpriseId: 'ent_merchant_bluebird',
  rows: [
    { id: 'stl_4', payee_enterprise_id: 'ent_merchant_bluebird', payee_name: 'Bluebird Games', payee_role: 'merchant', network: 'alpha', currency: 'USD', amount_local: 120.25, pay_status: 'pending', report_date: '2026-11-30', issued_date: '2026-12-01' },
    { id: 'stl_5', payee_enterprise_id: 'ent_merchant_bluebird', payee_role: 'merchant', network: 'beta', currency: 'USD', amount_local: 9.75, pay_status: 'pending', report_date: '2026-11-30', issued_date: '2026-12-01' },
  ],
};

function stateChips() {
  const strip = document.querySelector('[data-page-visual="compact-control-strip"]');
  const card = document.querySelector('[data-finance-card="settlement-statement"]');
  return { strip: strip?.textContent ?? '', card: card?.querySelector('[data-statement-status]')?.textContent ?? null, date: card?.querySelector('p[title]')?.getAttribute('title') ?? null };
}

describe('SettlementsPage', () => {
  it("a merchant sees its own lines (tagged with its role), the total, and the state the service sent in card and strip alike", async () => {
    render(<SettlementsPage view="merchant" api={{ listDownline: vi.fn(async () => merchantDownline) } as unknown as MonetizationApi} />);
    const lines = await screen.findByRole('list', { name: 'Statement lines' });
    expect(within(lines).getAllByRole('listitem')).toHaveLength(2);
    // a line names its payee when the service sends the name, the id under it as a code; otherwise the id alone
    const [named, unnamed] = within(lines).getAllByRole('listitem');
    expect(within(named).getByText('Bluebird Games')).toHaveAttribute('translate', 'no');
    expect(within(named).getByText('ent_merchant_bluebird')).toHaveAttribute('data-code');
    expect(within(unnamed).queryByText('Bluebird Games')).toBeNull();
    expect(within(unnamed).getByText('ent_merchant_bluebird')).toHaveAttribute('data-code');
    expect(within(named).getByText('$120.25')).toHaveAttribute('title', '$120.25');
    expect(screen.getByText('2026-11')).toBeInTheDocument();
    expect(screen.getByText('$130.00')).toBeInTheDocument();
    const chips = stateChips();
    expect(chips.card).toBe('待处理');
    expect(chips.strip).toContain('结算状态待处理');
    expect(chips.date).toBe('2026-12-01');
    expect(screen.queryByText('issued')).toBeNull();
  });

  it('lines in different states: neither card nor strip claims a state; no date sent, none shown', async () => {
    const rows = merchantDownline.rows.map((row, i) => ({ ...row, pay_status: i ? 'paid' : 'pending', issued_date: '' }));
    render(<SettlementsPage view="platform" api={{ listDownline: vi.fn(async () => ({ ...merchantDownline, rows })) } as unknown as MonetizationApi} />);
    await screen.findByRole('list', { name: 'Statement lines' });
    const chips = stateChips();
    expect(chips.card).toBeNull();
    expect(chips.date).toBeNull();
    expect(chips.strip).toContain('结算状态未标明');
  });

  it('an empty downline shows the draft statement with one net line', async () => {
    render(<SettlementsPage view="platform" api={{ listDownline: vi.fn(async () => ({ rows: [] })) } as unknown as MonetizationApi} />);
    const lines = await screen.findByRole('list', { name: 'Statement lines' });
    expect(within(lines).getByText('净额')).toBeInTheDocument();
    expect(screen.getByText('---- --')).toBeInTheDocument();
    expect(stateChips()).toMatchObject({ card: '草稿', date: null });
    expect(stateChips().strip).toContain('结算状态草稿');
  });
});

describe('ReconcilePage', () => {
  const answer = (metrics: string[]) => ({
    enterpriseId: 'ent',
    rows: [
      { network: 'alpha', fee_received_real: 97, fee_received_real_prev: 90, fee_received_real_delta_rate: 0.08, rate_real: 0.97, rate_real_prev: 1, rate_real_delta_rate: -0.03 },
      { network: 'beta', fee_received_real: 40, rate_real: 0.8 },
      { network: 'gamma', fee_received_real: 0, fee_received_real_prev: 12, fee_received_real_delta_rate: -1, rate_real: 0 },
    ],
    query: { groupByList: ['network'], metrics, dateRange: { from: '2026-11-13', to: '2026-12-12' }, dateCompare: 'prev_period', revenueBasis: 'settled' },
  });

  it.each([
    ['merchant', ['fee_received_real', 'rate_real'], 7],
    ['platform', ['gross_revenue', 'fee_received_real', 'rate_real', 'platform_margin'], 13],
  ] as const)('%s: asks for its metrics and shows them with their companions and the gap', async (view, metrics, columns) => {
    const queryReport = vi.fn(async () => answer([...metrics]));
    render(<ReconcilePage view={view} api={{ queryReport } as unknown as MonetizationApi} />);
    const grid = await screen.findByRole('table', { name: 'Revenue report rows' });
    expect(queryReport).toHaveBeenCalledWith(expect.objectContaining({ metrics, dateCompare: 'prev_period', revenueBasis: 'settled', limit: 20, groupByList: ['network'] }));
    expect(within(grid).getAllByRole('columnheader')).toHaveLength(columns);
    expect(within(grid).getByText('实际净收入 上期')).toBeInTheDocument();
    const gaps = within(screen.getByRole('table', { name: '预估与实收差异' })).getAllByTestId('settlement-gap');
    expect(gaps.map((cell) => cell.textContent)).toEqual(['\u22123.0 %', '\u221220.0 %', '未结算']);
    expect(gaps[1].closest('tr')).toHaveAttribute('data-gap-tone', 'warning');
    expect(gaps[0].closest('tr')).toHaveAttribute('data-gap-tone', 'neutral');
  });

  it('writes changes as signed percentages and the settled rate as a percentage', async () => {
    const metrics = ['fee_received_real', 'rate_real'];
    render(<ReconcilePage view="merchant" api={{ queryReport: vi.fn(async () => answer(metrics)) } as unknown as MonetizationApi} />);
    const grid = await screen.findByRole('table', { name: 'Revenue report rows' });
    const cells = within(grid).getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell').map((cell) => cell.textContent));
    // network, net, net before, net change, rate, rate before, rate change
    expect(cells[0]).toEqual(['alpha', '97.00', '90.00', '+8.0 %', '97.00 %', '100.00 %', '\u22123.0 %']);
    expect(cells[1]).toEqual(['beta', '40.00', '--', '--', '80.00 %', '--', '--']);
    expect(cells[2]).toEqual(['gamma', '0.00', '12.00', '\u2212100.0 %', '0.00 %', '--', '--']);
  });
});
