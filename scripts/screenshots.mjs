#!/usr/bin/env node
// Takes the documentation screenshots (docs/screenshots/*.png) of the console as a user sees it.
//
// Expects the reference backend already running on 127.0.0.1:8787 and serving the built console
// (the built console calls http://127.0.0.1:8787/api/v1), e.g. on a scratch database:
//   build/dev/backend/lumora-backend serve --port 8787 --db /tmp/shots.db --console console/dist
// then:  node scripts/screenshots.mjs
//
// LUMORA_SCREENSHOT_ORIGIN overrides the address (default http://127.0.0.1:8787),
// LUMORA_CHROMIUM the browser (default Debian's /usr/bin/chromium), LUMORA_SCREENSHOT_PAGES=0 skips
// the page-by-page shots, LUMORA_SCREENSHOT_ONLY=keyboard takes only the palette, shortcut and offline shots.
import { createRequire } from 'node:module';
import { mkdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'console', 'package.json'));
const { chromium } = require('playwright-core');

const ORIGIN = (process.env.LUMORA_SCREENSHOT_ORIGIN ?? 'http://127.0.0.1:8787').replace(/\/+$/, '');
const OUT = join(root, 'docs', 'screenshots');
const VIEWPORT = { width: 1440, height: 900 };
const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

const ACCOUNTS = {
  platform: { company: 'Lumora Platform', username: 'admin', password: 'Platform#2026' },
  agent: { company: 'North Star Agency', username: 'agent', password: 'Agent#2026' },
  merchant: { company: 'Bluebird Games', username: 'merchant', password: 'Merchant#2026' },
  advertiser: { company: 'Brightwave Ads', username: 'advertiser', password: 'Advertiser#2026' },
  blocked: { company: 'Bluebird Games', username: 'blocked', password: 'Merchant#2026' },
};

/** What went wrong on a page while it was shot; printed so a broken shot is not taken for a good one. */
function watch(page, label) {
  const problems = [];
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`http ${r.status()}: ${r.url()}`);
  });
  return () => {
    for (const p of problems) console.warn(`  [${label}] ${p}`);
  };
}

/** Waits until no loading spinner is left and the network has been quiet, then lets charts finish animating. */
async function settle(page) {
  await page.waitForLoadState('networkidle');
  await page.waitForFunction(
    () => document.querySelectorAll('[aria-label="加载中"], [aria-busy="true"]').length === 0,
    undefined,
    { timeout: 20_000 },
  );
  await page.waitForLoadState('networkidle');
  // ECharts animates bars in; fonts may still swap.
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(1500);
}

async function shoot(page, name) {
  const file = join(OUT, name);
  await page.screenshot({ path: file, fullPage: false, type: 'png' });
  const kb = Math.round(statSync(file).size / 1024);
  console.log(`${name}  ${kb} KB`);
  if (kb > 400) console.warn(`  ${name} is over 400 KB`);
}

async function newPage(browser) {
  const context = await browser.newContext({ viewport: VIEWPORT, locale: 'zh-CN', deviceScaleFactor: 1 });
  return { context, page: await context.newPage() };
}

async function openLogin(page) {
  await page.goto(`${ORIGIN}/`);
  await page.getByTestId('login-submit').waitFor();
}

async function submit(page, account) {
  await page.getByLabel('公司名称').fill(account.company);
  await page.getByLabel('用户名', { exact: true }).fill(account.username);
  await page.getByLabel('密码', { exact: true }).fill(account.password);
  await page.getByTestId('login-submit').click();
}

async function signIn(page, account) {
  await openLogin(page);
  await submit(page, account);
  await page.waitForURL(`${ORIGIN}/`);
  await page.getByTestId('monetization-page-shell').waitFor();
  await page.getByRole('button', { name: '用户菜单' }).waitFor();
}

// Every page besides home and report, in the view a newcomer would meet it first.
const PAGE_SHOTS = [
  ['platform', '/networks'], ['merchant', '/accounts'], ['merchant', '/media-apps'], ['merchant', '/ad-spaces'],
  ['merchant', '/ad-units'], ['platform', '/settings'], ['platform', '/mediation'],
  ['agent', '/downline'], ['agent', '/agent-relations'], ['platform', '/commission-rules'],
  ['merchant', '/settlements'], ['merchant', '/withdrawal'], ['platform', '/reconcile'],
  ['advertiser', '/campaigns'], ['advertiser', '/creatives'], ['advertiser', '/prepay'],
  ['platform', '/alerts'], ['platform', '/open-api'], ['platform', '/audit-trail'],
  ['platform', '/yield-proposals'], ['platform', '/ai-copilot'],
];

async function shootPages(browser) {
  for (const view of ['platform', 'agent', 'merchant', 'advertiser']) {
    const paths = PAGE_SHOTS.filter(([v]) => v === view).map(([, path]) => path);
    const { context, page } = await newPage(browser);
    const report = watch(page, `${view} pages`);
    await signIn(page, ACCOUNTS[view]);
    for (const path of paths) {
      // Through the rail, as a user gets there, so the page's own code loads the usual way.
      await page.evaluate((to) => {
        window.history.pushState({}, '', to);
        window.dispatchEvent(new PopStateEvent('popstate'));
      }, path);
      await page.waitForURL(`${ORIGIN}${path}`);
      await page.getByTestId('monetization-page-shell').waitFor();
      await settle(page);
      await shoot(page, `page-${path.slice(1)}.png`);
    }
    report();
    await context.close();
  }
}

/** The palette and the shortcut sheet opened from the keyboard, and a page kept through a lost connection. */
async function shootKeyboardAndOffline(browser) {
  const { context, page } = await newPage(browser);
  const report = watch(page, 'keyboard and offline');
  await signIn(page, ACCOUNTS.merchant);
  await page.locator('html[data-shortcuts="ready"]').waitFor({ state: 'attached' });
  await settle(page);
  await page.keyboard.press('Control+K');
  const palette = page.getByRole('dialog');
  await palette.waitFor();
  await page.keyboard.type('home ban');
  await palette.getByRole('option', { name: /Bluebird Home Banner/ }).waitFor();
  await settle(page);
  await shoot(page, 'palette.png');
  await page.keyboard.press('Escape');
  await palette.waitFor({ state: 'detached' });
  await page.keyboard.press('Shift+?');
  await page.getByRole('dialog').waitFor();
  await settle(page);
  await shoot(page, 'shortcuts.png');
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });

  // The network goes; the page's next load finds no answer and the page keeps what it had.
  await page.evaluate(() => {
    window.history.pushState({}, '', '/withdrawal');
    window.dispatchEvent(new PopStateEvent('popstate'));
  });
  await page.getByTestId('monetization-page-shell').waitFor();
  await settle(page);
  await context.setOffline(true);
  await page.keyboard.press('r');
  await page.getByTestId('offline-badge').waitFor({ timeout: 30_000 });
  await page.waitForTimeout(1500);
  await shoot(page, 'offline.png');
  await context.setOffline(false);
  report();
  await context.close();
}

async function main() {
  mkdirSync(OUT, { recursive: true });
  const browser = await chromium.launch({
    executablePath: process.env.LUMORA_CHROMIUM ?? '/usr/bin/chromium',
    args: ARGS,
    headless: true,
  });
  try {
    if (process.env.LUMORA_SCREENSHOT_ONLY === 'keyboard') {
      await shootKeyboardAndOffline(browser);
      return;
    }
    {
      const { context, page } = await newPage(browser);
      const report = watch(page, 'login');
      await openLogin(page);
      await settle(page);
      await shoot(page, 'login.png');
      report();
      await context.close();
    }

    for (const view of ['platform', 'agent', 'merchant', 'advertiser']) {
      const { context, page } = await newPage(browser);
      const report = watch(page, view);
      await signIn(page, ACCOUNTS[view]);
      await settle(page);
      await shoot(page, `cockpit-${view}.png`);
      if (view === 'platform') {
        await page.goto(`${ORIGIN}/report`);
        await page.getByTestId('monetization-page-shell').waitFor();
        await settle(page);
        await page.locator('table').first().waitFor({ timeout: 20_000 });
        await page.locator('canvas').first().waitFor({ timeout: 20_000 });
        // The table is taller than the window and the bar chart sits under it: scroll the page's
        // own scroller (not the window) so the chart ends at the bottom with the last table rows above.
        await page.locator('canvas').first().evaluate((canvas) => canvas.scrollIntoView({ block: 'end' }));
        await settle(page);
        await shoot(page, 'report-platform.png');
      }
      report();
      await context.close();
    }

    if (process.env.LUMORA_SCREENSHOT_PAGES !== '0') await shootPages(browser);
    await shootKeyboardAndOffline(browser);

    {
      const { context, page } = await newPage(browser);
      const report = watch(page, 'blocked');
      await openLogin(page);
      await submit(page, ACCOUNTS.blocked);
      await page.getByRole('heading', { name: '无法进入此应用' }).waitFor();
      await settle(page);
      await shoot(page, 'refusal-403.png');
      report();
      await context.close();
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
