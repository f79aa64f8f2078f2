import { useMemo } from 'react';
import { useLocation } from 'react-router';
import { getAccessToken, getScopes, useAuth } from 'lumora-auth';
import { PageFrame } from '../frame/PageFrame';
import { payeeRoleFromScopes } from '../frame/views';
import { useConsoleConfig } from './config';
import { CONSOLE_PAGES } from './pageManifest';

/** The page of the current path inside the page frame, with the user's scopes. */
export default function PageRoute() {
  const { pathname } = useLocation();
  const { tokens } = useAuth();
  const { apiBase } = useConsoleConfig();
  // Re-read whenever the sign-in state reports new tokens.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const scopes = useMemo(() => getScopes(), [tokens]);
  const activePath = pathname.length > 1 ? pathname.replace(/\/+$/, '') : pathname;
  return (
    <PageFrame
      scopes={scopes}
      payeeRole={payeeRoleFromScopes(scopes)}
      apiBase={apiBase}
      getAccessToken={getAccessToken}
      activePath={activePath}
      className="min-h-full"
      pages={CONSOLE_PAGES}
    />
  );
}
