import '../pages/shared/testEnvironment';
import { Suspense } from 'react';
import i18next from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { Outlet, RouterProvider, createMemoryRouter } from 'react-router';
import { render, screen, waitFor, within } from '@testing-library/react';
import { AuthProvider } from 'lumora-auth';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ConsoleConfigContext, type ConsoleConfig } from './config';
import { initConsoleI18n } from './i18n';
import { CONSOLE_PAGES } from './pageManifest';
import { HOME_PAGE, PAGE_ROUTES, consoleRoutes, findPage } from './routes';
import { createFileLocaleBackend, memoryStorage } from './testing/fileLocaleBackend';
import { signInForTest, signOutForTest, startFrameBackend } from './testing/signIn';
import type { TestBackend } from '../../packages/lumora-auth/src/testing/fixtures';

// The banner's count, observed: how often the frame asks, and for which view.
const attention = vi.hoisted(() => ({ calls: [] as string[] }));
vi.mock('../pages/supply/home/attention', () => ({
  loadAttentionCount: async (_api: unknown, view: string) => {
    attention.calls.push(view);
    return 4;
  },
}));

const i18n = i18next.createInstance();
let backend: TestBackend;
let config: ConsoleConfig;
beforeAll(async () => {
  await initConsoleI18n(i18n, { storage: memoryStorage(), backend: createFileLocaleBackend() });
  ({ backend, config } = await startFrameBackend());
});
afterAll(() => backend.close());
afterEach(() => signOutForTest());

function renderRoutes(initialEntries: string[], initialIndex = initialEntries.length - 1) {
  // The sign-in context sits above the route table, as in the console root.
  const router = createMemoryRouter([{ element: <AuthShell />, children: consoleRoutes(config.apiBase) }], {
    initialEntries,
    initialIndex,
  });
  render(
    <I18nextProvider i18n={i18n}>
      <ConsoleConfigContext.Provider value={config}>
        <Suspense fallback={<p>suspended</p>}>
          <RouterProvider router={router} />
        </Suspense>
      </ConsoleConfigContext.Provider>
    </I18nextProvider>,
  );
  return router;
}

function AuthShell() {
  return (
    <AuthProvider apiBase={config.apiBase}>
      <Outlet />
    </AuthProvider>
  );
}

const PLATFORM = ['platform:monetization:manage', 'platform:monetization:read'];

describe('route table', () => {
  it('lists the page paths once each, plus the home page', () => {
    const paths = PAGE_ROUTES.map((page) => page.path);
    expect([...paths].sort()).toEqual([
      '/accounts', '/ad-spaces', '/ad-units', '/agent-relations', '/ai-copilot', '/alerts', '/audit-trail',
      '/campaigns', '/commission-rules', '/creatives', '/downline', '/media-apps', '/mediation', '/networks',
      '/open-api', '/prepay', '/reconcile', '/report', '/settings', '/settlements', '/withdrawal',
      '/yield-proposals',
    ]);
    expect(findPage('/')).toBe(HOME_PAGE);
    expect(findPage('/alerts/')?.path).toBe('/alerts');
    expect(findPage('/nope')).toBeUndefined();
  });

  it.each(CONSOLE_PAGES.map((page) => [page.path, page.title, page.id]))('%s mounts its page inside the page frame', async (path, title, id) => {
    await signInForTest(PLATFORM);
    const router = renderRoutes([path]);
    const shell = await screen.findByTestId('monetization-page-shell', {}, { timeout: 10_000 });
    expect(within(shell).getByRole('heading', { level: 1 })).toHaveTextContent(title);
    expect(shell).toHaveAttribute('data-page-id', id);
    const placeholder = within(shell).queryByTestId('page-placeholder');
    if (placeholder) expect(placeholder).toHaveAttribute('data-path', path);
    expect(screen.getByRole('navigation', { name: '主导航' })).toBeInTheDocument();
    expect(router.state.location.pathname).toBe(path);
  });

  it('shows the login screen to a signed-out visitor at any page path', async () => {
    renderRoutes(['/alerts']);
    expect(await screen.findByTestId('login-submit')).toBeInTheDocument();
    expect(screen.queryByTestId('monetization-page-shell')).toBeNull();
  });

  it('mounts the SSO result page outside the frame, keeping the query', async () => {
    const router = renderRoutes(['/sso/result?error=denied']);
    await waitFor(() => expect(screen.queryByText('suspended')).toBeNull());
    expect(screen.queryByTestId('monetization-page-shell')).toBeNull();
    expect(screen.queryByRole('navigation', { name: '主导航' })).toBeNull();
    expect(router.state.location.search).toBe('?error=denied');
  });

  it.each(['/nope/deeper', '/login', '/report/extra', '/sso', '/sso/result/more', '/index.html'])(
    '%s redirects to "/" replacing its history entry',
    async (unknown) => {
      await signInForTest(PLATFORM);
      const router = renderRoutes(['/alerts', unknown]);
      await screen.findByTestId('monetization-page-shell', {}, { timeout: 10_000 });
      expect(router.state.location.pathname).toBe('/');
      expect(router.state.historyAction).toBe('REPLACE');
      expect(screen.getByTestId('monetization-page-shell')).toHaveAttribute('data-page-id', 'home');

      // Back skips the unknown path entirely: it was replaced, not left behind.
      await router.navigate(-1);
      await waitFor(() => expect(router.state.location.pathname).toBe('/alerts'));
    },
  );

  it('counts the items waiting for the view once, not again on every page', async () => {
    await signInForTest(PLATFORM);
    attention.calls.length = 0;
    const router = renderRoutes(['/alerts']);
    const banner = await screen.findByTestId('alert-banner', {}, { timeout: 10_000 });
    await within(banner).findByText('4 项需要处理', {}, { timeout: 10_000 });
    for (const path of ['/networks', '/report', '/']) {
      await router.navigate(path);
      const id = CONSOLE_PAGES.find((page) => page.path === path)!.id;
      await waitFor(() => expect(screen.getByTestId('monetization-page-shell')).toHaveAttribute('data-page-id', id), { timeout: 10_000 });
      expect(within(screen.getByTestId('alert-banner')).getByText('4 项需要处理')).toBeInTheDocument();
    }
    expect(attention.calls).toEqual(['platform']);
  }, 30_000);
});
