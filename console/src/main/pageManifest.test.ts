import { describe, expect, it } from 'vitest';
import { assemblePages, navigationFor, type PageManifestEntry } from '../frame/pageManifest';
import { EXPECTED_NAVIGATION, EXPECTED_PAGES } from '../frame/testing/consoleTables';
import { pagesForView, type View } from '../frame/views';
import { CONSOLE_NAVIGATION, CONSOLE_PAGES } from './pageManifest';
import { readLocaleFile } from './testing/fileLocaleBackend';

const byPath = <T extends { path: string }>(list: readonly T[]) => [...list].sort((a, b) => a.path.localeCompare(b.path));

describe('the console page manifest', () => {
  it('derives the navigation: groups, items, label keys, icons and scopes', () => {
    expect(CONSOLE_NAVIGATION).toEqual(EXPECTED_NAVIGATION);
  });

  it('derives every page with its path, title and views', () => {
    const derived = CONSOLE_PAGES.map(({ path, title, views }) => ({ path, title, views: [...views].sort() }));
    expect(byPath(derived)).toEqual(byPath(EXPECTED_PAGES.map((page) => ({ ...page, views: [...page.views].sort() }))));
  });

  it.each([
    ['platform', [
      '/', '/report', '/networks', '/accounts', '/media-apps', '/ad-spaces', '/ad-units', '/downline', '/agent-relations',
      '/commission-rules', '/settlements', '/withdrawal', '/reconcile', '/alerts', '/settings', '/campaigns', '/creatives',
      '/prepay', '/mediation', '/open-api', '/ai-copilot', '/audit-trail', '/yield-proposals',
    ]],
    ['agent', ['/', '/report', '/downline', '/agent-relations', '/commission-rules', '/settlements', '/withdrawal', '/alerts']],
    ['merchant', ['/', '/report', '/accounts', '/media-apps', '/ad-spaces', '/ad-units', '/settlements', '/withdrawal', '/reconcile', '/alerts']],
    ['advertiser', ['/', '/campaigns', '/creatives', '/prepay']],
  ] as const)('the %s view has exactly its pages, home first', (view, paths) => {
    const derived = pagesForView(CONSOLE_PAGES, view as View).map((page) => page.path);
    expect(derived[0]).toBe('/');
    expect([...derived].sort()).toEqual([...paths].sort());
  });

  it.each(['zh-CN', 'en-US'])('every label key is in the %s navigation texts', (language) => {
    const nav = readLocaleFile(language, 'nav') as Record<string, Record<string, string>>;
    const text = (key: string) => key.split('.').reduce<unknown>((node, part) => (node as Record<string, unknown> | undefined)?.[part], nav);
    for (const group of CONSOLE_NAVIGATION) {
      expect(text(group.labelKey), group.labelKey).toEqual(expect.any(String));
      for (const item of group.children) if ('labelKey' in item && item.labelKey) expect(text(item.labelKey), item.labelKey).toEqual(expect.any(String));
    }
  });

  it('gives every focus strip the common title and three items', () => {
    const withFocus = CONSOLE_PAGES.filter((page) => page.focus).map((page) => page.id);
    expect(withFocus.sort()).toEqual([
      'accounts', 'adSpaces', 'adUnits', 'agentRelations', 'aiCopilot', 'alerts', 'auditTrail', 'commissionRules', 'creatives',
      'downline', 'mediaApps', 'mediation', 'networks', 'openApi', 'prepay', 'reconcile', 'report', 'settlements', 'yieldProposals',
    ]);
    for (const page of CONSOLE_PAGES) {
      if (!page.focus) continue;
      expect(page.focus.title).toBe('本页重点');
      expect(page.focus.items).toHaveLength(3);
    }
  });
});

describe('assembling area manifests', () => {
  const load = async () => ({ default: () => null });
  const page = (id: string, path: string, group: PageManifestEntry['nav']['group'], order: number, views: readonly View[] = ['platform']): PageManifestEntry => ({
    id,
    path,
    title: id,
    views,
    nav: { group, order, labelKey: `items.${id}`, icon: 'x' },
    load,
  });
  const home = page('home', '/', 'overview', 10, ['platform', 'agent', 'merchant', 'advertiser']);

  it('places a new page by its group and order: one entry is all it takes', () => {
    const pages = assemblePages([...CONSOLE_PAGES, page('payouts', '/payouts', 'finance', 15)]);
    const finance = navigationFor(pages).find((group) => group.id === 'finance')!;
    expect(finance.children.map((item) => ('path' in item ? item.path : ''))).toEqual(['/settlements', '/payouts', '/withdrawal', '/reconcile']);
    expect(pagesForView(pages, 'platform').map((p) => p.path)).toContain('/payouts');
  });

  it('puts home first and leaves out groups without pages', () => {
    const pages = assemblePages([page('alerts', '/alerts', 'platformOps', 10), home]);
    expect(pages.map((p) => p.id)).toEqual(['home', 'alerts']);
    expect(navigationFor(pages).map((group) => group.id)).toEqual(['overview', 'platformOps']);
  });

  it.each([
    ['a repeated id', [home, page('a', '/a', 'supply', 10), page('a', '/b', 'supply', 20)], 'page id a is declared twice'],
    ['a repeated path', [home, page('a', '/a', 'supply', 10), page('b', '/a', 'supply', 20)], 'path /a is declared twice'],
    ['a taken rail position', [home, page('a', '/a', 'supply', 10), page('b', '/b', 'supply', 10)], 'navigation position supply #10 is declared twice'],
    ['a path with a query', [home, page('a', '/a?tab=x', 'supply', 10)], 'path /a?tab=x is not a plain'],
    ['an unknown group', [home, page('a', '/a', 'nowhere' as 'supply', 10)], 'unknown navigation group nowhere'],
    ['no views', [home, page('a', '/a', 'supply', 10, [])], 'page a: views must be'],
    ['no home page', [page('a', '/a', 'supply', 10)], 'home page at "/" in every view is missing'],
  ])('refuses %s', (_case, entries, message) => {
    expect(() => assemblePages(entries)).toThrow(message);
  });
});
