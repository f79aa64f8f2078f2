import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEMO, launchBackendChromium, signIn, unexpected } from './backend';

// A page that fails stays inside the page area. The failure is made from outside
// the product: the browser is handed another module in place of the report
// page's own chunk, or none at all.
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

const REPORT_CHUNK = '**/assets/ReportPage-*.js';
const THROWN = '报表页面测试故障：渲染时抛出';

/** Opens the report through the rail, as a user would. */
async function openReportFromRail(page: Page): Promise<void> {
  const rail = page.getByRole('navigation', { name: '主导航' });
  await rail.locator('[data-group-id="overview"]').click();
  await page.getByRole('menu', { name: '总览' }).getByRole('menuitem', { name: '报表' }).click();
  await page.waitForURL(/\/report$/);
}

const shell = (page: Page) => page.getByTestId('monetization-page-shell');

describe('a page that fails', () => {
  it('shows its error card inside the frame while the rail keeps working', async () => {
    const { page, errors } = await signIn(browser, DEMO.platform);
    await page.route(REPORT_CHUNK, (route) =>
      route.fulfill({
        status: 200,
        contentType: 'text/javascript',
        body: `export default function ReportPage() { throw new Error(${JSON.stringify(THROWN)}); }`,
      }),
    );
    await openReportFromRail(page);

    const card = shell(page).getByTestId('page-error');
    await card.waitFor();
    expect(await card.getByTestId('page-error-message').innerText()).toBe(THROWN);
    expect(await card.getByRole('button', { name: '重试' }).isVisible()).toBe(true);
    // Header, banner, top bar and rail are all still there.
    expect(await shell(page).getByRole('heading', { level: 1 }).innerText()).toBe('报表');
    expect(await shell(page).getByTestId('alert-banner').isVisible()).toBe(true);
    expect(await page.getByRole('button', { name: '用户菜单' }).isVisible()).toBe(true);

    // Another page works, and the error does not follow the user there.
    await page.getByRole('navigation', { name: '主导航' }).locator('[data-group-id="distribution"]').click();
    await page.waitForURL(/\/downline$/);
    await page.locator('[data-testid="monetization-page-shell"][data-page-id="downline"]').waitFor();
    await shell(page).locator('[data-product-frame="page-shell"]').waitFor();
    expect(await page.getByTestId('page-error').count()).toBe(0);

    expect(unexpected(errors, new RegExp(THROWN), /The above error occurred/)).toEqual([]);
    await page.context().close();
  });

  it('whose code did not load comes back with 重试 once the code can be fetched', async () => {
    const { page, errors } = await signIn(browser, DEMO.platform);
    await page.route(REPORT_CHUNK, (route) => route.abort('failed'));
    await openReportFromRail(page);

    const card = shell(page).getByTestId('page-error');
    await card.waitFor();
    expect(await card.getByTestId('page-error-message').innerText()).toMatch(/ReportPage-.*\.js/);

    await page.unroute(REPORT_CHUNK);
    await card.getByRole('button', { name: '重试' }).click();
    await shell(page).getByText('收益报表').first().waitFor();
    expect(await page.getByTestId('page-error').count()).toBe(0);

    expect(unexpected(errors, /ReportPage-/, /net::ERR_FAILED/, /The above error occurred/)).toEqual([]);
    await page.context().close();
  });
});
