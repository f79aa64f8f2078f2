import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { apiSettled, CONSOLE_ORIGIN, DEMO, launchBackendChromium, signIn, startOwnBackend, unexpected, type OwnBackend } from './backend';

// The backend is stopped in the middle of a session and started again on the same port
// and database. This file runs its own backend so the shared one stays up for the rest.

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let scratch: string;
let db: string;
let backend: OwnBackend | null = null;
let browser: Browser;

beforeAll(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'lumora-offline-'));
  db = join(scratch, 'backend.db');
  backend = await startOwnBackend(db);
  browser = await launchBackendChromium(backend.port);
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

/** Serious and critical axe violations on the page as it stands. */
async function seriousViolations(page: Page): Promise<string[]> {
  await page.addScriptTag({ content: AXE_SOURCE });
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run: (context: Document, options: object) => Promise<{ violations: { id: string; impact: string | null; nodes: { html: string }[] }[] }> } }).axe;
    const results = await axe.run(document, { resultTypes: ['violations'] });
    return results.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.html.slice(0, 120)).join(' | ')}`);
  });
}

describe('working through a lost connection', () => {
  it('keeps the page readable and writes disabled while the backend is stopped, and refreshes when it is back', async () => {
    const { page, errors } = await signIn(browser, DEMO.platform);
    const settled = apiSettled(page);
    await page.goto(`${CONSOLE_ORIGIN}/alerts`);
    await page.getByTestId('monetization-page-shell').waitFor();
    await settled();

    const bar = page.getByRole('group', { name: '预警规则操作' });
    const addRule = bar.getByRole('button', { name: '新增预警规则' });
    await addRule.waitFor();
    expect(await addRule.isEnabled()).toBe(true);
    expect(await page.getByTestId('offline-badge').count()).toBe(0);
    const panel = page.locator('[data-panel-content]');
    const seededRule = '低于 100，';
    expect(await panel.innerText()).toContain(seededRule);

    const port = backend!.port;
    await backend!.stop();
    backend = null;

    const badge = page.getByTestId('offline-badge');
    await badge.waitFor({ timeout: 20_000 });
    expect(await badge.innerText()).toMatch(/离线 · 数据截至 \d\d:\d\d/);
    // the data loaded before stays on the page, marked as of its load time
    expect(await panel.innerText()).toContain(seededRule);
    expect(await page.getByTestId('stale-data-mark').first().innerText()).toMatch(/离线 · 数据截至 \d\d:\d\d/);
    // writes are disabled, and the bar says why
    expect(await addRule.isDisabled()).toBe(true);
    expect(await bar.innerText()).toContain('离线时无法保存');
    expect(await seriousViolations(page)).toEqual([]);

    // A change made while the console could not see it: it shows only after a reload.
    execFileSync('sqlite3', [db, "UPDATE alert_rules SET threshold = '98765' WHERE id = 'ar_1'"]);
    backend = await startOwnBackend(db, port);

    await badge.waitFor({ state: 'detached', timeout: 45_000 });
    await panel.getByText(/低于 98,765/).waitFor({ timeout: 15_000 });
    expect(await panel.innerText()).not.toContain(seededRule);
    expect(await page.getByTestId('stale-data-mark').count()).toBe(0);
    expect(await addRule.isEnabled()).toBe(true);
    // still signed in, on the same page
    expect(new URL(page.url()).pathname).toBe('/alerts');
    expect(await page.getByRole('button', { name: '用户菜单' }).isVisible()).toBe(true);
    expect(await page.getByTestId('login-submit').count()).toBe(0);

    expect(unexpected(errors, /ERR_CONNECTION_REFUSED|Failed to fetch|net::ERR_|EventSource|Failed to load resource/)).toEqual([]);
  });
});
