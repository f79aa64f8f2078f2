import '../../shared/testEnvironment';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MonetizationApiError, type MonetizationApi } from '../../../api/monetizationApi';
import type { View } from '../../../frame/views';
import { formatDateTime } from '../../../frame/format';
import WithdrawalPage from './WithdrawalPage';

interface Wd {
  id: string;
  amount: string;
  currency: string;
  payeeEnterpriseId: string;
  payeeName: string;
  status: string;
  requestedAt: string;
  approvedAt: string | null;
  paidAt: string | null;
  payChannel: string | null;
  payRef: string | null;
  approval: { status: string } | null;
}

/**
 * The withdrawal service in memory, with the backend's transitions and
 * balance moves; each call waits for `gate` so a test can click twice while
 * one is in flight.
 */
function memoryService() {
  const balance = { currency: 'USD', available: 100_000_000n, pending: 0n };
  const text = (micros: bigint) => `${micros / 1_000_000n}.${String(micros % 1_000_000n).padStart(6, '0')}`;
  const micros = (t: string) => BigInt(t.split('.')[0]) * 1_000_000n + BigInt((t.split('.')[1] ?? '').padEnd(6, '0'));
  const rows: Wd[] = [];
  let next = 1;
  let release: (() => void) | null = null;
  const state = { hold: false, failNext: null as Error | null };
  const wait = async () => {
    if (state.hold) await new Promise<void>((resolve) => (release = resolve));
    if (state.failNext) {
      const failure = state.failNext;
      state.failNext = null;
      throw failure;
    }
  };
  const find = (id: string) => rows.find((w) => w.id === id)!;
  const api = {
    listBalances: vi.fn(async () => [{ currency: balance.currency, availableAmount: text(balance.available), pendingAmount: text(balance.pending) }]),
    listWithdrawals: vi.fn(async () => rows.map((w) => ({ ...w }))),
    requestWithdrawal: vi.fn(async (body: { amount: string; currency: string; payeeRole: string }) => {
      await wait();
      const amount = micros(body.amount);
      balance.available -= amount;
      balance.pending += amount;
      rows.unshift({ id: `wd_${next++}`, amount: text(amount), currency: body.currency, payeeEnterpriseId: 'ent_m', payeeName: 'Bluebird Games', status: 'requested', requestedAt: '2026-12-13T09:30:00Z', approvedAt: null, paidAt: null, payChannel: null, payRef: null, approval: null });
    }),
    createWithdrawalApproval: vi.fn(async (id: string) => {
      await wait();
      find(id).approval = { status: 'pending' };
    }),
    decideWithdrawal: vi.fn(async (id: string, body: { status: string }) => {
      await wait();
      const w = find(id);
      if (w.status !== 'requested' && !(w.status === 'approved' && body.status === 'cancelled')) throw new MonetizationApiError('illegal', 409, null);
      w.status = body.status;
      if (w.approval) w.approval.status = body.status;
      if (body.status === 'approved') w.approvedAt = '2026-12-13T10:00:00Z';
      else {
        balance.available += micros(w.amount);
        balance.pending -= micros(w.amount);
      }
    }),
    payWithdrawal: vi.fn(async (id: string) => {
      await wait();
      const w = find(id);
      if (w.status !== 'approved') throw new MonetizationApiError('only an approved withdrawal can be paid (now paid)', 409, null);
      w.status = 'paid';
      w.paidAt = '2026-12-13T11:00:00Z';
      w.payChannel = 'connected_account';
      w.payRef = `PAY-${id}`;
      balance.pending -= micros(w.amount);
    }),
  };
  return { api, rows, balance, state, text, release: () => release?.() };
}

function renderPage(view: View, service = memoryService()) {
  render(<WithdrawalPage view={view} api={service.api as unknown as MonetizationApi} />);
  return service;
}

const metric = (label: string) => screen.getByText(label).closest('[data-slot="base"], .border')?.textContent ?? '';
function row(id: string): HTMLElement {
  const found = document.querySelector(`[data-withdrawal-id="${id}"]`);
  if (!(found instanceof HTMLElement)) throw new Error(`no row ${id}`);
  return found;
}

async function requestAmount(user: ReturnType<typeof userEvent.setup>, amount: string) {
  await user.click(await screen.findByRole('button', { name: '申请提现' }));
  const dialog = await screen.findByRole('dialog');
  await user.type(within(dialog).getByLabelText('金额'), amount);
  await user.click(within(dialog).getByRole('button', { name: '申请提现' }));
}

// whole user flows through dialogs and menus take a while in jsdom
describe('WithdrawalPage', { timeout: 30_000 }, () => {
  it('merchant: requests the typed text once, the row and balances follow, every row is read only', async () => {
    const user = userEvent.setup();
    const service = renderPage('merchant');
    expect(await screen.findByText('暂无提现申请')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '平台付款设置' })).toBeNull();
    expect(service.api.listBalances).toHaveBeenCalledWith({ limit: 10 });
    expect(service.api.listWithdrawals).toHaveBeenCalledWith({ limit: 20 });

    await requestAmount(user, '12.50');
    await waitFor(() => row('wd_1'));
    expect(service.api.requestWithdrawal).toHaveBeenCalledTimes(1);
    expect(service.api.requestWithdrawal).toHaveBeenCalledWith({ amount: '12.50', currency: 'USD', payeeRole: 'merchant' });
    expect(within(row('wd_1')).getByTestId('withdrawal-amount')).toHaveTextContent(/^\$12\.50$/);
    expect(within(row('wd_1')).getByTestId('withdrawal-payee')).toHaveTextContent(/^Bluebird Gamesent_m$/);
    const requested = within(row('wd_1')).getByText(formatDateTime('2026-12-13T09:30:00Z'));
    expect(requested).toHaveAttribute('title', '2026-12-13T09:30:00Z');
    expect(within(row('wd_1')).getByTestId('withdrawal-status')).toHaveTextContent('待处理');
    expect(within(row('wd_1')).getByText('只读')).toBeInTheDocument();
    expect(metric('可提现')).toContain('87.50');
    expect(metric('待确认')).toContain('12.50');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('more than available shows the message and sends nothing', async () => {
    const user = userEvent.setup();
    const service = renderPage('merchant');
    await user.click(await screen.findByRole('button', { name: '申请提现' }));
    const dialog = await screen.findByRole('dialog');
    await user.type(within(dialog).getByLabelText('金额'), '100.01{Enter}');
    expect(within(dialog).getByText('金额超过可提现余额')).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: '申请提现' })).toBeDisabled();
    expect(service.api.requestWithdrawal).not.toHaveBeenCalled();
  });

  it('platform: blank approver or account opens the settings instead of sending; the lifecycle ends paid, once', async () => {
    const user = userEvent.setup();
    const service = memoryService();
    await service.api.requestWithdrawal({ amount: '12.5', currency: 'USD', payeeRole: 'merchant' });
    renderPage('platform', service);

    await user.click(await screen.findByRole('button', { name: '创建审批' }));
    let dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('alert')).toHaveTextContent('请先在平台付款设置中填写审批人');
    expect(service.api.createWithdrawalApproval).not.toHaveBeenCalled();
    await user.type(within(dialog).getByLabelText('审批人'), ' emp-2 ');
    await user.type(within(dialog).getByLabelText('提交人'), 'emp-1');
    await user.click(within(dialog).getByRole('button', { name: '完成' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    await user.click(screen.getByRole('button', { name: '创建审批' }));
    await waitFor(() => expect(within(row('wd_1')).getByTestId('withdrawal-status')).toHaveTextContent('审批中'));
    expect(service.api.createWithdrawalApproval).toHaveBeenCalledWith('wd_1', { submitterEmployeeId: 'emp-1', approverEmployeeId: 'emp-2' });
    expect(screen.getByRole('status')).toHaveTextContent('已保存');
    // no second approval while this one is pending
    expect(within(row('wd_1')).queryByRole('button', { name: '创建审批' })).toBeNull();

    await user.click(within(row('wd_1')).getByRole('button', { name: '更多提现操作' }));
    await user.click(await screen.findByRole('menuitem', { name: '通过' }));
    await waitFor(() => expect(within(row('wd_1')).getByTestId('withdrawal-status')).toHaveTextContent('已通过'));

    await user.click(within(row('wd_1')).getByRole('button', { name: '付款' }));
    dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('alert')).toHaveTextContent('请先在平台付款设置中填写付款账户');
    await user.type(within(dialog).getByLabelText('付款账户'), 'acct_bank');
    await user.click(within(dialog).getByRole('button', { name: '完成' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(service.api.payWithdrawal).not.toHaveBeenCalled();

    service.state.hold = true;
    await user.click(within(row('wd_1')).getByRole('button', { name: '付款' }));
    const confirm = await screen.findByRole('dialog', { name: '确认付款这笔提现？' });
    expect(confirm).toHaveTextContent('acct_bank');
    expect(confirm).toHaveTextContent('$12.50');
    const pay = within(confirm).getByRole('button', { name: '确认付款' });
    await user.click(pay);
    await user.click(pay);
    expect(pay).toBeDisabled();
    // the page behind the dialog is hidden from the accessibility tree while it is open
    expect(within(row('wd_1')).getByRole('button', { name: '付款', hidden: true })).toBeDisabled();
    service.state.hold = false;
    service.release();
    await waitFor(() => expect(within(row('wd_1')).getByTestId('withdrawal-status')).toHaveTextContent('已付款'));
    expect(service.api.payWithdrawal).toHaveBeenCalledTimes(1);
    expect(service.api.payWithdrawal).toHaveBeenCalledWith('wd_1', { connectedAccountId: 'acct_bank' });
    expect(within(row('wd_1')).getByTestId('withdrawal-pay-ref')).toHaveTextContent('登记收款账户 PAY-wd_1');
    expect(within(row('wd_1')).getByText('已完成')).toBeInTheDocument();
    expect(service.text(service.balance.pending)).toBe('0.000000');
  });

  it('platform: reject asks first, gives the amount back, and a failure shows its message without a reload', async () => {
    const user = userEvent.setup();
    const service = memoryService();
    await service.api.requestWithdrawal({ amount: '30', currency: 'USD', payeeRole: 'merchant' });
    await service.api.requestWithdrawal({ amount: '5', currency: 'USD', payeeRole: 'merchant' });
    renderPage('platform', service);

    await user.click(within(await waitFor(() => row('wd_1'))).getByRole('button', { name: '更多提现操作' }));
    await user.click(await screen.findByRole('menuitem', { name: '拒绝' }));
    const confirm = await screen.findByRole('dialog', { name: '拒绝这笔提现？' });
    await user.click(within(confirm).getByRole('button', { name: '取消' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(service.api.decideWithdrawal).not.toHaveBeenCalled();

    await user.click(within(row('wd_1')).getByRole('button', { name: '更多提现操作' }));
    await user.click(await screen.findByRole('menuitem', { name: '拒绝' }));
    await user.click(within(await screen.findByRole('dialog', { name: '拒绝这笔提现？' })).getByRole('button', { name: '拒绝提现' }));
    await waitFor(() => expect(within(row('wd_1')).getByTestId('withdrawal-status')).toHaveTextContent('已拒绝'));
    expect(service.api.decideWithdrawal).toHaveBeenCalledWith('wd_1', { status: 'rejected' });
    expect(service.text(service.balance.available)).toBe('95.000000');

    const loads = service.api.listWithdrawals.mock.calls.length;
    service.state.failNext = new MonetizationApiError('a requested withdrawal cannot become paid', 409, null);
    await user.click(within(row('wd_2')).getByRole('button', { name: '更多提现操作' }));
    await user.click(await screen.findByRole('menuitem', { name: '取消' }));
    expect(await screen.findByText('a requested withdrawal cannot become paid')).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
    expect(service.api.listWithdrawals.mock.calls.length).toBe(loads);
  });
});
