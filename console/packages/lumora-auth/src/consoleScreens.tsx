/** The console's configuration of the login form and the SSO result page. */
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { useAuth } from './AuthProvider';
import { resolveApiBase } from './config';
import { LoginPage } from './LoginPage';
import { passwordLogin, tokenSetFromAnswer, windowNavigation } from './session';
import { SsoResultPage } from './SsoResultPage';
import { storeTokens } from './tokenStore';

export const MONETIZATION_BRAND_GRADIENT = ['#9A7831', '#75602F'] as const;

export interface LoginScreenProps {
  apiBase?: string;
  logoSrc?: string;
}

export function LoginScreen({ apiBase, logoSrc = '/assets/lumora-logo.svg' }: LoginScreenProps) {
  const { t } = useTranslation('auth');
  const base = apiBase ?? resolveApiBase();
  return (
    <LoginPage
      appName={t('login.appName')}
      appSubtitle={t('login.appSubtitle')}
      brandGradient={MONETIZATION_BRAND_GRADIENT}
      logo={<img src={logoSrc} alt="" draggable={false} style={{ width: '100%', height: '100%', objectFit: 'contain', padding: 6 }} />}
      ssoApiBase={base}
      ssoProviders={['feishu', 'dingtalk', 'wecom']}
      ssoApp="monetization"
      autocompletePopoverBg="#1c1601"
      bgClassName="login-bg"
      bgOverlay={<div className="login-orb" aria-hidden />}
      submitButtonClassName="btn-gradient"
      logoBoxClassName="logo-glow"
      onSubmit={async (company, username, password) => {
        const tokens = await passwordLogin({ companyName: company, username, password }, { apiBase: base });
        await storeTokens(tokens, `${company} · ${username}`);
      }}
      // The console loads afresh at "/" only after the form recorded the history and offered to save the password.
      onLoginComplete={() => windowNavigation.assign('/')}
    />
  );
}

export function ConsoleSsoResultPage({ apiBase }: { apiBase?: string }) {
  const navigate = useNavigate();
  const { search } = useLocation();
  const { sync } = useAuth();
  return (
    <SsoResultPage
      key={search}
      search={search}
      apiBase={apiBase ?? resolveApiBase()}
      orgSelectPath="/"
      onNavigate={(path, { replace }) => navigate(path, { replace })}
      onTokenReceived={async (answer) => {
        await storeTokens(tokenSetFromAnswer(answer), answer.email || undefined);
        sync();
      }}
    />
  );
}
