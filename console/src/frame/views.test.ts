import { describe, expect, it } from 'vitest';
import { EXPECTED_PAGES } from './testing/consoleTables';
import { choosePage, pagesForView, payeeRoleFromScopes, resolveView, bannerFor, viewLabel } from './views';

describe('view rule', () => {
  it.each([
    [['platform:monetization:read'], undefined, 'platform'],
    [['monetization:downline:read', 'platform:monetization:manage'], undefined, 'platform'],
    [['monetization:downline:read'], undefined, 'agent'],
    [['monetization:downline:read', 'monetization:campaign:read'], 'advertiser', 'agent'],
    [['monetization:campaign:read'], undefined, 'advertiser'],
    [['monetization:revenue:read'], 'advertiser', 'advertiser'],
    [['monetization:revenue:read'], 'merchant', 'merchant'],
    [[], undefined, 'merchant'],
    [null, undefined, 'merchant'],
    // a scope that merely resembles the platform prefix does not count
    [['platform:monetizationx:read', 'xplatform:monetization:read'], undefined, 'merchant'],
  ] as const)('%j with payee role %s -> %s', (scopes, role, view) => {
    expect(resolveView(scopes as string[] | null, role)).toBe(view);
  });

  it.each([
    [['platform:monetization:approve'], 'platform'],
    [['monetization:downline:read'], 'agent'],
    [['monetization:campaign:create'], 'advertiser'],
    [['monetization:revenue:read'], 'merchant'],
    [undefined, 'merchant'],
  ] as const)('payee role of %j is %s and agrees with the view', (scopes, role) => {
    const payee = payeeRoleFromScopes(scopes as string[] | undefined);
    expect(payee).toBe(role);
    expect(resolveView(scopes as string[] | undefined, payee)).toBe(role);
  });
});

describe('page choice', () => {
  it.each([
    ['platform', '/networks', '/networks', '广告源库'],
    ['merchant', '/downline', '/', '首页'],
    ['agent', '/downline', '/downline', '下游伙伴'],
    ['advertiser', '/report', '/', '首页'],
    ['advertiser', '/prepay', '/prepay', '预充值'],
    ['agent', '/nowhere', '/', '首页'],
    ['platform', '/report/extra', '/', '首页'],
  ] as const)('%s at %s shows %s', (view, path, shown, title) => {
    const page = choosePage(EXPECTED_PAGES, view, path);
    expect(page?.path).toBe(shown);
    expect(page?.title).toBe(title);
  });

  it('chooses nothing from an empty page list', () => {
    expect(choosePage([], 'platform', '/')).toBeUndefined();
  });

  it('lists the pages of a view in table order', () => {
    expect(pagesForView(EXPECTED_PAGES, 'advertiser').map((p) => p.path)).toEqual(['/', '/campaigns', '/creatives', '/prepay']);
    expect(pagesForView(EXPECTED_PAGES, 'agent').map((p) => p.path)).toEqual([
      '/', '/report', '/downline', '/agent-relations', '/commission-rules', '/settlements', '/withdrawal', '/alerts',
    ]);
  });
});

describe('view texts', () => {
  it('labels eyebrows and banners per view', () => {
    expect(viewLabel('advertiser')).toBe('投放视角');
    expect(viewLabel('其他')).toBe('其他');
    expect(bannerFor('advertiser').warningChip).toBe('预充值余额');
    expect(bannerFor('advertiser').successChip).toBe('素材待审核');
    expect(bannerFor('merchant').warningChip).toBe('本期结算');
  });
});
