import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { camelCaseKeys } from '../src/api/casing';
import { apiCall, apiSettled, apiToken, CONSOLE_ORIGIN, DEMO, launchBackendChromium, signIn, unexpected } from './backend';

// Change rules on the alerts page against the real reference backend: made through the form, kept
// by the backend as a change rule and listed in words. The scratch database is shared with the
// other e2e files, so the checks compare the rule list before and after.
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

type Rule = { id: string; kind?: string; metric: string; direction?: string; changePercent?: string; windowSpec: string; channels: string[]; enabled: boolean };

async function rules(token: string): Promise<Rule[]> {
  const { status, body } = await apiCall(token, 'GET', '/monetization/alerts/rules');
  expect(status).toBe(200);
  return camelCaseKeys(body) as Rule[];
}

async function pressAndSettle(page: Page, press: () => Promise<void>): Promise<void> {
  const settled = apiSettled(page);
  await press();
  await settled();
}

describe('change rules against the reference backend', () => {
  it('creates a fall rule through the form, refuses a fall of 100 %, and lists it day on day', async () => {
    const { page, errors } = await signIn(browser, DEMO.merchant);
    const token = await apiToken(DEMO.merchant);
    const settled = apiSettled(page);
    await page.goto(`${CONSOLE_ORIGIN}/alerts`);
    await page.getByTestId('monetization-page-shell').waitFor();
    await settled();
    const before = await rules(token);

    await page.getByRole('button', { name: '新增预警规则', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: '新增预警规则' });
    await dialog.getByRole('button', { name: '环比变化', exact: true }).click();
    await dialog.getByRole('button', { name: '降幅超过', exact: true }).click();
    const percent = dialog.getByLabel('变化幅度（%）');
    await percent.fill('100');
    await dialog.getByRole('button', { name: '新增规则', exact: true }).click();
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe('降幅必须小于 100 %');
    expect((await rules(token)).length).toBe(before.length);

    await percent.fill('25');
    await pressAndSettle(page, () => dialog.getByRole('button', { name: '新增规则', exact: true }).click());
    await dialog.waitFor({ state: 'detached' });
    const after = await rules(token);
    expect(after.length).toBe(before.length + 1);
    const rule = after.find((r) => !before.some((b) => b.id === r.id))!;
    expect(rule).toMatchObject({ kind: 'change', metric: 'fee_received', direction: 'fall', changePercent: '25', windowSpec: '1d', channels: ['inapp'], enabled: true });
    await expect.poll(() => page.locator(`[data-alert-rule="${rule.id}"] [data-alert-condition]`).innerText()).toBe('净收入 日环比降幅超过 25 %，周期 1 天');

    // The scan judges it with the others and answers its counters.
    await pressAndSettle(page, () => page.getByRole('button', { name: '立即检查', exact: true }).click());
    expect(await page.locator('[data-scan-counter="scanned"]').innerText()).toMatch(/^\d+$/);

    // Switched off again so the shared database's later scans are not changed by it.
    await pressAndSettle(page, () => page.getByRole('button', { name: `停用规则 ${rule.id}` }).click());
    expect((await rules(token)).find((r) => r.id === rule.id)?.enabled).toBe(false);

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});
