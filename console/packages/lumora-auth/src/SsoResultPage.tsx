import { useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { hostQueueSettled } from './hostCalls';
import { SSO_REASON_TEXTS, SSO_SUCCESS_REASONS, SSO_SWITCH_TEXTS } from './loginTexts';
import { discardSsoAnswer, exchangeSsoTicket, ssoAnswerReplacesUser, type TokenAnswer } from './session';

export interface SsoResultPageProps {
  apiBase?: string;
  onTokenReceived?: (answer: TokenAnswer) => Promise<void> | void;
  onNavigate: (path: string, options: { replace: boolean }) => void;
  t?: (key: string, defaultValue?: string) => string | null | undefined;
  reasonLabels?: Record<string, string>;
  loginPath?: string;
  orgSelectPath?: string;
  /** The query of the result address; the window's own query when absent. */
  search?: string;
}

/**
 * Where to go after an SSO result: only a path of the console's own origin.
 * An absolute address of this origin is reduced to its path; anything else
 * (another origin, a protocol-relative or backslash address) goes to "/".
 */
export function safeReturnPath(value: string | null | undefined): string {
  if (!value) return '/';
  if (value.startsWith('/')) {
    if (value.startsWith('//') || value.startsWith('/\\')) return '/';
    return value;
  }
  try {
    const url = new URL(value);
    const here = window.location;
    if (url.protocol === here.protocol && url.host === here.host) return `${url.pathname}${url.search}${url.hash}` || '/';
  } catch {
    // not an address
  }
  return '/';
}

type View =
  | { kind: 'processing' }
  | { kind: 'success'; text: string | null }
  | { kind: 'error'; text: string; email: string | null }
  | { kind: 'confirmSwitch'; answer: TokenAnswer };

function usePrefersDark(): boolean {
  const [dark, setDark] = useState(() => {
    try {
      return window.matchMedia('(prefers-color-scheme: dark)').matches;
    } catch {
      return false;
    }
  });
  useEffect(() => {
    let media: MediaQueryList;
    try {
      media = window.matchMedia('(prefers-color-scheme: dark)');
    } catch {
      return;
    }
    const update = () => setDark(media.matches);
    media.addEventListener?.('change', update);
    return () => media.removeEventListener?.('change', update);
  }, []);
  return dark;
}

export function SsoResultPage({
  apiBase,
  onTokenReceived,
  onNavigate,
  t,
  reasonLabels = SSO_REASON_TEXTS,
  loginPath = '/login',
  orgSelectPath = '/org-select',
  search,
}: SsoResultPageProps) {
  const tx = (key: string, fallback: string) => (t ? t(key, fallback) || fallback : fallback);
  const query = useMemo(() => new URLSearchParams(search ?? window.location.search), [search]);
  const ok = query.get('ok') === '1';
  const reason = query.get('reason') ?? '';
  const ticket = query.get('ticket') ?? '';
  const state = query.get('state');
  const email = query.get('email');
  const returnTo = safeReturnPath(query.get('returnTo'));
  const dark = usePrefersDark();

  const errorText = (key: string) => {
    const name = key || 'unknown';
    return tx(`sso.errors.${name}`, reasonLabels[name] ?? reasonLabels.unknown ?? SSO_REASON_TEXTS.unknown);
  };

  const initial: View = (() => {
    if (ok && !ticket && SSO_SUCCESS_REASONS.has(reason)) {
      return { kind: 'success', text: tx(`sso.success.${reason}`, reasonLabels[reason] ?? SSO_REASON_TEXTS[reason]) };
    }
    if (!ok || !ticket) return { kind: 'error', text: errorText(reason), email };
    return { kind: 'processing' };
  })();
  const [view, setView] = useState<View>(initial);

  // The current mount's way to finish a sign-in: the effect's run, or the switch question's answer.
  const finishRef = useRef<(answer: TokenAnswer) => Promise<void>>(async () => undefined);

  useEffect(() => {
    if (!ok || !ticket) return;
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const fail = (error: unknown) => {
      if (active) setView({ kind: 'error', text: error instanceof Error ? error.message : String(error), email });
    };
    const finish = async (answer: TokenAnswer) => {
      try {
        await onTokenReceived?.(answer);
        await hostQueueSettled();
        if (!active) return;
        setView({ kind: 'success', text: null });
        timer = setTimeout(() => {
          if (active) onNavigate(answer.enterprise_id ? orgSelectPath : returnTo, { replace: true });
        }, 50);
      } catch (error) {
        fail(error);
      }
    };
    finishRef.current = finish;
    (async () => {
      try {
        const answer = await exchangeSsoTicket(ticket, state, apiBase ? { apiBase } : {});
        if (!active) return;
        if (await ssoAnswerReplacesUser(answer)) {
          if (active) setView({ kind: 'confirmSwitch', answer });
          return;
        }
        if (active) await finish(answer);
      } catch (error) {
        fail(error);
      }
    })();
    return () => {
      active = false;
      if (timer) clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a ticket is single-use: one exchange per ticket and mount, with the callbacks as they were then; new callback identities must not start a second exchange
  }, [ok, ticket, apiBase]);

  const switchUser = (answer: TokenAnswer) => {
    setView({ kind: 'processing' });
    void finishRef.current(answer);
  };
  const keepUser = (answer: TokenAnswer) => {
    void discardSsoAnswer(answer, apiBase ? { apiBase } : {});
    onNavigate(returnTo, { replace: true });
  };

  const colors = dark
    ? { background: 'linear-gradient(135deg, #0f0e17, #1a1825)', text: 'rgba(255,255,255,0.9)', error: '#fca5a5', success: '#86efac' }
    : { background: '#f4f6fa', text: '#1a1d27', error: '#b91c1c', success: '#166534' };
  const page: CSSProperties = {
    minHeight: '100vh',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    background: colors.background,
    color: colors.text,
    padding: 24,
  };
  const button: CSSProperties = {
    marginTop: 20,
    padding: '8px 20px',
    borderRadius: 10,
    border: `1px solid ${colors.text}`,
    background: 'transparent',
    color: colors.text,
    cursor: 'pointer',
    font: 'inherit',
  };

  return (
    <main style={page}>
      <div style={{ textAlign: 'center', maxWidth: 480 }}>
        {view.kind === 'processing' ? <p>{tx('sso.processing', '正在完成 SSO 登录...')}</p> : null}
        {view.kind === 'success' && view.text ? (
          <>
            <p style={{ color: colors.success }}>{view.text}</p>
            <button type="button" style={button} onClick={() => onNavigate(returnTo, { replace: true })}>
              {tx('sso.back', '返回')}
            </button>
          </>
        ) : null}
        {view.kind === 'confirmSwitch' ? (
          <div role="alertdialog" aria-labelledby="sso-switch-question">
            <p id="sso-switch-question">{tx('sso.switch.question', SSO_SWITCH_TEXTS.question)}</p>
            {email ? <p style={{ marginTop: 8, opacity: 0.8 }}>{email}</p> : null}
            <div style={{ display: 'flex', gap: 12, justifyContent: 'center' }}>
              <button type="button" style={button} autoFocus onClick={() => keepUser(view.answer)}>
                {tx('sso.switch.keep', SSO_SWITCH_TEXTS.keep)}
              </button>
              <button type="button" style={button} onClick={() => switchUser(view.answer)}>
                {tx('sso.switch.switch', SSO_SWITCH_TEXTS.switch)}
              </button>
            </div>
          </div>
        ) : null}
        {view.kind === 'error' ? (
          <>
            <p role="alert" style={{ color: colors.error }}>
              {view.text}
            </p>
            {view.email ? <p style={{ marginTop: 8, opacity: 0.8 }}>{view.email}</p> : null}
            <button type="button" style={button} onClick={() => onNavigate(loginPath, { replace: true })}>
              {tx('sso.backToLogin', '返回登录')}
            </button>
          </>
        ) : null}
      </div>
    </main>
  );
}
