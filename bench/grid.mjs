#!/usr/bin/env node
// The report grid in headless Chromium: a 10,000 × 30 result in the console's grid and,
// as the baseline, in a plain <table> with every row in the DOM. For each it measures the
// time from mount to the painted grid, then scrolls top to bottom (one viewport a frame)
// and counts the long tasks (> 50 ms) that causes. Prints figures; asserts nothing.
// Part 'grid' of bench/run.mjs; run alone: node bench/grid.mjs.
// BENCH_GRID_RUNS (3) page loads per grid; BENCH_GRID_ROWS (10000) rows; BENCH_GRID_SCROLL_SECONDS
// (30) caps each scroll (the plain table, every row in the DOM, takes minutes to scroll through on a
// loaded machine), so long tasks are also given per 100 frames, which stays comparable.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CONSOLE = path.join(root, 'console');
const PAGE_DIR = path.join(root, 'build/bench/grid');
const RUNS = Math.max(1, Number(process.env.BENCH_GRID_RUNS ?? 3));
const ROWS = Math.max(1, Number(process.env.BENCH_GRID_ROWS ?? 10000));
// BENCH_GRID_KINDS (kit,plain): which grids to measure; the plain baseline takes minutes.
const KINDS = (process.env.BENCH_GRID_KINDS ?? 'kit,plain').split(',').filter((k) => k === 'kit' || k === 'plain');
const SCROLL_MS = Math.max(1, Number(process.env.BENCH_GRID_SCROLL_SECONDS ?? 30)) * 1000;
const CHROMIUM = process.env.LUMORA_CHROMIUM ?? '/usr/bin/chromium';
// The same switches as the console's browser tests.
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];
const log = (...a) => console.error('[bench grid]', ...a);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function buildPage() {
  const r = spawnSync('npx', ['vite', 'build', '--config', 'bench/grid/vite.config.ts'], { cwd: CONSOLE, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`bench page build failed: ${(r.stderr || r.stdout).slice(-2000)}`);
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.svg': 'image/svg+xml' };

/** Serves the built page on loopback; only files inside its folder. */
function serve(dir) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function measureOnce(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    await page.waitForFunction(() => window.gridBench?.firstRender !== undefined, null, { timeout: 120000 })
      .catch((e) => { throw new Error(errors.length ? errors.join('; ') : e.message); });
    const [firstRender, committed, frameStart] = await page.evaluate(() =>
      [window.gridBench.firstRender, window.gridBench.committed, window.gridBench.frameStart]);
    const shape = await page.evaluate(() => [window.gridBench.rows, window.gridBench.columns]);
    // One viewport of the grid (560 px) a frame.
    const scroll = await page.evaluate((limit) => window.gridBench.scroll(560, limit), SCROLL_MS);
    if (errors.length) throw new Error(errors.join('; '));
    return { firstRender, committed, frameStart, shape, ...scroll };
  } finally {
    await context.close();
  }
}

/** Measures both grids; `{ kit, plain }`, each with medians over the runs and the worst long task. */
export async function measureGrid() {
  log('building the bench page');
  buildPage();
  const { chromium } = createRequire(path.join(CONSOLE, 'package.json'))('playwright-core');
  const server = await serve(PAGE_DIR);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
  const out = {};
  try {
    const { port } = server.address();
    for (const kind of KINDS) {
      const runs = [];
      for (let i = 0; i < RUNS; i += 1) {
        const r = await measureOnce(browser, `http://127.0.0.1:${port}/index.html?grid=${kind}&rows=${ROWS}`);
        log(kind, `run ${i + 1}:`, JSON.stringify(r));
        runs.push(r);
      }
      out[kind] = {
        shape: runs[0].shape,
        firstRender: median(runs.map((r) => r.firstRender)),
        longTasks: median(runs.map((r) => r.longTasks)),
        longestTask: Math.max(...runs.map((r) => r.longestTask)),
        blocking: median(runs.map((r) => r.blocking)),
        longestFrame: Math.max(...runs.map((r) => r.longestFrame)),
        perHundredFrames: median(runs.map((r) => (100 * r.longTasks) / Math.max(1, r.frames))),
        scrollMs: median(runs.map((r) => r.ms)),
        frames: median(runs.map((r) => r.frames)),
        covered: Math.min(...runs.map((r) => r.covered)),
      };
    }
  } finally {
    await browser.close();
    server.close();
  }
  return out;
}

/** The table rows bench/run.mjs prints: [what, value, baseline, unit, baseline name]. */
export function gridRows(measured) {
  // A baseline left out (BENCH_GRID_KINDS=kit) reads as not measured.
  const missing = { firstRender: NaN, longTasks: NaN, perHundredFrames: NaN, longestTask: NaN, blocking: NaN, longestFrame: NaN, frames: 0, covered: 0 };
  const m = { plain: missing, ...measured };
  const [rows, cols] = m.kit.shape;
  const size = `${rows}×${cols}`;
  const pct = (c) => `${Math.round(c * 100)}%`;
  const base = `plain table, ${m.plain.frames} frames, ${pct(m.plain.covered)} scrolled`;
  const scroll = `grid ${size}: scroll (${m.kit.frames} frames, ${pct(m.kit.covered)})`;
  return [
    [`grid ${size}: first render, mount to paint (target ≤ 150)`, m.kit.firstRender, m.plain.firstRender, 'ms', 'plain table'],
    [`${scroll}: long tasks >50 ms (target 0)`, m.kit.longTasks, m.plain.longTasks, 'tasks', base],
    [`${scroll}: long tasks per 100 frames`, m.kit.perHundredFrames, m.plain.perHundredFrames, 'tasks', base],
    [`${scroll}: longest long task`, m.kit.longestTask, m.plain.longestTask, 'ms', base],
    [`${scroll}: blocking time over 50 ms`, m.kit.blocking, m.plain.blocking, 'ms', base],
    [`${scroll}: longest frame`, m.kit.longestFrame, m.plain.longestFrame, 'ms', base],
  ];
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const lines = gridRows(await measureGrid()).map(([what, v, b, unit, base]) =>
    [what, `${v.toFixed(1)} ${unit}`, `${b.toFixed(1)} ${unit} (${base})`]);
  const w = [0, 1, 2].map((i) => Math.max(...lines.map((l) => l[i].length)));
  for (const l of lines) console.log(l.map((c, i) => (i === 0 ? c.padEnd(w[i]) : c.padStart(w[i]))).join('  '));
}
