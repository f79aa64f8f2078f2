import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  apiSettled,
  arriveWithSsoResultOfMerchant,
  backendApi,
  backendPort,
  CONSOLE_ORIGIN,
  DEMO,
  launchBackendChromium,
  openLogin,
  signIn,
  signOut,
  SSO_MERCHANT,
  submitPassword,
  unexpected,
  waitForFrameAtHome,
} from './backend';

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
    platform: { groups: ['overview', 'supply', 'distribution', 'finance', 'advertiser', 'platformOps'], outside: null },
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

  it('signs in through the simulated identity provider (SSO round trip), carrying its state', async () => {
    const { page, errors } = await openLogin(browser);
    await page.getByLabel('公司名称').fill('Bluebird Games');
    await page.getByTestId('login-sso-feishu').click();
    // The identity provider's consent page, on the backend, asked with this window's state.
    await page.waitForURL(/\/api\/v1\/auth\/sso\/feishu\/authorize\?/);
    const state = new URL(page.url()).searchParams.get('state');
    expect(state).toMatch(/^[A-Za-z0-9_-]{32,}$/);
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_sso_state'))).toBe(state);
    expect(await page.locator('body').innerText()).toContain('企业: Bluebird Games');
    await page.locator('input[name="email"]').fill('finance@bluebird.example');
    await page.locator('input[name="password"]').fill(DEMO.merchant.password);
    const result = page.waitForURL((url) => url.pathname === '/sso/result');
    await page.getByRole('button', { name: '同意并登录' }).click();
    await result;
    expect(new URL(page.url()).searchParams.get('state')).toBe(state);
    // Back at the console's result page with a ticket, exchanged, then at "/"; the state is used up.
    await waitForFrameAtHome(page);
    const tokens = await page.evaluate(() => JSON.parse(window.sessionStorage.getItem('lumora_tokens') ?? 'null'));
    expect(tokens?.accessToken).toBeTruthy();
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_sso_state'))).toBeNull();
    expect(errors).toEqual([]);
    await page.context().close();
  });

  /** A real SSO ticket, from the provider's consent answered by the test itself (as another program could). */
  async function foreignSsoTicket(): Promise<string> {
    const form = new URLSearchParams({
      slug: SSO_MERCHANT.company,
      returnTo: `http://127.0.0.1:${backendPort()}`,
      state: 'f'.repeat(43),
      email: SSO_MERCHANT.email,
      password: SSO_MERCHANT.password,
      decision: 'allow',
    });
    const response = await fetch(`${backendApi()}/auth/sso/feishu/consent`, { method: 'POST', body: form, redirect: 'manual' });
    const ticket = new URL(response.headers.get('location') ?? '', 'http://x').searchParams.get('ticket');
    if (response.status !== 302 || !ticket) throw new Error(`consent answered ${response.status} without a ticket`);
    return ticket;
  }

  it.each([
    ['without a state', () => ''],
    ['with a state this window did not start', () => `&state=${'f'.repeat(43)}`],
  ])('refuses an SSO result %s and leaves its ticket unused', async (_label, stateParam) => {
    const ticket = await foreignSsoTicket();
    const { page } = await openLogin(browser);
    // This window did start a sign-in of its own, so a state is waiting; the foreign result is not it.
    await page.getByLabel('公司名称').fill('Bluebird Games');
    await page.getByTestId('login-sso-feishu').click();
    await page.waitForURL(/\/authorize\?/);
    await page.goto(`${CONSOLE_ORIGIN}/sso/result?ok=1&ticket=${ticket}&email=finance%40bluebird.example${stateParam()}`);
    await page.getByRole('alert').filter({ hasText: '此登录结果不是本窗口发起的 SSO 登录' }).waitFor();
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_tokens'))).toBeNull();
    await page.getByRole('button', { name: '返回登录' }).click();
    await page.getByTestId('login-submit').waitFor();
    // The console never spent the ticket: it is still good at the backend.
    const exchange = await fetch(`${backendApi()}/auth/sso/exchange`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ ticket, productId: 'monetization' }),
    });
    expect(exchange.status).toBe(200);
    await page.context().close();
  });

  it.each([
    ['keeping the current user stays signed in as it', '保持当前账号', 'platform'],
    ['switching signs the SSO user in', '切换账号', 'merchant'],
  ])('an SSO result for another user than the signed-in one asks first: %s', async (_label, answer, after) => {
    const { page, errors } = await signIn(browser, DEMO.platform);
    await arriveWithSsoResultOfMerchant(page);
    expect(await page.getByRole('alertdialog').innerText()).toContain('当前已登录另一个账号');
    await page.getByRole('button', { name: answer }).click();
    await waitForFrameAtHome(page);
    const groups = await page.getByRole('navigation', { name: '主导航' }).locator('[data-group-id]').count();
    expect(groups).toBe(after === 'platform' ? 6 : 4);
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  });

  it('signing out revokes the refresh token at the backend', async () => {
    const { page, errors } = await signIn(browser, DEMO.merchant);
    const refreshToken = await page.evaluate(() => window.localStorage.getItem('refresh_token'));
    const organizationId = await page.evaluate(() => window.localStorage.getItem('selected_org_id'));
    expect(refreshToken).toBeTruthy();
    // As from the desktop origin, where the cross-site refresh cookie is not sent: only the console's request can name the token.
    await page.context().clearCookies();
    await signOut(page);
    const refresh = await fetch(`${backendApi()}/auth/refresh`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ refreshToken, organizationId }),
    });
    expect(refresh.status).toBe(401);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('keeps a saved password across a reload with its key out of reach of the page\'s storage, and forgets it on request', async () => {
    const { page, errors } = await openLogin(browser);
    page.once('dialog', (dialog) => void dialog.accept());
    await submitPassword(page, DEMO.agent);
    await waitForFrameAtHome(page);
    await signOut(page);
    await page.reload();
    await page.getByText('已保存密码 · 点击清除').waitFor();
    expect(await page.getByLabel('密码', { exact: true }).inputValue()).toBe(DEMO.agent.password);
    // The key is an IndexedDB CryptoKey that cannot be exported; no storage holds key bytes.
    const key = await page.evaluate(
      () =>
        new Promise<{ extractable: boolean; type: string } | null>((resolve, reject) => {
          const open = indexedDB.open('lumora_keys');
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const get = open.result.transaction('keys').objectStore('keys').get('lumora_enc_key');
            get.onsuccess = () => resolve(get.result ? { extractable: get.result.extractable, type: get.result.type } : null);
            get.onerror = () => reject(get.error);
          };
        }),
    );
    expect(key).toEqual({ extractable: false, type: 'secret' });
    expect(await page.evaluate(() => window.sessionStorage.getItem('lumora_enc_key') ?? window.localStorage.getItem('lumora_enc_key'))).toBeNull();
    await page.getByText('已保存密码 · 点击清除').click();
    expect(await page.getByLabel('密码', { exact: true }).inputValue()).toBe('');
    await page.reload();
    await page.getByTestId('login-submit').waitFor();
    expect(await page.getByLabel('密码', { exact: true }).inputValue()).toBe('');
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
