import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setProductId } from './config';
import {
  authFetch,
  checkProductAccess,
  keepAliveTick,
  logout,
  passwordLogin,
  refreshTokens,
  restoreSession,
  signOutSettings,
  windowNavigation,
} from './session';
import { deferred, FakeHost, makeJwt, settle, startBackend, type TestBackend } from './testing/fixtures';
import { clearTokens, readTokens, storeTokens } from './tokenStore';
import type { TokenSet } from './types';

let backend: TestBackend;
let options: { apiBase: string };

beforeAll(async () => {
  backend = await startBackend();
  options = { apiBase: backend.apiBase };
});
afterAll(() => backend.close());
beforeEach(() => {
  FakeHost.uninstall();
  clearTokens();
  sessionStorage.clear();
  localStorage.clear();
  backend.seen.length = 0;
  backend.routes.clear();
  setProductId('monetization');
  vi.spyOn(windowNavigation, 'assign').mockImplementation(() => undefined);
});

function tokens(overrides: Partial<TokenSet> = {}): TokenSet {
  return {
    accessToken: makeJwt({ sub: 'u1' }),
    refreshToken: 'r1',
    idToken: 'id-1',
    expiresAt: Date.now() + 3600_000,
    orgId: 'org-1',
    scopes: ['monetization:revenue:read'],
    ...overrides,
  };
}

const refreshAnswer = {
  access_token: makeJwt({ sub: 'u1', n: 2 }),
  refresh_token: 'r2',
  expires_in: 3600,
  org_id: 'org-1',
};

describe('refreshTokens', () => {
  it('sends one request for two refreshes started together and builds the new record', async () => {
    await storeTokens(tokens());
    backend.routes.set('POST /auth/refresh', () => ({ status: 200, body: refreshAnswer }));
    const [c, d] = await Promise.all([refreshTokens('org-1', options), refreshTokens(undefined, options)]);
    expect(backend.seen.filter((r) => r.path === '/auth/refresh')).toHaveLength(1);
    expect(c).toBe(d);
    expect(backend.seen[0].body).toEqual({ organizationId: 'org-1', refreshToken: 'r1' });
    expect(c).toMatchObject({ accessToken: refreshAnswer.access_token, refreshToken: 'r2', idToken: 'id-1', orgId: 'org-1', scopes: ['monetization:revenue:read'] });
    expect(readTokens()).toEqual(c);
  });

  it('drops an answer that arrives after a sign-out started', async () => {
    await storeTokens(tokens());
    const gate = deferred<void>();
    backend.routes.set('POST /auth/refresh', async () => {
      await gate.promise;
      return { status: 200, body: refreshAnswer };
    });
    backend.routes.set('POST /auth/logout', () => ({ status: 204 }));
    const refreshing = refreshTokens(undefined, options);
    await settle();
    await logout({ ...options, redirectTo: null });
    gate.resolve();
    await expect(refreshing).rejects.toThrow('会话已变更，忽略旧续期响应');
    expect(readTokens()).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBeNull();
  });

  it('ends the session on 401 and keeps it on 503', async () => {
    await storeTokens(tokens());
    backend.routes.set('POST /auth/refresh', () => ({ status: 503, body: { message: 'maintenance' } }));
    await expect(refreshTokens(undefined, options)).rejects.toThrow('会话续期暂时失败（HTTP 503），请稍后重试');
    expect(readTokens()).not.toBeNull();
    backend.routes.set('POST /auth/refresh', () => ({ status: 401, body: { message: 'expired' } }));
    await expect(refreshTokens(undefined, options)).rejects.toThrow('会话已过期，请重新登录');
    expect(readTokens()).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBeNull();
  });

  it('refreshes from a remembered refresh token after a restart', async () => {
    localStorage.setItem('refresh_token', 'remembered');
    localStorage.setItem('selected_org_id', 'org-9');
    backend.routes.set('POST /auth/refresh', () => ({ status: 200, body: { ...refreshAnswer, org_id: undefined, scopes: ['x:y:z'] } }));
    await expect(restoreSession(options)).resolves.toBe(true);
    expect(backend.seen[0].body).toEqual({ organizationId: 'org-9', refreshToken: 'remembered' });
    expect(readTokens()).toMatchObject({ orgId: 'org-9', scopes: ['x:y:z'] });
  });

  it('restoreSession answers false without tokens or refresh token, and on a failed refresh', async () => {
    await expect(restoreSession(options)).resolves.toBe(false);
    localStorage.setItem('refresh_token', 'r');
    backend.routes.set('POST /auth/refresh', () => ({ status: 500 }));
    await expect(restoreSession(options)).resolves.toBe(false);
  });
});

describe('keep-alive', () => {
  it.each([
    ['4 minutes left refreshes', 4 * 60_000, 1],
    ['6 minutes left does nothing', 6 * 60_000, 0],
  ])('%s', async (_label, left, requests) => {
    await storeTokens(tokens({ expiresAt: Date.now() + left }));
    backend.routes.set('POST /auth/refresh', () => ({ status: 200, body: refreshAnswer }));
    keepAliveTick(options);
    await settle(100);
    expect(backend.seen.filter((r) => r.path === '/auth/refresh')).toHaveLength(requests);
  });

  it('ignores a failing refresh', async () => {
    await storeTokens(tokens({ expiresAt: Date.now() + 60_000 }));
    backend.routes.set('POST /auth/refresh', () => ({ status: 503 }));
    keepAliveTick(options);
    await settle(100);
    expect(readTokens()).not.toBeNull();
  });
});

describe('logout', () => {
  it('revokes the refresh token while the console still holds it, then clears and navigates to /login', async () => {
    await storeTokens(tokens());
    let heldDuringRevoke: TokenSet | null = null;
    backend.routes.set('POST /auth/logout', () => {
      heldDuringRevoke = readTokens();
      return { status: 204 };
    });
    const afterClear = vi.fn();
    await logout({ ...options, onAfterClear: afterClear });
    expect(backend.seen.find((r) => r.path === '/auth/logout')?.body).toEqual({ refreshToken: 'r1' });
    expect(heldDuringRevoke).not.toBeNull();
    expect(readTokens()).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBeNull();
    expect(afterClear).toHaveBeenCalledOnce();
    expect(windowNavigation.assign).toHaveBeenCalledWith('/login');
  });

  it.each([
    ['answers 500', () => ({ status: 500 })],
    ['never answers', () => new Promise<never>(() => undefined)],
  ])('still signs out locally when the service %s', async (_label, route) => {
    vi.spyOn(signOutSettings, 'revokeTimeoutMs', 'get').mockReturnValue(50);
    await storeTokens(tokens());
    backend.routes.set('POST /auth/logout', route);
    await logout(options);
    expect(readTokens()).toBeNull();
    expect(windowNavigation.assign).toHaveBeenCalledWith('/login');
  });

  it('starts no renewal while the revoke is on its way', async () => {
    await storeTokens(tokens({ expiresAt: Date.now() + 60_000 }));
    const gate = deferred<void>();
    backend.routes.set('POST /auth/logout', async () => {
      await gate.promise;
      return { status: 204 };
    });
    backend.routes.set('POST /auth/refresh', () => ({ status: 200, body: refreshAnswer }));
    const signingOut = logout({ ...options, redirectTo: null });
    await settle(50);
    await expect(refreshTokens(undefined, options)).rejects.toThrow('会话已变更，忽略旧续期请求');
    gate.resolve();
    await signingOut;
    expect(backend.seen.filter((r) => r.path === '/auth/refresh')).toHaveLength(0);
    expect(readTokens()).toBeNull();
  });

  it('fails without touching local state or the service when the host cannot clear', async () => {
    const host = new FakeHost().install();
    await storeTokens(tokens());
    host.failures.set('clear_session_credential', ['permission denied']);
    await expect(logout(options)).rejects.toThrow('permission denied');
    expect(readTokens()).not.toBeNull();
    expect(backend.seen.map((r) => r.path)).not.toContain('/auth/logout');
    expect(windowNavigation.assign).not.toHaveBeenCalled();
  });
});

describe('password sign-in', () => {
  const answer = (scopes: string[]) => ({
    status: 200,
    body: { access_token: makeJwt({ sub: 'u1' }), refresh_token: 'r', expires_in: 60, org_id: 'o', scopes },
  });

  it('posts the credentials with the product and builds the token set', async () => {
    backend.routes.set('POST /auth/headless-login', () => answer(['launcher:monetization:read']));
    const set = await passwordLogin({ companyName: 'Acme', username: 'alice', password: ' pw ' }, options);
    expect(backend.seen[0].body).toEqual({ companyName: 'Acme', username: 'alice', password: ' pw ', productId: 'monetization' });
    expect(set).toMatchObject({ refreshToken: 'r', idToken: '', orgId: 'o', scopes: ['launcher:monetization:read'] });
  });

  it.each<[string, { status: number; body?: unknown }, string]>([
    ['no product scope', answer(['monetization:revenue:read']), '当前账号未获授权使用此应用，请联系管理员单独授权。'],
    ['service message', { status: 401, body: { message: '密码错误' } }, '密码错误'],
    ['no message', { status: 500 }, '登录失败，请检查公司名称、用户名和密码'],
  ])('fails with %s', async (_label, reply, message) => {
    backend.routes.set('POST /auth/headless-login', () => reply);
    await expect(passwordLogin({ companyName: 'A', username: 'b', password: 'c' }, options)).rejects.toThrow(message);
  });

  it('accepts platform:admin', async () => {
    backend.routes.set('POST /auth/headless-login', () => answer(['platform:admin']));
    await expect(passwordLogin({ companyName: 'A', username: 'b', password: 'c' }, options)).resolves.toBeDefined();
  });
});

describe('product access', () => {
  it.each<[string, { status: number; body?: unknown }, string | null]>([
    ['granted', { status: 200, body: { productId: 'monetization', authorized: true } }, null],
    ['403', { status: 403, body: { message: 'no' } }, '当前账号未获授权使用此应用，请联系管理员单独授权。'],
    ['500', { status: 500 }, '暂时无法验证应用授权，请重试。'],
    ['authorized as text', { status: 200, body: { productId: 'monetization', authorized: 'true' } }, '应用授权验证失败，请重试。'],
    ['other product', { status: 200, body: { productId: 'launcher', authorized: true } }, '应用授权验证失败，请重试。'],
  ])('%s', async (_label, reply, message) => {
    await storeTokens(tokens());
    backend.routes.set('GET /platform/products/monetization/access', () => reply);
    const check = checkProductAccess('monetization', undefined, options);
    if (message === null) await expect(check).resolves.toBeUndefined();
    else await expect(check).rejects.toThrow(message);
    expect(backend.seen[0].headers).toMatchObject({ authorization: `Bearer ${tokens().accessToken}`, 'x-enterprise-id': 'org-1' });
  });
});

describe('authFetch', () => {
  it('joins paths with one slash and keeps identity headers on the API origin', async () => {
    await storeTokens(tokens());
    backend.routes.set('GET /x', () => ({ status: 200, body: {} }));
    await authFetch('x', {}, { apiBase: backend.apiBase + '/' });
    expect(backend.seen[0].path).toBe('/x');
    expect(backend.seen[0].headers.authorization).toMatch(/^Bearer /);

    const calls: RequestInit[] = [];
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (_u, init) => {
      calls.push(init ?? {});
      return new Response('{}');
    });
    await authFetch('https://elsewhere.example/collect', {}, options);
    fetchSpy.mockRestore();
    const headers = new Headers(calls[0].headers);
    expect(headers.has('Authorization')).toBe(false);
    expect(headers.has('X-Enterprise-Id')).toBe(false);
  });
});
