import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Toaster } from 'react-hot-toast';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EXPECTED_NAVIGATION as consoleNavigation } from '../testing/consoleTables';
import { POPOVER_CLOSE_DELAY_MS, POPOVER_OPEN_DELAY_MS } from '../geometry';
import { AppShell, type IdentityApi, type ShellAuth } from './AppShell';

function fakeAuth(initial: string[], logout: ShellAuth['logout'] = async () => undefined) {
  let scopes = initial;
  const listeners = new Set<() => void>();
  const auth: ShellAuth = {
    onAuthChanged: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getUser: () => ({ name: 'Acme · bob', username: 'bob' }),
    logout,
    hasAnyScope: (required) => required.some((scope) => scopes.includes(scope)),
  };
  return {
    auth,
    grant(next: string[]) {
      scopes = next;
      act(() => listeners.forEach((listener) => listener()));
    },
  };
}

function Where() {
  const location = useLocation();
  return <p data-testid="where">{location.pathname + location.search}</p>;
}

function renderShell(auth: ShellAuth, path = '/', identityApi?: IdentityApi) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route
          path="*"
          element={
            <AppShell brand={{ productTheme: 'monetization', appName: 'Lumora Monetization', logo: <span>L</span> }} navGroups={consoleNavigation} auth={auth} identityApi={identityApi}>
              <Where />
            </AppShell>
          }
        />
      </Routes>
      <Toaster />
    </MemoryRouter>,
  );
}

const rail = () => screen.getByRole('navigation', { name: '主导航' });
const groupIds = () => [...rail().querySelectorAll('[data-group-id]')].map((el) => el.getAttribute('data-group-id'));

afterEach(() => vi.useRealTimers());

describe('AppShell navigation', () => {
  it('shows only what the scopes allow and follows a scope granted later', () => {
    const { auth, grant } = fakeAuth(['monetization:downline:read']);
    renderShell(auth, '/downline');
    expect(groupIds()).toEqual(['distribution']);
    expect(rail().querySelector('[data-group-id="distribution"]')).toHaveAttribute('data-active', 'true');
    grant(['monetization:downline:read', 'monetization:revenue:read']);
    expect(groupIds()).toEqual(['overview', 'distribution']);
  });

  it('keeps the group active by path for a tab query no item claims, and falls back in the breadcrumbs', () => {
    const { auth } = fakeAuth(['platform:monetization:read']);
    renderShell(auth, '/report?tab=export');
    expect(rail().querySelector('[data-group-id="overview"]')).toHaveAttribute('data-active', 'true');
    const crumbs = screen.getByRole('navigation', { name: 'breadcrumb' });
    expect(within(crumbs).getAllByRole('listitem').map((li) => li.textContent)).toEqual(['groups.overview']);
  });

  it('opens a group popover after the hover delay, keeps it while the pointer is on it, closes on Escape', () => {
    vi.useFakeTimers();
    const { auth } = fakeAuth(['platform:monetization:manage', 'platform:monetization:read']);
    renderShell(auth, '/networks');
    const supply = rail().querySelector('[data-group-id="supply"]')!;
    expect(supply).toHaveAttribute('aria-haspopup', 'menu');
    fireEvent.mouseEnter(supply);
    act(() => vi.advanceTimersByTime(POPOVER_OPEN_DELAY_MS - 1));
    expect(screen.queryByRole('menu', { name: 'groups.supply' })).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    const menu = screen.getByRole('menu', { name: 'groups.supply' });
    expect(supply).toHaveAttribute('aria-expanded', 'true');
    expect(within(menu).getByRole('menuitem', { name: 'items.networks' })).toHaveAttribute('aria-current', 'page');

    fireEvent.mouseLeave(supply);
    act(() => vi.advanceTimersByTime(POPOVER_CLOSE_DELAY_MS / 2));
    fireEvent.mouseEnter(menu);
    act(() => vi.advanceTimersByTime(POPOVER_CLOSE_DELAY_MS * 2));
    expect(screen.getByRole('menu', { name: 'groups.supply' })).toBeInTheDocument();
    fireEvent.mouseLeave(menu);
    act(() => vi.advanceTimersByTime(POPOVER_CLOSE_DELAY_MS));
    expect(screen.queryByRole('menu', { name: 'groups.supply' })).toBeNull();

    fireEvent.click(supply);
    expect(screen.getByRole('menu', { name: 'groups.supply' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu', { name: 'groups.supply' })).toBeNull();
    fireEvent.click(supply);
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(screen.queryByRole('menu', { name: 'groups.supply' })).toBeNull();
  });

  it('opens a popover from the keyboard with the focus on its first item; arrows move, Escape returns', async () => {
    const { auth } = fakeAuth(['platform:monetization:manage']);
    renderShell(auth, '/');
    const supply = rail().querySelector<HTMLButtonElement>('[data-group-id="supply"]')!;
    supply.focus();
    await userEvent.keyboard('{Enter}');
    const menu = screen.getByRole('menu', { name: 'groups.supply' });
    const items = within(menu).getAllByRole('menuitem');
    expect(items[0]).toHaveFocus();
    await userEvent.keyboard('{ArrowDown}');
    expect(items[1]).toHaveFocus();
    await userEvent.keyboard('{ArrowUp}{ArrowUp}');
    expect(items[items.length - 1]).toHaveFocus();
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu', { name: 'groups.supply' })).toBeNull();
    expect(supply).toHaveFocus();
  });

  it('clicking a group navigates to its first item; a one-item group has no popover', async () => {
    const { auth } = fakeAuth(['monetization:campaign:read', 'monetization:revenue:read']);
    renderShell(auth, '/');
    const advertiser = rail().querySelector('[data-group-id="advertiser"]')!;
    expect(advertiser).not.toHaveAttribute('aria-haspopup');
    await userEvent.click(advertiser);
    expect(screen.getByTestId('where')).toHaveTextContent('/campaigns');
    expect(advertiser).toHaveAttribute('data-active', 'true');
    await userEvent.click(screen.getByRole('button', { name: '回到主页' }));
    expect(screen.getByTestId('where')).toHaveTextContent(/^\/$/);
  });
});

describe('AppShell user menu', () => {
  it.each([
    ['answers false', async () => false, '退出失败，请重试: 退出失败，请重试'],
    ['fails', async () => Promise.reject(new Error('session lock busy')), '退出失败，请重试: session lock busy'],
  ])('log-out that %s shows an error toast', async (_, logout, text) => {
    const { auth } = fakeAuth(['monetization:revenue:read'], logout);
    renderShell(auth);
    await userEvent.click(screen.getByRole('button', { name: '用户菜单' }));
    await userEvent.click(screen.getByRole('menuitem', { name: '退出登录' }));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('names the user from the record, falls back to the token on failure, and saves a preset avatar', async () => {
    const { auth } = fakeAuth(['monetization:revenue:read']);
    const failing: IdentityApi = {
      getMe: () => Promise.reject(new Error('down')),
      savePreset: vi.fn(),
      upload: vi.fn(),
    };
    const { unmount } = renderShell(auth, '/', failing);
    await waitFor(() => expect(screen.getByRole('button', { name: '用户菜单' })).toHaveAttribute('title', 'bob'));
    expect(screen.getByRole('button', { name: '用户菜单' })).toHaveTextContent('B');
    unmount();

    const savePreset = vi.fn(async () => ({ avatarUrl: 'https://cdn.example/a.png' }));
    renderShell(auth, '/', { getMe: async () => ({ displayName: 'Alice', avatarUrl: null }), savePreset, upload: vi.fn() });
    await waitFor(() => expect(screen.getByRole('button', { name: '用户菜单' })).toHaveAttribute('title', 'Alice'));
    await userEvent.click(screen.getByRole('button', { name: '用户菜单' }));
    await userEvent.click(screen.getByRole('menuitem', { name: '更换头像' }));
    const dialog = screen.getByRole('dialog', { name: '更换头像' });
    expect(within(dialog).getByRole('button', { name: '保存' })).toBeDisabled();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Mia' }));
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(savePreset).toHaveBeenCalledWith(expect.stringMatching(/^https:\/\/api\.dicebear\.com\/9\.x\/notionists\/png\?seed=Mia&/));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByRole('button', { name: '用户菜单' }).querySelector('img')).toHaveAttribute('src', 'https://cdn.example/a.png');
  });
});
