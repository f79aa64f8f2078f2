import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ServiceOptions } from './config';
import {
  keepAliveTick,
  listenHostSessionEvents,
  logout as signOut,
  passwordLogin,
  refreshTokens,
  restoreSession,
  type PasswordCredentials,
} from './session';
import { storageGet, storageSet } from './storage';
import { isAuthenticated, KEY_AUTH_SOURCE, KEY_DISPLAY_NAME, onTokensChanged, readTokens, storeTokens } from './tokenStore';
import type { TokenSet } from './types';

export const KEEP_ALIVE_INTERVAL_MS = 60_000;

export interface AuthState {
  isAuthenticated: boolean;
  isLoading: boolean;
  tokens: TokenSet | null;
  displayName: string | null;
  error: string | null;
}

export interface AuthContextValue extends AuthState {
  login(credentials: PasswordCredentials): Promise<void>;
  logout(): Promise<boolean>;
  refresh(orgId?: string): Promise<void>;
  sync(): void;
}

const AuthContext = createContext<AuthContextValue | null>(null);

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export interface AuthProviderProps {
  children?: ReactNode;
  onAuthInit?: (tokens: TokenSet | null) => void;
  apiBaseEnv?: string;
  /** Explicit API base address (takes precedence over `apiBaseEnv`). */
  apiBase?: string;
}

export function AuthProvider({ children, onAuthInit, apiBaseEnv, apiBase }: AuthProviderProps) {
  const options = useMemo<ServiceOptions>(() => ({ apiBaseEnv, apiBase }), [apiBaseEnv, apiBase]);
  const [state, setState] = useState<AuthState>({
    isAuthenticated: false,
    isLoading: true,
    tokens: null,
    displayName: null,
    error: null,
  });
  const initialTokens = useRef(state.tokens);
  const onAuthInitRef = useRef(onAuthInit);

  const sync = useCallback(() => {
    setState((previous) => ({
      ...previous,
      isAuthenticated: isAuthenticated(),
      tokens: readTokens(),
      displayName: storageGet('sessionStorage', KEY_DISPLAY_NAME) ?? storageGet('localStorage', KEY_DISPLAY_NAME),
      isLoading: false,
      error: null,
    }));
  }, []);

  useEffect(() => {
    onAuthInitRef.current?.(initialTokens.current);
  }, []);

  useEffect(() => {
    let active = true;
    restoreSession(options)
      .catch(() => false)
      .then(() => {
        if (active) sync();
      });
    const stopTokens = onTokensChanged(() => sync());
    let stopHost: (() => void) | null = null;
    listenHostSessionEvents(options).then((stop) => {
      if (active) stopHost = stop;
      else stop();
    });

    const tick = () => keepAliveTick(options);
    const onVisibility = () => {
      if (document.visibilityState === 'visible') tick();
    };
    const timer = setInterval(tick, KEEP_ALIVE_INTERVAL_MS);
    window.addEventListener('focus', tick);
    window.addEventListener('online', tick);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      active = false;
      stopTokens();
      stopHost?.();
      clearInterval(timer);
      window.removeEventListener('focus', tick);
      window.removeEventListener('online', tick);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [options, sync]);

  const login = useCallback(
    async (credentials: PasswordCredentials) => {
      try {
        const tokens = await passwordLogin(credentials, options);
        await storeTokens(tokens, `${credentials.companyName} · ${credentials.username}`);
        storageSet('sessionStorage', KEY_AUTH_SOURCE, 'login');
        sync();
        if (!isAuthenticated()) throw new Error('session changed');
      } catch (error) {
        setState((previous) => ({ ...previous, error: messageOf(error, '登录失败') }));
        throw error;
      }
    },
    [options, sync],
  );

  const logout = useCallback(async () => {
    try {
      await signOut({ ...options, redirectTo: null });
      return true;
    } catch (error) {
      setState((previous) => ({ ...previous, error: messageOf(error, '退出失败') }));
      return false;
    }
  }, [options]);

  const refresh = useCallback(
    async (orgId?: string) => {
      try {
        await refreshTokens(orgId, options);
      } finally {
        sync();
      }
    },
    [options, sync],
  );

  const value = useMemo<AuthContextValue>(() => ({ ...state, login, logout, refresh, sync }), [state, login, logout, refresh, sync]);
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth() must be called inside <AuthProvider>');
  return value;
}
