import { spawn } from 'node:child_process';
import { resolve as resolvePath } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH, openPage } from './browser';

/**
 * The built console calls http://127.0.0.1:8787/api/v1. Chromium maps that address to the
 * scratch backend started by scripts/e2e-browser, and the console is opened from the same
 * address, so page and API share one origin as in `make run` while port 8787 stays untouched.
 */
export const CONSOLE_ORIGIN = 'http://127.0.0.1:8787';

export function backendPort(): string {
  const port = process.env.LUMORA_E2E_BACKEND_PORT;
  if (!port) throw new Error('LUMORA_E2E_BACKEND_PORT is not set; run the browser tests through scripts/e2e-browser');
  return port;
}

/** Chromium mapping the console's API address to the shared scratch backend, or to `port` when given. */
export function launchBackendChromium(port: string = backendPort()): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    args: [...CHROMIUM_ARGS, `--host-resolver-rules=MAP 127.0.0.1:8787 127.0.0.1:${port}`],
    headless: true,
  });
}

export interface OwnBackend {
  port: string;
  /** Ends the process (SIGTERM) and waits until it has exited. */
  stop(): Promise<void>;
}

/**
 * A backend of the test's own, for flows that stop and start it: the shared one
 * must keep running for the other files. Serves the built console like the shared
 * one; `port` "0" picks a free one, and starting again with the same port and
 * database gives the same backend back.
 */
export async function startOwnBackend(db: string, port = '0'): Promise<OwnBackend> {
  const bin = process.env.LUMORA_BACKEND_BIN;
  if (!bin) throw new Error('LUMORA_BACKEND_BIN is not set; run the browser tests through scripts/e2e-browser');
  const dist = process.env.LUMORA_E2E_DIST ?? resolvePath('dist');
  const child = spawn(bin, ['serve', '--port', port, '--db', db, '--console', dist, '--password-hash-iterations', '1000'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  let log = '';
  const listening = await new Promise<string>((resolve, reject) => {
    child.stderr.on('data', (chunk: Buffer) => {
      log += chunk.toString();
      const found = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(log);
      if (found) resolve(found[1]);
    });
    child.once('exit', (code) => reject(new Error(`own backend exited (${code}) before listening: ${log}`)));
  });
  return {
    port: listening,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

export interface DemoAccount {
  view: string;
  company: string;
  username: string;
  password: string;
}

export const DEMO: Record<'platform' | 'finance' | 'agent' | 'merchant' | 'advertiser' | 'nolauncher' | 'blocked', DemoAccount> = {
  platform: { view: 'platform', company: 'Lumora Platform', username: 'admin', password: 'Platform#2026' },
  // the platform's finance approver: decides what the admin submits, and pays
  finance: { view: 'platform', company: 'Lumora Platform', username: 'finance', password: 'Finance#2026' },
  agent: { view: 'agent', company: 'North Star Agency', username: 'agent', password: 'Agent#2026' },
  merchant: { view: 'merchant', company: 'Bluebird Games', username: 'merchant', password: 'Merchant#2026' },
  advertiser: { view: 'advertiser', company: 'Brightwave Ads', username: 'advertiser', password: 'Advertiser#2026' },
  nolauncher: { view: 'merchant', company: 'Bluebird Games', username: 'nolauncher', password: 'Merchant#2026' },
  blocked: { view: 'merchant', company: 'Bluebird Games', username: 'blocked', password: 'Merchant#2026' },
};

/** A fresh page at the console's login screen. */
export async function openLogin(browser: Browser, path = '/'): Promise<{ page: Page; errors: string[] }> {
  const opened = await openPage(browser);
  await opened.page.goto(`${CONSOLE_ORIGIN}${path}`);
  await opened.page.getByTestId('login-submit').waitFor();
  return opened;
}

/** Types the account into the login form and submits it (the save-password question is declined). */
export async function submitPassword(page: Page, account: Pick<DemoAccount, 'company' | 'username' | 'password'>): Promise<void> {
  await page.getByLabel('公司名称').fill(account.company);
  await page.getByLabel('用户名', { exact: true }).fill(account.username);
  await page.getByLabel('密码', { exact: true }).fill(account.password);
  await page.getByTestId('login-submit').click();
}

/** The signed-in frame at "/": the page shell and the user menu are there. */
export async function waitForFrameAtHome(page: Page): Promise<void> {
  await page.waitForURL(`${CONSOLE_ORIGIN}/`);
  await page.getByTestId('monetization-page-shell').waitFor();
  await page.getByRole('button', { name: '用户菜单' }).waitFor();
}

export async function signIn(browser: Browser, account: DemoAccount): Promise<{ page: Page; errors: string[] }> {
  const opened = await openLogin(browser);
  await submitPassword(opened.page, account);
  await waitForFrameAtHome(opened.page);
  return opened;
}

export async function signOut(page: Page): Promise<void> {
  await page.getByRole('button', { name: '用户菜单' }).click();
  await page.getByRole('menuitem', { name: '退出登录' }).click();
  await page.getByTestId('login-submit').waitFor();
}

/** Errors the test did not expect: those matching one of `allowed` are left out. */
export function unexpected(errors: string[], ...allowed: RegExp[]): string[] {
  return errors.filter((e) => !allowed.some((re) => re.test(e)));
}

/**
 * Starts counting the page's API requests; the returned function waits until at least one
 * monetization request has been answered and none is still running (the notification
 * stream, which stays open, is not counted).
 */
export function apiSettled(page: Page): () => Promise<void> {
  const running = new Set<unknown>();
  let answered = 0;
  const counted = (url: string) => url.includes('/api/v1/monetization/');
  page.on('request', (request) => {
    if (counted(request.url())) running.add(request);
  });
  const done = (request: { url(): string }) => {
    if (running.delete(request)) answered += 1;
  };
  page.on('requestfinished', done);
  page.on('requestfailed', done);
  return async () => {
    const end = Date.now() + 30_000;
    // Quiet for a moment: a finished request may lead straight to the next one.
    let quietSince = 0;
    while (Date.now() < end) {
      if (answered > 0 && running.size === 0) {
        if (!quietSince) quietSince = Date.now();
        if (Date.now() - quietSince >= 300) return;
      } else {
        quietSince = 0;
      }
      await page.waitForTimeout(50);
    }
    throw new Error(`API requests did not settle (${running.size} running, ${answered} answered)`);
  };
}

/** The backend's real address, for requests the test makes itself (Node's fetch has no host mapping). */
export function backendApi(): string {
  return `http://127.0.0.1:${backendPort()}/api/v1`;
}

/** Signs an account in from the test itself (as another device would) and returns its access token. */
export async function apiToken(account: DemoAccount): Promise<string> {
  const response = await fetch(`${backendApi()}/auth/headless-login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ companyName: account.company, username: account.username, password: account.password, productId: 'monetization' }),
  });
  const body = (await response.json()) as { access_token?: string; message?: string };
  if (!response.ok || !body.access_token) throw new Error(`sign-in of ${account.username} failed: ${response.status} ${body.message ?? ''}`);
  return body.access_token;
}

export async function apiCall(token: string, method: string, path: string, body?: unknown): Promise<{ status: number; body: unknown }> {
  const response = await fetch(`${backendApi()}${path}`, {
    method,
    headers: { authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null };
}

/** The demo merchant's address at the simulated identity provider. */
export const SSO_MERCHANT = { company: 'Bluebird Games', email: 'finance@bluebird.example', password: DEMO.merchant.password };

/**
 * Plays an SSO sign-in of the demo merchant that this window started (its state is the one the
 * window keeps) while the page is signed in as someone else, up to the result page's question.
 */
export async function arriveWithSsoResultOfMerchant(page: Page): Promise<void> {
  const state = await page.evaluate(() => {
    const value = Array.from(crypto.getRandomValues(new Uint8Array(32)), (b) => b.toString(16).padStart(2, '0')).join('');
    window.sessionStorage.setItem('lumora_sso_state', value);
    return value;
  });
  const query = new URLSearchParams({ returnTo: CONSOLE_ORIGIN, slug: SSO_MERCHANT.company, app: 'monetization', state });
  await page.goto(`${CONSOLE_ORIGIN}/api/v1/auth/sso/feishu/authorize?${query}`);
  await page.locator('input[name="email"]').fill(SSO_MERCHANT.email);
  await page.locator('input[name="password"]').fill(SSO_MERCHANT.password);
  await page.getByRole('button', { name: '同意并登录' }).click();
  await page.getByRole('alertdialog').waitFor();
}
