import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { apiCall, apiSettled, apiToken, backendApi, DEMO, launchBackendChromium, openLogin, submitPassword, waitForFrameAtHome } from './backend';

// The frame's live parts against the real reference backend.
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

// A 1x1 PNG for the preset gallery: the tests never reach the internet.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

async function unreadBadge(page: Page): Promise<number> {
  const badge = page.getByTestId('notification-badge');
  if ((await badge.count()) === 0) return 0;
  return Number((await badge.innerText()).replace(/\D/g, ''));
}

describe('frame against the reference backend', () => {
  it('receives a notification created on the backend over the stream, and saves an avatar preset', async () => {
    const { page, errors } = await openLogin(browser);
    await page.context().route('https://api.dicebear.com/**', (route) => route.fulfill({ status: 200, contentType: 'image/png', body: PIXEL }));
    const settled = apiSettled(page);
    await submitPassword(page, DEMO.platform);
    await waitForFrameAtHome(page);
    await settled();
    const token = await page.evaluate(() => JSON.parse(window.sessionStorage.getItem('lumora_tokens') ?? '{}').accessToken as string);
    const before = (await apiCall(token, 'GET', '/notifications/unread-count')).body as { count: number };
    await page.waitForFunction(
      (count) => {
        const badge = document.querySelector('[data-testid="notification-badge"]');
        return count === 0 ? true : badge !== null && Number(badge.textContent?.replace(/\D/g, '')) === Math.min(count, 99);
      },
      before.count,
    );

    // The banner counts what waits for the platform and says the page just loaded.
    const banner = page.getByTestId('alert-banner');
    await banner.getByText(/^\d+ 项需要处理$/).waitFor();
    await banner.getByText('刚刚更新').waitFor();
    await page.getByTestId('context-bar').getByText('数据已更新').waitFor();
    // A notification makes it count again (the home page itself does not reload).
    const recount = page.waitForRequest((request) => request.method() === 'GET' && /\/api\/v1\/monetization\/withdrawals\b/.test(request.url()));

    // A merchant asks for a withdrawal elsewhere: the platform is told at once.
    const merchant = await apiToken(DEMO.merchant);
    const asked = await apiCall(merchant, 'POST', '/monetization/withdrawals', { amount: '1.25', currency: 'USD', payeeRole: 'merchant' });
    expect(asked.status).toBe(201);
    const toast = page.getByTestId('notification-toast');
    await toast.waitFor();
    expect(await toast.innerText()).toContain('提现待审批');
    expect(await toast.innerText()).toContain('1.25');
    await recount;
    await banner.getByText(/^\d+ 项需要处理$/).waitFor();
    await page.waitForFunction(
      (count) => Number(document.querySelector('[data-testid="notification-badge"]')?.textContent?.replace(/\D/g, '')) === count,
      Math.min(before.count + 1, 99),
    );
    expect(await unreadBadge(page)).toBe(Math.min(before.count + 1, 99));

    // Avatar: a preset from the gallery is saved on the backend and shown after a reload.
    await page.getByRole('button', { name: '用户菜单' }).first().click();
    await page.getByRole('menuitem', { name: '更换头像' }).click();
    const dialog = page.getByRole('dialog', { name: '更换头像' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Leo', exact: true }).click();
    await dialog.getByRole('button', { name: '保存' }).click();
    await dialog.waitFor({ state: 'detached' });
    const me = (await apiCall(token, 'GET', '/users/me')).body as { avatarUrl: string | null };
    expect(me.avatarUrl).toMatch(/^https:\/\/api\.dicebear\.com\/.*[?&]seed=Leo(&|$)/);
    await page.reload();
    await page.getByRole('button', { name: '用户菜单' }).first().waitFor();
    await page.waitForFunction((url) => [...document.querySelectorAll('img')].some((img) => img.getAttribute('src') === url), me.avatarUrl);
    expect(errors).toEqual([]);
    await page.context().close();
    // The scratch database is shared by every browser test: put back a picture served by the
    // backend itself, so later pages of this user never reach for the outside image service.
    await restoreLocalAvatar(token);
  }, 120_000);

  it('keeps the theme and the language across reloads', async () => {
    const { page, errors } = await openLogin(browser);
    await submitPassword(page, DEMO.merchant);
    await waitForFrameAtHome(page);

    // The theme toggle goes through light, dark and system, and the choice survives a reload.
    const isDark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
    for (const [name, stored, dark] of [
      ['深色', 'dark', true],
      ['跟随系统', 'auto', false], // the context asks for a light colour scheme
      ['浅色', 'light', false],
      ['深色', 'dark', true],
    ] as const) {
      await page.getByRole('radio', { name }).click();
      await expect.poll(isDark).toBe(dark);
      expect(await page.evaluate(() => window.localStorage.getItem('lumora_theme_pref'))).toBe(stored);
    }
    await page.reload();
    await page.getByRole('radio', { name: '深色' }).waitFor();
    expect(await page.getByRole('radio', { name: '深色' }).getAttribute('aria-checked')).toBe('true');
    expect(await isDark()).toBe(true);

    // The language switch survives a reload too.
    await page.getByRole('button', { name: '用户菜单' }).first().click();
    await page.getByRole('menuitem', { name: 'Switch to English' }).click();
    await page.getByText('Switched to English').waitFor();
    await page.reload();
    await page.getByRole('navigation', { name: 'breadcrumb' }).getByText('Home').waitFor();
    expect(await page.evaluate(() => window.localStorage.getItem('lumora_monetization_lang'))).toBe('en-US');
    expect(errors).toEqual([]);
    await page.context().close();
  }, 120_000);
});

// The smallest valid PNG (1x1, transparent).
const TINY_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

async function restoreLocalAvatar(token: string): Promise<void> {
  const form = new FormData();
  form.append('file', new Blob([TINY_PNG], { type: 'image/png' }), 'avatar.png');
  const response = await fetch(`${backendApi()}/users/me/avatar`, { method: 'POST', headers: { authorization: `Bearer ${token}` }, body: form });
  expect(response.status).toBe(200);
}
