import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { VIEWS, pagesForView, type View } from '../src/frame/views';
import { CONSOLE_PAGES } from '../src/main/pageManifest';
import { arriveWithSsoResultOfMerchant, CONSOLE_ORIGIN, DEMO, launchBackendChromium, submitPassword, waitForFrameAtHome } from './backend';
import { openPage } from './browser';

// Accessibility scan: axe-core runs inside the real Chromium on the login screen and on
// every page of every demo view, in the light and the dark theme, against the real
// backend. Any serious or critical violation fails the run, named by rule, element and page.

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const THEMES = ['light', 'dark'] as const;
type Theme = (typeof THEMES)[number];
const FAILING_IMPACTS = new Set(['serious', 'critical']);
// Where the scan is, for the failure list.
interface Place {
  theme: Theme;
  view: View | 'signed out';
  path: string;
}

let browser: Browser;

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
});

/** A fresh page whose theme preference is set before the console starts. */
async function openThemed(theme: Theme): Promise<Page> {
  const { page } = await openPage(browser);
  await page.addInitScript((preference) => window.localStorage.setItem('lumora_theme_pref', preference), theme);
  return page;
}

/**
 * Counts the page's requests, except the notification stream that stays open; the
 * returned function waits until none has been running for a quiet moment, then for
 * finite animations (fades, slides) to end, so axe sees the page as a user does.
 */
function trackSettling(page: Page): () => Promise<void> {
  const running = new Set<unknown>();
  const counted = (request: { resourceType(): string; url(): string }) =>
    request.resourceType() !== 'eventsource' && !request.url().includes('/events');
  page.on('request', (request) => {
    if (counted(request)) running.add(request);
  });
  page.on('requestfinished', (request) => running.delete(request));
  page.on('requestfailed', (request) => running.delete(request));
  return async () => {
    const end = Date.now() + 30_000;
    let quietSince = 0;
    while (Date.now() < end) {
      const busy = running.size > 0 || (await page.locator('[aria-busy="true"]').count()) > 0;
      if (!busy) {
        if (!quietSince) quietSince = Date.now();
        if (Date.now() - quietSince >= 500) break;
      } else {
        quietSince = 0;
      }
      await page.waitForTimeout(50);
    }
    if (Date.now() >= end) throw new Error(`${page.url()} did not settle (${running.size} requests running)`);
    await page.evaluate(() =>
      Promise.all(
        document
          .getAnimations()
          .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
          .map((animation) => animation.finished.catch(() => undefined)),
      ),
    );
  };
}

/** Serious and critical violations on the page as it stands, one line each. */
async function scan(page: Page, place: Place): Promise<string[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const violations = await page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run: (context: Document, options: object) => Promise<AxeResults> } }).axe;
    interface AxeResults {
      violations: {
        id: string;
        impact: string | null;
        help: string;
        nodes: { target: unknown[]; html: string; impact?: string | null }[];
      }[];
    }
    const results = await axe.run(document, { resultTypes: ['violations'] });
    return results.violations.flatMap((violation) =>
      violation.nodes.map((node) => ({
        id: violation.id,
        impact: node.impact ?? violation.impact ?? '',
        help: violation.help,
        target: node.target.map(String).join(' '),
        html: node.html.replace(/\s+/g, ' ').slice(0, 160),
      })),
    );
  });
  return violations
    .filter((violation) => FAILING_IMPACTS.has(violation.impact))
    .map((v) => `[${place.theme}] ${place.view} ${place.path}: ${v.impact} ${v.id} at ${v.target} — ${v.html} (${v.help})`);
}

describe('accessibility (axe-core, serious and critical)', () => {
  it.each(THEMES)('the login screen in the %s theme', async (theme) => {
    const page = await openThemed(theme);
    const settled = trackSettling(page);
    await page.goto(`${CONSOLE_ORIGIN}/`);
    await page.getByTestId('login-submit').waitFor();
    await settled();
    const found = await scan(page, { theme, view: 'signed out', path: '/' });
    await page.context().close();
    expect(found).toEqual([]);
  });

  it.each(THEMES)('the SSO result page (refusal and the switch question) in the %s theme', async (theme) => {
    const page = await openThemed(theme);
    await page.goto(`${CONSOLE_ORIGIN}/sso/result?ok=1&ticket=${'a'.repeat(40)}`);
    await page.getByRole('alert').waitFor();
    const found = await scan(page, { theme, view: 'signed out', path: '/sso/result (refused)' });
    await page.goto(`${CONSOLE_ORIGIN}/`);
    await page.getByTestId('login-submit').waitFor();
    await submitPassword(page, DEMO.platform);
    await waitForFrameAtHome(page);
    await arriveWithSsoResultOfMerchant(page);
    found.push(...(await scan(page, { theme, view: 'platform', path: '/sso/result (switch question)' })));
    await page.context().close();
    expect(found).toEqual([]);
  });

  it.each(THEMES)('the command palette and the shortcut sheet in the %s theme', async (theme) => {
    const page = await openThemed(theme);
    let settled = trackSettling(page);
    await page.goto(`${CONSOLE_ORIGIN}/`);
    await page.getByTestId('login-submit').waitFor();
    await submitPassword(page, DEMO.platform);
    await waitForFrameAtHome(page);
    await settled();
    settled = trackSettling(page);
    await page.locator('html[data-shortcuts="ready"]').waitFor({ state: 'attached' });
    await page.keyboard.press('Control+k');
    // pages and a searched object in the list, one of them active
    await page.getByRole('combobox').pressSequentially('bluebird');
    await page.getByRole('option', { name: /Bluebird/ }).first().waitFor();
    await settled();
    const found = await scan(page, { theme, view: 'platform', path: '/ (command palette)' });
    await page.keyboard.press('Escape');
    await page.getByRole('combobox').waitFor({ state: 'detached' });
    await page.keyboard.press('?');
    await page.getByRole('dialog', { name: '键盘快捷键' }).waitFor();
    await settled();
    found.push(...(await scan(page, { theme, view: 'platform', path: '/ (shortcut sheet)' })));
    await page.context().close();
    expect(found).toEqual([]);
  });

  const cases = VIEWS.flatMap((view) => THEMES.map((theme) => [view, theme] as const));
  it.each(cases)(
    'every page of the %s view in the %s theme',
    async (view, theme) => {
      const pages = pagesForView(CONSOLE_PAGES, view);
      expect(pages.length).toBeGreaterThan(0);
      const page = await openThemed(theme);
      let settled = trackSettling(page);
      await page.goto(`${CONSOLE_ORIGIN}/`);
      await page.getByTestId('login-submit').waitFor();
      await submitPassword(page, DEMO[view]);
      await waitForFrameAtHome(page);

      const found: string[] = [];
      for (const entry of pages) {
        if (entry.path !== '/') {
          settled = trackSettling(page);
          // Client-side navigation, as the rail does it: the router follows the history.
          await page.evaluate((path) => {
            window.history.pushState({}, '', path);
            window.dispatchEvent(new PopStateEvent('popstate'));
          }, entry.path);
        }
        await page.locator(`[data-testid="monetization-page-shell"][data-page-id="${entry.id}"]`).waitFor();
        await settled();
        found.push(...(await scan(page, { theme, view, path: entry.path })));
      }
      await page.context().close();
      expect(found).toEqual([]);
    },
    600_000,
  );
});
