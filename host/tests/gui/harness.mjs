// What the desktop end-to-end scripts (e2e.mjs, signin.e2e.mjs) share: the output folder,
// waiting, scratch HOME/XDG folders per application run, process ends, the session bus,
// a small WebKitGTK WebDriver client and the test runner's report line.
// Environment: E2E_OUT (folder for screenshots and logs), E2E_ONLY (regex picking tests).
// Uses only Node's standard library.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const OUT = process.env.E2E_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'lumora-e2e-'));
fs.mkdirSync(OUT, { recursive: true });
export const ONLY = process.env.E2E_ONLY ? new RegExp(process.env.E2E_ONLY) : null;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, fn, timeoutMs = 15000, stepMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (err) {
      last = err;
    }
    await sleep(stepMs);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

// Resolves once the child process has ended (at once if it already has).
export function exited(proc) {
  return new Promise((r) => (proc.exitCode !== null || proc.signalCode !== null ? r() : proc.once('exit', r)));
}

// A fresh HOME and XDG folders per application run. `extra` adds variables; one set to
// undefined is removed from the environment.
export function scratchEnv(name, extra = {}) {
  const root = fs.mkdtempSync(path.join(OUT, `${name}-`));
  const dirs = {};
  for (const d of ['home', 'data', 'config', 'cache', 'runtime', 'session']) {
    dirs[d] = path.join(root, d);
    fs.mkdirSync(dirs[d], { recursive: true, mode: 0o700 });
  }
  const env = {
    ...process.env,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    LUMORA_SESSION_RUNTIME_DIR: dirs.session,
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
    ...extra,
  };
  for (const [k, v] of Object.entries(env)) if (v === undefined) delete env[k];
  return { env, dirs, root };
}

export function busNameTaken(name) {
  const r = spawnSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', name], { encoding: 'utf8' });
  return r.status === 0 && r.stdout.includes('true');
}

// A WebKitWebDriver process and one session in it; the scripts extend it with their own commands.
export class Driver {
  static async start(env, logName) {
    const port = await freePort();
    const log = fs.openSync(path.join(OUT, `${logName}.driver.log`), 'w');
    const proc = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', log, log] });
    const d = new this(port, proc);
    await waitFor('WebKitWebDriver', async () => (await fetch(`${d.base}/status`)).ok, 10000);
    return d;
  }
  constructor(port, proc) {
    this.base = `http://127.0.0.1:${port}`;
    this.proc = proc;
    this.session = null;
    this.appId = null;
  }
  async call(method, url, body) {
    const res = await fetch(`${this.base}${url}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60000),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${url}: ${JSON.stringify(json.value)}`);
    return json.value;
  }
  s(url) {
    return `/session/${this.session}${url}`;
  }
  // Starts the application `binary` (GApplication id `appId`) in a new session.
  async open(binary, args, appId) {
    this.appId = appId;
    const value = await this.call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    this.session = value.sessionId;
    return value;
  }
  exec(body, args = []) {
    return this.call('POST', this.s('/execute/sync'), { script: body, args });
  }
  async close() {
    if (this.session) {
      try {
        await this.call('DELETE', this.s(''));
      } catch (_) {}
      this.session = null;
    }
    this.proc.kill('SIGTERM');
    await exited(this.proc);
    // The application must be gone before the next one starts, or that one would hand
    // its arguments over to it (single instance) instead of opening a window.
    if (this.appId) await waitFor(`${this.appId} to end`, async () => !busNameTaken(this.appId), 15000, 200);
  }
}

// Runs one registered test and prints its line; true when it passed.
export async function runTest(t) {
  const started = Date.now();
  try {
    await t.fn();
    console.log(`ok   ${t.name} (${Date.now() - started} ms)`);
    return true;
  } catch (err) {
    console.log(`FAIL ${t.name}\n     ${String((err && err.stack) || err).split('\n').join('\n     ')}`);
    return false;
  }
}
