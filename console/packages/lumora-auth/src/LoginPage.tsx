import { Button, Input, Spinner } from '@heroui/react';
import { Eye, EyeOff, Lock } from 'lucide-react';
import { Suspense, lazy, useCallback, useEffect, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from 'react';
import { hostQueueSettled } from './hostCalls';
import {
  addHistory,
  clearHistory,
  encryptedPasswordStore,
  getHistoryUsername,
  KEY_LOGIN_HISTORY,
  listHistoryCompanies,
  removeHistoryCompany,
  type PasswordStore,
} from './loginHistory';
import { lookupText, type TextLookup } from './loginTexts';
import { windowNavigation } from './session';
import { PROVIDER_ICONS, SSO_PROVIDERS, type SsoProvider } from './ssoProviders';
import { beginSsoState } from './ssoState';

const CompanyPicker = lazy(() => import('./CompanyPicker'));

export const LOGIN_STYLE_ID = 'lumora-auth-loginpage-style';
export const ENFORCE_CHECK_DELAY_MS = 600;

export interface LoginPageProps {
  appName: string;
  appSubtitle?: string;
  brandGradient: readonly [string, string];
  logo?: ReactNode;
  onSubmit: (company: string, username: string, password: string) => Promise<void>;
  onLoginSuccess?: () => void;
  /** Called once a successful sign-in has recorded the history and offered to save the password. */
  onLoginComplete?: () => void;
  defaultCompany?: string;
  t?: TextLookup;
  copyright?: string;
  showFeatureChips?: boolean;
  ssoProviders?: readonly SsoProvider[];
  ssoApiBase?: string;
  ssoApp?: string;
  registerHref?: string;
  autocompletePopoverBg?: string;
  onSavePasswordPrompt?: (save: () => Promise<void>) => void | Promise<void>;
  bgClassName?: string;
  bgOverlay?: ReactNode;
  submitButtonClassName?: string;
  logoBoxClassName?: string;
  passwordStore?: PasswordStore;
}

function loginStyles(popoverBg: string): string {
  return `
.lumora-auth-login { scrollbar-width: none; }
.lumora-auth-login::-webkit-scrollbar { display: none; }
@keyframes lumora-sso-pulse { 0% { transform: scale(1); } 50% { transform: scale(0.92); } 100% { transform: scale(1); } }
.lumora-auth-login [data-slot="input-wrapper"] { background: rgba(255,255,255,0.06) !important; border: 1px solid rgba(255,255,255,0.12); }
.lumora-auth-login [data-slot="input-wrapper"]:hover { background: rgba(255,255,255,0.09) !important; border-color: rgba(255,255,255,0.2); }
.lumora-auth-login [data-slot="input-wrapper"][data-focus="true"], .lumora-auth-login [data-slot="input-wrapper"]:focus-within { background: rgba(255,255,255,0.1) !important; border-color: rgba(255,255,255,0.3); }
.lumora-auth-login label, .lumora-auth-login [data-slot="label"] { color: #fff !important; }
.lumora-auth-login input { color: #fff !important; }
.lumora-auth-login input::placeholder { color: rgba(255,255,255,0.45) !important; }
.lumora-auth-login-popover { background: ${popoverBg}f2 !important; border-radius: 14px !important; backdrop-filter: blur(28px) saturate(1.4); -webkit-backdrop-filter: blur(28px) saturate(1.4); }
.lumora-auth-login-popover [role="option"] { color: rgba(255,255,255,0.88); }
.lumora-auth-login-popover [role="option"]:hover, .lumora-auth-login-popover [role="option"][data-hover="true"] { background: rgba(255,255,255,0.06); }
.lumora-auth-login-popover [role="option"][aria-selected="true"] { background: rgba(255,255,255,0.1); }
`;
}

// The login screen is shown before (and outside) the translated console, so its
// built-in texts, this footer included, are Chinese in every language.
const DEFAULT_COPYRIGHT = `© ${new Date().getFullYear()} Lumora 版权所有`;

export function LoginPage(props: LoginPageProps) {
  const {
    appName,
    appSubtitle,
    brandGradient,
    logo,
    onSubmit,
    onLoginSuccess,
    onLoginComplete,
    defaultCompany,
    t,
    copyright = DEFAULT_COPYRIGHT,
    showFeatureChips = false,
    ssoProviders = [],
    ssoApiBase,
    ssoApp,
    registerHref,
    autocompletePopoverBg = '#1a1825',
    onSavePasswordPrompt,
    bgClassName,
    bgOverlay,
    submitButtonClassName,
    logoBoxClassName,
    passwordStore,
  } = props;
  const tx = useCallback((key: string) => lookupText(t, key), [t]);
  const store = passwordStore ?? encryptedPasswordStore;
  const [first, second] = brandGradient;

  const [companies, setCompanies] = useState<string[]>(() => listHistoryCompanies());
  const [company, setCompany] = useState('');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [passwordSaved, setPasswordSaved] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [enforced, setEnforced] = useState(false);
  const [ssoPending, setSsoPending] = useState<SsoProvider | null>(null);
  const usernameRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);
  const loadSeq = useRef(0);

  /** Fills the password saved for this company and user, if any. */
  const tryLoadPassword = useCallback(
    (forCompany: string, forUser: string) => {
      const seq = ++loadSeq.current;
      if (!forCompany.trim() || !forUser.trim()) return;
      store
        .load(forCompany.trim(), forUser.trim())
        .then((saved) => {
          if (seq !== loadSeq.current || !saved) return;
          setPassword(saved);
          setPasswordSaved(true);
        })
        .catch(() => undefined);
    },
    [store],
  );

  // History, preset and the page-wide style.
  useEffect(() => {
    const reload = (event: StorageEvent) => {
      if (event.key === KEY_LOGIN_HISTORY || event.key === null) setCompanies(listHistoryCompanies());
    };
    window.addEventListener('storage', reload);
    const history = listHistoryCompanies();
    const preset = [defaultCompany?.trim(), history[0]?.trim()].find((c) => Boolean(c)) ?? '';
    if (preset) {
      setCompany(preset);
      const remembered = getHistoryUsername(preset);
      if (remembered) {
        setUsername(remembered);
        tryLoadPassword(preset, remembered);
      }
    }
    let style = document.getElementById(LOGIN_STYLE_ID);
    const ownStyle = !style;
    if (!style) {
      style = document.createElement('style');
      style.id = LOGIN_STYLE_ID;
      document.head.appendChild(style);
    }
    style.textContent = loginStyles(autocompletePopoverBg);
    const previousOverflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      window.removeEventListener('storage', reload);
      if (ownStyle) style?.remove();
      document.body.style.overflow = previousOverflow;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the preset is applied once, at mount: a later defaultCompany must not overwrite what the user has typed since
  }, []);

  // Enforcement check, 600 ms after the last change.
  const trimmedCompany = company.trim();
  const providerCount = ssoProviders.length;
  useEffect(() => {
    setEnforced(false);
    if (!trimmedCompany || !ssoApiBase || providerCount === 0) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      fetch(`${ssoApiBase.replace(/\/+$/, '')}/auth/sso/enforce-status?company=${encodeURIComponent(trimmedCompany)}`, {
        signal: controller.signal,
      })
        .then(async (response) => {
          if (!response.ok) return false;
          const body = (await response.json()) as { enforced?: unknown } | null;
          return Boolean(body?.enforced);
        })
        .catch(() => false)
        .then((value) => {
          if (!controller.signal.aborted) setEnforced(value);
        });
    }, ENFORCE_CHECK_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [trimmedCompany, ssoApiBase, providerCount]);

  const chooseCompany = (value: string) => {
    setCompany(value);
    const remembered = getHistoryUsername(value.trim()) ?? '';
    setUsername(remembered);
    setPassword('');
    setPasswordSaved(false);
    loadSeq.current++;
    if (remembered) tryLoadPassword(value, remembered);
  };

  const forgetCompany = (value: string) => {
    removeHistoryCompany(value);
    setCompanies(listHistoryCompanies());
    if (value === company.trim() || value === company) {
      setCompany('');
      setUsername('');
      setPassword('');
      setPasswordSaved(false);
    }
  };

  const clearAll = () => {
    clearHistory();
    setCompanies([]);
    setCompany('');
    setUsername('');
    setPassword('');
    setPasswordSaved(false);
    setError(null);
  };

  const forgetSavedPassword = () => {
    Promise.resolve(store.clear(company.trim(), username.trim())).catch(() => undefined);
    setPassword('');
    setPasswordSaved(false);
    passwordRef.current?.focus();
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy) return;
    const c = company.trim();
    const u = username.trim();
    if (!c || !u || !password.trim()) {
      setError(tx('login.fillAll'));
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await onSubmit(c, u, password);
      await hostQueueSettled();
      addHistory(c, u);
      setCompanies(listHistoryCompanies());
      onLoginSuccess?.();
      const alreadySaved = await store.load(c, u).catch(() => null);
      if (!alreadySaved) {
        const typed = password;
        const save = () => store.save(c, u, typed).catch(() => undefined);
        if (onSavePasswordPrompt) await onSavePasswordPrompt(save);
        else if (window.confirm(tx('login.savePasswordPrompt'))) await save();
      }
      onLoginComplete?.();
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : tx('login.loginFailed'));
    } finally {
      setBusy(false);
    }
  };

  const startSso = (provider: SsoProvider) => {
    if (ssoPending || !ssoApiBase) return;
    const slug = company.trim();
    if (!slug) {
      setError(tx('login.ssoNeedCompany'));
      return;
    }
    setSsoPending(provider);
    const params = new URLSearchParams();
    params.set('returnTo', window.location.origin);
    params.set('slug', slug);
    if (ssoApp) params.set('app', ssoApp);
    params.set('state', beginSsoState());
    windowNavigation.assign(`${ssoApiBase.replace(/\/+$/, '')}/auth/sso/${provider}/authorize?${params.toString()}`);
  };

  const onEnter = (next: () => void) => (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      next();
    }
  };

  const gradient = `linear-gradient(135deg, ${first}, ${second})`;
  const inputClassNames = { inputWrapper: 'shadow-none', label: 'text-white/90' };
  const fieldsFilled = Boolean(company.trim() && username.trim() && password);
  const plainCompanyField = (
    <Input
      label={tx('login.company')}
      placeholder={tx('login.companyPlaceholder')}
      labelPlacement="outside"
      value={company}
      onValueChange={chooseCompany}
      onKeyDown={onEnter(() => usernameRef.current?.focus())}
      isDisabled={busy}
      autoComplete="organization"
      classNames={inputClassNames}
      name="company"
    />
  );
  // With a login history the field offers it; the plain field stands in (and keeps
  // what is typed) while that picker loads.
  const companyField =
    companies.length === 0 ? (
      plainCompanyField
    ) : (
      <Suspense fallback={plainCompanyField}>
        <CompanyPicker
          label={tx('login.company')}
          placeholder={tx('login.companyPlaceholder')}
          companies={companies}
          value={company}
          onChoose={chooseCompany}
          onForget={forgetCompany}
          onKeyDown={onEnter(() => usernameRef.current?.focus())}
          isDisabled={busy}
          inputClassNames={inputClassNames}
        />
      </Suspense>
    );

  return (
    // The dark base shows until (or unless) the given background class paints over it; the texts are white.
    <div
      className="lumora-auth-login relative flex h-screen w-full flex-col items-center overflow-y-auto px-4 py-10"
      style={{ background: '#0f0e17' }}
    >
      {/* Inline positioning keeps the background layers full-screen whatever the given classes set. */}
      {bgClassName ? (
        <div className={bgClassName} aria-hidden style={{ position: 'fixed', inset: 0, zIndex: 0 }} />
      ) : (
        <div
          aria-hidden
          style={{
            position: 'fixed',
            inset: 0,
            zIndex: 0,
            background: `radial-gradient(circle at 20% 20%, ${first}55, transparent 45%), radial-gradient(circle at 80% 80%, ${second}55, transparent 45%), linear-gradient(135deg, #0f0e17, #1a1825)`,
          }}
        />
      )}
      <div aria-hidden style={{ position: 'fixed', inset: 0, zIndex: 0, pointerEvents: 'none', overflow: 'hidden' }}>
        {bgOverlay ?? (
          <div
            style={{
              position: 'absolute',
              width: '32rem',
              height: '32rem',
              top: '-8rem',
              right: '-8rem',
              borderRadius: '50%',
              background: first,
              opacity: 0.25,
              filter: 'blur(120px)',
            }}
          />
        )}
      </div>
      <div className="relative z-10 my-auto flex w-full flex-col items-center">
        <div
          className="w-full p-8 text-white"
          style={{
            maxWidth: '26rem',
            borderRadius: 20,
            background: 'rgba(255,255,255,0.04)',
            border: '1px solid rgba(255,255,255,0.1)',
            backdropFilter: 'blur(28px) saturate(1.4)',
            WebkitBackdropFilter: 'blur(28px) saturate(1.4)',
          }}
        >
          <div className="flex flex-col items-center text-center">
            <div
              className={`flex items-center justify-center overflow-hidden ${logoBoxClassName ?? ''}`}
              style={{ width: '3.25rem', height: '3.25rem', borderRadius: '0.625rem', background: gradient, boxShadow: `0 8px 32px ${first}66` }}
            >
              {logo}
            </div>
            <h1 className="mt-4 text-2xl font-semibold">{appName}</h1>
            {appSubtitle ? <p className="mt-1 text-sm text-white/60">{appSubtitle}</p> : null}
          </div>
          <div className="my-6 h-px w-full bg-white/10" />
          {defaultCompany ? (
            <p className="mb-4 text-sm text-white/70">
              {tx('login.enterprise')} {defaultCompany}
            </p>
          ) : null}
          <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
            {companyField}
            {enforced ? (
              <p data-testid="login-enforced-hint" className="rounded-xl bg-white/5 p-3 text-sm text-white/80">
                {tx('login.ssoEnforced')}
              </p>
            ) : (
              <>
                <Input
                  ref={usernameRef}
                  label={tx('login.username')}
                  placeholder={tx('login.usernamePlaceholder')}
                  labelPlacement="outside"
                  value={username}
                  onValueChange={(value) => {
                    setUsername(value);
                    setPassword('');
                    setPasswordSaved(false);
                    loadSeq.current++;
                  }}
                  onBlur={() => {
                    if (!password) tryLoadPassword(company, username);
                  }}
                  onKeyDown={onEnter(() => passwordRef.current?.focus())}
                  isDisabled={busy}
                  autoComplete="username"
                  classNames={inputClassNames}
                  name="username"
                />
                <div>
                  <Input
                    ref={passwordRef}
                    label={tx('login.password')}
                    placeholder={tx('login.passwordPlaceholder')}
                    labelPlacement="outside"
                    type={showPassword ? 'text' : 'password'}
                    value={password}
                    onValueChange={(value) => {
                      setPassword(value);
                      setPasswordSaved(false);
                    }}
                    isDisabled={busy}
                    autoComplete="current-password"
                    classNames={inputClassNames}
                    name="password"
                    endContent={
                      <button
                        type="button"
                        className="flex items-center text-white/60 hover:text-white"
                        aria-label={showPassword ? '隐藏密码' : '显示密码'}
                        onClick={() => setShowPassword((v) => !v)}
                      >
                        {showPassword ? <EyeOff size={16} aria-hidden /> : <Eye size={16} aria-hidden />}
                      </button>
                    }
                  />
                  {passwordSaved ? (
                    <button type="button" className="mt-1 text-xs text-white/60 hover:text-white" onClick={forgetSavedPassword}>
                      {tx('login.savedPasswordHint')}
                    </button>
                  ) : null}
                </div>
                {error ? (
                  <p data-testid="login-error" role="alert" className="text-sm" style={{ color: '#fca5a5' }}>
                    {error}
                  </p>
                ) : null}
                <Button
                  type="submit"
                  size="lg"
                  fullWidth
                  data-testid="login-submit"
                  isDisabled={busy || !fieldsFilled}
                  isLoading={busy}
                  spinner={<Spinner size="sm" color="white" />}
                  className={`font-semibold text-white ${submitButtonClassName ?? ''}`}
                  style={{ borderRadius: 12, background: `linear-gradient(180deg, rgba(255,255,255,0.15), transparent), ${gradient}` }}
                >
                  {busy ? tx('login.signingIn') : tx('login.signIn')}
                </Button>
              </>
            )}
          </form>
          {ssoProviders.length > 0 ? (
            <div className="mt-6">
              <div className="flex items-center gap-3 text-xs text-white/50">
                <div className="h-px flex-1 bg-white/10" />
                {tx('or')}
                <div className="h-px flex-1 bg-white/10" />
              </div>
              <div className="mt-4 flex justify-center gap-5" style={{ cursor: ssoPending ? 'wait' : undefined }}>
                {ssoProviders.map((provider) => {
                  const Icon = PROVIDER_ICONS[provider];
                  const pending = ssoPending === provider;
                  return (
                    <button
                      key={provider}
                      type="button"
                      data-testid={`login-sso-${provider}`}
                      aria-label={tx(`loginWith.${provider}`)}
                      title={tx(`loginWith.${provider}`)}
                      disabled={ssoPending !== null}
                      onClick={() => startSso(provider)}
                      className="flex items-center justify-center rounded-full bg-white/5 transition-opacity"
                      style={{
                        width: '3rem',
                        height: '3rem',
                        boxShadow: `0 4px 16px ${SSO_PROVIDERS[provider].accent}55`,
                        opacity: ssoPending && !pending ? 0.4 : 1,
                        animation: pending ? 'lumora-sso-pulse 1s ease-in-out infinite' : undefined,
                        cursor: ssoPending ? 'wait' : 'pointer',
                      }}
                    >
                      <Icon size={44} />
                    </button>
                  );
                })}
              </div>
              <p className="mt-3 text-center text-xs text-white/50">{tx('login.orUseSso')}</p>
            </div>
          ) : null}
          <div className="mt-5 text-center">
            <button type="button" className="text-xs text-white/50 underline-offset-2 hover:text-white hover:underline" onClick={clearAll}>
              {tx('login.clearHistory')}
            </button>
          </div>
        </div>
        {registerHref ? (
          <a href={registerHref} className="mt-5 text-sm text-white/70 hover:text-white">
            {tx('login.registerLink')}
          </a>
        ) : null}
        <p className="mt-4 flex items-center gap-1 text-xs text-white/50">
          <Lock size={12} aria-hidden />
          {tx('login.dataProtected')}
        </p>
        {showFeatureChips ? (
          <div className="mt-3 flex gap-2 text-xs text-white/70">
            {['login.featureSecurity', 'login.featureMultiAccount', 'login.featureCloudSync'].map((key) => (
              <span key={key} className="rounded-full border border-white/10 bg-white/5 px-3 py-1">
                {tx(key)}
              </span>
            ))}
          </div>
        ) : null}
        <p className="mt-6 text-xs text-white/40">{copyright}</p>
      </div>
    </div>
  );
}
