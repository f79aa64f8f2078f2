import { writeFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { VIEWS, pagesForView, type View } from '../src/frame/views';
import { CONSOLE_PAGES } from '../src/main/pageManifest';
import { ALLOWED_LATIN_WORDS } from './chinese-allow';
import { DEMO, launchBackendChromium, signIn } from './backend';

// A zh-CN user reads Chinese on every page of every view: each view's demo account visits
// the pages its view lists, waits for their data, and every visible text that is not user
// text or a code is searched for Latin words outside the allow-list. With
// LUMORA_WALK_FINDINGS set, the words found are also written there (page → words).

let browser: Browser;
const ALLOWED = new Set(ALLOWED_LATIN_WORDS.map((word) => word.toLowerCase()));
// Text a user typed, and codes, ids and keys, are shown as they are and marked so.
const LEFT_OUT = '[translate="no"], code, kbd, [data-code], script, style, noscript, template, textarea';
/** view → page → word → a text it was found in */
const findings = new Map<View, Map<string, Map<string, string>>>();

beforeAll(async () => {
  browser = await launchBackendChromium();
});

afterAll(async () => {
  await browser?.close();
  const target = process.env.LUMORA_WALK_FINDINGS;
  if (target) writeFileSync(target, findingsReport());
});

function findingsReport(): string {
  const lines = [`# Latin words on zh-CN pages (${new Date().toISOString()})`, ''];
  for (const view of VIEWS) {
    const pages = findings.get(view);
    if (!pages) continue;
    lines.push(`## ${view} view`, '');
    if (pages.size === 0) lines.push('(none)');
    for (const [place, words] of pages) {
      lines.push(`- ${place}: ${[...words.keys()].join(', ')}`);
      for (const [word, text] of words) lines.push(`  - ${word} — in "${text}"`);
    }
    lines.push('');
  }
  return lines.join('\n');
}

/**
 * Counts the page's requests (not the notification stream, which stays open); the returned
 * function waits until none has run for a quiet moment and nothing shows aria-busy.
 */
function trackSettling(page: Page): () => Promise<void> {
  const running = new Set<unknown>();
  const counted = (request: { resourceType(): string; url(): string }) =>
    request.resourceType() !== 'eventsource' && !request.url().includes('/events') && !request.url().includes('/stream');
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
        if (Date.now() - quietSince >= 500) return;
      } else {
        quietSince = 0;
      }
      await page.waitForTimeout(50);
    }
    throw new Error(`${page.url()} did not settle (${running.size} requests running)`);
  };
}

/** The texts a user sees on the page now: visible text nodes and placeholders, user text and codes left out. */
function visibleTexts(page: Page): Promise<string[]> {
  return page.evaluate((leftOut) => {
    const shown = (element: Element) =>
      element.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) && element.getClientRects().length > 0;
    const texts: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent?.trim() ?? '';
      const parent = node.parentElement;
      if (!text || !/[A-Za-z]/.test(text) || !parent || parent.closest(leftOut)) continue;
      // A closed list shows only its chosen option.
      const option = parent.closest('option');
      if (option && !option.selected) continue;
      if (!shown(parent.closest('select') ?? parent)) continue;
      texts.push(text);
    }
    for (const field of document.querySelectorAll('input[placeholder], textarea[placeholder]')) {
      const text = field.getAttribute('placeholder')?.trim() ?? '';
      if (text && !field.closest('[translate="no"], [data-code]') && shown(field)) texts.push(text);
    }
    return texts;
  }, LEFT_OUT);
}

/** Latin words of two letters or more that are not allowed, each with a text it appears in. */
function latinWords(texts: readonly string[]): Map<string, string> {
  const found = new Map<string, string>();
  for (const text of texts) {
    for (const word of text.match(/[A-Za-z]+/g) ?? []) {
      if (word.length < 2 || ALLOWED.has(word.toLowerCase()) || found.has(word)) continue;
      found.set(word, text.length > 120 ? `${text.slice(0, 117)}...` : text);
    }
  }
  return found;
}

describe('zh-CN pages show Chinese words only', () => {
  it.each(VIEWS)(
    'every page of the %s view',
    async (view) => {
      const entries = pagesForView(CONSOLE_PAGES, view);
      expect(entries.length).toBeGreaterThan(1);
      const pages = new Map<string, Map<string, string>>();
      findings.set(view, pages);
      const { page } = await signIn(browser, DEMO[view]);
      for (const entry of entries) {
        const settled = trackSettling(page);
        // Client-side navigation, as the rail does it: the router follows the history.
        await page.evaluate((path) => {
          window.history.pushState({}, '', path);
          window.dispatchEvent(new PopStateEvent('popstate'));
        }, entry.path);
        await page.locator(`[data-testid="monetization-page-shell"][data-page-id="${entry.id}"]`).waitFor();
        await settled();
        const words = latinWords(await visibleTexts(page));
        if (words.size > 0) pages.set(`${entry.path} (${entry.title})`, words);
      }
      await page.context().close();
      const failures = [...pages].map(([place, words]) => `${place} → ${[...words.keys()].join(', ')}`);
      expect(failures, `Latin words on zh-CN pages of the ${view} view`).toEqual([]);
    },
    600_000,
  );
});
