import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { ResolvedTheme } from './palette';
import {
  DARK_QUERY,
  THEME_STORAGE_KEY,
  applyResolvedTheme,
  nextThemePreference,
  readThemePreference,
  resolveTheme,
  storeThemePreference,
  systemPrefersDark,
  type ThemePreference,
} from './themeState';

export interface ThemeContextValue {
  theme: ThemePreference;
  resolved: ResolvedTheme;
  setTheme: (preference: ThemePreference) => void;
  cycleTheme: () => void;
}

const DEFAULT_VALUE: ThemeContextValue = {
  theme: 'auto',
  resolved: 'light',
  setTheme: () => {},
  cycleTheme: () => {},
};

const ThemeContext = createContext<ThemeContextValue>(DEFAULT_VALUE);

export function useTheme(): ThemeContextValue {
  return useContext(ThemeContext);
}

/**
 * Holds the stored preference, follows the system colour scheme while it is
 * "auto", and picks up changes made in another window of the console.
 */
export function ThemeProvider({ children }: { children?: ReactNode }) {
  const [theme, setPreference] = useState<ThemePreference>(readThemePreference);
  const [prefersDark, setPrefersDark] = useState<boolean>(systemPrefersDark);

  useEffect(() => {
    if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return undefined;
    let query: MediaQueryList;
    try {
      query = window.matchMedia(DARK_QUERY);
    } catch {
      return undefined;
    }
    const onChange = (event: MediaQueryListEvent | { matches: boolean }) => setPrefersDark(event.matches);
    setPrefersDark(query.matches);
    if (typeof query.addEventListener === 'function') {
      query.addEventListener('change', onChange);
      return () => query.removeEventListener('change', onChange);
    }
    query.addListener(onChange);
    return () => query.removeListener(onChange);
  }, []);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === THEME_STORAGE_KEY) setPreference(readThemePreference());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  const resolved = resolveTheme(theme, prefersDark);
  useEffect(() => {
    applyResolvedTheme(resolved);
  }, [resolved]);

  const setTheme = useCallback((preference: ThemePreference) => {
    storeThemePreference(preference);
    setPreference(preference);
  }, []);
  const cycleTheme = useCallback(() => {
    setPreference((current) => {
      const next = nextThemePreference(current);
      storeThemePreference(next);
      return next;
    });
  }, []);

  const value = useMemo(() => ({ theme, resolved, setTheme, cycleTheme }), [theme, resolved, setTheme, cycleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
