import '../../shared/testEnvironment';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { MonetizationApiError } from '../../../api/monetizationApi';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import HomePage from './HomePage';
import { presetRange } from '../reports/reportModel';

interface Deferred {
  promise: Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

function deferred(): Deferred {
  let resolve!: (value: unknown) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A client whose home operations answer only when the test says so. */
function controlledApi() {
  const pending: Record<string, Deferred[]> = {};
  const asked: [string, unknown][] = [];
  const op = (name: string) => (body?: unknown) => {
    asked.push([name, body]);
    const d = deferred();
    (pending[name] ??= []).push(d);
    return d.promise;
  };
  const api = {
    queryReport: op('queryReport'),
    listBalances: op('listBalances'),
    listWithdrawals: op('listWithdrawals'),
    listAdvertiserBalances: op('listAdvertiserBalances'),
    listCampaigns: op('listCampaigns'),
  } as unknown as MonetizationApi;
  const answer = async (answers: Record<string, unknown>) => {
    await act(async () => {
      for (const [name, value] of Object.entries(answers)) {
        // every pending call of the name gets the answer (the page asks for several reports)
        const calls = pending[name]?.splice(0) ?? [];
        if (calls.length === 0) throw new Error(`no pending ${name}`);
        for (const d of calls) {
          if (value instanceof Error) d.reject(value);
          else d.resolve(value);
        }
      }
    });
  };
  return { api, pending, answer, asked };
}

const platformReport = {
  enterpriseId: 'ent-1',
  projection: { view: 'platform', columns: [] },
  rows: [
    { network: 'alpha', ad_unit: 'home_banner', quantity_request: 100, quantity_fill: 89, quantity_show: 80, gross_revenue: 20, fee_received: 16, platform_margin: 4 },
  ],
  query: { groupByList: ['network', 'ad_unit'], metrics: [], revenueBasis: 'estimated', dateRange: { from: '2026-01-01', to: '2026-01-31' } },
};

// Rendering the component library in jsdom is slow on a busy machine; the limit is generous on purpose.
describe('HomePage', { timeout: 30_000 }, () => {
  it('shows the preview cockpit while loading, then the loaded one in its place', async () => {
    const { api, pending, answer } = controlledApi();
    render(<HomePage view="platform" api={api} />, { wrapper: MemoryRouter });
    expect(screen.getByRole('region', { name: 'platform 首页' })).toBeInTheDocument();
    const cockpit = document.querySelector('[data-dashboard-role="Platform cockpit"]') as HTMLElement;
    expect(cockpit).toBeInTheDocument();
    expect(within(cockpit).getByText('No monetization rows for this scope.')).toBeInTheDocument();
    expect(Object.keys(pending).sort()).toEqual(['listBalances', 'listWithdrawals', 'queryReport']);

    await answer({ queryReport: platformReport, listBalances: [{ currency: 'USD', pendingAmount: 5 }], listWithdrawals: [{ status: 'approved' }] });
    await waitFor(() => expect(screen.getByText('alpha')).toBeInTheDocument());
    // The same cockpit element stays mounted across the load.
    expect(document.querySelector('[data-dashboard-role="Platform cockpit"]')).toBe(cockpit);
    const kpi = screen.getByText('Open exceptions').closest('[data-dashboard-visual="kpi-progress"]') as HTMLElement;
    expect(within(kpi).getByText('2')).toBeInTheDocument();
    expect(kpi).toHaveAttribute('data-dashboard-kpi-family', 'risk');
    expect(screen.getByText('2 urgent')).toBeInTheDocument();
    expect(screen.getByText('1 rows')).toBeInTheDocument();
    expect(within(screen.getByRole('grid', { name: 'Network mix' })).getByText('A')).toBeInTheDocument();
  });

  it('a failing request replaces the cockpit with its message; refresh loads again', async () => {
    const user = userEvent.setup();
    const { api, answer } = controlledApi();
    render(<HomePage view="merchant" api={api} />, { wrapper: MemoryRouter });
    await answer({ queryReport: platformReport, listBalances: [], listWithdrawals: new MonetizationApiError('withdrawals are down', 503, null) });
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('withdrawals are down'));
    expect(document.querySelector('[data-dashboard-role]')).toBeNull();

    await user.click(screen.getByRole('button', { name: '刷新运营总览' }));
    expect(document.querySelector('[data-dashboard-role="Merchant cockpit"]')).toBeInTheDocument();
    await answer({ queryReport: platformReport, listBalances: [], listWithdrawals: [] });
    await waitFor(() => expect(screen.getByText('Ad unit mix')).toBeInTheDocument());
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('the decision rail opens the active item in a drawer; tab choices survive a reload', async () => {
    const user = userEvent.setup();
    const { api, answer } = controlledApi();
    render(<HomePage view="advertiser" api={api} />, { wrapper: MemoryRouter });
    await answer({
      queryReport: { ...platformReport, rows: [] },
      listAdvertiserBalances: [{ currency: 'CNY', availableAmount: 0 }],
      listCampaigns: [{ id: 'c-1', name: 'Spring sale', status: 'paused', totalSpend: '3' }],
    });
    await waitFor(() => expect(screen.getByText('Spring sale')).toBeInTheDocument());

    const riskTab = () => within(screen.getByRole('tablist', { name: 'Opportunity lens' })).getByRole('tab', { name: 'Risk' });
    await user.click(riskTab());
    await user.click(screen.getByRole('button', { name: '刷新运营总览' }));
    await answer({ queryReport: platformReport, listAdvertiserBalances: [], listCampaigns: [] });
    await waitFor(() => expect(screen.getByText('$0.00 available')).toBeInTheDocument());
    expect(riskTab()).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByText('Review warnings from the decision rail before settlement close.')).toBeInTheDocument();

    const rail = document.querySelector('[data-dashboard-visual="decision-rail"]') as HTMLElement;
    await user.click(within(rail).getByRole('button', { name: 'Recharge' }));
    const drawer = await screen.findByRole('dialog');
    expect(drawer).toHaveAttribute('data-dashboard-visual', 'action-drawer');
    // The drawer lives outside the page's subtree and translates itself (zh-CN here).
    expect(within(drawer).getByText('预充值余额')).toBeInTheDocument();
    expect(within(drawer).getByText('$0.00 可用')).toBeInTheDocument();
    expect(within(drawer).getByText('自有广告活动')).toBeInTheDocument();
    // The footer's close button (the corner icon is named "Close" too).
    await user.click(within(drawer).getByText('关闭', { selector: 'footer button' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('the range buttons load the cockpit over that range; the lens tabs choose what it shows', async () => {
    const user = userEvent.setup();
    const { api, answer, asked } = controlledApi();
    render(<HomePage view="platform" api={api} />, { wrapper: MemoryRouter });
    await answer({ queryReport: platformReport, listBalances: [], listWithdrawals: [] });
    await waitFor(() => expect(screen.getByText('alpha')).toBeInTheDocument());
    const ranges = () => asked.filter(([name]) => name === 'queryReport').map(([, body]) => (body as { dateRange: unknown }).dateRange);
    expect(ranges()).toHaveLength(3);

    const mtd = screen.getByRole('button', { name: 'MTD' });
    await user.click(mtd);
    await waitFor(() => expect(ranges()).toHaveLength(6));
    expect(ranges().slice(3)).toEqual(Array(3).fill(presetRange('mtd')));
    expect(mtd).toHaveAttribute('aria-pressed', 'true');
    await answer({ queryReport: platformReport, listBalances: [], listWithdrawals: [] });
    // pressing it again goes back to the default range
    await user.click(screen.getByRole('button', { name: 'MTD' }));
    await waitFor(() => expect(ranges()).toHaveLength(9));
    expect(ranges()[8]).toEqual(ranges()[0]);
    await answer({ queryReport: platformReport, listBalances: [], listWithdrawals: [] });

    const lenses = screen.getByRole('tablist', { name: 'Dashboard lens' });
    expect(document.querySelector('[data-dashboard-visual="decision-rail"]')).not.toBeNull();
    await user.click(within(lenses).getByRole('tab', { name: 'Yield' }));
    expect(document.querySelector('[data-dashboard-visual="decision-rail"]')).toBeNull();
    expect(screen.getByRole('grid', { name: 'Network mix' })).toBeInTheDocument();
    await user.click(within(lenses).getByRole('tab', { name: 'Risk' }));
    expect(document.querySelector('[data-dashboard-visual="decision-rail"]')).not.toBeNull();
    expect(screen.queryByRole('grid', { name: 'Network mix' })).toBeNull();
  });

  it("the platform's revenue trend lists the range's change markers; one opens its audit entry", async () => {
    const user = userEvent.setup();
    const controlled = controlledApi();
    const markers = [{ id: '42', date: '2026-01-05', at: '2026-01-05T09:00:00Z', text: 'Mediation rule saved', actor: 'ops' }];
    const asked: unknown[][] = [];
    const api = { ...controlled.api, listChangeMarkers: async (...args: unknown[]) => (asked.push(args), markers) } as MonetizationApi;
    function AuditProbe() {
      return <p>audit {useLocation().search}</p>;
    }
    render(
      <MemoryRouter>
        <Routes>
          <Route path="/" element={<HomePage view="platform" api={api} />} />
          <Route path="/audit-trail" element={<AuditProbe />} />
        </Routes>
      </MemoryRouter>,
    );
    await controlled.answer({ queryReport: platformReport, listBalances: [], listWithdrawals: [] });
    const trend = await waitFor(() => document.querySelector('[data-dashboard-section="trend"]') as HTMLElement);
    // asked for the same range as the reports
    const { from, to } = (controlled.asked[0][1] as { dateRange: { from: string; to: string } }).dateRange;
    expect(asked).toEqual([[from, to]]);
    const entry = within(trend).getByRole('button', { name: 'Mediation rule saved' });
    expect(entry.closest('[data-chart-marker="42"]')).not.toBeNull();
    await user.click(entry);
    expect(await screen.findByText('audit ?id=42')).toBeInTheDocument();
  });
});
