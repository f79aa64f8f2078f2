import { lazy } from 'react';
import { Navigate, useRoutes, type RouteObject } from 'react-router';
import { AuthProvider, ConsoleSsoResultPage, HostBridgeListener, LoginScreen, RequireAuth } from 'lumora-auth';
import { useConsoleConfig } from './config';
import { CONSOLE_PAGES } from './pageManifest';

// The frame and the pages load as separate chunks so that the sign-in path
// (login screen, SSO result) stays small.
const ConsoleFrame = lazy(() => import('./FrameRoute'));
const PageRoute = lazy(() => import('./PageRoute'));

export interface ConsolePage {
  path: string;
  /** Key in the `nav` namespace naming the page. */
  navKey: string;
}

const asRoute = (page: (typeof CONSOLE_PAGES)[number]): ConsolePage => ({ path: page.path, navKey: page.nav.labelKey });

/** Every page path the frame mounts, besides the home page at "/". */
export const PAGE_ROUTES: readonly ConsolePage[] = CONSOLE_PAGES.filter((page) => page.path !== '/').map(asRoute);

// The assembled pages start with the home page at "/".
export const HOME_PAGE: ConsolePage = asRoute(CONSOLE_PAGES[0]);

export const SSO_RESULT_PATH = '/sso/result';

/** The page registered for a path ("/" included), or undefined for any other path. */
export function findPage(pathname: string): ConsolePage | undefined {
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, '') : pathname;
  if (path === HOME_PAGE.path) return HOME_PAGE;
  return PAGE_ROUTES.find((page) => page.path === path);
}

/**
 * The console's route table. Any path it does not list — "/login" included, the
 * place a sign-out reloads to — is sent to "/" replacing the history entry, so Back
 * never returns to it. The catch-all sits beside "/" rather than inside it so the
 * redirect also happens for a signed-out user, whom the guard would otherwise show
 * the login screen at the unknown path.
 */
export function consoleRoutes(apiBase?: string): RouteObject[] {
  return [
    { path: SSO_RESULT_PATH, element: <ConsoleSsoResultPage apiBase={apiBase} /> },
    {
      path: '/',
      element: (
        <RequireAuth fallback={<LoginScreen apiBase={apiBase} />}>
          <ConsoleFrame />
        </RequireAuth>
      ),
      children: [
        { index: true, element: <PageRoute /> },
        ...PAGE_ROUTES.map((page) => ({ path: page.path.slice(1), element: <PageRoute /> })),
      ],
    },
    { path: '*', element: <Navigate to="/" replace /> },
  ];
}

/** Routes plus the sign-in context and the host-bridge listener; mounted inside the router. */
export function ConsoleRoutes() {
  const { apiBase } = useConsoleConfig();
  const element = useRoutes(consoleRoutes(apiBase));
  return (
    <AuthProvider apiBase={apiBase}>
      <HostBridgeListener apiBase={apiBase} />
      {element}
    </AuthProvider>
  );
}
