import { describe, expect, it } from 'vitest';
import { PRODUCT_THEME_STYLE_ID, applyProductTheme, productAccent } from './productTheme';
import { buildProductThemeCss, deriveTokens, hexToHslText, mixHex, productVariables, shades } from './palette';

function block(css: string, selectorEnd: string): Map<string, string> {
  const start = css.indexOf(`html[data-lumora-theme="monetization"]${selectorEnd}{`);
  expect(start).toBeGreaterThanOrEqual(0);
  const body = css.slice(css.indexOf('{', start) + 1, css.indexOf('}', start));
  return new Map(
    body
      .split(';')
      .filter(Boolean)
      .map((decl) => [decl.slice(0, decl.indexOf(':')), decl.slice(decl.indexOf(':') + 1)] as [string, string]),
  );
}

describe('palette derivation', () => {
  it.each([
    ['#75602F', '42.00 42.68% 32.16%'],
    ['#FFFFFF', '0.00 0.00% 100.00%'],
    ['#808080', '0.00 0.00% 50.20%'],
    ['#000000', '0.00 0.00% 0.00%'],
    ['#0000ff', '240.00 100.00% 50.00%'],
    ['#ff00ff', '300.00 100.00% 50.00%'],
  ])('HSL of %s is %s', (hex, hsl) => {
    expect(hexToHslText(hex)).toBe(hsl);
  });

  it('mixes channel by channel with rounding', () => {
    expect(mixHex('#75602F', '#FFFFFF', 0.94)).toBe('#f7f5f3');
    expect(mixHex('#9A7831', '#FFFFFF', 0.48)).toBe('#cab994');
    expect(mixHex('#123456', '#FFFFFF', 0)).toBe('#123456');
  });

  it('puts the colour itself at step 600 in light and 500 in dark', () => {
    expect(shades('#75602F', 'light')[600]).toBe('#75602f');
    expect(shades('#D8C18B', 'dark')[500]).toBe('#d8c18b');
    // light 900: 45 % towards the dark background
    expect(shades('#75602F', 'light')[900]).toBe(mixHex('#75602F', '#14181D', 0.45));
    // dark 50: 90 % towards the dark background
    expect(shades('#D8C18B', 'dark')[50]).toBe(mixHex('#D8C18B', '#14181D', 0.9));
  });

  it('writes the monetization tokens into the light and dark blocks', () => {
    const css = buildProductThemeCss('monetization');
    const light = block(css, ':not(.dark)');
    const dark = block(css, '.dark');
    expect(light.get('color-scheme')).toBe('light');
    expect(light.get('--color-primary-600')).toBe('#75602f');
    expect(light.get('--color-primary-50')).toBe('#f7f5f3');
    expect(light.get('--color-primary')).toBe('#75602F');
    expect(light.get('--heroui-primary')).toBe('42.00 42.68% 32.16%');
    expect(light.get('--color-background')).toBe('#F3F4F5');
    expect(light.get('--color-default')).toBe('#EEF1F3');
    expect(light.get('--color-success-foreground')).toBe('#FFFFFF');
    expect(light.get('--product-identity')).toBe('#9A7831');
    expect(light.get('--product-tint')).toBe('#F5F1E6');
    expect(dark.get('color-scheme')).toBe('dark');
    expect(dark.get('--color-primary-500')).toBe('#d8c18b');
    expect(dark.get('--color-focus')).toBe('#D8C18B');
    expect(dark.get('--product-identity')).toBe('#cab994');
    expect(dark.get('--product-tint')).toBe(mixHex('#9A7831', '#14181D', 0.8));
    expect(dark.get('--color-danger-foreground')).toBe('#14181D');
    expect(dark.get('--heroui-default-900')).toBe('0.00 0.00% 100.00%');
    for (const value of [...light.values(), ...dark.values()]) expect(value).not.toContain('NaN');
  });

  it('derives every semantic colour with ten shades and the product variables', () => {
    const names = deriveTokens('monetization', 'light').map(([name]) => name);
    for (const colour of ['primary', 'secondary', 'success', 'warning', 'danger']) {
      expect(names).toContain(`${colour}-foreground`);
      expect(names.filter((name) => name.startsWith(`${colour}-`) && /\d$/.test(name))).toHaveLength(10);
    }
    expect(productVariables('monetization', 'dark').map(([name]) => name)).toEqual([
      'product-identity', 'product-tint', 'product-action', 'product-ink', 'product-canvas', 'product-surface', 'product-border',
    ]);
  });

  it('adds the page-wide rules under the product selector', () => {
    const css = buildProductThemeCss('monetization');
    expect(css).toContain('html[data-lumora-theme="monetization"] :focus-visible{outline:2px solid var(--product-action);outline-offset:3px;}');
    expect(css).toContain('[data-testid="login-submit"]');
    expect(css).toContain('[data-slot="card"]{border:1px solid var(--product-border)');
    expect(css).toMatch(/prefers-reduced-motion:reduce\)\{html\[data-lumora-theme="monetization"\] \*/);
  });
});

describe('applyProductTheme', () => {
  it('marks the document and writes one style element, reused on a second call', () => {
    applyProductTheme('monetization');
    applyProductTheme('monetization');
    expect(document.documentElement.getAttribute('data-lumora-theme')).toBe('monetization');
    const styles = document.querySelectorAll(`style#${PRODUCT_THEME_STYLE_ID}`);
    expect(styles).toHaveLength(1);
    expect(styles[0].parentElement).toBe(document.head);
    expect(styles[0].textContent).toContain('--color-primary-600:#75602f;');
  });

  it('uses the generic accent for an unknown product', () => {
    expect(productAccent('monetization')).toBe('#75602F');
    expect(productAccent('monetization', 'dark')).toBe('#D8C18B');
    expect(productAccent('nope')).toBe('#4f46e5');
  });
});
