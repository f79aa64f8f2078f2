import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { baseUrl, launchChromium, openPage } from './browser';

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
    await page.getByTestId('placeholder-page').waitFor();

    expect(await page.title()).toBe('Lumora Monetization');
    expect(await page.locator('html').getAttribute('lang')).toBe('zh-CN');
    expect(await page.locator('link[rel="icon"]').getAttribute('href')).toBe('/assets/lumora-logo.svg');
    expect(await page.getByTestId('placeholder-page').getAttribute('data-path')).toBe('/');
    expect(await page.locator('header').innerText()).toContain('广告变现运营平台');
    expect(localeRequests).toContain('/locales/zh-CN/common.json');
    expect(localeRequests).toContain('/locales/zh-CN/nav.json');

    // The body takes its colours from the theme variables.
    const bodyBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(bodyBackground).toBe('rgb(255, 255, 255)');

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
    await page.getByTestId('placeholder-page').waitFor();

    await page.goto(`${baseUrl()}/nope/deeper`);
    await page.waitForURL(`${baseUrl()}/`);
    await page.getByTestId('placeholder-page').waitFor();
    const { length, atStart } = await page.evaluate(() => ({
      length: window.history.length,
      atStart: (window as unknown as { __historyAtStart: number }).__historyAtStart,
    }));
    expect(length).toBe(atStart);

    // Back goes straight to the page before the unknown path.
    await page.goBack();
    await page.waitForURL(`${baseUrl()}/alerts`);
    expect(await page.getByTestId('placeholder-page').getAttribute('data-path')).toBe('/alerts');
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('switches to English, confirms it, and starts in English after a reload', async () => {
    const { page, errors } = await openPage(browser);
    await page.goto(`${baseUrl()}/report`);
    await page.getByRole('heading', { name: '报表' }).waitFor();

    await page.getByRole('button', { name: 'Switch to English' }).click();
    await page.getByText('Switched to English').waitFor();
    await page.getByRole('heading', { name: 'Reports' }).waitFor();
    expect(await page.evaluate(() => window.localStorage.getItem('lumora_monetization_lang'))).toBe('en-US');

    await page.reload();
    await page.getByRole('heading', { name: 'Reports' }).waitFor();
    await page.getByRole('button', { name: '切换为中文' }).waitFor();
    expect(await page.locator('html').getAttribute('lang')).toBe('zh-CN');
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
