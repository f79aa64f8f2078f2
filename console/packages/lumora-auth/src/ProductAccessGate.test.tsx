import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider, useAuth } from './AuthProvider';
import { ProductAccessGate } from './ProductAccessGate';
import { RequireAuth } from './RequireAuth';
import { windowNavigation } from './session';
import { deferred, makeJwt } from './testing/fixtures';
import { withTestBackend } from './testing/suite';
import { storeTokens } from './tokenStore';

const backend = withTestBackend();

beforeEach(() => {
  vi.spyOn(windowNavigation, 'assign').mockImplementation(() => undefined);
});
afterEach(() => vi.useRealTimers());

const ACCESS = 'GET /platform/products/monetization/access';

async function signIn() {
  await storeTokens({
    accessToken: makeJwt({ sub: 'u1' }),
    refreshToken: 'r1',
    idToken: '',
    expiresAt: Date.now() + 3600_000,
    orgId: 'org-1',
    scopes: ['platform:monetization:read'],
  });
}

function renderGate() {
  return render(
    <ProductAccessGate productId="monetization" apiBase={backend.apiBase}>
      <AuthProvider apiBase={backend.apiBase}>
        <RequireAuth fallback={<div>login screen</div>}>
          <div>console</div>
        </RequireAuth>
      </AuthProvider>
    </ProductAccessGate>,
  );
}

describe('ProductAccessGate', () => {
  it('shows the checking screen until the restore finished, then the login screen to a signed-out user', async () => {
    renderGate();
    expect(screen.getByText('正在验证应用授权')).toBeInTheDocument();
    expect(screen.getByText('请稍候…')).toBeInTheDocument();
    await screen.findByText('login screen');
    expect(backend.seen.filter((r) => r.path.includes('/access'))).toHaveLength(0);
  });

  it('lets a granted account in', async () => {
    await signIn();
    backend.routes.set(ACCESS, () => ({ status: 200, body: { productId: 'monetization', authorized: true } }));
    renderGate();
    await screen.findByText('console');
  });

  it('shows a refusal with its two buttons; rechecking can let the account in', async () => {
    await signIn();
    backend.routes.set(ACCESS, () => ({ status: 403, body: { message: 'no' } }));
    renderGate();
    await screen.findByText('无法进入此应用');
    expect(screen.getByText('当前账号未获授权使用此应用，请联系管理员单独授权。')).toBeInTheDocument();
    backend.routes.set(ACCESS, () => ({ status: 200, body: { productId: 'monetization', authorized: true } }));
    fireEvent.click(screen.getByRole('button', { name: '重新检查' }));
    await screen.findByText('console');
  });

  it('signs out from the refusal screen', async () => {
    await signIn();
    backend.routes.set(ACCESS, () => ({ status: 403 }));
    backend.routes.set('POST /auth/logout', () => ({ status: 204 }));
    renderGate();
    fireEvent.click(await screen.findByRole('button', { name: '退出当前账号' }));
    await waitFor(() => expect(windowNavigation.assign).toHaveBeenCalledWith('/login'));
  });

  it('refuses with the time-out text when the check takes longer than 10 s', async () => {
    await signIn();
    const hold = deferred<{ status: number }>();
    backend.routes.set(ACCESS, () => hold.promise);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    renderGate();
    // Testing Library's waitFor cannot poll under fake timers: let real I/O run between checks instead.
    const until = async (condition: () => boolean) => {
      for (let i = 0; i < 2000 && !condition(); i++) await act(() => new Promise<void>((r) => setImmediate(r)));
      expect(condition()).toBe(true);
    };
    await until(() => backend.seen.some((r) => r.path.includes('/access')));
    expect(screen.getByText('正在验证应用授权')).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(9_999));
    expect(screen.queryByText('应用授权验证超时，请重试。')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    await until(() => screen.queryByText('应用授权验证超时，请重试。') !== null);
    expect(screen.getByRole('button', { name: '重新检查' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '退出当前账号' })).toBeInTheDocument();
    hold.resolve({ status: 500 });
  });
});

describe('useAuth', () => {
  it('must be used inside AuthProvider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => renderHook(() => useAuth())).toThrow('useAuth() must be called inside <AuthProvider>');
  });

  it('signs in with a password and sets the error on failure', async () => {
    backend.routes.set('POST /auth/headless-login', () => ({
      status: 200,
      body: { access_token: makeJwt({ sub: 'u1' }), refresh_token: 'r', expires_in: 3600, org_id: 'o', scopes: ['platform:admin'] },
    }));
    const { result } = renderHook(() => useAuth(), {
      wrapper: ({ children }) => <AuthProvider apiBase={backend.apiBase}>{children}</AuthProvider>,
    });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    await act(() => result.current.login({ companyName: 'Acme', username: 'alice', password: 'pw' }));
    expect(result.current).toMatchObject({ isAuthenticated: true, displayName: 'Acme · alice', error: null });
    expect(sessionStorage.getItem('lumora_auth_source')).toBe('login');

    backend.routes.set('POST /auth/headless-login', () => ({ status: 401, body: { message: '密码错误' } }));
    await act(() => result.current.login({ companyName: 'A', username: 'b', password: 'c' }).catch(() => undefined));
    expect(result.current.error).toBe('密码错误');
  });
});

describe('UserKeyedRemount', () => {
  it('mounts its children afresh for another user, not for refreshed tokens of the same user', async () => {
    const { UserKeyedRemount } = await import('./UserKeyedRemount');
    const { useEffect } = await import('react');
    let mounts = 0;
    function Child() {
      useEffect(() => {
        mounts += 1;
      }, []);
      return <div>child</div>;
    }
    render(
      <UserKeyedRemount>
        <Child />
      </UserKeyedRemount>,
    );
    await signIn();
    await waitFor(() => expect(mounts).toBe(2));
    await act(() =>
      storeTokens({ accessToken: makeJwt({ sub: 'u1' }), refreshToken: 'r2', idToken: '', expiresAt: Date.now() + 7200_000, orgId: 'org-1' }),
    );
    expect(mounts).toBe(2);
    await act(() =>
      storeTokens({ accessToken: makeJwt({ sub: 'u1' }), refreshToken: 'r3', idToken: '', expiresAt: Date.now() + 7200_000, orgId: 'org-2' }),
    );
    expect(mounts).toBe(3);
  });
});
