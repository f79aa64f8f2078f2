import { Suspense } from 'react';
import i18next from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { render, screen, waitFor } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { initConsoleI18n } from './i18n';
import { HOME_PAGE, PAGE_ROUTES, consoleRoutes, findPage } from './routes';
import { createFileLocaleBackend, memoryStorage, readLocaleFile } from './testing/fileLocaleBackend';

const i18n = i18next.createInstance();
beforeAll(async () => {
  await initConsoleI18n(i18n, { storage: memoryStorage(), backend: createFileLocaleBackend() });
});

function renderRoutes(initialEntries: string[], initialIndex = initialEntries.length - 1) {
  const router = createMemoryRouter(consoleRoutes(), { initialEntries, initialIndex });
  render(
    <I18nextProvider i18n={i18n}>
      <Suspense fallback={<p>suspended</p>}>
        <RouterProvider router={router} />
      </Suspense>
    </I18nextProvider>,
  );
  return router;
}

const navItems = readLocaleFile('zh-CN', 'nav').items as Record<string, string>;

describe('route table', () => {
  it('lists the 22 page paths once each, plus the home page', () => {
    const paths = PAGE_ROUTES.map((page) => page.path);
    expect(new Set(paths).size).toBe(22);
    expect(paths).toEqual([
      '/report', '/networks', '/accounts', '/media-apps', '/ad-spaces', '/ad-units', '/downline',
      '/agent-relations', '/commission-rules', '/settlements', '/withdrawal', '/reconcile', '/alerts',
      '/settings', '/campaigns', '/creatives', '/prepay', '/mediation', '/open-api', '/ai-copilot',
      '/audit-trail', '/yield-proposals',
    ]);
    expect(findPage('/')).toBe(HOME_PAGE);
    expect(findPage('/alerts/')?.path).toBe('/alerts');
    expect(findPage('/nope')).toBeUndefined();
  });

  it.each([HOME_PAGE, ...PAGE_ROUTES].map((page) => [page.path, page.navKey]))(
    '%s mounts the page inside the frame',
    async (path, navKey) => {
      const router = renderRoutes([path]);
      const page = await screen.findByTestId('placeholder-page');
      expect(page).toHaveAttribute('data-path', path);
      expect(screen.getByTestId('placeholder-frame')).toHaveAttribute('data-active-path', path);
      expect(page.querySelector('h2')).toHaveTextContent(navItems[navKey.replace('items.', '')]);
      expect(router.state.location.pathname).toBe(path);
    },
  );

  it('mounts the SSO result page outside the frame, keeping the query', async () => {
    const router = renderRoutes(['/sso/result?ticket=abc&state=x']);
    expect(await screen.findByTestId('placeholder-sso-result')).toHaveTextContent('/sso/result?ticket=abc&state=x');
    expect(screen.queryByTestId('placeholder-frame')).toBeNull();
    expect(router.state.location.search).toBe('?ticket=abc&state=x');
  });

  it.each(['/nope/deeper', '/login', '/report/extra', '/sso', '/sso/result/more', '/index.html'])(
    '%s redirects to "/" replacing its history entry',
    async (unknown) => {
      const router = renderRoutes(['/alerts', unknown]);
      await screen.findByTestId('placeholder-page');
      expect(router.state.location.pathname).toBe('/');
      expect(router.state.historyAction).toBe('REPLACE');
      expect(screen.getByTestId('placeholder-page')).toHaveAttribute('data-path', '/');

      // Back skips the unknown path entirely: it was replaced, not left behind.
      await router.navigate(-1);
      await waitFor(() => expect(router.state.location.pathname).toBe('/alerts'));
    },
  );
});
