import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ThemeProvider, useTheme } from './ThemeProvider';
import { ThemeToggle } from './ThemeToggle';
import { THEME_STORAGE_KEY, readThemePreference } from './themeState';

type Listener = (event: { matches: boolean }) => void;

/** A system colour scheme the test can flip; `legacy` offers only addListener. */
function fakeSystem(dark: boolean, legacy = false) {
  const listeners = new Set<Listener>();
  const query = {
    matches: dark,
    media: '(prefers-color-scheme: dark)',
    addListener: (fn: Listener) => listeners.add(fn),
    removeListener: (fn: Listener) => listeners.delete(fn),
    ...(legacy
      ? {}
      : {
          addEventListener: (_: string, fn: Listener) => listeners.add(fn),
          removeEventListener: (_: string, fn: Listener) => listeners.delete(fn),
        }),
  };
  vi.spyOn(window, 'matchMedia').mockImplementation(() => query as unknown as MediaQueryList);
  return {
    set(value: boolean) {
      query.matches = value;
      act(() => listeners.forEach((fn) => fn({ matches: value })));
    },
  };
}

function Probe() {
  const { theme, resolved, cycleTheme } = useTheme();
  return (
    <button type="button" onClick={cycleTheme}>
      {theme}/{resolved}
    </button>
  );
}

afterEach(() => document.documentElement.classList.remove('light', 'dark'));

describe('theme preference', () => {
  it.each([
    ['Dark', 'auto'],
    ['dark', 'dark'],
    ['light', 'light'],
    ['', 'auto'],
  ])('stored %j reads as %s', (stored, expected) => {
    localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readThemePreference()).toBe(expected);
  });

  it('defaults outside a provider', () => {
    render(<Probe />);
    expect(screen.getByRole('button')).toHaveTextContent('auto/light');
  });

  it.each([false, true])('follows the system live while "auto" (legacy listener only: %s)', (legacy) => {
    const system = fakeSystem(false, legacy);
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(document.documentElement.classList.contains('light')).toBe(true);
    system.set(true);
    expect(screen.getByRole('button')).toHaveTextContent('auto/dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(document.documentElement.classList.contains('light')).toBe(false);
    expect(document.documentElement.style.colorScheme).toBe('dark');
  });

  it('cycles auto → light and stores it; another window changing the key is picked up', async () => {
    fakeSystem(true);
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    await userEvent.click(screen.getByRole('button'));
    expect(screen.getByRole('button')).toHaveTextContent('light/light');
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('light');

    localStorage.setItem(THEME_STORAGE_KEY, 'dark');
    act(() => window.dispatchEvent(new StorageEvent('storage', { key: THEME_STORAGE_KEY })));
    expect(screen.getByRole('button')).toHaveTextContent('dark/dark');
  });

  it('the toggle is a radio group that stores the choice', async () => {
    fakeSystem(false);
    render(
      <ThemeProvider>
        <ThemeToggle accent="#75602F" />
      </ThemeProvider>,
    );
    expect(screen.getByRole('radiogroup', { name: '主题' })).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: '跟随系统' })).toHaveAttribute('aria-checked', 'true');
    await userEvent.click(screen.getByRole('radio', { name: '深色' }));
    expect(screen.getByRole('radio', { name: '深色' })).toHaveAttribute('aria-checked', 'true');
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
  });
});
