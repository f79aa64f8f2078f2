import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const consoleDir = resolve(import.meta.dirname, '../..');

describe('entry page', () => {
  it('declares language, charset, viewport, icon, title and module script, with only an empty root in the body', () => {
    const doc = new DOMParser().parseFromString(readFileSync(resolve(consoleDir, 'index.html'), 'utf8'), 'text/html');
    expect(doc.documentElement.getAttribute('lang')).toBe('zh-CN');
    expect(doc.querySelector('meta[charset]')?.getAttribute('charset')).toBe('UTF-8');
    expect(doc.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe('width=device-width, initial-scale=1.0');
    const icon = doc.querySelector('link[rel="icon"]')?.getAttribute('href') ?? '';
    expect(icon).toMatch(/^\/assets\/.+\.svg$/);
    expect(readFileSync(resolve(consoleDir, 'public', icon.slice(1)), 'utf8')).toContain('<svg');
    expect(doc.title).toBe('Lumora Monetization');
    expect(doc.querySelector('script')?.getAttribute('type')).toBe('module');
    expect([...doc.body.children].map((el) => el.outerHTML)).toEqual(['<div id="root"></div>']);
  });

  it('ships the three provider logos as PNG images', () => {
    for (const name of ['sso-feishu.png', 'sso-dingtalk.png', 'sso-wecom.png']) {
      const bytes = readFileSync(resolve(consoleDir, 'public/assets', name));
      expect(bytes.subarray(1, 4).toString('latin1'), name).toBe('PNG');
    }
  });
});
