import { useMemo } from 'react';
import { useLocation } from 'react-router';
import { getAccessToken, getScopes, useAuth } from 'lumora-auth';
import { PageFrame, type MonetizationApi } from '../frame/PageFrame';
import { payeeRoleFromScopes, type View } from '../frame/views';
import { useConsoleConfig } from './config';
import { CONSOLE_PAGES } from './pageManifest';

// The banner's count is the home decision queue's open items; its code loads
// with the first count rather than with every page.
async function loadAttentionCount(api: MonetizationApi, view: View): Promise<number> {
  const { loadAttentionCount: count } = await import('../pages/supply/home/attention');
  return count(api, view);
}

/** The page of the current path inside the page frame, with the user's scopes. */
export default function PageRoute() {
  const { pathname } = useLocation();
  const { tokens } = useAuth();
  const { apiBase } = useConsoleConfig();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- re-read the scopes whenever the sign-in state reports new tokens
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
      loadAttentionCount={loadAttentionCount}
    />
  );
}
