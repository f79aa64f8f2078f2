import type { Browser, Locator, Page } from 'playwright-core';
import { formatReportCell } from '../src/frame/format/report';
import { reconcileQuery } from '../src/pages/finance/reconcile/model';
import { statementState, type DownlineRow } from '../src/pages/finance/shared/downline';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  apiCall,
  apiSettled,
  apiToken,
  CONSOLE_ORIGIN,
  DEMO,
  launchBackendChromium,
  openLogin,
  submitPassword,
  unexpected,
  waitForFrameAtHome,
  type DemoAccount,
} from './backend';

// The money pages against the real reference backend, played across the merchant's sign-in and
// two platform people: the admin submits approvals, the finance approver decides and pays. The scratch database is shared with the other e2e files, so every
// balance check is a delta against what the backend said before the step.

let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

interface Balance {
  available: bigint;
  pending: bigint;
  withdrawn: bigint;
}

/** A six-decimal amount text in millionths. */
function micros(text: string): bigint {
  const [whole, fraction = ''] = text.split('.');
  return BigInt(whole) * 1_000_000n + BigInt(fraction.padEnd(6, '0'));
}

async function balanceOf(token: string): Promise<Balance> {
  const list = (await apiCall(token, 'GET', '/monetization/withdrawals/balances?limit=1')).body as Array<Record<string, string>>;
  return { available: micros(list[0].availableAmount), pending: micros(list[0].pendingAmount), withdrawn: micros(list[0].withdrawnTotal) };
}

async function withdrawalById(token: string, id: string): Promise<Record<string, unknown>> {
  const list = (await apiCall(token, 'GET', '/monetization/withdrawals?limit=100')).body as Array<Record<string, unknown>>;
  const found = list.find((w) => w.id === id);
  if (!found) throw new Error(`withdrawal ${id} not listed`);
  return found;
}

/** Signs in through the login form and opens a page of the console, waiting for its loads. */
async function openAs(account: DemoAccount, path: string): Promise<{ page: Page; errors: string[] }> {
  const opened = await openLogin(browser);
  let settled = apiSettled(opened.page);
  await submitPassword(opened.page, account);
  await waitForFrameAtHome(opened.page);
  await settled();
  settled = apiSettled(opened.page);
  await opened.page.goto(`${CONSOLE_ORIGIN}${path}`);
  await opened.page.getByTestId('monetization-page-shell').waitFor();
  await settled();
  return opened;
}

const row = (page: Page, id: string): Locator => page.locator(`[data-withdrawal-id="${id}"]`);
const statusOf = (page: Page, id: string) => row(page, id).getByTestId('withdrawal-status').innerText();

/** The merchant's request dialog: type an amount and send it. */
async function requestWithdrawal(page: Page, amount: string): Promise<void> {
  await page.getByRole('button', { name: '申请提现' }).first().click();
  const dialog = page.getByRole('dialog', { name: '申请提现' });
  await dialog.getByLabel('金额').fill(amount);
  await dialog.getByRole('button', { name: '申请提现' }).click();
  await dialog.waitFor({ state: 'detached' });
}

async function newestWithdrawalId(token: string): Promise<string> {
  const list = (await apiCall(token, 'GET', '/monetization/withdrawals?limit=1')).body as Array<{ id: string }>;
  return list[0].id;
}

/**
 * Opens a row's "更多提现操作" menu and picks an item. The menu is opened again when a
 * reload of the panel (which rebuilds the rows) closed it before the item could be picked.
 */
async function pickFromRowMenu(page: Page, id: string, item: string): Promise<void> {
  const menuItem = page.getByRole('menuitem', { name: item });
  for (let attempt = 0; attempt < 3; attempt++) {
    await row(page, id).getByRole('button', { name: '更多提现操作' }).click();
    try {
      await menuItem.waitFor({ timeout: 5_000 });
      break;
    } catch {
      // the menu closed under us; try once more
    }
  }
  await menuItem.click();
}

/** Opens "平台付款设置", types the given fields by their labels and closes it. */
async function fillPayoutSettings(page: Page, fields: Partial<Record<'提交人' | '审批人' | '付款账户', string>>): Promise<void> {
  await page.getByRole('button', { name: '平台付款设置' }).click();
  const settings = page.getByRole('dialog', { name: '平台付款设置' });
  for (const [label, value] of Object.entries(fields)) await settings.getByLabel(label).fill(value);
  await settings.getByRole('button', { name: '完成' }).click();
  await settings.waitFor({ state: 'detached' });
}

const metricValue = (page: Page, label: string) =>
  page.locator('[data-page-visual="data-panel"] .border', { has: page.getByText(label, { exact: true }) }).first().innerText();

describe('withdrawals across the merchant and the platform', () => {
  it('request, approval, approve, pay and reject: the rows and the balances add up at every step', async () => {
    const merchantToken = await apiToken(DEMO.merchant);
    const start = await balanceOf(merchantToken);

    // The merchant asks for 12.50 and 7.25; more than available shows the message and sends nothing.
    const merchant = await openAs(DEMO.merchant, '/withdrawal');
    const posted: string[] = [];
    merchant.page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().includes('/monetization/withdrawals')) posted.push(request.url());
    });
    await merchant.page.getByRole('button', { name: '申请提现' }).first().click();
    const dialog = merchant.page.getByRole('dialog', { name: '申请提现' });
    const tooMuch = ((start.available + 1_000_000n) / 1_000_000n).toString();
    await dialog.getByLabel('金额').fill(tooMuch);
    await dialog.getByLabel('金额').press('Enter');
    await dialog.getByText('金额超过可提现余额').waitFor();
    expect(await dialog.getByRole('button', { name: '申请提现' }).isDisabled()).toBe(true);
    expect(posted).toEqual([]);
    await merchant.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    let settled = apiSettled(merchant.page);
    await requestWithdrawal(merchant.page, '12.50');
    await settled();
    const paidId = await newestWithdrawalId(merchantToken);
    const top = merchant.page.locator('[data-withdrawal-id]').first();
    expect(await top.getAttribute('data-withdrawal-id')).toBe(paidId);
    expect(await top.getByTestId('withdrawal-amount').innerText()).toBe('$12.50');
    // the payee by the name the service sends, its id under it
    expect((await top.getByTestId('withdrawal-payee').innerText()).split('\n')).toEqual(['Bluebird Games', 'ent_merchant_bluebird']);
    expect(await top.getByTestId('withdrawal-status').innerText()).toBe('待处理');
    const afterRequest = await balanceOf(merchantToken);
    expect(afterRequest.available).toBe(start.available - 12_500_000n);
    expect(afterRequest.pending).toBe(start.pending + 12_500_000n);
    expect(await metricValue(merchant.page, '可提现')).toContain(((Number(afterRequest.available) / 1e6).toFixed(2)).replace(/\B(?=(\d{3})+(?!\d))/g, ','));

    settled = apiSettled(merchant.page);
    await requestWithdrawal(merchant.page, '7.25');
    await settled();
    const rejectedId = await newestWithdrawalId(merchantToken);
    expect(posted).toHaveLength(2);
    expect((await balanceOf(merchantToken)).available).toBe(start.available - 12_500_000n - 7_250_000n);
    expect(unexpected(merchant.errors)).toEqual([]);
    await merchant.page.context().close();

    // The admin submits both requests for approval, naming the finance approver; it cannot decide them itself.
    const platformToken = await apiToken(DEMO.platform);
    const admin = await openAs(DEMO.platform, '/withdrawal');
    await fillPayoutSettings(admin.page, { 提交人: 'usr_admin', 审批人: 'usr_finance' });
    for (const id of [paidId, rejectedId]) {
      await row(admin.page, id).getByRole('button', { name: '创建审批' }).click();
      await expect.poll(() => statusOf(admin.page, id)).toBe('审批中');
      expect(await row(admin.page, id).getByRole('button', { name: '创建审批' }).count()).toBe(0);
      const approval = (await withdrawalById(platformToken, id)).approval as Record<string, unknown>;
      expect(approval).toMatchObject({ status: 'pending', approverEmployeeId: 'usr_finance', submitterEmployeeId: 'usr_admin' });
    }
    await pickFromRowMenu(admin.page, paidId, '通过');
    await admin.page.getByRole('alert').filter({ hasText: '只有审批单上指定的审批人可以处理 (usr_finance)' }).waitFor();
    expect(await statusOf(admin.page, paidId)).toBe('审批中');
    expect((await withdrawalById(platformToken, paidId)).status).toBe('requested');
    expect(unexpected(admin.errors, new RegExp(`http 403: .*/withdrawals/${paidId}/decision$`), /console: Failed to load resource: .* 403/)).toEqual([]);
    await admin.page.context().close();

    // The finance approver signs in, approves one and pays it once to the payee's registered account.
    const financeToken = await apiToken(DEMO.finance);
    const finance = await openAs(DEMO.finance, '/withdrawal');
    const pays: string[] = [];
    finance.page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().endsWith(`/withdrawals/${paidId}/pay`)) pays.push(request.url());
    });
    expect(await statusOf(finance.page, paidId)).toBe('审批中');
    await pickFromRowMenu(finance.page, paidId, '通过');
    await expect.poll(() => statusOf(finance.page, paidId)).toBe('已通过');
    expect((await withdrawalById(financeToken, paidId)).status).toBe('approved');

    // An account that is not the payee's is refused and moves nothing.
    await fillPayoutSettings(finance.page, { 付款账户: 'acct_coral_bank' });
    await row(finance.page, paidId).getByRole('button', { name: '付款' }).click();
    let confirmPay = finance.page.getByRole('dialog', { name: '确认付款这笔提现？' });
    await confirmPay.getByText('acct_coral_bank').waitFor();
    await confirmPay.getByRole('button', { name: '确认付款' }).click();
    await finance.page.getByRole('alert').filter({ hasText: '付款账户未登记在收款方名下 (acct_coral_bank for ent_merchant_bluebird' }).waitFor();
    expect((await withdrawalById(financeToken, paidId)).status).toBe('approved');
    expect((await balanceOf(merchantToken)).withdrawn).toBe(start.withdrawn);

    await fillPayoutSettings(finance.page, { 付款账户: 'acct_bluebird_bank' });
    await row(finance.page, paidId).getByRole('button', { name: '付款' }).click();
    confirmPay = finance.page.getByRole('dialog', { name: '确认付款这笔提现？' });
    await confirmPay.getByText('acct_bluebird_bank').waitFor();
    await confirmPay.getByRole('button', { name: '确认付款' }).dblclick();
    await expect.poll(() => statusOf(finance.page, paidId)).toBe('已付款');
    const paid = await withdrawalById(financeToken, paidId);
    expect(paid).toMatchObject({ status: 'paid', payChannel: 'connected_account' });
    expect(paid.payRef).toMatch(/^PAY-/);
    expect(await row(finance.page, paidId).getByTestId('withdrawal-pay-ref').innerText()).toBe(`登记收款账户 ${String(paid.payRef)}`);
    expect(await row(finance.page, paidId).getByText('已完成').count()).toBe(1);
    expect(pays).toHaveLength(2); // the refused account, then the registered one once
    const afterPay = await balanceOf(merchantToken);
    expect(afterPay.available).toBe(start.available - 12_500_000n - 7_250_000n);
    expect(afterPay.pending).toBe(start.pending + 7_250_000n);
    expect(afterPay.withdrawn).toBe(start.withdrawn + 12_500_000n);

    // Reject asks first and gives the 7.25 back.
    await pickFromRowMenu(finance.page, rejectedId, '拒绝');
    await finance.page.getByRole('dialog', { name: '拒绝这笔提现？' }).getByRole('button', { name: '拒绝提现' }).click();
    await expect.poll(() => statusOf(finance.page, rejectedId)).toBe('已拒绝');
    const afterReject = await balanceOf(merchantToken);
    expect(afterReject.available).toBe(start.available - 12_500_000n);
    expect(afterReject.pending).toBe(start.pending);
    expect(afterReject.withdrawn).toBe(start.withdrawn + 12_500_000n);
    expect(unexpected(finance.errors, new RegExp(`http 409: .*/withdrawals/${paidId}/pay$`), /console: Failed to load resource: .* 409/)).toEqual([]);
    await finance.page.context().close();

    // Back as the merchant: the row is paid, the balance shows, and the payee was told.
    const back = await openAs(DEMO.merchant, '/withdrawal');
    expect(await statusOf(back.page, paidId)).toBe('已付款');
    expect(await statusOf(back.page, rejectedId)).toBe('已拒绝');
    expect(await row(back.page, paidId).getByText('只读', { exact: true }).count()).toBe(1);
    await back.page.getByRole('button', { name: /^消息/ }).click();
    const told = back.page.locator('[data-notification-id]', { hasText: paidId });
    await told.first().waitFor();
    expect(await told.first().innerText()).toContain('提现已付款');
    expect(unexpected(back.errors)).toEqual([]);
    await back.page.context().close();
  }, 240_000);
});

describe('downline, settlements and reconciliation', () => {
  it('the agent sees its downline with net and no gross, and every withdrawal row read-only', async () => {
    const { page, errors } = await openAs(DEMO.agent, '/downline');
    const card = page.locator('[data-finance-card="revenue-share"]');
    await card.waitFor();
    const text = await card.innerText();
    expect(text).toContain('净额');
    expect(text).not.toContain('总收入');
    expect(text).not.toContain('平台佣金');

    const settled = apiSettled(page);
    await page.goto(`${CONSOLE_ORIGIN}/withdrawal`);
    await page.getByTestId('monetization-page-shell').waitFor();
    await settled();
    const rows = page.locator('[data-withdrawal-id]');
    expect(await rows.count()).toBeGreaterThan(0);
    expect(await rows.getByText('只读', { exact: true }).count()).toBe(await rows.count());
    expect(await page.getByRole('button', { name: '平台付款设置' }).count()).toBe(0);
    expect(await page.locator('[data-withdrawal-action^="primary-"]').count()).toBe(0);
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);

  it.each([
    ['platform', DEMO.platform, 13],
    ['merchant', DEMO.merchant, 7],
  ] as const)('%s: the statement with its lines, and the reconciliation with comparisons and the gap', async (_view, account, columns) => {
    const { page, errors } = await openAs(account, '/settlements');
    const statement = page.locator('[data-finance-card="settlement-statement"]');
    await statement.waitFor();
    // a merchant sees its own lines, not just a total
    expect(await statement.getByRole('listitem').count()).toBeGreaterThan(0);
    expect(await statement.innerText()).toMatch(/结算单 \d{4}-\d{2}/);
    // the state and issue date are the ones the service keeps on the lines, and the focus strip agrees
    const token = await apiToken(account);
    const lines = ((await apiCall(token, 'GET', '/monetization/downline')).body as { rows: DownlineRow[] }).rows;
    const state = statementState(lines);
    expect(state.status).toBeDefined();
    expect(await statement.locator('[data-statement-status]').innerText()).toBe(state.statusLabel);
    expect(await statement.locator('p[title]').getAttribute('title')).toBe(state.issuedAt);
    const strip = await page.locator('[data-page-visual="compact-control-strip"]').innerText();
    expect(strip.replace(/\s+/g, '')).toContain(`结算状态${state.statusLabel}`);

    const settled = apiSettled(page);
    await page.goto(`${CONSOLE_ORIGIN}/reconcile`);
    await page.getByTestId('monetization-page-shell').waitFor();
    await settled();
    const grid = page.getByRole('table', { name: /Revenue report rows|收益报表/ });
    expect(await grid.getByRole('columnheader').count()).toBe(columns);
    expect(await grid.getByRole('columnheader', { name: '实际净收入 上期' }).count()).toBe(1);
    const gaps = page.getByTestId('settlement-gap');
    const rowCount = await grid.locator('tbody tr').count();
    expect(rowCount).toBeGreaterThan(0);
    expect(await gaps.count()).toBe(rowCount);
    for (const gap of await gaps.allInnerTexts()) expect(gap).toMatch(/^([+\u2212]?\d+\.\d %|--|未结算)$/);
    // the changes on the previous period are the backend's ratios as signed percentages
    const answer = await apiCall(await apiToken(account), 'POST', '/monetization/reports/query', reconcileQuery(_view));
    const first = (answer.body as { rows: Record<string, unknown>[] }).rows[0];
    const header = await grid.getByRole('columnheader').allInnerTexts();
    const cells = await grid.locator('tbody tr').first().locator('td').allInnerTexts();
    const change = cells[header.indexOf('实际净收入 变化')];
    expect(change).toBe(formatReportCell(first.fee_received_real_delta_rate, 'fee_received_real_delta_rate'));
    expect(change).toMatch(/^([+\u2212]?\d+\.\d %|--)$/);
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});
