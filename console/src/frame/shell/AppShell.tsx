import { ChevronRight, LogOut, ImageUp, type LucideIcon } from 'lucide-react';
import React, { Fragment, lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Outlet, useLocation, useNavigate } from 'react-router';
import toast from 'react-hot-toast';
import {
  AvatarDialog,
  NotificationBell,
  ThemeToggle,
  UpdateBadge,
  productAccent,
  useTheme,
  type NotificationAdapter,
  type UpdateConfig,
} from 'lumora-shell';
import {
  POPOVER_CLOSE_DELAY_MS,
  POPOVER_OPEN_DELAY_MS,
  POPOVER_WIDTH,
  RAIL_WIDTH,
  TOP_BAR_HEIGHT,
  hasPopover,
  popoverPlacement,
  type PopoverPlacement,
} from '../geometry';
import {
  activeGroupId,
  breadcrumbs,
  filterNavigation,
  isDivider,
  itemMatches,
  linkItems,
  type NavGroup,
} from '../navigation';
import { meetsRequirement } from 'lumora-rbac';
import type { SearchClient } from '../../api/search';
import { userDisplayName, userInitial } from '../user';
import { iconFor } from './icons';

// The keyboard layer (shortcuts, command palette) is a chunk of its own, asked for as soon as
// the frame's code runs so that it is there by the time the frame has rendered.
const paletteHostModule = () => import('../palette/PaletteHost');
if (typeof window !== 'undefined') void paletteHostModule().catch(() => undefined);
const PaletteHost = lazy(paletteHostModule);

export interface ShellUser {
  name?: string | null;
  username?: string | null;
  email?: string | null;
}

export interface ShellAuth {
  /** Subscribes to token changes; returns the unsubscribe function. */
  onAuthChanged: (listener: () => void) => () => void;
  getUser: () => ShellUser | null;
  getSelectedOrgId?: () => string | null;
  /** Signs out; answering false means it did not happen. */
  logout: () => Promise<unknown> | unknown;
  hasAnyScope: (scopes: readonly string[]) => boolean;
}

export interface UserRecord {
  displayName?: string | null;
  email?: string | null;
  avatarUrl?: string | null;
}

export interface IdentityApi {
  getMe: () => Promise<UserRecord>;
  savePreset: (presetUrl: string) => Promise<{ avatarUrl?: string | null } | undefined | null>;
  upload: (image: Blob) => Promise<{ avatarUrl?: string | null } | undefined | null>;
}

export interface AvatarMenuItem {
  key: string;
  labelKey?: string;
  fallback?: string;
  icon?: LucideIcon;
  onPress: () => void;
  requiredScopes?: readonly string[];
}

export interface AppShellProps {
  brand: { productTheme: string; appName: string; logo: ReactNode };
  navGroups: readonly NavGroup[];
  avatarMenu?: readonly AvatarMenuItem[];
  auth: ShellAuth;
  identityApi?: IdentityApi;
  notifications?: { adapter: NotificationAdapter };
  updates?: UpdateConfig;
  i18nNs?: string;
  panelMode?: 'popover';
  outletWrapper?: ComponentType<{ children?: ReactNode }>;
  showThemeToggle?: boolean;
  /** The command palette's object search; the console's own backend when absent. */
  paletteSearch?: SearchClient;
  /** The routed page; the router outlet when absent. */
  children?: ReactNode;
}

const LOGOUT_FAILED = '退出失败，请重试';

/** Up/Down/Home/End move the focus between the menu items of a menu. */
function moveMenuFocus(event: React.KeyboardEvent<HTMLElement>) {
  const items = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="menuitem"]')];
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  let next: number | null = null;
  if (event.key === 'ArrowDown') next = at < 0 ? 0 : (at + 1) % items.length;
  else if (event.key === 'ArrowUp') next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length;
  else if (event.key === 'Home') next = 0;
  else if (event.key === 'End') next = items.length - 1;
  if (next === null) return;
  event.preventDefault();
  items[next].focus();
}

function focusFirstItem(container: HTMLElement | null) {
  container?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return typeof error === 'string' && error ? error : LOGOUT_FAILED;
}

/** The frame: navigation rail, group popovers, top bar and the routed page. */
export function AppShell({
  brand,
  navGroups,
  avatarMenu = [],
  auth,
  identityApi,
  notifications,
  updates,
  i18nNs = 'nav',
  panelMode = 'popover',
  outletWrapper: OutletWrapper = Fragment,
  showThemeToggle = true,
  paletteSearch,
  children,
}: AppShellProps) {
  const { t } = useTranslation(i18nNs);
  const { t: tc } = useTranslation('common');
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const { resolved } = useTheme();
  const accent = productAccent(brand.productTheme, resolved);
  const label = useCallback((key: string) => t(key, { ns: i18nNs, defaultValue: key }), [t, i18nNs]);

  // Bumped by every token change: refilters the navigation and refetches the user.
  const [authVersion, setAuthVersion] = useState(0);
  const authRef = useRef(auth);
  authRef.current = auth;
  useEffect(() => auth.onAuthChanged(() => setAuthVersion((n) => n + 1)), [auth]);

  const navigation = useMemo(
    () => filterNavigation(navGroups, (required) => authRef.current.hasAnyScope(required)),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- authVersion stands for "the scopes may have changed"; the scopes are read through the ref
    [navGroups, authVersion],
  );

  const [activeGroup, setActiveGroup] = useState<string | null>(() => activeGroupId(navigation, pathname, search));
  useEffect(() => setActiveGroup(activeGroupId(navigation, pathname, search)), [navigation, pathname, search]);
  const crumbs = useMemo(() => breadcrumbs(navigation, pathname, search, label), [navigation, pathname, search, label]);

  // The signed-in user and the picture.
  const [record, setRecord] = useState<UserRecord | null>(null);
  const [avatarUrl, setAvatarUrl] = useState<string | null>(null);
  // A picture that cannot be loaded (offline image service, deleted upload) shows the initial.
  const [brokenUrl, setBrokenUrl] = useState<string | null>(null);
  const picture = avatarUrl && avatarUrl !== brokenUrl ? avatarUrl : null;
  useEffect(() => {
    if (!identityApi) return undefined;
    let current = true;
    identityApi.getMe().then(
      (me) => {
        if (!current) return;
        setRecord(me ?? null);
        setAvatarUrl(me?.avatarUrl || null);
      },
      () => {
        // keep the name from the token and show no picture
        if (!current) return;
        setRecord(null);
        setAvatarUrl(null);
      },
    );
    return () => {
      current = false;
    };
  }, [identityApi, authVersion]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- authVersion stands for "the user may have changed"; the user is read through the ref
  const user = useMemo(() => authRef.current.getUser(), [authVersion]);
  const name = userDisplayName(record, user);
  const initial = userInitial(name);

  // Group popover.
  const [openGroup, setOpenGroup] = useState<string | null>(null);
  const [placement, setPlacement] = useState<PopoverPlacement | null>(null);
  const openTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const buttons = useRef(new Map<string, HTMLButtonElement>());
  const popoverRef = useRef<HTMLDivElement>(null);
  const userMenuRef = useRef<HTMLDivElement>(null);
  // Set when a menu was opened from the keyboard: its first item takes the focus.
  const focusOnOpen = useRef(false);
  const clearTimers = () => {
    if (openTimer.current) clearTimeout(openTimer.current);
    if (closeTimer.current) clearTimeout(closeTimer.current);
    openTimer.current = null;
    closeTimer.current = null;
  };
  useEffect(() => clearTimers, []);

  const showPopover = useCallback((groupId: string) => {
    const button = buttons.current.get(groupId);
    const rect = button?.getBoundingClientRect() ?? { top: 0, bottom: 0 };
    setPlacement(popoverPlacement(rect, window.innerHeight));
    setOpenGroup(groupId);
  }, []);
  const closePopover = useCallback(() => {
    clearTimers();
    setOpenGroup(null);
  }, []);
  const scheduleOpen = (groupId: string) => {
    clearTimers();
    openTimer.current = setTimeout(() => showPopover(groupId), POPOVER_OPEN_DELAY_MS);
  };
  const scheduleClose = () => {
    if (openTimer.current) clearTimeout(openTimer.current);
    openTimer.current = null;
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpenGroup(null), POPOVER_CLOSE_DELAY_MS);
  };
  const keepOpen = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };

  // User menu.
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!focusOnOpen.current) return;
    focusOnOpen.current = false;
    focusFirstItem(openGroup ? popoverRef.current : userMenuRef.current);
  }, [openGroup, menuOpen]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // Focus inside a closing menu goes back to the button that opened it.
      const active = document.activeElement;
      if (openGroup && popoverRef.current?.contains(active)) buttons.current.get(openGroup)?.focus();
      if (userMenuRef.current?.contains(active)) userMenuRef.current.parentElement?.querySelector<HTMLElement>('button')?.focus();
      closePopover();
      setMenuOpen(false);
    };
    const onResize = () => closePopover();
    const onPointer = (event: PointerEvent) => {
      if (menuRef.current && !menuRef.current.contains(event.target as Node)) setMenuOpen(false);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', onResize);
    document.addEventListener('pointerdown', onPointer);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', onResize);
      document.removeEventListener('pointerdown', onPointer);
    };
  }, [closePopover, openGroup]);

  const onLogout = async () => {
    setMenuOpen(false);
    const failed = t('logoutFailed', { ns: 'nav', defaultValue: LOGOUT_FAILED });
    try {
      const answer = await auth.logout();
      if (answer === false) toast.error(`${failed}: ${failed}`);
    } catch (error) {
      toast.error(`${failed}: ${messageOf(error)}`);
    }
  };

  const menuItems = avatarMenu.filter((item) => meetsRequirement(item.requiredScopes, (required) => auth.hasAnyScope(required)));
  const openGroupData = navigation.find((group) => group.id === openGroup) ?? null;

  return (
    <div className="flex h-screen w-full overflow-hidden" style={{ background: 'var(--color-background)' }}>
      <nav
        aria-label="主导航"
        className="flex shrink-0 flex-col items-center gap-1 border-r py-3"
        style={{ width: RAIL_WIDTH, background: 'var(--color-content2)', borderColor: 'var(--color-divider)' }}
      >
        <button
          type="button"
          aria-label="回到主页"
          title="回到主页"
          onClick={() => navigate('/')}
          className="mb-3 flex h-10 w-10 items-center justify-center overflow-hidden"
          style={{ borderRadius: 12, boxShadow: '0 1px 4px #10182014', background: 'var(--color-content1)' }}
        >
          {brand.logo}
        </button>
        {navigation.map((group) => {
          const Icon = iconFor(group.icon);
          const active = group.id === activeGroup;
          const popover = panelMode === 'popover' && hasPopover(linkItems(group).length);
          return (
            <button
              key={group.id}
              ref={(element) => {
                if (element) buttons.current.set(group.id, element);
                else buttons.current.delete(group.id);
              }}
              type="button"
              data-group-id={group.id}
              data-active={active || undefined}
              aria-current={active ? 'true' : undefined}
              aria-haspopup={popover ? 'menu' : undefined}
              aria-expanded={popover ? openGroup === group.id : undefined}
              onMouseEnter={() => (popover ? scheduleOpen(group.id) : undefined)}
              onMouseLeave={() => (popover ? scheduleClose() : undefined)}
              onClick={(event) => {
                focusOnOpen.current = popover && event.detail === 0;
                setActiveGroup(group.id);
                if (popover) {
                  clearTimers();
                  showPopover(group.id);
                } else {
                  closePopover();
                }
                const first = linkItems(group)[0];
                if (first) navigate(first.path);
              }}
              className={`flex w-14 flex-col items-center gap-0.5 rounded-medium px-1 py-1.5 transition-colors ${
                active ? '' : 'text-default-500 hover:bg-default-100 hover:text-foreground'
              }`}
              style={
                active
                  ? {
                      background: 'var(--product-action)',
                      color: 'var(--color-primary-foreground)',
                      boxShadow: '0 2px 5px #10182018, inset 0 1px 0 #ffffff26',
                    }
                  : undefined
              }
            >
              <Icon size={20} aria-hidden />
              <span className="w-full truncate text-center" style={{ fontSize: 11 }}>
                {label(group.labelKey)}
              </span>
            </button>
          );
        })}
        <div ref={menuRef} className="relative mt-auto">
          <button
            type="button"
            aria-label="用户菜单"
            title={name}
            translate="no"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={(event) => {
              focusOnOpen.current = event.detail === 0;
              setMenuOpen((open) => !open);
            }}
            className="flex items-center justify-center overflow-hidden rounded-full text-small font-semibold text-white"
            style={{
              width: 36,
              height: 36,
              background: picture ? undefined : 'linear-gradient(135deg, var(--product-identity), var(--product-action))',
            }}
          >
            {picture ? <img src={picture} alt="" onError={() => setBrokenUrl(picture)} className="h-full w-full object-cover" /> : initial}
          </button>
          {menuOpen ? (
            <div
              ref={userMenuRef}
              role="menu"
              aria-label="用户菜单"
              onKeyDown={moveMenuFocus}
              className="absolute bottom-0 z-50 flex w-48 flex-col rounded-medium border p-1 shadow-medium"
              style={{ left: 44, background: 'var(--color-content1)', borderColor: 'var(--color-divider)' }}
            >
              <div translate="no" className="truncate px-2 py-1.5 text-tiny text-default-500">
                {name}
              </div>
              {identityApi ? (
                <MenuButton
                  icon={ImageUp}
                  text={tc('avatar.change', { defaultValue: '更换头像' })}
                  onPress={() => {
                    setMenuOpen(false);
                    setDialogOpen(true);
                  }}
                />
              ) : null}
              {menuItems.map((item) => (
                <MenuButton
                  key={item.key}
                  icon={item.icon}
                  dataKey={item.key}
                  text={item.labelKey ? t(item.labelKey, { ns: i18nNs, defaultValue: item.fallback ?? item.labelKey }) : (item.fallback ?? item.key)}
                  onPress={() => {
                    setMenuOpen(false);
                    item.onPress();
                  }}
                />
              ))}
              <MenuButton icon={LogOut} danger text={t('logout', { ns: 'nav', defaultValue: '退出登录' })} onPress={() => void onLogout()} />
            </div>
          ) : null}
        </div>
      </nav>

      {openGroupData && placement ? (
        <div
          ref={popoverRef}
          role="menu"
          aria-label={label(openGroupData.labelKey)}
          onKeyDown={moveMenuFocus}
          onMouseEnter={keepOpen}
          onMouseLeave={scheduleClose}
          className="fixed z-40 flex flex-col rounded-medium border p-1 shadow-medium"
          style={{ ...placement, width: POPOVER_WIDTH, background: 'var(--color-content1)', borderColor: 'var(--color-divider)' }}
        >
          <div className="px-2 pb-1 pt-1.5 text-tiny font-semibold text-default-500">{label(openGroupData.labelKey)}</div>
          {openGroupData.children.map((item, index) => {
            if (isDivider(item)) {
              return (
                <div key={`divider-${index}`} role="separator" className="my-1 border-t px-2 pt-1 text-tiny text-default-400" style={{ borderColor: 'var(--color-divider)' }}>
                  {item.labelKey ? label(item.labelKey) : null}
                </div>
              );
            }
            const Icon = iconFor(item.icon);
            const current = itemMatches(item.path, pathname, search);
            return (
              <button
                key={item.path}
                type="button"
                role="menuitem"
                aria-current={current ? 'page' : undefined}
                onClick={() => {
                  closePopover();
                  navigate(item.path);
                }}
                className={`group relative flex items-center gap-2 rounded-small px-2 text-left text-small ${
                  current ? '' : 'text-default-600 hover:bg-default-100 hover:text-foreground'
                }`}
                style={{
                  height: 28,
                  ...(current
                    ? { background: 'var(--color-default-100)', color: 'var(--product-ink)', boxShadow: 'inset 3px 0 0 var(--product-identity)' }
                    : {}),
                }}
              >
                <Icon size={14} aria-hidden />
                <span className="flex-1 truncate">{label(item.labelKey)}</span>
                {current ? null : <ChevronRight size={12} aria-hidden className="opacity-0 group-hover:opacity-100" />}
              </button>
            );
          })}
        </div>
      ) : null}

      <div className="flex min-w-0 flex-1 flex-col">
        <header
          className="flex shrink-0 items-center gap-4 border-b px-4"
          style={{ height: TOP_BAR_HEIGHT, background: 'var(--color-content1)', borderColor: 'var(--color-divider)' }}
        >
          <span translate="no" className="pl-2 font-bold text-foreground" style={{ borderLeft: '3px solid var(--product-identity)' }}>
            {brand.appName}
          </span>
          <nav aria-label="breadcrumb" className="min-w-0 flex-1">
            <ol className="flex items-center gap-1 text-small text-default-500">
              {crumbs.map((crumb, index) => (
                <li key={`${crumb.label}-${index}`} className="flex items-center gap-1">
                  {index > 0 ? <ChevronRight size={12} aria-hidden /> : null}
                  {crumb.path && !crumb.current ? (
                    <button type="button" onClick={() => navigate(crumb.path!)} className="hover:text-foreground">
                      {crumb.label}
                    </button>
                  ) : (
                    <span aria-current={crumb.current ? 'page' : undefined} className={crumb.current ? 'font-medium text-foreground' : ''}>
                      {crumb.path && crumb.current ? (
                        <button type="button" onClick={() => navigate(crumb.path!)}>
                          {crumb.label}
                        </button>
                      ) : (
                        crumb.label
                      )}
                    </span>
                  )}
                </li>
              ))}
            </ol>
          </nav>
          <div className="flex items-center gap-2">
            {updates ? <UpdateBadge config={updates} accent={accent} mutedColor="var(--color-default-500)" /> : null}
            {notifications ? <NotificationBell adapter={notifications.adapter} onNavigate={(path) => navigate(path)} accent={accent} mutedColor="var(--color-default-500)" /> : null}
            {showThemeToggle ? <ThemeToggle accent={accent} /> : null}
          </div>
        </header>
        <OutletWrapper>{children ?? <Outlet />}</OutletWrapper>
      </div>

      {identityApi ? (
        <AvatarDialog
          open={dialogOpen}
          onClose={() => setDialogOpen(false)}
          name={name}
          current={avatarUrl}
          onSavePreset={async (url) => {
            const answer = await identityApi.savePreset(url);
            if (answer?.avatarUrl) setAvatarUrl(answer.avatarUrl);
          }}
          onUpload={async (image) => {
            const answer = await identityApi.upload(image);
            if (answer?.avatarUrl) setAvatarUrl(answer.avatarUrl);
          }}
        />
      ) : null}
      <Suspense fallback={null}>
        <PaletteHost navigation={navigation} label={label} navigate={navigate} search={paletteSearch} />
      </Suspense>
    </div>
  );
}

function MenuButton({
  icon: Icon,
  text,
  onPress,
  danger,
  dataKey,
}: {
  icon?: LucideIcon;
  text: string;
  onPress: () => void;
  danger?: boolean;
  dataKey?: string;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      data-key={dataKey}
      onClick={onPress}
      className={`flex items-center gap-2 rounded-small px-2 py-1.5 text-left text-small hover:bg-default-100 ${danger ? 'text-danger' : 'text-foreground'}`}
    >
      {Icon ? <Icon size={14} aria-hidden /> : null}
      {text}
    </button>
  );
}
