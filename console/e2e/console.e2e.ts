import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { baseUrl, launchChromium, openPage } from './browser';
import { fakeSignedInBackend } from './frame';

let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

describe('console in headless Chromium', () => {
  it('shows the console at "/" with its entry page, translations and assets', async () => {
    const { page, errors } = await openPage(browser);
    const localeRequests: string[] = [];
    page.on('request', (request) => {
      const { pathname } = new URL(request.url());
      if (pathname.startsWith('/locales/')) localeRequests.push(pathname);
    });

    await page.goto(`${baseUrl()}/`);
    // Signed out: the login screen, at "/".
    await page.getByTestId('login-submit').waitFor();

    expect(await page.title()).toBe('Lumora Monetization');
    expect(await page.locator('html').getAttribute('lang')).toBe('zh-CN');
    expect(await page.locator('link[rel="icon"]').getAttribute('href')).toBe('/assets/lumora-logo.svg');
    expect(new URL(page.url()).pathname).toBe('/');
    expect(await page.locator('body').innerText()).toContain('广告变现运营平台');
    expect(localeRequests).toContain('/locales/zh-CN/common.json');
    expect(localeRequests).toContain('/locales/zh-CN/auth.json');

    // The product theme is written once into its style element and colours the body.
    expect(await page.locator('html').getAttribute('data-lumora-theme')).toBe('monetization');
    expect(await page.locator('style#lumora-product-theme').count()).toBe(1);
    const bodyBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(bodyBackground).toBe('rgb(243, 244, 245)');

    const shots = resolve(import.meta.dirname, '../test-results');
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: resolve(shots, 'console-home.png') });
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('lands an unknown path on "/" and leaves no history entry for it', async () => {
    const { page, errors } = await openPage(browser);
    // Length of the session history as each document starts, before the console runs.
    await page.addInitScript(() => {
      (window as unknown as { __historyAtStart: number }).__historyAtStart = window.history.length;
    });

    await page.goto(`${baseUrl()}/alerts`);
    await page.getByTestId('login-submit').waitFor();

    await page.goto(`${baseUrl()}/nope/deeper`);
    await page.waitForURL(`${baseUrl()}/`);
    await page.getByTestId('login-submit').waitFor();
    const { length, atStart } = await page.evaluate(() => ({
      length: window.history.length,
      atStart: (window as unknown as { __historyAtStart: number }).__historyAtStart,
    }));
    expect(length).toBe(atStart);

    // Back goes straight to the page before the unknown path.
    await page.goBack();
    await page.waitForURL(`${baseUrl()}/alerts`);
    await page.getByTestId('login-submit').waitFor();
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('switches to English from the avatar menu, confirms it, and starts in English after a reload', async () => {
    const { page, errors } = await openPage(browser);
    await fakeSignedInBackend(page, ['platform:monetization:read']);
    await page.goto(`${baseUrl()}/report`);
    const crumbs = page.getByRole('navigation', { name: 'breadcrumb' });
    await crumbs.getByText('报表').waitFor();

    await page.getByRole('button', { name: '用户菜单' }).click();
    await page.getByRole('menuitem', { name: 'Switch to English' }).click();
    await page.getByText('Switched to English').waitFor();
    await crumbs.getByText('Reports').waitFor();
    expect(await page.evaluate(() => window.localStorage.getItem('lumora_monetization_lang'))).toBe('en-US');

    await page.reload();
    await page.getByRole('navigation', { name: 'breadcrumb' }).getByText('Reports').waitFor();
    await page.getByRole('button', { name: '用户菜单' }).click();
    await page.getByRole('menuitem', { name: '切换为中文' }).waitFor();
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('shows the frame for the scopes, opens a group popover and switches to the dark theme', async () => {
    const { page, errors } = await openPage(browser);
    await fakeSignedInBackend(page, ['monetization:downline:read']);
    await page.goto(`${baseUrl()}/downline`);
    const shell = page.getByTestId('monetization-page-shell');
    await shell.waitFor();
    expect(await shell.getByRole('heading', { level: 1 }).innerText()).toBe('下游伙伴');
    // The agent view: only the distribution group.
    const rail = page.getByRole('navigation', { name: '主导航' });
    expect(await rail.locator('[data-group-id]').evaluateAll((els) => els.map((el) => el.getAttribute('data-group-id')))).toEqual([
      'distribution',
    ]);
    await rail.locator('[data-group-id="distribution"]').hover();
    const menu = page.getByRole('menu', { name: '代理分销' });
    await menu.waitFor();
    expect(await menu.getByRole('menuitem').count()).toBe(3);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    await page.getByRole('radio', { name: '深色' }).click();
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(20, 24, 29)');
    expect(await page.evaluate(() => window.localStorage.getItem('lumora_theme_pref'))).toBe('dark');
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
