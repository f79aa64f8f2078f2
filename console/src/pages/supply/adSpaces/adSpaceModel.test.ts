import { describe, expect, it } from 'vitest';
import { inventoryStatusLabel } from '../mediaApps/mediaAppModel';
import { statusLabel } from '../../../frame/format';
import { areaLabel, filterAdSpaces, NO_AD_SPACE_FILTER, normalizeAdSpaces, validateAdSpace } from './adSpaceModel';

describe('validateAdSpace', () => {
  it.each([
    ['no app', undefined, 'Top', ['ALL'], '请选择所属应用'],
    ['no app and no name: the app comes first', '', '', ['ALL'], '请选择所属应用'],
    ['blank name', 'app_1', '   ', ['ALL'], '广告位名称不能为空'],
    ['no country', 'app_1', 'Top', [], '海外广告位至少选择一个国家或全部'],
    ['missing country list', 'app_1', 'Top', undefined, '海外广告位至少选择一个国家或全部'],
  ])('%s', (_name, appId, name, countries, message) => {
    expect(validateAdSpace(appId, name, countries)).toEqual({ ok: false, message });
  });

  it('builds the request with the fixed defaults and the trimmed name', () => {
    expect(validateAdSpace('app_1', ' Top feed ', ['ALL'])).toEqual({
      ok: true,
      body: { appId: 'app_1', name: 'Top feed', adFormat: 'feed', area: 'overseas', countries: ['ALL'], frequencyDaily: 20 },
    });
  });
});

describe('labels', () => {
  it.each([
    ['overseas', '国外'],
    ['domestic', '国内'],
    ['global', '全球'],
    ['mars', 'mars'],
    [undefined, '未设置'],
  ])('area %j -> %s', (area, label) => {
    expect(areaLabel(area)).toBe(label);
  });

  it('a pending ad space reads 待审核 while a pending ad unit reads 待处理', () => {
    expect(inventoryStatusLabel('pending')).toBe('待审核');
    expect(statusLabel('pending')).toBe('待处理');
  });

  it('reads loose ad space records', () => {
    expect(normalizeAdSpaces([{ id: 's1', name: 'N', adFormat: 'feed', area: 'overseas', enabled: false, status: 'approved' }, {}])).toEqual([
      { id: 's1', name: 'N', adFormat: 'feed', area: 'overseas', enabled: false, status: 'approved' },
      { id: 'ad-space-2', name: '--', adFormat: '--', area: undefined, enabled: true, status: undefined },
    ]);
  });
});

describe('filterAdSpaces', () => {
  const spaces = normalizeAdSpaces([
    { id: '1', name: 'Home Feed', adFormat: 'feed', area: 'overseas', status: 'approved' },
    { id: '2', name: 'Splash', adFormat: 'splash', area: 'domestic', status: 'pending' },
    { id: '3', name: 'Footer feed', adFormat: 'feed', area: 'global', status: 'pending' },
  ]);
  it.each([
    [{}, ['1', '2', '3']],
    [{ name: ' FEED ' }, ['1', '3']],
    [{ adFormat: 'feed', status: 'pending' }, ['3']],
    [{ area: 'domestic' }, ['2']],
    [{ name: 'nothing' }, []],
  ])('%j', (change, ids) => {
    expect(filterAdSpaces(spaces, { ...NO_AD_SPACE_FILTER, ...change }).map((s) => s.id)).toEqual(ids);
  });
});
