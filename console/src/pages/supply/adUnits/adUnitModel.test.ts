import { describe, expect, it } from 'vitest';
import { normalizeAdUnits, validateAdUnit, type AdUnitInputs } from './adUnitModel';

const base: AdUnitInputs = { accountId: 'acc_1', network: 'applovin', name: 'Home', adFormat: 'banner', typeOs: 'web' };

describe('validateAdUnit', () => {
  it.each([
    ['blank account and name', { accountId: ' ', name: '  ' }, { accountId: '请选择账户', name: '请填写名称' }],
    ['blank name', { name: '' }, { name: '请填写名称' }],
  ])('%s', (_name, change, errors) => {
    expect(validateAdUnit({ ...base, ...change })).toEqual({ ok: false, errors });
  });

  it.each([
    ['banner without extras', {}, { ...base }],
    [
      'trimmed bundle and domain, blank site id left out',
      { accountId: ' acc_1 ', name: ' Home ', appBundle: ' com.x ', siteDomain: ' x.example ', siteId: '  ' },
      { ...base, appBundle: 'com.x', siteDomain: 'x.example' },
    ],
    ['blank bundle and domain left out', { appBundle: '   ', siteDomain: '' }, { ...base }],
    ['rewarded with server verification and one reward', { adFormat: 'rewarded' as const }, { ...base, adFormat: 'rewarded', serverVerify: true, rewardCount: 1 }],
    ['rewarded keeps given extras', { adFormat: 'rewarded' as const, serverVerify: false, rewardCount: 3 }, { ...base, adFormat: 'rewarded', serverVerify: false, rewardCount: 3 }],
    ['extras dropped for other formats', { adFormat: 'feed' as const, serverVerify: true, rewardCount: 3 }, { ...base, adFormat: 'feed' }],
  ])('%s', (_name, change, body) => {
    expect(validateAdUnit({ ...base, ...change })).toEqual({ ok: true, body });
  });

  it('keeps the request fields in their order', () => {
    const check = validateAdUnit({ ...base, adFormat: 'rewarded', appBundle: 'b', siteDomain: 'd', siteId: 's' });
    expect(check.ok && Object.keys(check.body)).toEqual([
      'accountId', 'network', 'name', 'adFormat', 'typeOs', 'appBundle', 'siteDomain', 'siteId', 'serverVerify', 'rewardCount',
    ]);
  });
});

describe('ad unit records', () => {
  it('reads loose records; a missing enabled flag counts as enabled', () => {
    expect(normalizeAdUnits([{ id: 'u1', name: 'A', network: 'admob', adFormat: 'banner', typeOs: 'ios', auditStatus: 'pending', enabled: false }, {}])).toEqual([
      { id: 'u1', name: 'A', network: 'admob', adFormat: 'banner', typeOs: 'ios', auditStatus: 'pending', enabled: false },
      { id: 'ad-unit-2', name: '--', network: '--', adFormat: '--', typeOs: '--', auditStatus: undefined, enabled: true },
    ]);
  });
});
