import { useCallback, useEffect, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import type { ServiceOptions } from './config';
import { checkProductAccess, listenHostSessionEvents, logout, restoreSession } from './session';
import { getCurrentUserKey, getScopes, isAuthenticated, onTokensChanged } from './tokenStore';

export const ACCESS_CHECK_TIMEOUT_MS = 10_000;
export const ACCESS_RECHECK_INTERVAL_MS = 60_000;
export const ACCESS_CHECK_TIMED_OUT = '应用授权验证超时，请重试。';

export interface ProductAccessGateProps {
  productId: string;
  apiBaseEnv?: string;
  apiBase?: string;
  children?: ReactNode;
}

interface CheckResult {
  key: string;
  granted: boolean;
  message: string | null;
}

const screenStyle: CSSProperties = {
  position: 'fixed',
  inset: 0,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  fontFamily: 'system-ui, -apple-system, "Segoe UI", Roboto, "PingFang SC", "Noto Sans SC", sans-serif',
  background: 'var(--color-background, #fff)',
  color: 'var(--color-foreground, #111)',
};

const buttonStyle: CSSProperties = {
  padding: '8px 16px',
  borderRadius: 8,
  border: '1px solid currentColor',
  background: 'transparent',
  color: 'inherit',
  cursor: 'pointer',
  font: 'inherit',
};

/**
 * Lets a signed-in account into the console only after the service confirmed
 * its access to the product; a signed-out visitor passes through (to the login screen).
 */
export function ProductAccessGate({ productId, apiBaseEnv, apiBase, children }: ProductAccessGateProps) {
  const options = useMemo<ServiceOptions>(() => ({ apiBaseEnv, apiBase }), [apiBaseEnv, apiBase]);
  const [restored, setRestored] = useState(false);
  const [tokenVersion, setTokenVersion] = useState(0);
  const [recheck, setRecheck] = useState(0);
  const [result, setResult] = useState<CheckResult | null>(null);
  const [grantedKey, setGrantedKey] = useState<string | null>(null);
  const [logoutError, setLogoutError] = useState<string | null>(null);

  const authenticated = isAuthenticated();
  const key = JSON.stringify([productId, getCurrentUserKey(), getScopes()]);

  useEffect(() => {
    let active = true;
    restoreSession(options)
      .catch(() => false)
      .then(() => {
        if (active) setRestored(true);
      });
    let stopHost: (() => void) | null = null;
    listenHostSessionEvents(options).then((stop) => {
      if (active) stopHost = stop;
      else stop();
    });
    const stopTokens = onTokensChanged(() => setTokenVersion((v) => v + 1));
    const scheduleRecheck = () => setRecheck((v) => v + 1);
    const timer = setInterval(scheduleRecheck, ACCESS_RECHECK_INTERVAL_MS);
    window.addEventListener('focus', scheduleRecheck);
    return () => {
      active = false;
      stopHost?.();
      stopTokens();
      clearInterval(timer);
      window.removeEventListener('focus', scheduleRecheck);
    };
  }, [options]);

  useEffect(() => {
    if (!restored || !authenticated) return;
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, ACCESS_CHECK_TIMEOUT_MS);
    setResult(null);
    setLogoutError(null);
    checkProductAccess(productId, controller.signal, options)
      .then(() => {
        if (controller.signal.aborted) return;
        setResult({ key, granted: true, message: null });
        setGrantedKey(key);
      })
      .catch((error: unknown) => {
        if (timedOut) {
          setResult({ key, granted: false, message: ACCESS_CHECK_TIMED_OUT });
          setGrantedKey(null);
          return;
        }
        if (controller.signal.aborted) return;
        setResult({ key, granted: false, message: error instanceof Error ? error.message : String(error) });
        setGrantedKey(null);
      })
      .finally(() => clearTimeout(timer));
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [tokenVersion, key, restored, authenticated, recheck, productId, options]);

  const runAgain = useCallback(() => setRecheck((v) => v + 1), []);
  const signOut = useCallback(() => {
    logout({ ...options, redirectTo: '/login' }).catch((error: unknown) => {
      setLogoutError(error instanceof Error ? error.message : String(error));
    });
  }, [options]);

  if (restored && !authenticated) return <>{children}</>;
  if (restored && grantedKey === key) return <>{children}</>;

  const refused = restored && result !== null && result.key === key && !result.granted;
  return (
    <div style={screenStyle}>
      <div style={{ textAlign: 'center', maxWidth: 420, padding: 24 }}>
        {refused ? (
          <>
            <h1 style={{ fontSize: 20, fontWeight: 600, margin: '0 0 12px' }}>无法进入此应用</h1>
            <p style={{ margin: '0 0 20px', opacity: 0.8 }}>{logoutError ?? result.message}</p>
            <div style={{ display: 'flex', gap: 12, justifyContent: 'center' }}>
              <button type="button" style={buttonStyle} onClick={runAgain}>
                重新检查
              </button>
              <button type="button" style={buttonStyle} onClick={signOut}>
                退出当前账号
              </button>
            </div>
          </>
        ) : (
          <>
            <h1 style={{ fontSize: 20, fontWeight: 600, margin: '0 0 12px' }}>正在验证应用授权</h1>
            <p style={{ margin: 0, opacity: 0.8 }}>请稍候…</p>
          </>
        )}
      </div>
    </div>
  );
}
