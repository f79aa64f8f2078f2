import { describe, expect, it } from 'vitest';
import { filterMediaApps, installAddress, inventoryStatusColor, inventoryStatusLabel, keyPreview, NO_MEDIA_APP_FILTER, normalizeMediaApps, validateMediaApp } from './mediaAppModel';

describe('validateMediaApp', () => {
  it.each([
    ['', 'com.x', '应用名称不能为空'],
    ['  ', '', '应用名称不能为空'],
    ['Game', ' ', 'Android 应用必须填写包名'],
    ['Game', undefined, 'Android 应用必须填写包名'],
  ])('%j %j', (name, pkg, message) => {
    expect(validateMediaApp(name, pkg)).toEqual({ ok: false, message });
  });

  it('sends the trimmed name and package as a pending android app', () => {
    expect(validateMediaApp(' Game ', ' com.x.y ')).toEqual({
      ok: true,
      body: { name: 'Game', platform: 'android', packageName: 'com.x.y', status: 'pending' },
    });
  });
});

describe('inventory labels', () => {
  it.each([
    ['enabled', '已启用', 'success'],
    ['disabled', '已停用', 'warning'],
    ['approved', '已通过', 'warning'],
    ['pending', '待审核', 'warning'],
    ['rejected', '已驳回', 'warning'],
    ['archived', 'archived', 'warning'],
    [undefined, '未设置', 'warning'],
  ])('%j', (status, label, color) => {
    expect(inventoryStatusLabel(status)).toBe(label);
    expect(inventoryStatusColor(status)).toBe(color);
  });

  it('previews keys by their first characters', () => {
    expect(keyPreview('lk_0123456789abcdef', 12)).toBe('lk_012345678…');
    expect(keyPreview('lk_0123456789abcdef', 10)).toBe('lk_0123456…');
  });
});

describe('media app records', () => {
  it('reads keys, counts and origins with fallbacks', () => {
    expect(normalizeMediaApps([{ id: 'a', name: 'N', platform: 'android', appKey: 'lk_1', adSpaceCount: 2, status: 'pending', allowedOrigins: ['https://x', 3] }, {}])).toEqual([
      { id: 'a', name: 'N', platform: 'android', appKey: 'lk_1', adSpaceCount: 2, status: 'pending', allowedOrigins: ['https://x'] },
      { id: 'app-2', name: '--', platform: '--', adSpaceCount: 0, status: undefined, allowedOrigins: [] },
    ]);
  });
});

describe('installAddress', () => {
  it.each([
    [{ url: 'https://demo.myshopify.com/admin/oauth/authorize?client_id=x&state=1' }, 'https://demo.myshopify.com/admin/oauth/authorize?client_id=x&state=1'],
    [{ url: 'http://demo.myshopify.com/admin' }, null],
    [{ url: 'javascript:alert(1)' }, null],
    [{ url: '//demo.myshopify.com/admin' }, null],
    [{ url: '/admin' }, null],
    [{ url: 'data:text/html,x' }, null],
    [{}, null],
    ['https://x.example', null],
    [null, null],
  ])('%j -> %j', (answer, address) => {
    expect(installAddress(answer)).toBe(address);
  });
});

describe('filterMediaApps', () => {
  const apps = normalizeMediaApps([
    { id: '1', name: 'Puzzle Quest', platform: 'android', status: 'enabled' },
    { id: '2', name: 'Reader', platform: 'web', status: 'pending' },
  ]);
  it.each([
    [{}, ['1', '2']],
    [{ name: 'quest' }, ['1']],
    [{ platform: 'web' }, ['2']],
    [{ status: 'enabled', platform: 'web' }, []],
  ])('%j', (change, ids) => {
    expect(filterMediaApps(apps, { ...NO_MEDIA_APP_FILTER, ...change }).map((a) => a.id)).toEqual(ids);
  });
});
