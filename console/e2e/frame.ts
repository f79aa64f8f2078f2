import type { Page } from 'playwright-core';

const DEFAULT_API = 'http://127.0.0.1:8787/api/v1';

function base64Url(text: string): string {
  return Buffer.from(text, 'utf-8').toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/**
 * A signed-in session in the page's storage and the backend requests the frame
 * makes, answered in the browser (the served console has no backend behind it).
 */
export async function fakeSignedInBackend(page: Page, scopes: string[], apiBase = process.env.LUMORA_E2E_API_BASE ?? DEFAULT_API): Promise<void> {
  const accessToken = `${base64Url('{"alg":"HS256"}')}.${base64Url(
    JSON.stringify({ sub: 'alice', org_id: 'org-1', scopes, exp: Math.floor(Date.now() / 1000) + 3600 }),
  )}.sig`;
  const tokens = { accessToken, refreshToken: 'refresh-1', idToken: '', expiresAt: Date.now() + 3_600_000, orgId: 'org-1', scopes };
  await page.addInitScript((value) => {
    if (!window.sessionStorage.getItem('lumora_tokens')) window.sessionStorage.setItem('lumora_tokens', value);
  }, JSON.stringify(tokens));

  const json = (body: unknown) => ({ status: 200, contentType: 'application/json', body: JSON.stringify(body) });
  await page.route(`${apiBase}/**`, async (route) => {
    const url = new URL(route.request().url());
    const path = url.pathname.replace(/^.*\/api\/v1/, '');
    if (path === '/platform/products/monetization/access') return route.fulfill(json({ productId: 'monetization', authorized: true }));
    if (path === '/users/me') return route.fulfill(json({ displayName: 'Alice Chen', email: 'alice@example.com', avatarUrl: null }));
    if (path === '/notifications/unread-count') return route.fulfill(json({ count: 0 }));
    if (path === '/notifications') return route.fulfill(json({ data: [], total: 0, unread: 0 }));
    if (path === '/notifications/stream') return route.fulfill({ status: 204, body: '' });
    if (path === '/platform/release-train/current') return route.fulfill(json({ train: 'stable', components: [] }));
    return route.fulfill(json({}));
  });
}
