import { Languages } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { createIdentityHooks, getAccessToken, hasAnyScope } from 'lumora-auth';
import { createNotificationAdapter, type ApiRequest } from 'lumora-shell';
import { AutoTranslate } from '../autotranslate';
import { backoffDelay, ConnectivityBadge, useConnectivityMonitor } from '../connectivity';
import type { NavGroup } from '../navigation';
import { AppShell, type IdentityApi, type ShellAuth, type UserRecord } from './AppShell';
import { NotificationArrivalsContext, announcingAdapter, createNotificationHub } from './notificationArrivals';

import { APP_NAME, PRODUCT_ID } from './product';

export interface ConsoleFrameProps {
  /** The shell transport (origin + "/api/v1" relative paths). */
  request: ApiRequest;
  /** Service origin, for the notification stream. */
  apiOrigin: string;
  /** Origin + "/api/v1", for the release check. */
  apiBase: string;
  /** The rail's groups and pages (derived from the page manifest). */
  navGroups: readonly NavGroup[];
  /** The language item of the avatar menu. */
  languageItem: { label: string; onSwitch: () => void | Promise<void> };
  logoSrc?: string;
  children?: ReactNode;
}

/** The identity requests of the frame on the shell transport. */
export function createIdentityApi(request: ApiRequest): IdentityApi {
  return {
    getMe: () => request<UserRecord>('/users/me'),
    savePreset: (presetUrl) =>
      request<{ avatarUrl?: string }>('/users/me/avatar/preset', { method: 'POST', body: JSON.stringify({ presetUrl }) }),
    upload: (image) => {
      const form = new FormData();
      form.append('file', image, 'avatar.png');
      return request<{ avatarUrl?: string }>('/users/me/avatar', { method: 'POST', body: form });
    },
  };
}

function OutletArea({ children }: { children?: ReactNode }) {
  return (
    <main className="flex-1 overflow-auto p-6">
      <ConnectivityBadge />
      {children}
    </main>
  );
}

/** The console's configuration of the frame. */
export function ConsoleFrame({ request, apiOrigin, apiBase, navGroups, languageItem, logoSrc = '/assets/lumora-logo.svg', children }: ConsoleFrameProps) {
  const auth = useMemo<ShellAuth>(() => {
    const hooks = createIdentityHooks();
    return {
      onAuthChanged: (listener) => hooks.onAuthChanged(() => listener()),
      getUser: hooks.getUser,
      getSelectedOrgId: hooks.getSelectedOrgId,
      logout: hooks.logout,
      hasAnyScope: (required) => hasAnyScope(required),
    };
  }, []);
  const identityApi = useMemo(() => createIdentityApi(request), [request]);
  // Pages below the frame hear of arrivals through the hub, on the bell's stream.
  const hub = useMemo(() => createNotificationHub(), []);
  const monitor = useConnectivityMonitor();
  // The stream is the first to notice the backend going and coming back: a drop
  // while online and an opening while offline make the monitor check at once,
  // and when the backend answers again a stream waiting to reopen does so at once.
  const adapter = useMemo(
    () =>
      announcingAdapter(
        createNotificationAdapter({
          request,
          origin: apiOrigin,
          tokenProvider: () => getAccessToken(),
          reconnect: {
            delay: backoffDelay,
            onDrop: () => {
              if (monitor.getState().status === 'online') monitor.check();
            },
            onOpen: () => {
              if (monitor.getState().status === 'offline') monitor.check();
            },
            wake: (listener) => monitor.onRecovered(listener),
          },
        }),
        hub,
      ),
    [request, apiOrigin, hub, monitor],
  );
  const updates = useMemo(() => ({ productId: PRODUCT_ID, apiBase, getAccessToken: () => getAccessToken() }), [apiBase]);
  const { label, onSwitch } = languageItem;
  const avatarMenu = useMemo(
    () => [{ key: 'lang', fallback: label, icon: Languages, onPress: () => void onSwitch() }],
    [label, onSwitch],
  );
  return (
    <AutoTranslate>
      <NotificationArrivalsContext.Provider value={hub}>
        <AppShell
          brand={{ productTheme: PRODUCT_ID, appName: APP_NAME, logo: <img src={logoSrc} alt="" width={32} height={32} /> }}
          navGroups={navGroups}
          avatarMenu={avatarMenu}
          auth={auth}
          identityApi={identityApi}
          notifications={{ adapter }}
          updates={updates}
          i18nNs="nav"
          panelMode="popover"
          outletWrapper={OutletArea}
        >
          {children}
        </AppShell>
      </NotificationArrivalsContext.Provider>
    </AutoTranslate>
  );
}
