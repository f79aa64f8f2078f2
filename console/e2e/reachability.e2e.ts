import { readFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { PageManifestEntry } from '../src/frame/pageManifest';
import { NAV_GROUPS } from '../src/frame/navigation';
import { pagesForView, type View } from '../src/frame/views';
import { CONSOLE_PAGES } from '../src/main/pageManifest';
import { DEMO, launchBackendChromium, signIn, unexpected, type DemoAccount } from './backend';

// Every page a view lists is reachable from the rail by that view's demo account: the
// pages come from the manifest, and each is reached by clicking, never by address (the
// desktop window has no address bar).
let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

type Labels = { groups: Record<string, string>; items: Record<string, string> };
const NAV_LABELS = JSON.parse(readFileSync(new URL('../public/locales/zh-CN/nav.json', import.meta.url), 'utf8')) as Labels;

/** A `nav` label key ("items.alerts") as the rail shows it in zh-CN. */
function navLabel(key: string): string {
  const [section, name] = key.split('.') as [keyof Labels, string];
  const text = NAV_LABELS[section]?.[name];
  if (!text) throw new Error(`no zh-CN label for ${key}`);
  return text;
}

const ACCOUNTS: readonly [View, DemoAccount][] = [
  ['platform', DEMO.platform],
  ['agent', DEMO.agent],
  ['merchant', DEMO.merchant],
  ['advertiser', DEMO.advertiser],
];

const rail = (page: Page) => page.getByRole('navigation', { name: '主导航' });

/**
 * Reaches a page by the rail: the home page by the logo, any other through its group's
 * button and, when the group opens a menu, the page's item in it. Answers why it could not.
 */
async function reachByRail(page: Page, target: PageManifestEntry): Promise<string | null> {
  if (target.path === '/') {
    await rail(page).getByRole('button', { name: '回到主页' }).click();
  } else {
    const group = rail(page).locator(`button[data-group-id="${target.nav.group}"]`);
    if ((await group.count()) === 0) return `its group ${target.nav.group} is not in the rail`;
    await group.click();
    if ((await group.getAttribute('aria-haspopup')) === 'menu') {
      const groupLabel = navLabel(NAV_GROUPS.find((g) => g.id === target.nav.group)!.labelKey);
      const item = page.getByRole('menu', { name: groupLabel }).getByRole('menuitem', { name: navLabel(target.nav.labelKey), exact: true });
      if ((await item.count()) === 0) return `its item is not in the ${groupLabel} menu`;
      await item.click();
    }
  }
  await page.waitForURL((url) => url.pathname === target.path);
  await page.locator(`[data-testid="monetization-page-shell"][data-page-id="${target.id}"]`).waitFor();
  return null;
}

describe('every page is reachable from the rail', () => {
  it.each(ACCOUNTS)('in the %s view', async (view, account) => {
    const pages = pagesForView(CONSOLE_PAGES, view);
    expect(pages.length).toBeGreaterThan(1);
    const { page, errors } = await signIn(browser, account);
    // Home last, so that it too is reached from another page.
    const order = [...pages.filter((p) => p.path !== '/'), ...pages.filter((p) => p.path === '/')];
    const unreachable: string[] = [];
    for (const target of order) {
      const why = await reachByRail(page, target);
      if (why) unreachable.push(`${target.path} (${target.title}): ${why}`);
    }
    expect(unreachable).toEqual([]);
    expect(unexpected(errors)).toEqual([]);
    await page.context().close();
  }, 240_000);
});
