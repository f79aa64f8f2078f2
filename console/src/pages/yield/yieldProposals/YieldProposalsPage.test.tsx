import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import AiCopilotPage, { type AiCopilotPageApi } from '../aiCopilot/AiCopilotPage';
import YieldProposalsPage, { type YieldProposalsPageApi } from './YieldProposalsPage';

function fakeApi(rows: Record<string, unknown>[] = [{ ad_unit_id: 'unit_5', network: 'admob', fee_received: 200, rate_fill: 0.7, cpm: 3 }]) {
  return {
    queryReport: vi.fn(async () => ({ rows, query: { groupByList: ['ad_unit_id', 'network'], metrics: ['fee_received', 'rate_fill', 'cpm'] } })),
    listPlacementProposals: vi.fn(async () => [
      {
        id: 'pp_1',
        title: 'Move Dune Splash to pangle',
        status: 'pending_approval',
        adUnitId: 'unit_5',
        adUnitName: 'Dune Splash',
        fromNetwork: 'admob',
        toNetwork: 'pangle',
        expectedLiftPct: 6.5,
        approverEmployeeId: 'usr_finance',
        approverName: 'Platform Finance',
      },
      { id: 'pp_2', title: '', status: 'approved', adUnitId: 'unit_3', fromNetwork: 'adsense', toNetwork: 'admob', expectedLiftPct: null },
    ]),
    runPlacementOptimization: vi.fn(async (body: { dry_run: boolean }) => ({
      status: body.dry_run ? 'dry_run' : 'submitted',
      created: body.dry_run ? 0 : 1,
      proposals: [{ id: 'pp_new', title: 'Move Dune Splash to unity', status: body.dry_run ? 'draft' : 'pending_approval', adUnitId: 'unit_5', adUnitName: 'Dune Splash', fromNetwork: 'admob', toNetwork: 'unity', expectedLiftPct: 10 }],
    })),
    decidePlacementProposal: vi.fn(async () => ({})),
    listWithdrawals: vi.fn(async () => [{}, {}]),
    listAlertRules: vi.fn(async () => [{}]),
  };
}

describe('yield proposals page', { timeout: 30_000 }, () => {
  it('shows proposals with their expected change, dry-runs the first unit and approves a pending proposal after confirming', async () => {
    const api = fakeApi();
    const user = userEvent.setup({ delay: null });
    render(<YieldProposalsPage view="platform" api={api as unknown as YieldProposalsPageApi} />);
    const table = await screen.findByRole('table', { name: '收益优化建议' });
    expect(within(table).getByText('pp_2')).toBeTruthy();
    // the unit by name with its id beneath, the approver by name, the lift as a signed change, the status in words
    const first = table.querySelector('[data-proposal="pp_1"]')!;
    expect(within(first as HTMLElement).getByText('Dune Splash')).toBeTruthy();
    expect(within(first as HTMLElement).getByText('unit_5').getAttribute('translate')).toBe('no');
    expect(first.querySelector('[data-approver]')?.textContent).toBe('审批人 Platform Finance');
    expect(within(first as HTMLElement).getByText('+6.5 %')).toBeTruthy();
    expect(within(first as HTMLElement).getByText('待审批')).toBeTruthy();
    // a proposal whose answer has no unit name shows the id alone
    expect(within(table.querySelector('[data-proposal="pp_2"]') as HTMLElement).getByText('unit_3')).toBeTruthy();
    expect(table.querySelector('[data-expected-change]')?.textContent).toBe('当前 $200.00 → 预计 $213.00');
    expect(api.queryReport).toHaveBeenCalledWith(expect.objectContaining({ groupByList: ['ad_unit_id', 'network'] }));

    await user.click(screen.getByRole('button', { name: '预演优化' }));
    await waitFor(() => expect(api.runPlacementOptimization).toHaveBeenCalledWith(expect.objectContaining({ ad_unit_ids: ['unit_5'], dry_run: true })));
    expect(await screen.findByText('预演 · 0 个审批 · 1 条建议')).toBeTruthy();
    const dry = screen.getByRole('table', { name: '预演建议' });
    expect(within(dry).getAllByRole('row')[1].textContent).toBe('Dune Splashunit_5admob → unity$200.00 → $220.00' + '+10.0 %');
    // the report's fill rate is a rate
    expect(within(screen.getByRole('table', { name: 'Revenue report rows' })).getByText('70.00 %')).toBeTruthy();

    await user.click(await screen.findByRole('button', { name: '通过 Move Dune Splash to pangle' }));
    const confirm = await screen.findByRole('dialog', { name: '通过这条收益优化建议？' });
    await user.click(within(confirm).getByRole('button', { name: '通过建议' }));
    await waitFor(() => expect(api.decidePlacementProposal).toHaveBeenCalledWith('pp_1', { status: 'approved' }));
    expect(await screen.findByText('建议已通过')).toBeTruthy();
  });

  it('keeps the dry run\'s proposals: the same run without dry run, for the approver named', async () => {
    const api = fakeApi();
    const user = userEvent.setup({ delay: null });
    render(<YieldProposalsPage view="platform" api={api as unknown as YieldProposalsPageApi} />);
    await user.click(await screen.findByRole('button', { name: '预演优化' }));
    await screen.findByRole('table', { name: '预演建议' });
    const dryBody = (api.runPlacementOptimization.mock.calls[0] as unknown[])[0] as Record<string, unknown>;

    await user.click(screen.getByRole('button', { name: '保存建议' }));
    expect((await screen.findByRole('alert')).textContent).toBe('请填写审批人的员工 ID（即用户 ID）');
    expect(api.runPlacementOptimization).toHaveBeenCalledTimes(1);

    await user.type(screen.getByLabelText('审批人'), 'usr_finance');
    await user.click(screen.getByRole('button', { name: '保存建议' }));
    // The save runs, then the list reloads: on a loaded machine that takes longer than the default second.
    const patience = { timeout: 5_000 };
    await waitFor(() => expect(api.runPlacementOptimization).toHaveBeenCalledTimes(2), patience);
    expect(api.runPlacementOptimization.mock.calls[1]).toEqual([{ ...dryBody, approver_employee_id: 'usr_finance', dry_run: false }]);
    expect(await screen.findByText('建议已保存，等待审批', {}, patience)).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('table', { name: '预演建议' })).toBeNull(), patience);
    expect(api.listPlacementProposals.mock.calls.length).toBeGreaterThanOrEqual(3);
  });

  it('sends nothing when no report row names an ad unit', async () => {
    const api = fakeApi([{ network: 'admob', fee_received: 1 }]);
    const user = userEvent.setup({ delay: null });
    render(<YieldProposalsPage view="platform" api={api as unknown as YieldProposalsPageApi} />);
    await user.click(await screen.findByRole('button', { name: '预演优化' }));
    expect((await screen.findByRole('alert')).textContent).toBe('暂无可用于优化的广告位数据');
    expect(api.runPlacementOptimization).not.toHaveBeenCalled();
  });
});

describe('AI copilot page', { timeout: 30_000 }, () => {
  it('shows the five capabilities and counts the data', async () => {
    const api = fakeApi();
    render(<AiCopilotPage view="platform" api={api as unknown as AiCopilotPageApi} />);
    const table = await screen.findByRole('table', { name: 'AI 助手能力' });
    expect(within(table).getAllByRole('row')).toHaveLength(6);
    expect(screen.getByText('需确认')).toBeTruthy();
    expect(api.listWithdrawals).toHaveBeenCalledWith({ limit: 10 });
  });
});
