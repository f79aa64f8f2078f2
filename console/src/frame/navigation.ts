/**
 * The console's navigation groups and the pure rules the frame applies to the
 * navigation: filtering by scope, matching the current location to an item, the
 * active group and the breadcrumbs. The items come from the page manifest
 * (see pageManifest.ts). No React here, so every rule is testable alone.
 */
import { SCOPE, meetsRequirement, type ScopeTest } from 'lumora-rbac';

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

/** The rail's groups; which pages each one holds comes from the page manifest. */
export type NavGroupId = 'overview' | 'supply' | 'distribution' | 'finance' | 'advertiser' | 'platformOps';

export type NavGroupDefinition = Omit<NavGroup, 'children'> & { id: NavGroupId };

/** The groups in rail order, with the scopes that show each (any one of them). */
export const NAV_GROUPS: readonly NavGroupDefinition[] = [
  { id: 'overview', labelKey: 'groups.overview', icon: 'panels-top-left', requiredScopes: [SCOPE.revenueRead, SCOPE.platformRead] },
  {
    id: 'supply',
    labelKey: 'groups.supply',
    icon: 'network',
    requiredScopes: [SCOPE.networkRead, SCOPE.accountManage, SCOPE.adUnitRead, SCOPE.placementRead, SCOPE.platformManage],
  },
  {
    id: 'distribution',
    labelKey: 'groups.distribution',
    icon: 'git-branch',
    requiredScopes: [SCOPE.downlineRead, SCOPE.agentRead, SCOPE.platformRead, SCOPE.platformManage],
  },
  {
    id: 'finance',
    labelKey: 'groups.finance',
    icon: 'badge-dollar-sign',
    requiredScopes: [
      SCOPE.settlementRead,
      SCOPE.withdrawalRead,
      SCOPE.withdrawalCreate,
      SCOPE.reconcileRead,
      SCOPE.platformRead,
      SCOPE.platformApprove,
      SCOPE.platformManage,
    ],
  },
  {
    id: 'advertiser',
    labelKey: 'groups.advertiser',
    icon: 'megaphone',
    requiredScopes: [SCOPE.campaignRead, SCOPE.campaignCreate, SCOPE.creativeCreate, SCOPE.rechargeCreate],
  },
  {
    id: 'platformOps',
    labelKey: 'groups.ops',
    icon: 'shield-check',
    requiredScopes: [SCOPE.alertRead, SCOPE.alertConfigure, SCOPE.aiSkillAct, SCOPE.webhookManage, SCOPE.platformManage],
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
 * Keeps the groups that pass their scope test, within them the items that pass
 * theirs, and drops groups left without a navigable item. Dividers survive only
 * inside groups that still have items.
 */
export function filterNavigation(groups: readonly NavGroup[], hasAnyScope: ScopeTest): NavGroup[] {
  const visible: NavGroup[] = [];
  for (const group of groups) {
    if (!meetsRequirement(group.requiredScopes, hasAnyScope)) continue;
    const children = group.children.filter((item) => isDivider(item) || meetsRequirement(item.requiredScopes, hasAnyScope));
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
