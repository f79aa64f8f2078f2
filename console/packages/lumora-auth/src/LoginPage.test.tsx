import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { LoginPage, LOGIN_STYLE_ID } from './LoginPage';
import { addHistory, listHistoryCompanies, savePassword } from './loginHistory';
import { passwordKeyVault } from './passwordKeyVault';
import { windowNavigation } from './session';
import { SsoResultPage, safeReturnPath } from './SsoResultPage';
import { beginSsoState } from './ssoState';
import { makeJwt, settle } from './testing/fixtures';
import { storeTokens } from './tokenStore';
import { withTestBackend } from './testing/suite';

const backend = withTestBackend();

beforeEach(() => {
  vi.spyOn(windowNavigation, 'assign').mockImplementation(() => undefined);
});

function renderLogin(overrides: Partial<Parameters<typeof LoginPage>[0]> = {}) {
  const onSubmit = vi.fn(async () => undefined);
  const prompt = vi.fn(async (save: () => Promise<void>) => save());
  const complete = vi.fn();
  const view = render(
    <LoginPage
      appName="Lumora Monetization"
      brandGradient={['#9A7831', '#75602F']}
      onSubmit={onSubmit}
      onSavePasswordPrompt={prompt}
      onLoginComplete={complete}
      ssoProviders={['feishu', 'dingtalk', 'wecom']}
      ssoApiBase={backend.apiBase}
      ssoApp="monetization"
      {...overrides}
    />,
  );
  return { onSubmit, prompt, complete, ...view };
}

const field = (name: string) => document.querySelector(`input[name="${name}"]`) as HTMLInputElement;

// The HeroUI form is slow to drive under jsdom on a busy machine; give these room.
describe('LoginPage', { timeout: 30_000 }, () => {
  it('submits trimmed company and user with the password as typed, remembers them and offers to save once', async () => {
    const user = userEvent.setup({ delay: null });
    const { onSubmit, prompt, complete, unmount } = renderLogin();
    expect(document.getElementById(LOGIN_STYLE_ID)).not.toBeNull();
    await user.type(field('company'), '  Acme ');
    await user.type(field('username'), ' alice ');
    await user.type(field('password'), ' pw ');
    await user.click(screen.getByTestId('login-submit'));
    await waitFor(() => expect(complete).toHaveBeenCalledOnce());
    expect(onSubmit).toHaveBeenCalledWith('Acme', 'alice', ' pw ');
    expect(prompt).toHaveBeenCalledOnce();
    expect(listHistoryCompanies()).toEqual(['Acme']);
    unmount();
    expect(document.getElementById(LOGIN_STYLE_ID)).toBeNull();

    // Next visit: preset from the history with the saved password; no second question.
    const again = renderLogin();
    await waitFor(() => expect(field('password').value).toBe(' pw '));
    expect(field('username').value).toBe('alice');
    expect(screen.getByText('已保存密码 · 点击清除')).toBeInTheDocument();
    await user.click(screen.getByTestId('login-submit'));
    await waitFor(() => expect(again.complete).toHaveBeenCalledOnce());
    expect(again.prompt).not.toHaveBeenCalled();
  });

  it('asks for every field and shows a failed sign-in', async () => {
    const user = userEvent.setup({ delay: null });
    const onSubmit = vi.fn(async () => {
      throw new Error('密码错误');
    });
    renderLogin({ onSubmit });
    fireEvent.submit(field('password').closest('form')!);
    expect(screen.getByTestId('login-error')).toHaveTextContent('请填写所有字段');
    expect(screen.getByTestId('login-submit')).toBeDisabled();
    await user.type(field('company'), 'Acme');
    await user.type(field('username'), 'alice');
    await user.type(field('password'), 'x');
    await user.click(screen.getByTestId('login-submit'));
    await waitFor(() => expect(screen.getByTestId('login-error')).toHaveTextContent('密码错误'));
    expect(field('company').value).toBe('Acme');
  });

  it('hides the password form for a company with enforced SSO, and shows it again when the company is cleared', async () => {
    backend.routes.set('GET /auth/sso/enforce-status', (request) => ({
      status: 200,
      body: { enforced: request.path.includes('company=Strict%20Co'), provider: 'feishu' },
    }));
    const user = userEvent.setup({ delay: null });
    renderLogin();
    await user.type(field('company'), 'Strict Co');
    expect(await screen.findByTestId('login-enforced-hint', {}, { timeout: 3000 })).toHaveTextContent(
      '该企业已启用强制 SSO 登录,请使用下方第三方账号登录',
    );
    expect(screen.queryByTestId('login-submit')).toBeNull();
    expect(backend.seen.filter((r) => r.path.startsWith('/auth/sso/enforce-status'))).toHaveLength(1);
    await user.clear(field('company'));
    expect(screen.queryByTestId('login-enforced-hint')).toBeNull();
    expect(screen.getByTestId('login-submit')).toBeInTheDocument();
  });

  it('starts SSO only with a company, with returnTo, slug, app and a fresh state in this order', async () => {
    const user = userEvent.setup({ delay: null });
    renderLogin();
    await user.click(screen.getByTestId('login-sso-feishu'));
    expect(screen.getByTestId('login-error')).toHaveTextContent('请先输入公司名称,再使用第三方账号登录');
    expect(windowNavigation.assign).not.toHaveBeenCalled();
    await user.type(field('company'), 'Acme Co');
    await user.click(screen.getByTestId('login-sso-feishu'));
    expect(windowNavigation.assign).toHaveBeenCalledWith(
      `${backend.apiBase}/auth/sso/feishu/authorize?returnTo=${encodeURIComponent(window.location.origin)}&slug=Acme+Co&app=monetization&state=${sessionStorage.getItem('lumora_sso_state')}`,
    );
    expect(sessionStorage.getItem('lumora_sso_state')).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(screen.getByTestId('login-sso-dingtalk')).toBeDisabled();
  });

  it('forgets the history and the form', async () => {
    addHistory('Acme', 'alice');
    await savePassword('Acme', 'alice', 'pw');
    const user = userEvent.setup({ delay: null });
    renderLogin();
    await waitFor(() => expect(field('password').value).toBe('pw'));
    await user.click(screen.getByRole('button', { name: '清除本设备登录历史' }));
    expect(listHistoryCompanies()).toEqual([]);
    expect(field('company').value).toBe('');
    await expect(passwordKeyVault.vault.read()).resolves.toBeNull();
  });
});

describe('SsoResultPage', () => {
  const exchangeAnswer = (extra: Record<string, unknown> = {}) => ({
    status: 200,
    body: { access_token: makeJwt({ sub: 'u1' }), refresh_token: 'r', expires_in: 3600, org_id: 'o', scopes: ['platform:admin'], email: 'a@b.c', ...extra },
  });

  it('shows a success reason without any request', async () => {
    const onNavigate = vi.fn();
    render(<SsoResultPage apiBase={backend.apiBase} onNavigate={onNavigate} search="?ok=1&reason=linked&returnTo=%2Freport" />);
    expect(screen.getByText('飞书绑定成功')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: '返回' }));
    expect(onNavigate).toHaveBeenCalledWith('/report', { replace: true });
    await settle();
    expect(backend.seen).toHaveLength(0);
  });

  it.each([
    ['?ok=0&reason=left&email=x%40y.z', '员工已离职,无权登录'],
    ['?ok=0&reason=strange', 'SSO 登录失败'],
    ['?ok=true&ticket=t-1', 'SSO 登录失败'],
  ])('shows the error of %s with a way back to the login', async (search, text) => {
    const onNavigate = vi.fn();
    render(<SsoResultPage apiBase={backend.apiBase} onNavigate={onNavigate} search={search} />);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    fireEvent.click(screen.getByRole('button', { name: '返回登录' }));
    expect(onNavigate).toHaveBeenCalledWith('/login', { replace: true });
    await settle();
    expect(backend.seen).toHaveLength(0);
  });

  it('exchanges one ticket once, however often the page mounts, and goes to the org selection with enterprise_id', async () => {
    backend.routes.set('POST /auth/sso/exchange', () => exchangeAnswer({ enterprise_id: 'e1' }));
    const received = vi.fn();
    const onNavigate = vi.fn();
    const search = `?ok=1&ticket=tk-1&returnTo=%2Freport&state=${beginSsoState()}`;
    const props = { apiBase: backend.apiBase, onNavigate, onTokenReceived: received, orgSelectPath: '/', search };
    const first = render(<SsoResultPage {...props} />);
    expect(screen.getByText('正在完成 SSO 登录...')).toBeInTheDocument();
    first.unmount();
    render(<SsoResultPage {...props} />);
    await waitFor(() => expect(onNavigate).toHaveBeenCalledWith('/', { replace: true }));
    expect(backend.seen.filter((r) => r.path === '/auth/sso/exchange')).toHaveLength(1);
    expect(backend.seen[0].body).toEqual({ ticket: 'tk-1', productId: 'monetization' });
    expect(received).toHaveBeenCalledOnce();
  });

  it('follows a safe returnTo after a successful exchange and shows a refusal', async () => {
    backend.routes.set('POST /auth/sso/exchange', (r) =>
      (r.body as { ticket: string }).ticket === 'tk-bad' ? { status: 400, body: { message: '票据已失效' } } : exchangeAnswer(),
    );
    const onNavigate = vi.fn();
    render(<SsoResultPage apiBase={backend.apiBase} onNavigate={onNavigate} search={`?ok=1&ticket=tk-2&returnTo=https%3A%2F%2Fevil.example%2Fx&state=${beginSsoState()}`} />);
    await waitFor(() => expect(onNavigate).toHaveBeenCalledWith('/', { replace: true }));
    render(<SsoResultPage apiBase={backend.apiBase} onNavigate={onNavigate} search={`?ok=1&ticket=tk-bad&state=${beginSsoState()}`} />);
    expect(await screen.findByText('票据已失效')).toBeInTheDocument();
  });

  it.each([
    ['without a state', () => ''],
    ['with another state', () => '&state=' + 'A'.repeat(43)],
    ['when this window started no sign-in', () => (sessionStorage.clear(), '&state=' + 'A'.repeat(43))],
  ])('refuses a result %s without exchanging its ticket', async (label, stateParam) => {
    beginSsoState();
    const received = vi.fn();
    render(<SsoResultPage apiBase={backend.apiBase} onNavigate={vi.fn()} onTokenReceived={received} search={`?ok=1&ticket=tk-foreign-${label}${stateParam()}`} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('此登录结果不是本窗口发起的 SSO 登录');
    await settle();
    expect(backend.seen).toHaveLength(0);
    expect(received).not.toHaveBeenCalled();
  });

  describe('while another user is signed in', () => {
    beforeEach(async () => {
      await storeTokens({ accessToken: makeJwt({ sub: 'u0' }), refreshToken: 'r0', idToken: '', expiresAt: Date.now() + 3600_000, orgId: 'o' });
      backend.routes.set('POST /auth/sso/exchange', () => exchangeAnswer());
      backend.routes.set('POST /auth/logout', () => ({ status: 204 }));
    });
    const renderResult = (ticket: string) => {
      const received = vi.fn();
      const onNavigate = vi.fn();
      render(<SsoResultPage apiBase={backend.apiBase} onNavigate={onNavigate} onTokenReceived={received} search={`?ok=1&ticket=${ticket}&returnTo=%2Freport&state=${beginSsoState()}`} />);
      return { received, onNavigate };
    };

    it('asks first; keeping the current user stores nothing and revokes the unused sign-in', async () => {
      const { received, onNavigate } = renderResult('tk-keep');
      const question = await screen.findByRole('alertdialog');
      expect(question).toHaveTextContent('当前已登录另一个账号');
      fireEvent.click(screen.getByRole('button', { name: '保持当前账号' }));
      expect(onNavigate).toHaveBeenCalledWith('/report', { replace: true });
      await waitFor(() => expect(backend.seen.find((r) => r.path === '/auth/logout')?.body).toEqual({ refreshToken: 'r' }));
      expect(received).not.toHaveBeenCalled();
    });

    it('asks first; switching stores the new sign-in', async () => {
      const { received, onNavigate } = renderResult('tk-switch');
      await screen.findByRole('alertdialog');
      fireEvent.click(screen.getByRole('button', { name: '切换账号' }));
      await waitFor(() => expect(onNavigate).toHaveBeenCalledWith('/report', { replace: true }));
      expect(received).toHaveBeenCalledOnce();
      expect(backend.seen.map((r) => r.path)).not.toContain('/auth/logout');
    });

    it('does not ask when the result is the same user', async () => {
      await storeTokens({ accessToken: makeJwt({ sub: 'u1' }), refreshToken: 'r0', idToken: '', expiresAt: Date.now() + 3600_000, orgId: 'o' });
      const { received, onNavigate } = renderResult('tk-same');
      await waitFor(() => expect(onNavigate).toHaveBeenCalledWith('/report', { replace: true }));
      expect(received).toHaveBeenCalledOnce();
      expect(screen.queryByRole('alertdialog')).toBeNull();
    });
  });

  it.each([
    ['/report?tab=all', '/report?tab=all'],
    [`${window.location.origin}/settlements#x`, '/settlements#x'],
    ['https://evil.example/', '/'],
    ['//evil.example/', '/'],
    ['/\\evil.example', '/'],
    ['javascript:alert(1)', '/'],
    ['', '/'],
  ])('reduces returnTo %s to %s', (value, expected) => {
    expect(safeReturnPath(value)).toBe(expected);
  });
});
