import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultDateRange } from '../src/frame/format/dates';
import { apiCall, apiSettled, apiToken, DEMO, launchBackendChromium, openLogin, submitPassword, waitForFrameAtHome, type DemoAccount } from './backend';

// The home cockpit's figures against the backend's own numbers: the test asks the
// report service itself, in a shape of its own, and compares with what the page shows.
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

async function signedInAtHome(account: DemoAccount): Promise<Page> {
  const { page } = await openLogin(browser);
  const settled = apiSettled(page);
  await submitPassword(page, account);
  await waitForFrameAtHome(page);
  await settled();
  // the cockpit's own loads are done once the frame says so (before that it shows its preview)
  await page.getByTestId('context-bar').getByText('数据已更新').waitFor();
  return page;
}

type Row = Record<string, unknown>;

/** Every row of the range by merchant, network, unit and day: nothing is cut at this size. */
async function allRows(token: string, metrics: string[]): Promise<Row[]> {
  const answer = await apiCall(token, 'POST', '/monetization/reports/query', {
    groupByList: ['downstream_merchant', 'network', 'ad_unit', 'date'],
    metrics,
    dateRange: defaultDateRange(),
    revenueBasis: 'estimated',
    limit: 5000,
  });
  expect(answer.status).toBe(200);
  const rows = (answer.body as { rows: Row[] }).rows;
  expect(rows.length).toBeLessThan(5000);
  return rows;
}

async function kpiValue(page: Page, label: string): Promise<string> {
  const value = page.locator(`[data-kpi="${label}"] [data-kpi-value]`);
  await value.waitFor();
  return (await value.textContent()) ?? '';
}

/** The number a formatted figure writes ("$1,234.50" → 1234.5). */
const numberIn = (text: string) => Number(text.replace(/[^\d.-]/g, ''));

describe('the home cockpit against the reference backend', () => {
  it("agent: the active merchants and the downline net are the backend's, over the whole range", async () => {
    const token = await apiToken(DEMO.agent);
    const rows = await allRows(token, ['fee_received']);
    const merchants = new Set(rows.map((row) => row.downstream_merchant).filter((name) => typeof name === 'string' && name.trim() !== ''));
    const net = rows.reduce((total, row) => total + Number(row.fee_received ?? 0), 0);

    const page = await signedInAtHome(DEMO.agent);
    expect(Number(await kpiValue(page, 'Active merchants'))).toBe(merchants.size);
    expect(numberIn(await kpiValue(page, 'Downline net'))).toBeCloseTo(net, 2);
    // the context bar names the basis of the rows the cockpit shows
    await expect(page.getByTestId('context-bar').textContent()).resolves.toContain('按预估收益统计');
    await page.close();
  });

  it('platform: a saved mediation rule marks the revenue trend, and the marker leads to its audit entry', async () => {
    const token = await apiToken(DEMO.platform);
    const saved = await apiCall(token, 'POST', '/monetization/mediation/rules', { adUnitId: 'unit_2', enabledNetworks: ['admob'], floorEcpm: null });
    expect(saved.status).toBe(200);
    const { from, to } = defaultDateRange();
    const listed = await apiCall(token, 'GET', `/monetization/reports/change-markers?from=${from}&to=${to}`);
    const markers = (listed.body as { markers: { id: string; action: string; date: string }[] }).markers;
    const marker = markers.filter((m) => m.action === 'mediation_rule.save').at(-1);
    expect(marker).toBeDefined();

    const page = await signedInAtHome(DEMO.platform);
    const entry = page.locator(`[data-dashboard-section="trend"] [data-chart-marker="${marker!.id}"]`);
    await expect(entry.textContent()).resolves.toContain(marker!.date);
    // the chart itself is drawn beside the list
    await page.locator('[data-dashboard-section="trend"] [data-chart-canvas][data-chart-state="ready"]').waitFor();
    await entry.getByRole('button').click();
    await page.waitForURL((url) => url.pathname === '/audit-trail' && url.searchParams.get('id') === marker!.id);
    await page.locator(`[data-audit-focused="${marker!.id}"]`).waitFor();
    await page.close();
  });
});
