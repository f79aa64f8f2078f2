import { readFile } from 'node:fs/promises';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { columnLabel } from '../src/frame/format/labels';
import { formatReportCell } from '../src/frame/format/report';
import { resultRows } from '../src/pages/supply/reports/reportModel';
import { apiCall, apiSettled, CONSOLE_ORIGIN, DEMO, launchBackendChromium, openLogin, submitPassword, waitForFrameAtHome } from './backend';
import { latestAnswer } from './browser';

// The revenue report page of the platform view against the real reference backend.
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

/** Splits CSV text into rows of unquoted cells (quotes doubled inside quoted cells). */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (ch === '"') quoted = false;
      else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ',') {
      row.push(cell);
      cell = '';
    } else if (ch === '\n' || ch === '\r') {
      if (ch === '\r' && text[i + 1] === '\n') i++;
      row.push(cell);
      rows.push(row);
      row = [];
      cell = '';
    } else cell += ch;
  }
  if (cell || row.length) rows.push([...row, cell]);
  return rows;
}

describe('report page against the reference backend', () => {
  it('saves a view, applies it, deletes it, and exports a CSV of what the backend returned', async () => {
    const { page, errors } = await openLogin(browser);
    let settled = apiSettled(page);
    await submitPassword(page, DEMO.platform);
    await waitForFrameAtHome(page);
    await settled();
    const token = await page.evaluate(() => JSON.parse(window.sessionStorage.getItem('lumora_tokens') ?? '{}').accessToken as string);

    // The report's answer, as the page received it.
    const lastResult = latestAnswer(page, '/api/v1/monetization/reports/query');
    settled = apiSettled(page);
    await page.goto(`${CONSOLE_ORIGIN}/report`);
    const shell = page.getByTestId('monetization-page-shell');
    await shell.waitFor();
    await settled();
    expect(await shell.getByRole('heading', { level: 1 }).innerText()).toBe('报表');
    expect(await shell.getByRole('alert').count()).toBe(0);
    await expect.poll(lastResult).not.toBeNull();

    // Save the current settings as a view under a name of our own.
    await page.locator('[data-report-action="open-report-settings"]').click();
    const drawer = page.locator('[data-report-visual="report-settings-drawer"]');
    await drawer.waitFor();
    const heading = page.locator('header', { has: page.getByText('报表设置', { exact: true }) });
    const savedSummary = await heading.innerText();
    await drawer.getByLabel('报表名称').fill('E2E 视图');
    await page.getByRole('button', { name: '保存为常用视图' }).click();
    const item = drawer.locator('[data-saved-view]', { hasText: 'E2E 视图' });
    await item.waitFor();
    const listed = async () =>
      ((await apiCall(token, 'GET', '/monetization/report-templates')).body as Array<{ name: string }> | { data: Array<{ name: string }> });
    const names = async () => {
      const body = await listed();
      return (Array.isArray(body) ? body : body.data).map((t) => t.name);
    };
    expect(await names()).toContain('E2E 视图');

    // Change a metric, then apply the saved view: its settings come back.
    const metric = drawer.locator('[data-report-visual="report-metric-picker"] button[aria-pressed]').first();
    await metric.click();
    await expect.poll(() => heading.innerText()).not.toBe(savedSummary);
    await item.getByRole('button', { name: '使用' }).click();
    await expect.poll(() => heading.innerText()).toBe(savedSummary);

    // Delete it: gone from the list and from the backend.
    await item.getByRole('button', { name: '删除' }).click();
    await item.waitFor({ state: 'detached' });
    await expect.poll(names).not.toContain('E2E 视图');
    await page.getByRole('button', { name: '关闭' }).click();
    await drawer.waitFor({ state: 'detached' });

    // Export: the file's header and first row are the backend's first row, labelled and formatted.
    await page.locator('[data-report-action="open-report-export"]').click();
    const downloading = page.waitForEvent('download');
    await page.getByRole('button', { name: '开始导出' }).click();
    const download = await downloading;
    expect(download.suggestedFilename()).toMatch(/^lumora-monetization-report-(estimated|settled)-\d{4}-\d{2}-\d{2}\.csv$/);
    const csv = parseCsv(await readFile((await download.path())!, 'utf-8'));
    const first = resultRows(lastResult() as never)[0];
    expect(first).toBeDefined();
    const labels = new Map(Object.keys(first).map((key) => [columnLabel(key), key]));
    const header = csv[0];
    expect(header.length).toBeGreaterThan(1);
    const keys = header.map((label) => labels.get(label));
    expect(keys.every((key) => key !== undefined), `header ${JSON.stringify(header)} vs row keys ${JSON.stringify(Object.keys(first))}`).toBe(true);
    expect(csv[1]).toEqual(keys.map((key) => formatReportCell(first[key!], key!)));
    // The header, every row, and the totals line.
    expect(csv.length - 2).toBe(resultRows(lastResult() as never).length);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 120_000);
});
