import '../../shared/testEnvironment';
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { MonetizationApi } from '../../../api/monetizationApi';
import type { View } from '../../../frame/views';
import AgentRelationsPage from '../agentRelations/AgentRelationsPage';
import CommissionRulesPage from '../commissionRules/CommissionRulesPage';
import DownlinePage from './DownlinePage';

const agentDownline = {
  enterpriseId: 'ent_agent_north',
  projection: { view: 'agent', columns: ['payee_enterprise_id', 'network', 'fee_received', 'amount_local'] },
  rows: [
    { id: 'stl_1', payee_enterprise_id: 'ent_agent_north', source_enterprise_id: 'ent_m1', payee_role: 'agent', network: 'alpha', currency: 'USD', fee_received: 3, amount_local: 3 },
    { id: 'stl_2', payee_enterprise_id: 'ent_m1', source_enterprise_id: 'ent_m1', payee_role: 'merchant', network: 'beta', currency: 'USD', fee_received: 80.5, amount_local: 80.5 },
  ],
  query: { groupByList: ['payee_enterprise_id', 'network'], metrics: ['fee_received', 'amount_local'], dateRange: { from: '2026-11-01', to: '2026-11-30' } },
};
const platformDownline = {
  ...agentDownline,
  rows: agentDownline.rows.map((row, i) => ({ ...row, gross_revenue: 100 * (i + 1), platform_margin: 10 * (i + 1) })),
};
const empty = { enterpriseId: 'ent_x', projection: { view: 'agent', columns: [] }, rows: [], query: agentDownline.query };

function apiWith(answer: unknown) {
  return { listDownline: vi.fn(async () => answer) } as unknown as MonetizationApi;
}
const card = () => screen.getByText('Revenue share').closest('[data-finance-card]') as HTMLElement;

describe('downline pages', () => {
  it.each<[View, unknown, string[], string[]]>([
    ['platform', platformDownline, ['Gross', '$300.00', 'Platform commission', '$30.00', 'ent_m1', 'Net', '$83.50'], []],
    ['agent', agentDownline, ['ent_agent_north', '$3.00', 'ent_m1', '$80.50', 'Net', '$83.50'], ['Gross', 'Platform commission']],
  ])('the downline card in the %s view', async (view, answer, shown, hidden) => {
    render(<DownlinePage view={view} api={apiWith(answer)} />);
    await screen.findByText('Revenue share');
    for (const text of shown) expect(within(card()).getAllByText(text).length).toBeGreaterThan(0);
    for (const text of hidden) expect(within(card()).queryByText(text)).toBeNull();
  });

  it('an empty downline: the downline and relation pages say so, commission still shows zero totals and net 0', async () => {
    render(<DownlinePage view="agent" api={apiWith(empty)} />);
    expect(await screen.findByText('暂无下游结算数据')).toBeInTheDocument();
    render(<AgentRelationsPage view="agent" api={apiWith(empty)} />);
    expect(await screen.findByText('暂无关系记录')).toBeInTheDocument();
    render(<CommissionRulesPage view="agent" api={apiWith(empty)} />);
    expect(await screen.findByText('Revenue share')).toBeInTheDocument();
    expect(within(card()).getByText('$0.00')).toBeInTheDocument();
  });

  it('agent relations: the strip, the approval card and the raw table', async () => {
    render(<AgentRelationsPage view="agent" api={apiWith(agentDownline)} />);
    expect(await screen.findByText('关系变更审批')).toBeInTheDocument();
    expect(screen.getByText('仅下级')).toBeInTheDocument();
    expect(screen.getByRole('table', { name: 'Revenue report rows' })).toBeInTheDocument();
    expect(screen.getAllByText('ent_m1').length).toBeGreaterThan(0);
  });

  it('commission rules in the agent view hide gross and platform margin', async () => {
    render(<CommissionRulesPage view="agent" api={apiWith(agentDownline)} />);
    expect(await screen.findByText('Rule review gates')).toBeInTheDocument();
    expect(screen.getAllByText('不显示')).toHaveLength(2);
    // the payee net in the strip and the net of the share card agree
    expect(screen.getAllByText('$83.50')).toHaveLength(2);
  });
});
