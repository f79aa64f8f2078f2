import '../pages/shared/testEnvironment';
import i18next from 'i18next';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { ConsoleRoot, ProviderLayer, TOASTER_PROPS } from './ConsoleRoot';
import { LANGUAGE_STORAGE_KEY, initConsoleI18n } from './i18n';
import { createFileLocaleBackend } from './testing/fileLocaleBackend';
import { signInForTest, signOutForTest, startFrameBackend } from './testing/signIn';
import type { ConsoleConfig } from './config';
import type { TestBackend } from '../../packages/lumora-auth/src/testing/fixtures';

let backend: TestBackend;
let config: ConsoleConfig;
beforeAll(async () => {
  // The root relies on the page-wide instance, as at start-up; the browser's storage holds the preference.
  await initConsoleI18n(i18next, { backend: createFileLocaleBackend() });
  ({ backend, config } = await startFrameBackend());
});
afterAll(() => backend.close());
afterEach(() => signOutForTest());

describe('provider layer', () => {
  it('gives pages one query cache with the shared defaults and clears it on unmount', () => {
    let client: QueryClient | undefined;
    function Probe() {
      client = useQueryClient();
      return null;
    }
    const { unmount } = render(
      <ProviderLayer>
        <Probe />
      </ProviderLayer>,
    );
    expect(client!.getDefaultOptions().queries).toMatchObject({ staleTime: 30000, retry: 1, refetchOnWindowFocus: false });
    client!.setQueryData(['report'], { rows: 1 });
    expect(client!.getQueryCache().getAll()).toHaveLength(1);
    unmount();
    expect(client!.getQueryCache().getAll()).toHaveLength(0);
  });

  it('configures the toaster', () => {
    expect(TOASTER_PROPS.position).toBe('top-right');
    expect(TOASTER_PROPS.toastOptions).toMatchObject({
      duration: 3000,
      style: { background: 'var(--color-content1)', color: 'var(--color-foreground)', border: '1px solid var(--color-default-200)' },
      success: { iconTheme: { primary: 'var(--color-success)', secondary: '#fff' } },
      error: { iconTheme: { primary: 'var(--color-danger)', secondary: '#fff' } },
    });
  });
});

describe('console root in the browser history', () => {
  it('lands an unknown path on "/" without leaving a history entry behind', { timeout: 30_000 }, async () => {
    window.history.pushState(null, '', '/nope/deeper');
    const entries = window.history.length;
    render(<ConsoleRoot config={config} />);
    // Signed out: the login screen, at "/".
    expect(await screen.findByTestId('login-submit', {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(window.location.pathname).toBe('/');
    expect(window.history.length).toBe(entries);
  });

  it('switches the language from the frame, confirms it in a toast and remembers it', async () => {
    await i18next.changeLanguage('zh-CN');
    await signInForTest(['platform:monetization:read']);
    window.history.pushState(null, '', '/settlements');
    render(<ConsoleRoot config={config} />);
    const crumbs = await screen.findByRole('navigation', { name: 'breadcrumb' }, { timeout: 10_000 });
    await waitFor(() => expect(crumbs).toHaveTextContent('结算单'));

    await userEvent.click(screen.getByRole('button', { name: '用户菜单' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Switch to English' }));
    expect(await screen.findByText('Switched to English')).toBeInTheDocument();
    expect(window.localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en-US');
    await waitFor(() => expect(screen.getByRole('navigation', { name: 'breadcrumb' })).toHaveTextContent('Settlements'));
    await userEvent.click(screen.getByRole('button', { name: '用户菜单' }));
    expect(screen.getByRole('menuitem', { name: '切换为中文' })).toBeInTheDocument();
  }, 30_000);
});
