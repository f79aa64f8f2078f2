/**
 * The page manifest: every page is declared once, by its area, as one entry;
 * the route table, the navigation, each view's page list and the focus strip
 * are derived from the list of entries. The frame only knows this shape; the
 * entries live with the pages and the start-up code hands them in.
 */
import type { ComponentType } from 'react';
import type { MonetizationApi } from '../api/monetizationApi';
import type { PageFocus } from './format/pageFocus';
import { NAV_GROUPS, type NavGroup, type NavGroupDefinition, type NavGroupId, type NavLink } from './navigation';
import { VIEWS, type View } from './views';

/** What the frame hands every page it mounts. */
export interface PageProps {
  view: View;
  apiBase: string;
  api: MonetizationApi;
  scopes: readonly string[];
}

export type PageModule = { default: ComponentType<PageProps> };

/** Where a page sits in the rail. */
export interface PageNavigation {
  group: NavGroupId;
  /** Position within the group, ascending (gaps leave room for later pages). */
  order: number;
  /** Key in the `nav` namespace. */
  labelKey: string;
  /** Lucide icon name. */
  icon: string;
  /** Shown when the user holds any one of these; absent or empty: always shown. */
  scopes?: readonly string[];
}

export interface PageManifestEntry {
  /** Names the page's folder and marks its frame (`data-page-id`). */
  id: string;
  path: string;
  title: string;
  /** The views in which the page exists; elsewhere its path shows the view's home page. */
  views: readonly View[];
  nav: PageNavigation;
  /** The page's focus strip, from its folder; `PageFocusStrip` shows it. */
  focus?: PageFocus;
  /** Loads the page's module (its own chunk); the default export is the page. */
  load: () => Promise<PageModule>;
}

function groupIndex(id: NavGroupId): number {
  return NAV_GROUPS.findIndex((group) => group.id === id);
}

function byRailPosition(a: PageManifestEntry, b: PageManifestEntry): number {
  return groupIndex(a.nav.group) - groupIndex(b.nav.group) || a.nav.order - b.nav.order;
}

/**
 * Checks the area manifests together and puts the pages in rail order (group,
 * then order within it), which is also the order page choice scans. A mistake
 * here would misroute pages silently, so it fails at start-up instead.
 */
export function assemblePages(entries: readonly PageManifestEntry[]): readonly PageManifestEntry[] {
  const problems: string[] = [];
  const seen = (key: (entry: PageManifestEntry) => string, what: string) => {
    const found = new Set<string>();
    for (const entry of entries) {
      const value = key(entry);
      if (found.has(value)) problems.push(`${what} ${value} is declared twice`);
      found.add(value);
    }
  };
  seen((entry) => entry.id, 'page id');
  seen((entry) => entry.path, 'path');
  seen((entry) => `${entry.nav.group} #${entry.nav.order}`, 'navigation position');
  for (const entry of entries) {
    if (!/^\/[a-z0-9-]*$/.test(entry.path)) problems.push(`page ${entry.id}: path ${entry.path} is not a plain "/..." path`);
    if (groupIndex(entry.nav.group) < 0) problems.push(`page ${entry.id}: unknown navigation group ${entry.nav.group}`);
    if (entry.views.length === 0 || entry.views.some((view) => !VIEWS.includes(view))) {
      problems.push(`page ${entry.id}: views must be some of ${VIEWS.join(', ')}`);
    }
  }
  if (!entries.some((entry) => entry.path === '/' && VIEWS.every((view) => entry.views.includes(view)))) {
    problems.push('a home page at "/" in every view is missing');
  }
  if (problems.length > 0) throw new Error(`page manifest: ${problems.join('; ')}`);
  return [...entries].sort((a, b) => (a.path === '/' ? -1 : b.path === '/' ? 1 : byRailPosition(a, b)));
}

/** The rail's groups with their pages as items; groups without pages are left out. */
export function navigationFor(pages: readonly PageManifestEntry[], groups: readonly NavGroupDefinition[] = NAV_GROUPS): NavGroup[] {
  return groups
    .map((group) => ({
      ...group,
      children: pages
        .filter((page) => page.nav.group === group.id)
        .sort(byRailPosition)
        .map((page): NavLink => {
          const { labelKey, icon, scopes } = page.nav;
          return scopes && scopes.length > 0 ? { path: page.path, labelKey, icon, requiredScopes: scopes } : { path: page.path, labelKey, icon };
        }),
    }))
    .filter((group) => group.children.length > 0);
}
