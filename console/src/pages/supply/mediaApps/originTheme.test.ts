import { describe, expect, it } from 'vitest';
import { addOrigin, normalizeOrigin, originsChanged, removeOrigin } from './origin';
import { sanitizeTheme } from './theme';

describe('normalizeOrigin', () => {
  it.each([
    ['HTTPS://Shop.Example.COM:8443/p', 'https://shop.example.com:8443'],
    ['  http://Example.com/  ', 'http://example.com'],
    ['https://example.com:443/path?q=1#f', 'https://example.com'],
    ['http://example.com:80', 'http://example.com'],
    ['http://example.com:443', 'http://example.com:443'],
    ['http://[::1]:8080/x', 'http://[::1]:8080'],
    ['https://[2001:DB8::1]', 'https://[2001:db8::1]'],
    ['http://127.0.0.1:3000', 'http://127.0.0.1:3000'],
    ['example.com', null],
    ['localhost:3000', null],
    ['ftp://example.com', null],
    ['javascript:alert(1)', null],
    ['https://', null],
    ['https://exa mple.com', null],
    ['http://example.com:99999', null],
    ['', null],
  ])('%j -> %j', (text, origin) => {
    expect(normalizeOrigin(text)).toBe(origin);
  });

  it('adds an origin once, removes it, and compares lists in order', () => {
    const list = ['https://a.example', 'https://b.example'];
    expect(addOrigin(list, 'https://a.example')).toEqual(list);
    const moved = addOrigin(removeOrigin(list, 'https://a.example'), 'https://a.example');
    expect(moved).toEqual(['https://b.example', 'https://a.example']);
    expect(originsChanged(list, moved)).toBe(true);
    expect(originsChanged(list, addOrigin(removeOrigin(list, 'https://b.example'), 'https://b.example'))).toBe(false);
    expect(originsChanged([], ['https://a.example'])).toBe(true);
  });
});

describe('sanitizeTheme', () => {
  it.each([
    [{ bg: '#0b1220' }, { bg: '#0b1220' }],
    [{ radius: '  12px ' }, { radius: '12px' }],
    [{ font: "Georgia, 'Times New Roman', serif" }, { font: "Georgia, 'Times New Roman', serif" }],
    [{ font: 'Helvetica\u2019s' }, { font: 'Helvetica\u2019s' }],
    [{ fg: 'rgba(0, 0, 0, 0.5)' }, { fg: 'rgba(0, 0, 0, 0.5)' }],
    [{ bg: 'a'.repeat(120) }, { bg: 'a'.repeat(120) }],
    [{ bg: 'a'.repeat(121) }, {}],
    [{ bg: 'url(x)' }, {}],
    [{ bg: 'URL  (x)' }, {}],
    [{ bg: 'red; color: blue' }, {}],
    [{ bg: '<b>' }, {}],
    [{ bg: '"x"' }, {}],
    [{ bg: '   ' }, {}],
    [{ bg: 12 }, {}],
  ])('%j -> %j', (values, theme) => {
    expect(sanitizeTheme(values)).toEqual(theme);
  });

  it('keeps key order bg, fg, accent, radius, font whatever the input order', () => {
    expect(Object.keys(sanitizeTheme({ font: 'serif', radius: '4px', accent: '#fff', fg: '#000', bg: '#111' }))).toEqual(['bg', 'fg', 'accent', 'radius', 'font']);
    expect(sanitizeTheme(undefined)).toEqual({});
  });
});
