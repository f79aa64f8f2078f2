import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CONSOLE_ORIGIN, DEMO, launchBackendChromium, signIn, unexpected } from './backend';

// The keyboard layer against the real backend: the palette opened with Ctrl+K reaches pages
// by pinyin initials, seeded objects by part of their name, and the page's own actions; the
// shortcuts move between pages and list themselves.

let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

/** The keyboard layer is its own chunk, loaded right after the frame. */
async function shortcutsReady(page: Page) {
  await page.locator('html[data-shortcuts="ready"]').waitFor({ state: 'attached' });
}

async function openPalette(page: Page) {
  await page.keyboard.press('Control+k');
  const input = page.getByRole('combobox', { name: '搜索页面、对象或操作' });
  await input.waitFor();
  expect(await input.evaluate((element) => element === document.activeElement)).toBe(true);
  return input;
}

/** The option the combobox names as active. */
async function activeOption(page: Page): Promise<string> {
  const input = page.getByRole('combobox');
  const id = await input.getAttribute('aria-activedescendant');
  if (!id) return '';
  return (await page.locator(`[id="${id}"]`).textContent()) ?? '';
}

async function shellAt(page: Page, path: string, pageId: string) {
  await page.waitForURL(`${CONSOLE_ORIGIN}${path}`);
  await page.locator(`[data-testid="monetization-page-shell"][data-page-id="${pageId}"]`).waitFor();
}

describe('command palette and shortcuts', () => {
  it('reaches pages, objects and actions from the keyboard', async () => {
    const { page, errors } = await signIn(browser, DEMO.platform);
    await shortcutsReady(page);

    // a page by its pinyin initials
    let input = await openPalette(page);
    await input.pressSequentially('bb');
    await expect.poll(() => activeOption(page)).toContain('报表');
    await page.keyboard.press('Enter');
    await shellAt(page, '/report', 'report');
    await expect.poll(() => page.getByRole('combobox').count()).toBe(0);

    // a seeded ad unit by part of its name, from the backend's search
    input = await openPalette(page);
    await input.pressSequentially('home ban');
    const hit = page.getByRole('option', { name: /Bluebird Home Banner/ });
    await hit.waitFor();
    await expect.poll(() => activeOption(page)).toContain('Bluebird Home Banner');
    expect(await hit.textContent()).toContain('广告位');
    await page.keyboard.press('Enter');
    await shellAt(page, '/ad-units', 'adUnits');
    await page.getByText('Bluebird Home Banner').first().waitFor();

    // nothing at all: said, not crashed
    input = await openPalette(page);
    await input.pressSequentially('zzqqxx-none');
    await expect.poll(() => page.getByTestId('palette-status').textContent()).toBe('没有找到匹配的页面、对象或操作');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('combobox').count()).toBe(0);

    // g w, then the page's own action from the palette opens the page's dialog
    await page.keyboard.press('g');
    await page.keyboard.press('w');
    await shellAt(page, '/withdrawal', 'withdrawal');
    await page.getByRole('button', { name: '申请提现' }).waitFor();
    input = await openPalette(page);
    await input.pressSequentially('sqtx');
    await expect.poll(() => activeOption(page)).toContain('申请提现');
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: '申请提现' });
    await dialog.waitFor();
    await expect.poll(() => dialog.evaluate((element) => element.contains(document.activeElement))).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    // on the apps page "/" skips the create form's fields for the filter, and "r" loads the page again
    await page.keyboard.press('g');
    await page.keyboard.press('a');
    await shellAt(page, '/media-apps', 'mediaApps');
    const filter = page.getByPlaceholder('输入名称筛选');
    await filter.waitFor();
    await page.keyboard.press('/');
    await expect.poll(() => filter.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.locator('main').click({ position: { x: 2, y: 2 } });
    const reloaded = page.waitForRequest((request) => request.url().includes('/api/v1/monetization/media-apps'));
    await page.keyboard.press('r');
    await reloaded;

    // ? lists the shortcuts; g r goes to the report
    await page.keyboard.press('?');
    const sheet = page.getByRole('dialog', { name: '键盘快捷键' });
    await sheet.waitFor();
    expect(await sheet.getByText('前往报表').count()).toBe(1);
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await page.keyboard.press('g');
    await page.keyboard.press('r');
    await shellAt(page, '/report', 'report');

    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 120_000);
});
