#!/usr/bin/env node
// Runs every measurement of `make bench` and prints one table: each figure beside its
// baseline measured in the same run, and the ratio. Started by scripts/bench (which
// builds the helpers and provides the virtual display and session bus).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.BENCH_BUILD ?? path.join(root, 'build/dev');
const OUT = process.env.BENCH_OUT ?? path.join(root, 'build/bench');
const HOST_BIN = path.join(BUILD, 'host/lumora-monetization');
const MINIMAL_BIN = path.join(OUT, 'minimal-host');
const SESSION_BENCH = path.join(OUT, 'session-bench');
const BACKEND_BIN = path.join(BUILD, 'backend/lumora-backend');
const IDLE_SECONDS = Number(process.env.BENCH_IDLE_SECONDS ?? 60);
const STARTS = Number(process.env.BENCH_STARTS ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rows = [];
const row = (what, value, baseline, unit, baseName) =>
  rows.push({ what, value, baseline, unit, baseName, ratio: baseline ? value / baseline : NaN });
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const log = (...a) => console.error('[bench]', ...a);

async function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}
async function waitFor(what, fn, ms = 20000, every = 50) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (_) {}
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

// ---------------------------------------------------------------- /proc
function children(pid) {
  const out = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(d));
    } catch (_) {}
  }
  return out;
}
const tree = (pid) => [pid, ...children(pid).flatMap(tree)];
const kib = (pid, field, file = 'status') => {
  try {
    const m = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(fs.readFileSync(`/proc/${pid}/${file}`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch (_) {
    return 0;
  }
};
const cpuTicks = (pid) => {
  try {
    const s = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch (_) {
    return 0;
  }
};
const TICK = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim() || 100);

// ---------------------------------------------------------------- desktop programs
class App {
  static async start(binary, label) {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `lumora-bench-${label}-`));
    const env = {
      ...process.env, LUMORA_AUTOMATION: '1', NO_AT_BRIDGE: '1', HOME: scratch,
      XDG_CONFIG_HOME: `${scratch}/config`, XDG_DATA_HOME: `${scratch}/data`, XDG_CACHE_HOME: `${scratch}/cache`,
      LUMORA_SESSION_RUNTIME_DIR: `${scratch}/session`,
    };
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
    const base = `http://127.0.0.1:${port}`;
    await waitFor('WebKitWebDriver', async () => (await fetch(`${base}/status`)).ok);
    const call = async (method, url, body) => {
      const res = await fetch(base + url, { method, headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body), signal: AbortSignal.timeout(60000) });
      const json = await res.json();
      if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
      return json.value;
    };
    const t0 = performance.timeOrigin + performance.now();
    const { sessionId } = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } } });
    const app = new App(driver, call, sessionId, scratch);
    // First paint as the page itself reports it (Paint Timing), on the same wall clock.
    const paint = await waitFor(`first paint of ${label}`, () => app.exec(
      `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')
         || performance.getEntriesByType('paint')[0];
       return p ? performance.timeOrigin + p.startTime : null;`), 30000, 100);
    app.coldMs = paint - t0;
    app.pid = children(driver.pid)[0];
    return app;
  }
  constructor(driver, call, session, scratch) {
    Object.assign(this, { driver, call, session, scratch });
  }
  exec(script) {
    return this.call('POST', `/session/${this.session}/execute/sync`, { script, args: [] });
  }
  memory() {
    const pids = tree(this.pid);
    return {
      hostRss: kib(this.pid, 'VmRSS'),
      treeRss: pids.reduce((a, p) => a + kib(p, 'VmRSS'), 0),
      treePss: pids.reduce((a, p) => a + kib(p, 'Pss', 'smaps_rollup'), 0),
      processes: pids.length,
    };
  }
  async close() {
    try {
      await this.call('DELETE', `/session/${this.session}`);
    } catch (_) {}
    this.driver.kill('SIGTERM');
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.once('exit', r)));
    // The web processes may still be writing their caches for a moment after the driver ends.
    for (let i = 0; i < 20; i += 1) {
      try {
        fs.rmSync(this.scratch, { recursive: true, force: true });
        break;
      } catch (_) {
        await sleep(250);
      }
    }
  }
}

async function desktop() {
  const cold = { host: [], minimal: [] };
  let mem = null;
  for (let i = 0; i < STARTS; i += 1) {
    for (const [label, bin] of [['host', HOST_BIN], ['minimal', MINIMAL_BIN]]) {
      const app = await App.start(bin, label);
      cold[label].push(app.coldMs);
      if (i === STARTS - 1) {
        await sleep(3000); // let start-up work settle before looking at memory
        mem = mem ?? {};
        mem[label] = app.memory();
      }
      await app.close();
    }
  }
  row('cold start to first paint (median of ' + STARTS + ')', median(cold.host), median(cold.minimal), 'ms', 'minimal GTK+WebKitGTK');
  row('host process RSS', mem.host.hostRss / 1024, mem.minimal.hostRss / 1024, 'MiB', 'minimal GTK+WebKitGTK');
  row(`process tree RSS (${mem.host.processes} processes)`, mem.host.treeRss / 1024, mem.minimal.treeRss / 1024, 'MiB', 'minimal GTK+WebKitGTK');
  row('process tree PSS', mem.host.treePss / 1024, mem.minimal.treePss / 1024, 'MiB', 'minimal GTK+WebKitGTK');

  // Both idle side by side, so the machine's background load hits them alike.
  const host = await App.start(HOST_BIN, 'host');
  const minimal = await App.start(MINIMAL_BIN, 'minimal');
  await sleep(3000);
  const before = [host, minimal].map((a) => [cpuTicks(a.pid), tree(a.pid).reduce((s, p) => s + cpuTicks(p), 0)]);
  log(`idling ${IDLE_SECONDS}s`);
  await sleep(IDLE_SECONDS * 1000);
  const after = [host, minimal].map((a) => [cpuTicks(a.pid), tree(a.pid).reduce((s, p) => s + cpuTicks(p), 0)]);
  const ms = (i, j) => ((after[i][j] - before[i][j]) * 1000) / TICK;
  row(`host CPU over ${IDLE_SECONDS}s idle`, ms(0, 0), ms(1, 0), 'ms', 'minimal GTK+WebKitGTK');
  row(`process tree CPU over ${IDLE_SECONDS}s idle`, ms(0, 1), ms(1, 1), 'ms', 'minimal GTK+WebKitGTK');
  await host.close();
  await minimal.close();
}

// ---------------------------------------------------------------- console bytes
function consoleBytes() {
  const r = spawnSync('node', [path.join(root, 'bench/console-bytes.mjs'), path.join(root, 'console/dist')], { encoding: 'utf8' });
  const b = JSON.parse(r.stdout);
  row('console: login route JS+CSS, brotli', b.login.brotli / 1024, b.login.raw / 1024, 'KiB', 'raw');
  for (const [name, s] of Object.entries(b.chunks)) row(`console: lazy chunk ${name}, brotli`, s.brotli / 1024, s.raw / 1024, 'KiB', 'raw');
  row(`console: whole asset table (${b.table.files} files), brotli`, b.table.brotli / 1024, b.table.raw / 1024, 'KiB', 'raw');
}

// ---------------------------------------------------------------- auto-translation
function autotranslate() {
  const out = path.join(OUT, 'autotranslate.json');
  const r = spawnSync('npx', ['vitest', 'bench', '--run', 'bench/autotranslate.bench.ts', '--outputJson', out],
    { cwd: path.join(root, 'console'), encoding: 'utf8' });
  if (r.status !== 0 || !fs.existsSync(out)) {
    log('auto-translation bench failed', r.stderr.slice(-2000));
    return;
  }
  const files = JSON.parse(fs.readFileSync(out, 'utf8')).files;
  const groups = files.flatMap((f) => f.groups);
  const g = groups.find((x) => x.fullName.includes('mutation batch'));
  const opt = g.benchmarks.find((b) => b.name.startsWith('optimised'));
  const plain = g.benchmarks.find((b) => b.name.startsWith('plain'));
  row('auto-translation: one mutation batch (jsdom)', opt.median ?? opt.mean, plain.median ?? plain.mean, 'ms', 'literal algorithm');
}

// ---------------------------------------------------------------- session store
function sessionStore() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumora-bench-session-'));
  const r = spawnSync(SESSION_BENCH, ['300'], { encoding: 'utf8', env: { ...process.env, LUMORA_SESSION_RUNTIME_DIR: dir } });
  fs.rmSync(dir, { recursive: true, force: true });
  const m = Object.fromEntries(r.stdout.trim().split('\n').map((l) => JSON.parse(l)).map((j) => [j.metric, j]));
  row('session write p50 (lock+write+rename)', m.store_write.p50_us / 1000, m.bare_write.p50_us / 1000, 'ms', 'bare write+fsync+rename');
  row('session write p99', m.store_write.p99_us / 1000, m.bare_write.p99_us / 1000, 'ms', 'bare write+fsync+rename');
  row('session store: 8 processes x 500 mixed ops', m.mixed_throughput.eight_ops_s, m.mixed_throughput.one_ops_s, 'ops/s', '1 process x 4000');
}

// ---------------------------------------------------------------- reference backend
function request(agent, port, method, url, token, body) {
  return new Promise((resolve, reject) => {
    const data = body ? JSON.stringify(body) : undefined;
    const req = http.request({ host: '127.0.0.1', port, method, path: url, agent,
      headers: { ...(token ? { authorization: `Bearer ${token}` } : {}), ...(data ? { 'content-type': 'application/json' } : {}) } },
    (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString() }));
    });
    req.on('error', reject);
    req.end(data);
  });
}
async function load(port, token, method, url, body, seconds = 5) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 2 });
  const lat = [];
  let errors = 0;
  const end = performance.now() + seconds * 1000;
  const worker = async () => {
    while (performance.now() < end) {
      const t = performance.now();
      const r = await request(agent, port, method, url, token, body);
      if (r.status !== 200) errors += 1;
      lat.push(performance.now() - t);
    }
  };
  const t0 = performance.now();
  await Promise.all([worker(), worker()]);
  const elapsed = (performance.now() - t0) / 1000;
  agent.destroy();
  lat.sort((a, b) => a - b);
  return { rps: lat.length / elapsed, p50: lat[Math.floor(lat.length * 0.5)], p99: lat[Math.floor(lat.length * 0.99)], errors };
}
async function backendRows() {
  const body = { groupByList: ['date', 'network'], metrics: ['fee_received'], dateRange: { from: '2026-06-01', to: '2026-06-29' } };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumora-bench-backend-'));
  const proc = spawn(BACKEND_BIN, ['serve', '--port', '0', '--db', `${dir}/b.db`, '--seed-date', '2026-06-30'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let text = '';
  proc.stdout.on('data', (d) => (text += d));
  proc.stderr.on('data', (d) => (text += d));
  try {
    const port = Number(await waitFor('backend port', () => /127\.0\.0\.1:(\d+)/.exec(text)?.[1], 60000, 100));
    const login = await request(undefined, port, 'POST', '/api/v1/auth/headless-login', null,
      { companyName: 'North Star Agency', username: 'agent', password: 'Agent#2026', productId: 'monetization' });
    const token = /"access_?[tT]oken"\s*:\s*"([^"]+)"/.exec(login.body)?.[1];
    if (!token) throw new Error(`sign-in failed: ${login.body}`);
    const check = await request(undefined, port, 'POST', '/api/v1/monetization/reports/query', token, body);
    if (check.status !== 200) throw new Error(`report query answered ${check.status}: ${check.body}`);
    const floor = await load(port, token, 'GET', '/api/v1/users/me');
    const list = await load(port, token, 'GET', '/api/v1/monetization/ad-units');
    const query = await load(port, token, 'POST', '/api/v1/monetization/reports/query', body);
    for (const [name, r] of [['list (ad units)', list], ['report query', query]]) {
      if (r.errors) log(`${name}: ${r.errors} non-200 answers`);
      row(`backend ${name}, 2 conns: req/s`, r.rps, floor.rps, 'req/s', 'GET /users/me');
      row(`backend ${name}: p50`, r.p50, floor.p50, 'ms', 'GET /users/me');
      row(`backend ${name}: p99`, r.p99, floor.p99, 'ms', 'GET /users/me');
    }
  } finally {
    proc.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------- report grid (headless Chromium)
async function grid() {
  const { measureGrid, gridRows } = await import('./grid.mjs');
  for (const r of gridRows(await measureGrid())) row(...r);
}

// ---------------------------------------------------------------- main
const only = process.env.BENCH_ONLY ? new RegExp(process.env.BENCH_ONLY) : null;
const parts = [['bytes', consoleBytes], ['session', sessionStore], ['backend', backendRows],
  ['autotranslate', autotranslate], ['grid', grid], ['desktop', desktop]];
for (const [name, fn] of parts) {
  if (only && !only.test(name)) continue;
  log(`measuring ${name}`);
  try {
    await fn();
  } catch (e) {
    log(`${name} failed: ${e.stack ?? e}`);
    rows.push({ what: `${name}: FAILED (${String(e.message ?? e).slice(0, 80)})` });
  }
}

const fmt = (v) => (v === undefined || Number.isNaN(v) ? '-' : v >= 100 ? v.toFixed(0) : v >= 10 ? v.toFixed(1) : v.toFixed(2));
const lines = rows.map((r) => [r.what, r.value === undefined ? '' : `${fmt(r.value)} ${r.unit}`,
  r.baseline === undefined ? '' : `${fmt(r.baseline)} ${r.unit} (${r.baseName})`,
  r.value === undefined ? '' : Number.isFinite(r.ratio) ? `${r.ratio >= 0.1 ? r.ratio.toFixed(2) : r.ratio.toPrecision(2)}x` : '-']);
const head = ['measurement', 'value', 'baseline (same run)', 'ratio'];
const w = head.map((h, i) => Math.max(h.length, ...lines.map((l) => l[i].length)));
const print = (l) => console.log(l.map((c, i) => (i === 0 ? c.padEnd(w[i]) : c.padStart(w[i]))).join('  '));
print(head);
console.log(w.map((n) => '-'.repeat(n)).join('  '));
lines.forEach(print);
