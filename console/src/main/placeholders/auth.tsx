import type { ReactNode } from 'react';
import { useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';

// Stand-ins for the sign-in layer (access gate, user-keyed remount, auth context,
// guard, login screen, SSO result page, host-bridge listener) until it is built.
// Each keeps the place and the props of the real one in the tree, so replacing it
// is an import change in ConsoleRoot/routes. The guard lets everyone through: there
// is no sign-in yet.

export function ProductAccessGate({ children }: { product: string; children: ReactNode }) {
  return <>{children}</>;
}

export function UserKeyedRemount({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function HostBridgeListener() {
  return null;
}

export function RequireAuth({ children }: { fallback: ReactNode; children: ReactNode }) {
  return <>{children}</>;
}

export function LoginScreen() {
  const { t } = useTranslation('auth');
  const { pathname } = useLocation();
  return (
    <main data-testid="placeholder-login" data-path={pathname} className="flex min-h-screen items-center justify-center p-6">
      <div className="text-center">
        <h1 className="text-xl font-semibold">{t('login.appName')}</h1>
        <p className="text-default-500">{t('login.appSubtitle')}</p>
        <p className="mt-4 text-small text-default-400">{pathname}</p>
      </div>
    </main>
  );
}

export function SsoResultPage() {
  const { pathname, search } = useLocation();
  return (
    <main data-testid="placeholder-sso-result" data-path={pathname} className="flex min-h-screen items-center justify-center p-6">
      <p className="text-default-500">
        {pathname}
        {search}
      </p>
    </main>
  );
}
