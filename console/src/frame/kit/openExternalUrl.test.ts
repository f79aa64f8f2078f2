import { afterEach, describe, expect, it, vi } from 'vitest';
import { checkedExternalUrl, EXTERNAL_URL_REFUSED, openExternalUrl } from './openExternalUrl';

const HOST = '__LUMORA_HOST__';
const globals = globalThis as unknown as Record<string, unknown>;

afterEach(() => {
  delete globals[HOST];
  vi.restoreAllMocks();
});

describe('checkedExternalUrl', () => {
  it.each<[unknown, string | null]>([
    ['https://shop.example/install?x=1', 'https://shop.example/install?x=1'],
    ['HTTPS://Shop.Example', 'https://shop.example/'],
    ['http://shop.example/', null],
    ['/relative/path', null],
    ['shop.example', null],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['https://shop.example/a b', null],
    ['https://shop.example/\n', null],
    ['https:\\\\evil.example', null],
    ['', null],
    [undefined, null],
  ])('%j -> %j', (url, expected) => {
    expect(checkedExternalUrl(url)).toBe(expected);
  });
});

describe('openExternalUrl', () => {
  it('in a browser opens a new tab without a way back to the console', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://shop.example/install');
    expect(open).toHaveBeenCalledWith('https://shop.example/install', '_blank', 'noopener,noreferrer');
  });

  it('inside the desktop host goes through shell_open and opens no tab', async () => {
    const invoke = vi.fn(async () => null);
    globals[HOST] = { invoke, listen: vi.fn() };
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://shop.example/install');
    expect(invoke).toHaveBeenCalledWith('shell_open', { url: 'https://shop.example/install' });
    expect(open).not.toHaveBeenCalled();
  });

  it('a host refusal reaches the caller', async () => {
    globals[HOST] = { invoke: vi.fn(async () => Promise.reject(new Error('shell open is not permitted'))), listen: vi.fn() };
    await expect(openExternalUrl('https://shop.example/')).rejects.toThrow('shell open is not permitted');
  });

  it.each(['http://shop.example/', 'javascript:alert(1)', '/install'])('refuses %s with a clear message and opens nothing', async (url) => {
    const invoke = vi.fn();
    globals[HOST] = { invoke };
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(openExternalUrl(url)).rejects.toThrow(EXTERNAL_URL_REFUSED);
    expect(invoke).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
  });
});
