import { describe, expect, it } from 'vitest';
import { createScopeChecker } from 'lumora-rbac';
import { activeGroupId, breadcrumbs, filterNavigation, itemMatches, linkItems, type NavGroup } from './navigation';
import { EXPECTED_NAVIGATION as consoleNavigation } from './testing/consoleTables';

const scopeListChecker = (scopes: string[]) => createScopeChecker(scopes).hasAny;

const visibleFor = (scopes: string[]) => filterNavigation(consoleNavigation, scopeListChecker(scopes));
const shape = (groups: NavGroup[]) => groups.map((g) => [g.id, linkItems(g).map((i) => i.path)]);

describe('navigation filtering', () => {
  it('agent with only the downline scope sees only distribution', () => {
    expect(shape(visibleFor(['monetization:downline:read']))).toEqual([
      ['distribution', ['/downline', '/agent-relations', '/commission-rules']],
    ]);
  });

  it('platform read hides the manage-only items', () => {
    const groups = visibleFor(['platform:monetization:read']);
    expect(shape(groups)).toEqual([
      ['overview', ['/', '/report']],
      ['distribution', ['/downline']],
      ['finance', ['/settlements']],
    ]);
    expect(groups.flatMap((g) => linkItems(g).map((i) => i.path))).not.toContain('/networks');
  });

  it('drops a group whose scope passes but whose items all fail', () => {
    // the group scope "monetization:network:read" passes, yet no supply item asks for it
    expect(shape(visibleFor(['monetization:network:read']))).toEqual([]);
  });

  it('shows entries with no or empty scope lists to everybody', () => {
    const groups: NavGroup[] = [
      { id: 'a', labelKey: 'a', icon: 'x', requiredScopes: [], children: [{ path: '/x', labelKey: 'x', icon: 'x' }] },
      {
        id: 'b',
        labelKey: 'b',
        icon: 'x',
        children: [{ kind: 'divider', labelKey: 'sep' }, { path: '/y', labelKey: 'y', icon: 'x', requiredScopes: ['s:t:u'] }],
      },
    ];
    expect(shape(filterNavigation(groups, scopeListChecker([])))).toEqual([['a', ['/x']]]);
    expect(filterNavigation(groups, scopeListChecker(['s:t:u']))[1].children).toHaveLength(2);
  });

  it('follows the scopes it is given (a refresh that grants a scope shows the group)', () => {
    let scopes: string[] = ['monetization:revenue:read'];
    const check = (required: readonly string[]) => scopeListChecker(scopes)(required);
    expect(filterNavigation(consoleNavigation, check).map((g) => g.id)).toEqual(['overview']);
    scopes = [...scopes, 'monetization:alert:read'];
    expect(filterNavigation(consoleNavigation, check).map((g) => g.id)).toEqual(['overview', 'platformOps']);
  });
});

describe('item match', () => {
  it.each([
    ['/report', '/report', '', true],
    ['/report', '/report', '?tab=all', true],
    ['/report', '/report', '?tab=export', false],
    ['/report', '/report', '?other=1', true],
    ['/report', '/report/x', '', false],
    ['/report?tab=export', '/report', '?tab=export', true],
    ['/report?tab=export', '/report', '?tab=all', false],
    ['/report?tab=export', '/report', '', false],
    ['/report?tab=export', '/report', '?a=1&tab=export', true],
    ['/', '/', '', true],
  ])('item %s at %s%s -> %s', (item, path, search, expected) => {
    expect(itemMatches(item, path, search)).toBe(expected);
  });
});

describe('active group and breadcrumbs', () => {
  const all = visibleFor(['platform:monetization:manage', 'platform:monetization:read', 'monetization:campaign:read']);
  const t = (key: string) => `T(${key})`;

  it.each([
    ['/', '', 'overview'],
    ['/report', '?tab=all', 'overview'],
    ['/report', '?tab=export', 'overview'],
    ['/networks/abc', '', 'supply'],
    ['/campaigns', '', 'advertiser'],
    ['/elsewhere', '', null],
    ['/reportx', '', null],
  ])('%s%s -> %s', (path, search, group) => {
    expect(activeGroupId(all, path, search)).toBe(group);
  });

  it('names the group and the item of a match', () => {
    expect(breadcrumbs(all, '/networks', '', t)).toEqual([
      { label: 'T(groups.supply)', path: '/networks', current: false },
      { label: 'T(items.networks)', path: '/networks', current: true },
    ]);
    expect(breadcrumbs(all, '/report', '?tab=all', t).map((c) => c.label)).toEqual(['T(groups.overview)', 'T(items.report)']);
  });

  it('shows the item alone when its group holds only "/"', () => {
    const groups: NavGroup[] = [{ id: 'home', labelKey: 'g', icon: 'x', children: [{ path: '/', labelKey: 'home', icon: 'x' }] }];
    expect(breadcrumbs(groups, '/', '', t)).toEqual([{ label: 'T(home)', path: '/', current: true }]);
  });

  it('adds the next segment for a path below an item', () => {
    expect(breadcrumbs(all, '/campaigns/cmp_1/ads', '', t)).toEqual([
      { label: 'T(groups.advertiser)', path: '/campaigns', current: false },
      { label: 'T(items.campaigns) · cmp_1', current: true },
    ]);
  });

  it('falls back to the first group, then to 首页', () => {
    expect(breadcrumbs(all, '/report', '?tab=export', t)).toEqual([{ label: 'T(groups.overview)', current: true }]);
    expect(breadcrumbs([], '/anything')).toEqual([{ label: '首页', current: true }]);
  });
});
