import { act, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider } from './AuthProvider';
import { ConsoleSsoResultPage } from './consoleScreens';
import { HostBridgeListener } from './HostBridgeListener';
import { invokeHostCommand, pushSessionToHost, type HostCommandName } from './hostCalls';
import { readHostGuard } from './hostSync';
import { exchangeLauncherHandoff, listenHostSessionEvents, refreshTokens, restoreSession } from './session';
import { deferred, FakeHost, makeJwt, settle } from './testing/fixtures';
import { beginSsoState } from './ssoState';
import { withTestBackend } from './testing/suite';
import { isAuthenticated, readTokens, storeTokens } from './tokenStore';
import type { TokenSet } from './types';

const backend = withTestBackend();
let host: FakeHost;

beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => {
  vi.useRealTimers();
  FakeHost.uninstall();
});

const u1 = makeJwt({ sub: 'u1' });
const u2 = makeJwt({ sub: 'u2' });

function tokens(overrides: Partial<TokenSet> = {}): TokenSet {
  return { accessToken: u1, refreshToken: 'r1', idToken: '', expiresAt: Date.now() + 3600_000, orgId: 'org-1', scopes: ['s:a:b'], ...overrides };
}

describe('host call queue', () => {
  it('retries "session lock busy" after 100 ms and 200 ms, then succeeds', async () => {
    vi.useFakeTimers();
    host.failures.set('write_session_credential', ['session lock busy', 'session lock busy']);
    let done = false;
    const push = pushSessionToHost(tokens()).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(99);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await push;
    expect(done).toBe(true);
    expect(host.callNames()).toEqual(['write_session_credential', 'write_session_credential', 'write_session_credential']);
    expect(host.record?.accessToken).toBe(u1);
  });

  it('gives up after the third busy answer and passes other errors at once', async () => {
    vi.useFakeTimers();
    host.failures.set('write_session_credential', ['session lock busy', 'session lock busy', 'session lock busy']);
    const failing = pushSessionToHost(tokens()).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(300);
    await expect(failing).resolves.toBe('session lock busy');
    host.failures.set('clear_session_credential', ['session io: gone']);
    await expect(invokeHostCommand('clear_session_credential')).rejects.toThrow('session io: gone');
    expect(host.calls.filter((c) => c.name === 'clear_session_credential')).toHaveLength(1);
  });

  it('treats a missing command as success and runs calls in order', async () => {
    // A name the fake host lacks stands for a command an older host does not have yet.
    await expect(invokeHostCommand('set_window_title' as HostCommandName)).resolves.toBeUndefined();
    const order: string[] = [];
    const slow = deferred<void>();
    const original = host.invoke.bind(host);
    host.invoke = async (name, args) => {
      if (name === 'write_session_credential') await slow.promise;
      order.push(name);
      return original(name, args);
    };
    const first = pushSessionToHost(tokens());
    const second = invokeHostCommand('clear_session_credential');
    await settle(10);
    slow.resolve();
    await Promise.all([first, second]);
    expect(order).toEqual(['write_session_credential', 'clear_session_credential']);
    expect(host.loggedOut).toBe(true);
  });

  it('does nothing outside the host', async () => {
    FakeHost.uninstall();
    await expect(pushSessionToHost(tokens())).resolves.toBeUndefined();
    await expect(readHostGuard()).resolves.toBeNull();
    expect(host.calls).toHaveLength(0);
  });
});

describe('syncing with the host session', () => {
  it('clears the tokens when the host shows another app signed out', async () => {
    await storeTokens(tokens());
    host.record = null;
    host.loggedOut = true;
    await expect(restoreSession()).resolves.toBe(false);
    expect(readTokens()).toBeNull();
  });

  it('writes the local tokens back with the all-null guard when the host has no session', async () => {
    await storeTokens(tokens());
    host.record = null;
    host.calls.length = 0;
    await expect(restoreSession()).resolves.toBe(true);
    const write = host.calls.find((c) => c.name === 'write_session_credential');
    expect(write?.args?.expectedSession).toEqual({ accessToken: null, refreshToken: null, userKey: null, updatedAt: null });
    expect(host.credential()?.accessToken).toBe(u1);
  });

  it('replaces the tokens with another user signed in elsewhere, clearing first', async () => {
    await storeTokens(tokens());
    const users: Array<string | null> = [];
    const { onUserChanged } = await import('./tokenStore');
    const stop = onUserChanged((next) => users.push(next));
    host.record = { ...host.record!, accessToken: u2, refreshToken: 'r9', userKey: 'u2:org-1', updatedAt: 99 };
    await expect(restoreSession()).resolves.toBe(true);
    stop();
    expect(readTokens()).toMatchObject({ accessToken: u2, refreshToken: 'r9', idToken: '' });
    expect(users).toEqual([null, 'u2:org-1']);
  });

  it('follows host events until stopped', async () => {
    await storeTokens(tokens());
    const stop = await listenHostSessionEvents();
    host.record = null;
    host.loggedOut = true;
    host.emit('lumora-session-changed', null);
    await waitFor(() => expect(readTokens()).toBeNull());
    stop();
    expect(host.handlers.get('lumora-session-changed')?.size).toBe(0);
    expect(host.handlers.get('lumora-identity-changed')?.size).toBe(0);
  });

  it('refuses a guard when the host holds another user, clearing local tokens', async () => {
    await storeTokens(tokens());
    host.record = { ...host.record!, accessToken: u2, userKey: 'u2:org-1' };
    await expect(readHostGuard()).rejects.toThrow('session changed');
    expect(readTokens()).toBeNull();
  });
});

describe('renewal with the host', () => {
  it('adopts a newer credential of the same user without a network request', async () => {
    await storeTokens(tokens({ expiresAt: Date.now() + 60_000 }));
    const later = Date.now() + 3600_000;
    host.record = { ...host.record!, refreshToken: 'r-new', expiresAt: later, updatedAt: 50 };
    const result = await refreshTokens(undefined, { apiBase: backend.apiBase });
    expect(result).toMatchObject({ refreshToken: 'r-new', expiresAt: later });
    expect(backend.seen).toHaveLength(0);
  });

  it.each<[string, (r: NonNullable<FakeHost['record']>) => Partial<NonNullable<FakeHost['record']>>, string | undefined]>([
    ['for another organization than requested', () => ({}), 'org-2'],
    ['with an earlier expiry', () => ({ expiresAt: 5 }), undefined],
    ['with the same refresh token', () => ({}), undefined],
  ])('does not adopt a credential %s and refreshes with the guard', async (_label, change, orgArg) => {
    await storeTokens(tokens({ expiresAt: Date.now() + 60_000 }));
    host.record = { ...host.record!, expiresAt: Date.now() + 3600_000, refreshToken: 'r-new', ...change(host.record!) };
    if (_label === 'with the same refresh token') host.record.refreshToken = 'r1';
    const before = { ...host.record };
    backend.routes.set('POST /auth/refresh', () => ({
      status: 200,
      body: { access_token: u1, refresh_token: 'r2', expires_in: 3600, org_id: 'org-1' },
    }));
    const result = await refreshTokens(orgArg, { apiBase: backend.apiBase });
    expect(backend.seen).toHaveLength(1);
    expect(backend.seen[0].body).toMatchObject({ organizationId: orgArg ?? 'org-1' });
    expect(result.refreshToken).toBe('r2');
    const write = host.calls.filter((c) => c.name === 'write_session_credential').at(-1);
    expect(write?.args?.expectedSession).toMatchObject({ refreshToken: before.refreshToken, updatedAt: before.updatedAt });
    expect(host.record?.refreshToken).toBe('r2');
  });
});

describe('launcher hand-off', () => {
  const ticket = 'a'.repeat(40);
  const answer = (extra: Record<string, unknown> = {}) => ({
    status: 200,
    body: { access_token: u1, refresh_token: 'rh', expires_in: 3600, org_id: 'org-1', scopes: ['launcher:monetization:read'], ...extra },
  });
  const options = () => ({ apiBase: backend.apiBase });

  it('signs in with a guarded push', async () => {
    backend.routes.set('POST /auth/launcher-handoff', () => answer());
    await expect(exchangeLauncherHandoff(ticket, options())).resolves.toBe(true);
    expect(backend.seen[0].body).toEqual({ ticket, productId: 'monetization' });
    expect(readTokens()).toMatchObject({ refreshToken: 'rh', orgId: 'org-1' });
    expect(host.calls.find((c) => c.name === 'write_session_credential')?.args?.expectedSession).toEqual({
      accessToken: null,
      refreshToken: null,
      userKey: null,
      updatedAt: null,
    });
  });

  it.each<[string, () => void, Record<string, unknown>]>([
    ['the host shows another user', () => (host.record = { ...host.record!, accessToken: u2, userKey: 'u2:org-1' }), {}],
    ['the host shows a sign-out', () => (host.loggedOut = true), {}],
    ['the answer lacks org_id', () => undefined, { org_id: '' }],
    ['expires_at lies in the past', () => undefined, { expires_at: Date.now() - 1000 }],
    ['no product scope', () => undefined, { scopes: ['monetization:revenue:read'] }],
  ])('answers false when %s', async (_label, arrange, extra) => {
    host.record = {
      accessToken: u2,
      refreshToken: 'rx',
      idToken: null,
      expiresAt: Date.now() + 3600_000,
      orgId: 'org-1',
      userKey: 'u2:org-1',
      scopes: [],
      updatedBy: 'other',
      updatedAt: 7,
    };
    if (_label !== 'the host shows another user') host.record = null;
    arrange();
    if (host.loggedOut) host.record = null;
    const before = host.record ? { ...host.record } : null;
    backend.routes.set('POST /auth/launcher-handoff', () => answer(extra));
    await expect(exchangeLauncherHandoff(ticket, options())).resolves.toBe(false);
    expect(host.record).toEqual(before);
    expect(readTokens()).toBeNull();
  });

  it('still signs in outside the host, without a push', async () => {
    FakeHost.uninstall();
    backend.routes.set('POST /auth/launcher-handoff', () => answer({ expires_at: Date.now() + 60_000, expires_in: undefined }));
    await expect(exchangeLauncherHandoff(ticket, options())).resolves.toBe(true);
    expect(isAuthenticated()).toBe(true);
    expect(host.calls).toHaveLength(0);
  });
});

describe('HostBridgeListener', () => {
  function Where() {
    const location = useLocation();
    return <div data-testid="where">{location.pathname + location.search}</div>;
  }

  function renderListener() {
    return render(
      <MemoryRouter initialEntries={['/start']}>
        <AuthProvider apiBase={backend.apiBase}>
          <HostBridgeListener apiBase={backend.apiBase} />
          <Routes>
            <Route path="*" element={<Where />} />
          </Routes>
        </AuthProvider>
      </MemoryRouter>,
    );
  }

  it('follows every queued SSO result at start; the last one stays', async () => {
    host.ssoQueue.push('ok=1&ticket=t1', 'ok=1&ticket=t2');
    renderListener();
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/sso/result?ok=1&ticket=t2'));
    expect(host.ssoQueue).toHaveLength(0);
  });

  it('takes the queue on an event and never replays an item already handed out', async () => {
    const view = renderListener();
    await waitFor(() => expect(host.handlers.get('sso-result')?.size).toBe(1));
    host.ssoQueue.push('ok=0&reason=left');
    act(() => host.emit('sso-result', 'ok=0&reason=left'));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/sso/result?ok=0&reason=left'));
    expect(host.ssoQueue).toHaveLength(0);
    view.unmount();
    // After a remount (user change, sign-out, reload) nothing comes back.
    renderListener();
    await settle(50);
    expect(screen.getByTestId('where').textContent).toBe('/start');
  });

  it('ignores an event whose item another take already handed out, but shows an empty result', async () => {
    renderListener();
    await waitFor(() => expect(host.handlers.get('sso-result')?.size).toBe(1));
    act(() => host.emit('sso-result', 'ok=1&ticket=gone'));
    await settle(50);
    expect(screen.getByTestId('where').textContent).toBe('/start');
    act(() => host.emit('sso-result', ''));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/sso/result'));
  });

  it.each([
    ['started in this window is exchanged', () => beginSsoState(), true],
    ['with a foreign state is refused unexchanged', () => (beginSsoState(), 'x'.repeat(43)), false],
  ])('a deep-linked SSO result %s', async (_label, state, exchanged) => {
    backend.routes.set('POST /auth/sso/exchange', () => ({
      status: 200,
      body: { access_token: u1, refresh_token: 'rs', expires_in: 3600, org_id: 'org-1', scopes: ['platform:admin'] },
    }));
    host.ssoQueue.push(`ok=1&ticket=${exchanged ? 'own' : 'foreign'}&state=${state()}`);
    render(
      <MemoryRouter initialEntries={['/start']}>
        <AuthProvider apiBase={backend.apiBase}>
          <HostBridgeListener apiBase={backend.apiBase} />
          <Routes>
            <Route path="/sso/result" element={<ConsoleSsoResultPage apiBase={backend.apiBase} />} />
            <Route path="*" element={<Where />} />
          </Routes>
        </AuthProvider>
      </MemoryRouter>,
    );
    if (exchanged) {
      await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/'));
      expect(readTokens()?.refreshToken).toBe('rs');
    } else {
      expect(await screen.findByRole('alert')).toHaveTextContent('此登录结果不是本窗口发起的 SSO 登录');
      expect(backend.seen.map((r) => r.path)).not.toContain('/auth/sso/exchange');
      expect(readTokens()).toBeNull();
    }
  });

  it('signs in with a queued hand-off ticket and goes home', async () => {
    backend.routes.set('POST /auth/launcher-handoff', () => ({
      status: 200,
      body: { access_token: u1, refresh_token: 'rh', expires_in: 3600, org_id: 'org-1', scopes: ['platform:admin'] },
    }));
    backend.routes.set('POST /auth/refresh', () => ({ status: 401 }));
    renderListener();
    await waitFor(() => expect(host.handlers.get('launcher-handoff')?.size).toBe(1));
    host.handoffQueue.push('b'.repeat(40));
    act(() => host.emit('launcher-handoff', 'b'.repeat(40)));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/'));
    expect(readTokens()?.refreshToken).toBe('rh');
    expect(backend.seen.filter((r) => r.path === '/auth/launcher-handoff')).toHaveLength(1);
  });
});

describe('HostBridgeListener under a development double mount', () => {
  it('loses no queued item', async () => {
    const { StrictMode } = await import('react');
    function Where() {
      const location = useLocation();
      return <div data-testid="where">{location.pathname + location.search}</div>;
    }
    host.ssoQueue.push('ok=1&ticket=t9');
    render(
      <StrictMode>
        <MemoryRouter initialEntries={['/start']}>
          <AuthProvider apiBase={backend.apiBase}>
            <HostBridgeListener apiBase={backend.apiBase} />
            <Routes>
              <Route path="*" element={<Where />} />
            </Routes>
          </AuthProvider>
        </MemoryRouter>
      </StrictMode>,
    );
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/sso/result?ok=1&ticket=t9'));
    expect(host.calls.filter((c) => c.name === 'take_pending_sso_results')).toHaveLength(1);
  });
});
