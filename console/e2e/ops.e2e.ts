import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { camelCaseKeys } from '../src/api/casing';
import { translateText } from '../src/frame/autotranslate/translate';
import { formatRate } from '../src/frame/format/numbers';
import { proposalReportQuery } from '../src/pages/yield/yieldProposals/model';
import { apiCall, apiSettled, apiToken, backendApi, CONSOLE_ORIGIN, DEMO, launchBackendChromium, signIn, unexpected } from './backend';

// Alerts, the open API with webhooks, the audit trail, yield proposals and the copilot against
// the real reference backend. The scratch database is shared with the other e2e files: records
// made here carry a name of their own and the checks compare before and after. Webhook
// deliveries go only to a receiver on loopback that this file runs.
let browser: Browser;
const run = Date.now().toString(36);
const zh = (text: string) => translateText(text, 'zh-CN');

// A loopback receiver that answers 503 until told to accept.
let receiver: Server;
let receiverStatus = 503;
const received: string[] = [];

beforeAll(async () => {
  browser = await launchBackendChromium();
  receiver = createServer((request, response) => {
    received.push(String(request.headers['x-lumora-event'] ?? ''));
    request.resume();
    response.statusCode = receiverStatus;
    response.end();
  });
  await new Promise<void>((resolve) => receiver.listen(0, '127.0.0.1', resolve));
});

afterAll(async () => {
  await browser?.close();
  await new Promise((resolve) => receiver?.close(resolve));
});

async function openAsPlatform(path: string, account = DEMO.platform): Promise<{ page: Page; errors: string[]; token: string }> {
  const { page, errors } = await signIn(browser, account);
  const token = await apiToken(account);
  const settled = apiSettled(page);
  await page.goto(`${CONSOLE_ORIGIN}${path}`);
  await page.getByTestId('monetization-page-shell').waitFor();
  await settled();
  return { page, errors, token };
}

async function list<T>(token: string, path: string): Promise<T[]> {
  const { status, body } = await apiCall(token, 'GET', path);
  expect(status).toBe(200);
  return camelCaseKeys(body) as T[];
}

/** Presses a button and waits until the requests it caused are answered. */
async function pressAndSettle(page: Page, press: () => Promise<void>): Promise<void> {
  const settled = apiSettled(page);
  await press();
  await settled();
}

type Rule = { id: string; metric: string; op: string; threshold: string; windowSpec: string; channels: string[]; enabled: boolean };
type Route = { channel: string; target: string };

describe('alerts against the reference backend', () => {
  it('creates a rule with the defaults, disables and enables it, scans, refuses letters, keeps the threshold and the saved route', async () => {
    const { page, errors, token } = await openAsPlatform('/alerts');
    const before = await list<Rule>(token, '/monetization/alerts/rules');

    await page.getByRole('button', { name: '新增预警规则', exact: true }).click();
    let dialog = page.getByRole('dialog', { name: '新增预警规则' });
    await pressAndSettle(page, () => dialog.getByRole('button', { name: '新增规则', exact: true }).click());
    await dialog.waitFor({ state: 'detached' });
    const after = await list<Rule>(token, '/monetization/alerts/rules');
    expect(after.length).toBe(before.length + 1);
    const rule = after.find((r) => !before.some((b) => b.id === r.id))!;
    expect(rule).toMatchObject({ metric: 'fee_received', op: 'gt', threshold: '100', windowSpec: '1d', channels: ['inapp'], enabled: true });
    const row = page.locator(`[data-alert-rule="${rule.id}"]`);
    await row.waitFor();

    await pressAndSettle(page, () => page.getByRole('button', { name: `停用规则 ${rule.id}` }).click());
    expect((await list<Rule>(token, '/monetization/alerts/rules')).find((r) => r.id === rule.id)?.enabled).toBe(false);
    await pressAndSettle(page, () => page.getByRole('button', { name: `启用规则 ${rule.id}` }).click());
    expect((await list<Rule>(token, '/monetization/alerts/rules')).find((r) => r.id === rule.id)?.enabled).toBe(true);

    await pressAndSettle(page, () => page.getByRole('button', { name: '立即检查', exact: true }).click());
    expect(await page.locator('[data-scan-counter="scanned"]').innerText()).toMatch(/^\d+$/);

    // Letters as threshold: the message, nothing sent, the dialog stays.
    await page.getByRole('button', { name: `编辑规则 ${rule.id}` }).click();
    dialog = page.getByRole('dialog', { name: '编辑预警规则' });
    const threshold = dialog.getByLabel('阈值');
    expect(await threshold.inputValue()).toBe('100');
    await threshold.fill('abc');
    await dialog.getByRole('button', { name: '保存规则', exact: true }).click();
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe(zh('Threshold must be numeric'));
    // Edit + save keeps the real threshold.
    await threshold.fill('100');
    await pressAndSettle(page, () => dialog.getByRole('button', { name: '保存规则', exact: true }).click());
    await dialog.waitFor({ state: 'detached' });
    expect((await list<Rule>(token, '/monetization/alerts/rules')).find((r) => r.id === rule.id)?.threshold).toBe('100');

    // The route drawer opens with the saved e-mail target; saving it unchanged keeps it.
    const routes = await list<Route>(token, '/monetization/alerts/channels');
    const saved = routes.find((r) => r.channel === 'email')!;
    await page.getByRole('button', { name: '通知方式', exact: true }).click();
    const drawer = page.locator('[data-alert-visual="notification-route-drawer"]');
    await drawer.waitFor();
    expect(await drawer.getByLabel('接收地址').inputValue()).toBe(saved.target);
    await pressAndSettle(page, () => page.getByRole('button', { name: '保存通知方式', exact: true }).click());
    await drawer.waitFor({ state: 'detached' });
    expect((await list<Route>(token, '/monetization/alerts/channels')).find((r) => r.channel === 'email')?.target).toBe(saved.target);

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});

type Key = { id: string; name: string; revokedAt?: string | null };
type Webhook = { id: string; url: string; events: string[]; isActive: boolean; hasSecret: boolean };
type Delivery = { id: string; event: string; status: string };

describe('open API against the reference backend', () => {
  it('creates a key whose secret is shown once and authenticates, revokes it after confirming', async () => {
    const { page, errors, token } = await openAsPlatform('/open-api');
    const name = `e2e key ${run}`;
    await page.getByRole('button', { name: zh('创建 API Key'), exact: true }).click();
    const dialog = page.getByRole('dialog', { name: zh('创建 API Key') });
    await dialog.getByLabel('名称').fill(name);
    await dialog.getByRole('button', { name: '创建', exact: true }).click();
    const shown = page.locator('[data-open-api-visual="new-key-secret"]');
    await shown.waitFor();
    const secret = (await shown.locator('code').innerText()).trim();
    expect(secret).toMatch(/^lmk_[0-9a-f]{40}$/);
    expect(await shown.locator('[translate="no"]').count()).toBeGreaterThan(0);
    await shown.getByRole('button', { name: '复制完整密钥' }).waitFor();

    const who = await fetch(`${backendApi()}/monetization/open/whoami`, { headers: { authorization: `Bearer ${secret}` } });
    expect(who.status).toBe(200);
    const key = (await list<Key>(token, '/monetization/open/api-keys')).find((k) => k.name === name)!;
    expect(((await who.json()) as { keyId: string }).keyId).toBe(key.id);

    await page.getByRole('button', { name: '我已保存，关闭' }).click();
    await shown.waitFor({ state: 'detached' });
    expect(await page.content()).not.toContain(secret);
    expect(await page.evaluate(() => JSON.stringify({ ...window.localStorage }) + JSON.stringify({ ...window.sessionStorage }))).not.toContain(secret);

    // Revocation asks first; cancelling sends nothing.
    await page.getByRole('button', { name: `停用 ${name}` }).click();
    const confirm = page.getByRole('dialog', { name: '停用这个 API Key？' });
    await confirm.getByRole('button', { name: '取消', exact: true }).click();
    await confirm.waitFor({ state: 'detached' });
    expect((await list<Key>(token, '/monetization/open/api-keys')).find((k) => k.id === key.id)?.revokedAt ?? null).toBeNull();
    await page.getByRole('button', { name: `停用 ${name}` }).click();
    await pressAndSettle(page, () => page.getByRole('dialog', { name: '停用这个 API Key？' }).getByRole('button', { name: '停用 API Key' }).click());
    expect((await list<Key>(token, '/monetization/open/api-keys')).find((k) => k.id === key.id)?.revokedAt).toBeTruthy();
    const after = await fetch(`${backendApi()}/monetization/open/whoami`, { headers: { authorization: `Bearer ${secret}` } });
    expect(after.status).toBe(401);

    expect(unexpected(errors, /401 \(Unauthorized\)/)).toEqual([]);
    await page.context().close();
  }, 120_000);

  it('creates, edits without a secret, tests, redelivers and deletes a webhook', async () => {
    const { page, errors, token } = await openAsPlatform('/open-api');
    const url = `http://127.0.0.1:${(receiver.address() as AddressInfo).port}/hook-${run}`;
    await page.getByRole('tab', { name: '通知地址' }).click();

    await page.getByRole('button', { name: '新增通知地址', exact: true }).click();
    let dialog = page.getByRole('dialog', { name: '新增通知地址' });
    const secretInput = dialog.getByLabel('签名密钥');
    expect([await secretInput.getAttribute('type'), await secretInput.getAttribute('autocomplete')]).toEqual(['password', 'new-password']);
    await dialog.getByLabel('通知地址', { exact: true }).fill(url);
    await secretInput.fill(`whsec-${run}`);
    await pressAndSettle(page, () => dialog.getByRole('button', { name: '新增通知地址', exact: true }).click());
    await dialog.waitFor({ state: 'detached' });
    let hook = (await list<Webhook>(token, '/monetization/open/webhooks')).find((w) => w.url === url)!;
    expect(hook).toMatchObject({ events: ['monetization.revenue.available'], isActive: true, hasSecret: true });

    // Edit without typing a secret: the stored one stays.
    const row = page.locator(`[data-webhook="${hook.id}"]`);
    await row.getByRole('button', { name: '编辑', exact: true }).click();
    dialog = page.getByRole('dialog', { name: '编辑通知地址' });
    await dialog.getByLabel('通知事件').fill('monetization.revenue.available, monetization.withdrawal.paid');
    await pressAndSettle(page, () => dialog.getByRole('button', { name: '保存通知地址', exact: true }).click());
    await dialog.waitFor({ state: 'detached' });
    hook = (await list<Webhook>(token, '/monetization/open/webhooks')).find((w) => w.id === hook.id)!;
    expect(hook).toMatchObject({ events: ['monetization.revenue.available', 'monetization.withdrawal.paid'], hasSecret: true });

    // A test event: queued, then answered 503 by the receiver until the sender gives up.
    await pressAndSettle(page, () => row.getByRole('button', { name: '发送测试', exact: true }).click());
    const panel = page.locator('[data-open-api-visual="delivery-panel"]');
    await panel.locator('[data-delivery]').first().waitFor();
    const deliveries = () => list<Delivery>(token, `/monetization/open/webhooks/${hook.id}/deliveries`);
    await expect.poll(async () => (await deliveries()).map((d) => d.status), { timeout: 30_000 }).toEqual(['failed']);
    const [failed] = await deliveries();
    expect(failed.event).toBe('monetization.webhook.test');

    // Redelivery from the panel, now accepted by the receiver.
    receiverStatus = 200;
    await pressAndSettle(page, () => row.getByRole('button', { name: '投递记录', exact: true }).click());
    await pressAndSettle(page, () => panel.getByRole('button', { name: `重新投递 ${failed.id}` }).click());
    await expect.poll(async () => (await deliveries()).map((d) => d.status).sort(), { timeout: 30_000 }).toEqual(['failed', 'success']);
    await pressAndSettle(page, () => row.getByRole('button', { name: '投递记录', exact: true }).click());
    await panel.locator(`[data-delivery="${failed.id}"]`).waitFor();
    expect(await panel.locator('[data-delivery]').count()).toBe(2);
    expect(received.filter((event) => event === 'monetization.webhook.test').length).toBeGreaterThanOrEqual(2);

    // Deleting asks first and names the delivery log.
    await row.getByRole('button', { name: '删除', exact: true }).click();
    const confirm = page.getByRole('dialog', { name: '删除这个通知地址？' });
    expect(await confirm.innerText()).toContain('投递记录');
    await pressAndSettle(page, () => confirm.getByRole('button', { name: '删除通知地址' }).click());
    expect((await list<Webhook>(token, '/monetization/open/webhooks')).some((w) => w.id === hook.id)).toBe(false);

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 150_000);
});

describe('audit trail against the reference backend', () => {
  it('shows a key revocation and exports the CSV the backend sends', async () => {
    const token = await apiToken(DEMO.platform);
    const created = await apiCall(token, 'POST', '/monetization/open/api-keys', { name: `audit key ${run}`, scopes: ['monetization:revenue:read'] });
    const keyId = (created.body as { id: string }).id;
    expect((await apiCall(token, 'DELETE', `/monetization/open/api-keys/${keyId}`)).status).toBe(204);

    const { page, errors } = await openAsPlatform('/audit-trail');
    const table = page.getByRole('table', { name: '操作记录明细' });
    await table.getByText(keyId).first().waitFor();

    const expected = await fetch(`${backendApi()}/audit-logs/unified/export?limit=10000`, { headers: { authorization: `Bearer ${token}` } });
    const header = (await expected.text()).split('\n')[0];
    await page.getByRole('button', { name: '导出', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: '导出操作记录' });
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: '导出 CSV' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(`lumora-monetization-audit-${new Date().toISOString().slice(0, 10)}.csv`);
    const stream = await file.createReadStream();
    const chunks: Buffer[] = [];
    for await (const chunk of stream) chunks.push(chunk as Buffer);
    expect(Buffer.concat(chunks).toString('utf8').split('\n')[0]).toBe(header);

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});

type Proposal = { id: string; status: string; adUnitId?: string; fromNetwork?: string; toNetwork?: string; approverEmployeeId?: string };

describe('yield proposals and the copilot against the reference backend', () => {
  it('dry-runs and shows its proposals, keeps them for an approver, and that approver approves one from its row', async () => {
    const { page, errors, token } = await openAsPlatform('/yield-proposals');
    const before = new Set((await list<Proposal>(token, '/monetization/ai-skill/placement-proposals?limit=50')).map((p) => p.id));

    // The report's fill column is the backend's fill rate written as a percentage.
    const asked = proposalReportQuery();
    const report = await apiCall(token, 'POST', '/monetization/reports/query', asked);
    const firstRow = (report.body as { rows: Record<string, unknown>[] }).rows[0];
    const fillCell = page.locator('[data-report-visual="report-wide-grid"] table tbody tr').first().locator('td').nth(asked.groupByList.length + 1);
    expect(await fillCell.innerText()).toBe(formatRate(firstRow.rate_fill));
    expect(await fillCell.innerText()).toMatch(/^\d{1,3}\.\d\d %$/);

    await pressAndSettle(page, () => page.getByRole('button', { name: '预演优化', exact: true }).click());
    const card = page.locator('[data-yield-visual="dry-run-card"]');
    const summary = await card.locator('[data-dry-run-summary]').innerText();
    const count = Number(/ · (\d+) 条建议$/.exec(summary)?.[1]);
    expect(count).toBeGreaterThan(0);
    const shown = card.getByRole('table', { name: '预演建议' }).locator('[data-dry-run-proposal]');
    expect(await shown.count()).toBe(count);
    const unit = await shown.first().getAttribute('data-dry-run-proposal');
    expect(unit).toBe(String(firstRow.ad_unit_id));
    expect(await shown.first().innerText()).toMatch(/→/);
    // a dry run stores nothing
    expect((await list<Proposal>(token, '/monetization/ai-skill/placement-proposals?limit=50')).filter((p) => !before.has(p.id))).toEqual([]);

    await card.getByLabel('审批人').fill('usr_finance');
    await pressAndSettle(page, () => card.getByRole('button', { name: '保存建议' }).click());
    await page.getByText('建议已保存，等待审批').waitFor();
    const kept = (await list<Proposal>(token, '/monetization/ai-skill/placement-proposals?limit=50')).filter((p) => !before.has(p.id));
    expect(kept).toHaveLength(count);
    for (const proposal of kept) {
      expect(proposal).toMatchObject({ status: 'pending_approval', adUnitId: unit, approverEmployeeId: 'usr_finance' });
      await page.locator(`[data-proposal="${proposal.id}"]`).waitFor();
    }
    expect(await card.count()).toBe(0);

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();

    // The admin ran it, so the finance approver it named decides it.
    const pending = kept[0];
    const finance = await openAsPlatform('/yield-proposals', DEMO.finance);
    const row = finance.page.locator(`[data-proposal="${pending.id}"]`);
    await row.getByRole('button', { name: /^通过 / }).click();
    await pressAndSettle(finance.page, () =>
      finance.page.getByRole('dialog', { name: '通过这条收益优化建议？' }).getByRole('button', { name: '通过建议' }).click(),
    );
    const after = await list<Proposal>(token, '/monetization/ai-skill/placement-proposals?limit=50');
    expect(after.find((p) => p.id === pending.id)?.status).toBe('approved');
    expect(unexpected(finance.errors)).toEqual([]);
    await finance.page.context().close();
  }, 120_000);

  it('shows the copilot capabilities', async () => {
    const { page, errors } = await openAsPlatform('/ai-copilot');
    const table = page.getByRole('table', { name: 'AI 助手能力' });
    await table.waitFor();
    expect(await table.locator('[data-capability]').count()).toBe(5);
    expect(await table.locator('[data-capability="mon.placement.optimize"]').innerText()).toContain('需要审批');
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 60_000);
});
