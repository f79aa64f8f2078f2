/**
 * The console's navigation table and the pure rules the frame applies to it:
 * filtering by scope, matching the current location to an item, the active
 * group and the breadcrumbs. No React here, so every rule is testable alone.
 */

export interface NavDivider {
  kind: 'divider';
  labelKey?: string;
}

export interface NavLink {
  kind?: 'item';
  /** Path, optionally ending in a single query pair such as "/report?tab=all". */
  path: string;
  labelKey: string;
  /** Lucide icon name. */
  icon: string;
  requiredScopes?: readonly string[];
}

export type NavItem = NavLink | NavDivider;

export interface NavGroup {
  id: string;
  labelKey: string;
  icon: string;
  requiredScopes?: readonly string[];
  children: readonly NavItem[];
}

const REVENUE_READ = 'monetization:revenue:read';
const PLATFORM_READ = 'platform:monetization:read';
const PLATFORM_MANAGE = 'platform:monetization:manage';
const PLATFORM_APPROVE = 'platform:monetization:approve';

export const consoleNavigation: readonly NavGroup[] = [
  {
    id: 'overview',
    labelKey: 'groups.overview',
    icon: 'panels-top-left',
    requiredScopes: [REVENUE_READ, PLATFORM_READ],
    children: [
      { path: '/', labelKey: 'items.dashboard', icon: 'chart-column' },
      { path: '/report', labelKey: 'items.report', icon: 'file-chart-column', requiredScopes: [REVENUE_READ, PLATFORM_READ] },
    ],
  },
  {
    id: 'supply',
    labelKey: 'groups.supply',
    icon: 'network',
    requiredScopes: [
      'monetization:network:read',
      'monetization:account:manage',
      'monetization:ad-unit:read',
      'monetization:placement:read',
      PLATFORM_MANAGE,
    ],
    children: [
      { path: '/networks', labelKey: 'items.networks', icon: 'database', requiredScopes: [PLATFORM_MANAGE] },
      { path: '/accounts', labelKey: 'items.accounts', icon: 'credit-card', requiredScopes: ['monetization:account:manage', PLATFORM_MANAGE] },
      { path: '/media-apps', labelKey: 'items.mediaApps', icon: 'app-window', requiredScopes: ['monetization:ad-unit:read', PLATFORM_MANAGE] },
      { path: '/ad-spaces', labelKey: 'items.adSpaces', icon: 'rows-3', requiredScopes: ['monetization:ad-unit:read', PLATFORM_MANAGE] },
      { path: '/ad-units', labelKey: 'items.adUnits', icon: 'network', requiredScopes: ['monetization:ad-unit:read', PLATFORM_MANAGE] },
      { path: '/settings', labelKey: 'items.settings', icon: 'settings', requiredScopes: [PLATFORM_MANAGE] },
      { path: '/mediation', labelKey: 'items.mediation', icon: 'trending-up', requiredScopes: ['monetization:placement:read', PLATFORM_MANAGE] },
    ],
  },
  {
    id: 'distribution',
    labelKey: 'groups.distribution',
    icon: 'git-branch',
    requiredScopes: ['monetization:downline:read', 'monetization:agent:read', PLATFORM_READ, PLATFORM_MANAGE],
    children: [
      { path: '/downline', labelKey: 'items.downline', icon: 'landmark', requiredScopes: ['monetization:downline:read', PLATFORM_READ] },
      {
        path: '/agent-relations',
        labelKey: 'items.agentRelations',
        icon: 'git-branch',
        requiredScopes: ['monetization:agent:read', 'monetization:downline:read', PLATFORM_MANAGE],
      },
      { path: '/commission-rules', labelKey: 'items.commissionRules', icon: 'percent', requiredScopes: ['monetization:downline:read', PLATFORM_MANAGE] },
    ],
  },
  {
    id: 'finance',
    labelKey: 'groups.finance',
    icon: 'badge-dollar-sign',
    requiredScopes: [
      'monetization:settlement:read',
      'monetization:withdrawal:read',
      'monetization:withdrawal:create',
      'monetization:reconcile:read',
      PLATFORM_READ,
      PLATFORM_APPROVE,
      PLATFORM_MANAGE,
    ],
    children: [
      { path: '/settlements', labelKey: 'items.settlements', icon: 'badge-dollar-sign', requiredScopes: ['monetization:settlement:read', PLATFORM_READ] },
      {
        path: '/withdrawal',
        labelKey: 'items.withdrawal',
        icon: 'landmark',
        requiredScopes: ['monetization:withdrawal:read', 'monetization:withdrawal:create', PLATFORM_APPROVE],
      },
      { path: '/reconcile', labelKey: 'items.reconcile', icon: 'file-chart-column', requiredScopes: ['monetization:reconcile:read', PLATFORM_MANAGE] },
    ],
  },
  {
    id: 'advertiser',
    labelKey: 'groups.advertiser',
    icon: 'megaphone',
    requiredScopes: [
      'monetization:campaign:read',
      'monetization:campaign:create',
      'monetization:creative:create',
      'monetization:recharge:create',
    ],
    children: [
      { path: '/campaigns', labelKey: 'items.campaigns', icon: 'megaphone', requiredScopes: ['monetization:campaign:read', 'monetization:campaign:create'] },
      { path: '/creatives', labelKey: 'items.creatives', icon: 'palette', requiredScopes: ['monetization:creative:create'] },
      { path: '/prepay', labelKey: 'items.prepay', icon: 'receipt-text', requiredScopes: ['monetization:recharge:create'] },
    ],
  },
  {
    id: 'platformOps',
    labelKey: 'groups.ops',
    icon: 'shield-check',
    requiredScopes: [
      'monetization:alert:read',
      'monetization:alert:configure',
      'monetization:ai-skill:act',
      'monetization:webhook:manage',
      PLATFORM_MANAGE,
    ],
    children: [
      { path: '/alerts', labelKey: 'items.alerts', icon: 'bell-ring', requiredScopes: ['monetization:alert:read', 'monetization:alert:configure'] },
      { path: '/ai-copilot', labelKey: 'items.aiCopilot', icon: 'bot', requiredScopes: [PLATFORM_MANAGE, 'monetization:ai-skill:act'] },
      { path: '/yield-proposals', labelKey: 'items.yieldProposals', icon: 'trending-up', requiredScopes: [PLATFORM_MANAGE, 'monetization:ai-skill:act'] },
      { path: '/open-api', labelKey: 'items.openApi', icon: 'file-key', requiredScopes: [PLATFORM_MANAGE, 'monetization:webhook:manage'] },
      { path: '/audit-trail', labelKey: 'items.auditTrail', icon: 'shield-check', requiredScopes: [PLATFORM_MANAGE] },
    ],
  },
];

export function isDivider(item: NavItem): item is NavDivider {
  return item.kind === 'divider';
}

/** Items that navigate somewhere (dividers left out). */
export function linkItems(group: NavGroup): NavLink[] {
  return group.children.filter((item): item is NavLink => !isDivider(item));
}

/**
 * An entry without required scopes (or with an empty list) is always shown;
 * otherwise any single listed scope is enough.
 */
export function passesScopes(required: readonly string[] | undefined, hasAnyScope: (scopes: readonly string[]) => boolean): boolean {
  if (!required || required.length === 0) return true;
  return hasAnyScope(required);
}

/** A `hasAnyScope` test over a plain scope list. */
export function scopeListChecker(scopes: readonly string[] | null | undefined): (required: readonly string[]) => boolean {
  const held = new Set(scopes ?? []);
  return (required) => required.some((scope) => held.has(scope));
}

/**
 * Keeps the groups that pass their scope test, within them the items that pass
 * theirs, and drops groups left without a navigable item. Dividers survive only
 * inside groups that still have items.
 */
export function filterNavigation(
  groups: readonly NavGroup[],
  hasAnyScope: (scopes: readonly string[]) => boolean,
): NavGroup[] {
  const visible: NavGroup[] = [];
  for (const group of groups) {
    if (!passesScopes(group.requiredScopes, hasAnyScope)) continue;
    const children = group.children.filter((item) => isDivider(item) || passesScopes(item.requiredScopes, hasAnyScope));
    if (!children.some((item) => !isDivider(item))) continue;
    visible.push({ ...group, children });
  }
  return visible;
}

/** Splits an item path into its path and its optional single query pair. */
export function splitItemPath(itemPath: string): { path: string; query?: { key: string; value: string } } {
  const at = itemPath.indexOf('?');
  if (at < 0) return { path: itemPath };
  const path = itemPath.slice(0, at);
  const pair = itemPath.slice(at + 1);
  const eq = pair.indexOf('=');
  const key = eq < 0 ? pair : pair.slice(0, eq);
  const value = eq < 0 ? '' : pair.slice(eq + 1);
  return { path, query: { key: safeDecode(key), value: safeDecode(value) } };
}

function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text.replace(/\+/g, ' '));
  } catch {
    return text;
  }
}

function toParams(search: string | URLSearchParams | undefined): URLSearchParams {
  if (search instanceof URLSearchParams) return search;
  return new URLSearchParams(search ?? '');
}

/**
 * Whether an item stands for the current location. The path must be equal; an
 * item with a query pair needs that pair in the current query, and an item
 * without one matches only while the query has no `tab` or `tab` is "all".
 */
export function itemMatches(itemPath: string, pathname: string, search?: string | URLSearchParams): boolean {
  const { path, query } = splitItemPath(itemPath);
  if (path !== pathname) return false;
  const params = toParams(search);
  if (query) return params.getAll(query.key).includes(query.value);
  const tab = params.get('tab');
  return tab === null || tab === 'all';
}

function prefixesPath(itemPath: string, pathname: string): boolean {
  return pathname.startsWith(`${itemPath}/`);
}

/**
 * The group to highlight in the rail: the first group holding a matching item;
 * else the first holding an item (other than "/") whose path equals the current
 * path or is its prefix followed by "/"; else none.
 */
export function activeGroupId(groups: readonly NavGroup[], pathname: string, search?: string | URLSearchParams): string | null {
  const params = toParams(search);
  for (const group of groups) {
    if (linkItems(group).some((item) => itemMatches(item.path, pathname, params))) return group.id;
  }
  for (const group of groups) {
    const hit = linkItems(group).some((item) => {
      const { path } = splitItemPath(item.path);
      return path !== '/' && (path === pathname || prefixesPath(path, pathname));
    });
    if (hit) return group.id;
  }
  return null;
}

/** The first visible item that matches the current location, with its group. */
export function matchingItem(
  groups: readonly NavGroup[],
  pathname: string,
  search?: string | URLSearchParams,
): { group: NavGroup; item: NavLink } | null {
  const params = toParams(search);
  for (const group of groups) {
    const item = linkItems(group).find((candidate) => itemMatches(candidate.path, pathname, params));
    if (item) return { group, item };
  }
  return null;
}

export interface Crumb {
  label: string;
  /** Where pressing the crumb navigates; absent for plain labels. */
  path?: string;
  current: boolean;
}

export type Translate = (key: string) => string;

const HOME_LABEL = '首页';

/**
 * Breadcrumbs for the current location, labels passed through `translate`
 * (the frame hands in the `nav` namespace with the key as fallback).
 */
export function breadcrumbs(
  groups: readonly NavGroup[],
  pathname: string,
  search?: string | URLSearchParams,
  translate: Translate = (key) => key,
): Crumb[] {
  const params = toParams(search);
  const markLast = (crumbs: Omit<Crumb, 'current'>[]): Crumb[] =>
    crumbs.map((crumb, index) => ({ ...crumb, current: index === crumbs.length - 1 }));

  const hit = matchingItem(groups, pathname, params);
  if (hit) {
    const links = linkItems(hit.group);
    if (links.length === 1 && links[0].path === '/') {
      return markLast([{ label: translate(hit.item.labelKey), path: hit.item.path }]);
    }
    return markLast([
      { label: translate(hit.group.labelKey), path: links[0]?.path },
      { label: translate(hit.item.labelKey), path: hit.item.path },
    ]);
  }

  for (const group of groups) {
    for (const item of linkItems(group)) {
      const { path } = splitItemPath(item.path);
      if (path === '/' || !prefixesPath(path, pathname)) continue;
      const rest = pathname.slice(path.length + 1);
      const segment = rest.split('/')[0];
      return markLast([
        { label: translate(group.labelKey), path: linkItems(group)[0]?.path },
        { label: `${translate(item.labelKey)} · ${segment}` },
      ]);
    }
  }

  if (groups.length > 0) return markLast([{ label: translate(groups[0].labelKey) }]);
  return markLast([{ label: HOME_LABEL }]);
}
