import { describe, expect, it } from 'vitest';
import { localTimeText } from './format/dates';
import { EXPECTED_PAGES } from './testing/consoleTables';
import {
  NOT_LOADED,
  VIEW_PRESENTATION,
  attentionText,
  bannerFor,
  choosePage,
  contextBarFor,
  freshnessText,
  loadStateText,
  pagesForView,
  payeeRoleFromScopes,
  resolveView,
  viewLabel,
} from './views';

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
  const NOW = Date.parse('2026-03-01T12:00:00Z');
  const loaded = (msAgo: number) => ({ loadedAt: NOW - msAgo, failed: false });

  it('labels eyebrows and banner chips per view', () => {
    expect(viewLabel('advertiser')).toBe('投放视角');
    expect(viewLabel('其他')).toBe('其他');
    expect(bannerFor('advertiser', 3, NOT_LOADED, NOW)).toMatchObject({ warningChip: '预充值余额', successChip: '素材待审核' });
    expect(bannerFor('merchant', 3, NOT_LOADED, NOW)).toMatchObject({ warningChip: '本期结算', successChip: '授权连接' });
  });

  it.each([
    [null, '尚未更新'],
    [0, '刚刚更新'],
    [59_999, '刚刚更新'],
    [-5_000, '刚刚更新'], // a clock that lags the report counts as just now
    [60_000, '1 分钟前更新'],
    [12 * 60_000 + 59_000, '12 分钟前更新'],
    [59 * 60_000 + 59_999, '59 分钟前更新'],
    [3_600_000, '1 小时前更新'],
    [23 * 3_600_000 + 3_599_999, '23 小时前更新'],
    // beyond a day: the local time it was loaded
    [2 * 86_400_000, `${localTimeText(new Date(NOW - 2 * 86_400_000))} 更新`],
  ])('loaded %s ms ago reads %s', (ago, text) => {
    expect(freshnessText(ago === null ? null : NOW - ago, NOW)).toBe(text);
  });

  it.each([
    [0, '0 项需要处理', null],
    [7, '7 项需要处理', '本期还有待确认事项'],
    ['loading', '正在统计待处理事项', null],
    ['unavailable', '待处理事项暂不可用', null],
  ] as const)('attention %s reads %s, and claims something to confirm only when something waits', (attention, text, warning) => {
    expect(attentionText(attention)).toBe(text);
    expect(bannerFor('platform', attention, loaded(0), NOW)).toMatchObject({ successText: text, warningText: warning });
  });

  it.each([
    [NOT_LOADED, '等待数据加载'],
    [loaded(120_000), '数据已更新'],
    [{ loadedAt: null, failed: true }, '数据加载失败'],
    [{ loadedAt: NOW - 120_000, failed: true }, '数据加载失败'],
  ])('load status %j reads %s in the context bar', (status, text) => {
    expect(loadStateText(status)).toBe(text);
    expect(contextBarFor('advertiser', '首页', status)).toEqual(['只看投放和预算', '首页', text]);
  });

  it.each([
    ['merchant', {}, []],
    ['merchant', { currency: 'CNY', basis: 'settled' }, ['CNY', '按已结算收益统计']],
    ['agent', { currency: 'EUR', basis: 'estimated' }, ['EUR', '按预估收益统计']],
    ['platform', { basis: 'estimated' }, ['按预估收益统计']],
    ['platform', { currency: ' ', basis: 'other' }, []],
    ['advertiser', { currency: 'USD', basis: 'estimated' }, ['USD', '按消耗统计']],
  ] as const)('the context bar of %s with %j says only %j about the figures', (view, facts, said) => {
    expect(contextBarFor(view, '报表', loaded(0), facts)).toEqual([VIEW_PRESENTATION[view].scopeDescription, '报表', ...said, '数据已更新']);
  });

  it('keeps the time of the last good load after a failed one', () => {
    expect(bannerFor('agent', 1, { loadedAt: NOW - 180_000, failed: true }, NOW).updated).toBe('3 分钟前更新');
  });
});
