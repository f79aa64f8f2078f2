import { readFile } from 'node:fs/promises';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { columnLabel, formatFixed, formatReportCell, reportColumns } from '../src/frame/format';
import { presetRange, reportQuery } from '../src/pages/supply/reports/reportModel';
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

// The revenue report as a user drives it, checked against what the reference backend answers
// when the test asks it directly with the same question.
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

type Row = Record<string, unknown>;
interface Answer {
  rows: Row[];
  totals: Record<string, number>;
  totalRows: number;
  truncated: boolean;
  query: { groupByList: string[]; metrics: string[]; dateRange: { from: string; to: string }; dateCompare?: string };
}

async function backendReport(token: string, body: object): Promise<Answer> {
  const answer = await apiCall(token, 'POST', '/monetization/reports/query', { limit: 10000, ...body });
  expect(answer.status).toBe(200);
  return answer.body as Answer;
}

/** Signs in through the form and opens the report page with its loads done. */
async function openReport(account: DemoAccount, path = '/report'): Promise<{ page: Page; errors: string[] }> {
  const opened = await openLogin(browser);
  let settled = apiSettled(opened.page);
  await submitPassword(opened.page, account);
  await waitForFrameAtHome(opened.page);
  await settled();
  settled = apiSettled(opened.page);
  await opened.page.goto(`${CONSOLE_ORIGIN}${path}`);
  await opened.page.getByTestId('monetization-page-shell').waitFor();
  await settled();
  await grid(opened.page).waitFor();
  return opened;
}

const grid = (page: Page) => page.locator('[data-report-visual="report-wide-grid"] table');
const reportLine = (page: Page) => page.locator('[data-report-line]');

/** Runs an action that starts report loads and waits until they are answered. */
async function andSettle(page: Page, action: () => Promise<unknown>): Promise<void> {
  const settled = apiSettled(page);
  await action();
  await settled();
}

async function shownCounts(page: Page): Promise<{ rows: number; columns: number }> {
  const text = (await page.locator('[data-report-visual="report-hero-table"] > div').first().textContent()) ?? '';
  const match = /(\d+) 行 · (\d+) 列/.exec(text);
  if (!match) throw new Error(`no row count in "${text}"`);
  return { rows: Number(match[1]), columns: Number(match[2]) };
}

async function headerTexts(page: Page): Promise<string[]> {
  return (await grid(page).locator('thead th').allTextContents()).map((text) => text.trim());
}

/** The cells of the first `count` drawn rows. */
async function firstRows(page: Page, count: number): Promise<string[][]> {
  const rows = grid(page).locator('tbody tr[aria-rowindex]');
  const out: string[][] = [];
  for (let i = 0; i < count; i++) out.push((await rows.nth(i).locator('td').allTextContents()).map((text) => text.trim()));
  return out;
}

async function tile(page: Page, label: string): Promise<string> {
  return (await page.getByText(label, { exact: true }).locator('xpath=following-sibling::div[1]').getAttribute('title')) ?? '';
}

function expectedRows(answer: Answer, count: number): string[][] {
  const columns = reportColumns({ query: answer.query });
  return answer.rows.slice(0, count).map((row) => columns.map((key) => formatReportCell(row[key], key)));
}

describe('the revenue report against the reference backend', () => {
  it('runs the working view: grouping and metrics, a saved view, and the settled basis', async () => {
    const token = await apiToken(DEMO.platform);
    const { page, errors } = await openReport(DEMO.platform);
    await expect(reportLine(page).textContent()).resolves.toContain('预估');

    // By ad unit with the fill rate added.
    await page.getByRole('button', { name: '设置报表' }).click();
    const groups = page.locator('[data-report-visual="report-group-picker"]');
    await groups.getByRole('button', { name: '日期', exact: true }).click();
    await groups.getByRole('button', { name: '广告源', exact: true }).click();
    await groups.getByRole('button', { name: '广告位', exact: true }).click();
    await page.locator('[data-report-visual="report-metric-picker"]').getByRole('button', { name: '填充率', exact: true }).click();
    await andSettle(page, () => page.locator('[data-report-action="apply-report-settings"]').click());
    await page.getByRole('button', { name: '关闭' }).click();

    const base = reportQuery('platform');
    const byUnit = await backendReport(token, { ...base, groupByList: ['ad_unit'], metrics: [...base.metrics, 'rate_fill'] });
    expect(byUnit.truncated).toBe(false);
    await expect(headerTexts(page)).resolves.toEqual(reportColumns({ query: byUnit.query }).map(columnLabel));
    await expect(shownCounts(page)).resolves.toMatchObject({ rows: byUnit.rows.length });
    await expect(firstRows(page, Math.min(3, byUnit.rows.length))).resolves.toEqual(expectedRows(byUnit, 3));
    await expect(tile(page, '主指标合计')).resolves.toBe(formatFixed(byUnit.totals.gross_revenue, 2));

    // A saved view (made elsewhere) applied from the drawer: the table follows it.
    const saved = await apiCall(token, 'POST', '/monetization/report-templates', {
      name: `By country ${Date.now()}`,
      pageCode: 'revenue_detail',
      filters: { groupByList: ['country'], metrics: ['fee_received'], revenueBasis: 'estimated' },
    });
    expect(saved.status).toBeLessThan(300);
    await andSettle(page, () => page.getByRole('button', { name: '刷新收益报表' }).click());
    await page.getByRole('button', { name: '设置报表' }).click();
    const savedId = (saved.body as { id: string }).id;
    await andSettle(page, () => page.locator(`[data-saved-view="${savedId}"]`).getByRole('button', { name: '使用' }).click());
    await page.getByRole('button', { name: '关闭' }).click();
    const byCountry = await backendReport(token, { ...base, groupByList: ['country'], metrics: ['fee_received'] });
    await expect(headerTexts(page)).resolves.toEqual(reportColumns({ query: byCountry.query }).map(columnLabel));
    await expect(firstRows(page, byCountry.rows.length)).resolves.toEqual(expectedRows(byCountry, byCountry.rows.length));

    // Settled: the figures are the settled ones and every label says so.
    await andSettle(page, () => page.getByRole('button', { name: '已结算', exact: true }).click());
    const settled = await backendReport(token, { ...base, groupByList: ['country'], metrics: ['fee_received'], revenueBasis: 'settled' });
    expect(settled.totals.fee_received).not.toBeCloseTo(byCountry.totals.fee_received, 2);
    await expect(firstRows(page, settled.rows.length)).resolves.toEqual(expectedRows(settled, settled.rows.length));
    await expect(tile(page, '主指标合计')).resolves.toBe(formatFixed(settled.totals.fee_received, 2));
    await expect(reportLine(page).textContent()).resolves.toContain('已结算');
    await expect(page.locator('[data-report-chart-title]').textContent()).resolves.toContain('已结算');
    await expect(page.getByTestId('context-bar').textContent()).resolves.toContain('按已结算收益统计');

    expect(unexpected(errors)).toEqual([]);
    await page.close();
  });

  it('a 90-day range shows 90 dates, its total is the whole result and the CSV holds every row', async () => {
    const token = await apiToken(DEMO.platform);
    const { page, errors } = await openReport(DEMO.platform);
    // The demo data ends yesterday (UTC): ninety days up to then all have rows.
    const to = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
    const from = new Date(Date.parse(`${to}T00:00:00Z`) - 89 * 86_400_000).toISOString().slice(0, 10);
    await page.getByRole('button', { name: '自定义' }).click();
    await page.getByLabel('开始日期').fill(from);
    await page.getByLabel('结束日期').fill(to);
    await andSettle(page, () => page.getByRole('button', { name: '应用日期' }).click());

    const answer = await backendReport(token, { ...reportQuery('platform'), dateRange: { from, to } });
    expect(new Set(answer.rows.map((row) => row.date)).size).toBe(90);
    await expect(reportLine(page).textContent()).resolves.toContain(`${from} - ${to}`);
    await expect(shownCounts(page)).resolves.toMatchObject({ rows: answer.totalRows });
    await expect(tile(page, '主指标合计')).resolves.toBe(formatFixed(answer.totals.gross_revenue, 2));

    // A range longer than the service allows is refused on the spot.
    const before = await shownCounts(page);
    await page.getByLabel('开始日期').fill('2020-01-01');
    await page.getByRole('button', { name: '应用日期' }).click();
    await expect(page.getByRole('alert').first().textContent()).resolves.toContain('日期范围最多 366 天');
    await expect(shownCounts(page)).resolves.toEqual(before);

    await page.getByRole('button', { name: '导出', exact: true }).click();
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: '开始导出' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toMatch(/^lumora-monetization-report-estimated-\d{4}-\d{2}-\d{2}\.csv$/);
    const lines = (await readFile((await file.path()) as string, 'utf8')).split('\n');
    // header, every row, and the totals line
    expect(lines).toHaveLength(answer.totalRows + 2);
    expect(lines.at(-1)?.startsWith('合计')).toBe(true);
    expect(unexpected(errors)).toEqual([]);
    await page.close();
  });

  it('a clicked network filters the report, the chip removes it and Back returns', async () => {
    const token = await apiToken(DEMO.platform);
    const { page, errors } = await openReport(DEMO.platform);
    const first = grid(page).locator('button[data-report-drill="network"]').first();
    const network = ((await first.textContent()) ?? '').trim();
    await andSettle(page, () => first.click());
    await page.waitForURL((url) => url.searchParams.get('f.network') === network);

    const filtered = await backendReport(token, { ...reportQuery('platform'), filters: { network: [network] } });
    await expect(shownCounts(page)).resolves.toMatchObject({ rows: filtered.rows.length });
    const cells = await grid(page).locator('tbody tr[aria-rowindex] td:nth-child(2)').allTextContents();
    expect(new Set(cells.map((text) => text.trim()))).toEqual(new Set([network]));
    const chip = page.getByRole('button', { name: `移除筛选 ${columnLabel('network')}: ${network}` });
    await chip.waitFor();

    // Back returns to the whole report; Forward brings the cut again; the chip removes it.
    await andSettle(page, () => page.goBack());
    await chip.waitFor({ state: 'detached' });
    const whole = await backendReport(token, reportQuery('platform'));
    await expect(shownCounts(page)).resolves.toMatchObject({ rows: whole.rows.length });
    await andSettle(page, () => page.goForward());
    await andSettle(page, () => chip.click());
    await chip.waitFor({ state: 'detached' });
    expect(new URL(page.url()).searchParams.has('f.network')).toBe(false);
    expect(unexpected(errors)).toEqual([]);
    await page.close();
  });

  it('the preset ranges ask for local calendar days', async () => {
    const { page, errors } = await openReport(DEMO.merchant);
    for (const [label, preset] of [
      ['近 7 天', 'last7'],
      ['上月', 'last_month'],
    ] as const) {
      await andSettle(page, () => page.getByRole('button', { name: label, exact: true }).click());
      const { from, to } = presetRange(preset);
      await expect(reportLine(page).textContent()).resolves.toContain(`${from} - ${to}`);
    }
    expect(unexpected(errors)).toEqual([]);
    await page.close();
  });

  it('a saved mediation rule marks the chart; the platform follows it to the audit entry', async () => {
    const token = await apiToken(DEMO.platform);
    const saved = await apiCall(token, 'POST', '/monetization/mediation/rules', { adUnitId: 'unit_2', enabledNetworks: ['admob'], floorEcpm: null });
    expect(saved.status).toBe(200);
    const { dateRange } = reportQuery('platform');
    const listed = await apiCall(token, 'GET', `/monetization/reports/change-markers?from=${dateRange.from}&to=${dateRange.to}`);
    const markers = (listed.body as { markers: { id: string; action: string; date: string }[] }).markers;
    const marker = markers.filter((m) => m.action === 'mediation_rule.save').at(-1);
    expect(marker).toBeDefined();

    const { page, errors } = await openReport(DEMO.platform);
    const entry = page.locator(`[data-report-marker="${marker!.id}"]`);
    await expect(entry.textContent()).resolves.toContain(marker!.date);
    await entry.getByRole('button').click();
    await page.waitForURL((url) => url.pathname === '/audit-trail' && url.searchParams.get('id') === marker!.id);
    // The audit trail opens at that entry.
    await page.locator(`[data-audit-focused="${marker!.id}"]`).waitFor();
    expect(unexpected(errors)).toEqual([]);
    await page.close();
  });
});
