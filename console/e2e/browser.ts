import { chromium, type Browser, type Page } from 'playwright-core';

// Debian's chromium, never a downloaded browser.
export const CHROMIUM_PATH = process.env.LUMORA_CHROMIUM ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export function baseUrl(): string {
  const url = process.env.LUMORA_E2E_BASE_URL;
  if (!url) throw new Error('LUMORA_E2E_BASE_URL is not set; run the browser tests through scripts/e2e-browser');
  return url.replace(/\/+$/, '');
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
}

/** A fresh page that records uncaught errors and console errors for the test to check. */
export async function openPage(browser: Browser): Promise<{ page: Page; errors: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(`pageerror: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) errors.push(`http ${response.status()}: ${response.url()}`);
  });
  return { page, errors };
}

/**
 * The body of the latest successful answer from a URL ending in `pathEnd`, as the
 * page received it. A superseded request (the page aborted it, or navigated away)
 * leaves no body to read; it is skipped rather than failing the test from inside
 * an event handler.
 */
export function latestAnswer<T = unknown>(page: Page, pathEnd: string): () => T | null {
  let latest: T | null = null;
  page.on('response', (response) => {
    if (!response.url().endsWith(pathEnd) || !response.ok()) return;
    response.json().then(
      (body: T) => {
        latest = body;
      },
      () => undefined,
    );
  });
  return () => latest;
}
