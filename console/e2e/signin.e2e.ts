import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { apiSettled, CONSOLE_ORIGIN, DEMO, launchBackendChromium, openLogin, signIn, signOut, submitPassword, unexpected, waitForFrameAtHome } from './backend';

// Sign-in against the real reference backend (scratch database, started by scripts/e2e-browser).
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

describe('sign-in against the reference backend', () => {
  // Per view: the navigation groups its scopes open, and a page outside the view (every page is in the platform's).
  const VIEWS: Record<string, { groups: string[]; outside: string | null }> = {
    platform: { groups: ['overview', 'supply', 'distribution', 'finance', 'platformOps'], outside: null },
    agent: { groups: ['overview', 'distribution', 'finance', 'platformOps'], outside: '/accounts' },
    merchant: { groups: ['overview', 'supply', 'finance', 'platformOps'], outside: '/downline' },
    advertiser: { groups: ['advertiser'], outside: '/report' },
  };

  it.each(['platform', 'agent', 'merchant', 'advertiser'] as const)(
    'the %s account signs in with its password, lands on "/" with its cockpit and sees exactly its navigation groups',
    async (view) => {
      const { page, errors } = await openLogin(browser);
      const settled = apiSettled(page);
      await submitPassword(page, DEMO[view]);
      await waitForFrameAtHome(page);
      // Signed in for real: the token in the page's storage belongs to this account.
      const tokens = await page.evaluate(() => JSON.parse(window.sessionStorage.getItem('lumora_tokens') ?? 'null'));
      expect(tokens?.accessToken).toMatch(/^[\w-]+\.[\w-]+\.[\w-]+$/);

      // The cockpit loaded from the backend, without an error box.
      await settled();
      const shell = page.getByTestId('monetization-page-shell');
      expect(await shell.getByRole('heading', { level: 1 }).innerText()).toBe('首页');
      // The page's own code loads lazily after the frame's requests, so wait for the cockpit itself.
      await shell.locator('[data-dashboard-role]').waitFor();
      expect(await shell.locator('[data-dashboard-role]').count()).toBe(1);
      expect(await shell.getByRole('alert').count()).toBe(0);

      const rail = page.getByRole('navigation', { name: '主导航' });
      const groups = await rail.locator('[data-group-id]').evaluateAll((els) => els.map((el) => el.getAttribute('data-group-id')));
      expect(groups).toEqual(VIEWS[view].groups);

      // A page outside the view shows the home page under "首页".
      const outside = VIEWS[view].outside;
      if (outside) {
        await page.goto(`${CONSOLE_ORIGIN}${outside}`);
        await page.getByTestId('monetization-page-shell').waitFor();
        expect(await page.getByTestId('monetization-page-shell').getByRole('heading', { level: 1 }).innerText()).toBe('首页');
      }
      expect(errors).toEqual([]);
      await page.context().close();
    },
  );

  it('shows the backend\'s message for a wrong password and stays on the login screen', async () => {
    const { page, errors } = await openLogin(browser);
    await submitPassword(page, { ...DEMO.merchant, password: 'not-the-password' });
    const error = page.getByTestId('login-error');
    await error.waitFor();
    expect(await error.innerText()).toBe('公司名称、用户名或密码不正确');
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_tokens'))).toBeNull();
    // The form stays usable: the right password then signs in.
    await page.getByLabel('密码', { exact: true }).fill(DEMO.merchant.password);
    await page.getByTestId('login-submit').click();
    await waitForFrameAtHome(page);
    expect(unexpected(errors, /^http 401: .*\/api\/v1\/auth\/headless-login$/, /401 \(Unauthorized\)/)).toEqual([]);
    await page.context().close();
  });

  it('refuses the account without the product\'s launcher scope on the login screen', async () => {
    const { page } = await openLogin(browser);
    await submitPassword(page, DEMO.nolauncher);
    const error = page.getByTestId('login-error');
    await error.waitFor();
    expect(await error.innerText()).toBe('当前账号未获授权使用此应用，请联系管理员单独授权。');
    expect(new URL(page.url()).pathname).toBe('/');
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_tokens'))).toBeNull();
    await page.reload();
    await page.getByTestId('login-submit').waitFor();
    await page.context().close();
  });

  it('shows "无法进入此应用" to the account whose product access answers 403, and signs it out', async () => {
    const { page } = await openLogin(browser);
    await submitPassword(page, DEMO.blocked);
    await page.getByRole('heading', { name: '无法进入此应用' }).waitFor();
    expect(await page.locator('body').innerText()).toContain('当前账号未获授权使用此应用，请联系管理员单独授权。');
    expect(await page.getByTestId('monetization-page-shell').count()).toBe(0);
    await page.getByRole('button', { name: '退出当前账号' }).click();
    await page.getByTestId('login-submit').waitFor();
    // Signed out for good: a reload does not bring the refused session back.
    await page.reload();
    await page.getByTestId('login-submit').waitFor();
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_tokens'))).toBeNull();
    await page.context().close();
  });

  it('signs in through the simulated identity provider (SSO round trip)', async () => {
    const { page, errors } = await openLogin(browser);
    await page.getByLabel('公司名称').fill('Bluebird Games');
    await page.getByTestId('login-sso-feishu').click();
    // The identity provider's consent page, on the backend.
    await page.waitForURL(/\/api\/v1\/auth\/sso\/feishu\/authorize\?/);
    expect(await page.locator('body').innerText()).toContain('企业: Bluebird Games');
    await page.locator('input[name="email"]').fill('finance@bluebird.example');
    await page.locator('input[name="password"]').fill(DEMO.merchant.password);
    await page.getByRole('button', { name: '同意并登录' }).click();
    // Back at the console's result page with a ticket, exchanged, then at "/".
    await waitForFrameAtHome(page);
    const tokens = await page.evaluate(() => JSON.parse(window.sessionStorage.getItem('lumora_tokens') ?? 'null'));
    expect(tokens?.accessToken).toBeTruthy();
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('signs out to the login screen, and a reload stays signed out', async () => {
    const { page, errors } = await signIn(browser, DEMO.platform);
    await signOut(page);
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_tokens'))).toBeNull();
    await page.reload();
    await page.getByTestId('login-submit').waitFor();
    await page.goto(`${CONSOLE_ORIGIN}/report`);
    await page.getByTestId('login-submit').waitFor();
    expect(await page.getByTestId('monetization-page-shell').count()).toBe(0);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
