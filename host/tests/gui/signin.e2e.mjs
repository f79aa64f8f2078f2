// Sign-in end to end in the real desktop host, against the real reference backend, under
// the virtual display of scripts/e2e-host. The host is driven and observed through
// WebKitGTK's WebDriver, which it allows only with LUMORA_AUTOMATION=1.
//
// The embedded console calls http://127.0.0.1:8787/api/v1, so the backend is started on
// that port over a scratch database; the run stops with a clear message when the port is
// taken. Each host run gets its own LUMORA_SESSION_RUNTIME_DIR, HOME and XDG folders.
// Environment: LUMORA_HOST_BIN, LUMORA_SESSION_BIN, LUMORA_BACKEND_BIN, E2E_OUT, E2E_ONLY.
// The shared pieces (waiting, scratch folders, the WebDriver client) are in harness.mjs.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import assert from 'node:assert/strict';
import { Driver, OUT, ONLY, exited, runTest, scratchEnv as scratchFolders, waitFor } from './harness.mjs';

const HOST_BIN = process.env.LUMORA_HOST_BIN;
const SESSION_BIN = process.env.LUMORA_SESSION_BIN;
const BACKEND_BIN = process.env.LUMORA_BACKEND_BIN;
const APP_ID = 'com.lumora.monetization';
const API = 'http://127.0.0.1:8787/api/v1';

const MERCHANT = { companyName: 'Bluebird Games', username: 'merchant', password: 'Merchant#2026' };
const AGENT = { companyName: 'North Star Agency', username: 'agent', password: 'Agent#2026' };

function portIsFree(port) {
  return new Promise((resolve) => {
    const srv = net.createServer();
    srv.once('error', () => resolve(false));
    srv.listen(port, '127.0.0.1', () => srv.close(() => resolve(true)));
  });
}

// ---------------------------------------------------------------- reference backend
async function startBackend() {
  if (!(await portIsFree(8787))) {
    throw new Error('port 8787 on 127.0.0.1 is in use: the embedded console calls the backend there, so the desktop ' +
      'sign-in tests need it free (stop `make run` or whatever listens there)');
  }
  const dir = fs.mkdtempSync(path.join(OUT, 'backend-'));
  const db = path.join(dir, 'backend.db');
  const log = fs.openSync(path.join(OUT, 'backend.log'), 'w');
  const proc = spawn(BACKEND_BIN, ['serve', '--port', '8787', '--db', db, '--password-hash-iterations', '1000'], { stdio: ['ignore', log, log] });
  try {
    await waitFor('the reference backend', async () => {
      if (proc.exitCode !== null) throw new Error(`exited with ${proc.exitCode}; see ${OUT}/backend.log`);
      return (await fetch(`${API}/auth/sso/enforce-status?company=x`)).ok;
    }, 30000, 200);
  } catch (err) {
    proc.kill('SIGTERM');
    await exited(proc);
    throw err;
  }
  return {
    db,
    async stop() {
      proc.kill('SIGTERM');
      await exited(proc);
    },
  };
}

async function passwordTokens(account) {
  const res = await fetch(`${API}/auth/headless-login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ ...account, productId: 'monetization' }),
  });
  const body = await res.json();
  assert.equal(res.status, 200, JSON.stringify(body));
  return body;
}

function jwtClaims(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

// ---------------------------------------------------------------- host and WebDriver
// The product with automation allowed and its embedded console (never a development server).
function scratchEnv(name) {
  return scratchFolders(name, { LUMORA_AUTOMATION: '1', LUMORA_DEV_SERVER_URL: undefined });
}

class HostDriver extends Driver {
  constructor(port, proc) {
    super(port, proc);
    this.appId = APP_ID;
  }
  async open(args = []) {
    await super.open(HOST_BIN, args, APP_ID);
  }
  async element(css) {
    const el = await this.call('POST', this.s('/element'), { using: 'css selector', value: css });
    return Object.values(el)[0];
  }
  async type(css, text) {
    const id = await this.element(css);
    await this.call('POST', this.s(`/element/${id}/clear`), {});
    await this.call('POST', this.s(`/element/${id}/value`), { text });
  }
  async click(css) {
    await this.call('POST', this.s(`/element/${await this.element(css)}/click`), {});
  }
  // Runs an async function body in the page; resolves to { ok, value } or { ok: false, error }.
  async run(body) {
    const script = `const done = arguments[arguments.length - 1];
      (async () => { ${body} })().then((value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: String(error) }));`;
    return this.call('POST', this.s('/execute/async'), { script, args: [] });
  }
  // Declines a dialog the page may have opened (the save-password question); true if there was one.
  async dismissDialog() {
    try {
      await this.call('GET', this.s('/alert/text'));
    } catch (_) {
      return false;
    }
    await this.call('POST', this.s('/alert/dismiss'), {});
    return true;
  }
}

// What the console shows: 'login', 'frame' (signed in, page shell at "/"... or elsewhere), or null.
const SCREEN = `
  if (document.querySelector('[data-testid="login-submit"]')) return 'login';
  if (document.querySelector('[data-testid="monetization-page-shell"]')) return 'frame';
  return null;`;

async function waitForScreen(d, want, timeoutMs = 30000) {
  await waitFor(`the console to show the ${want} screen`, async () => {
    await d.dismissDialog();
    return (await d.exec(SCREEN)) === want;
  }, timeoutMs, 150);
}

async function consoleTokens(d) {
  return JSON.parse(await d.exec("return sessionStorage.getItem('lumora_tokens') || 'null';"));
}

function sessionTool(env, args, input) {
  const r = spawnSync(SESSION_BIN, args, { env, input, encoding: 'utf8', timeout: 20000 });
  assert.equal(r.status, 0, `lumora-session ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

function readShared(env) {
  const text = sessionTool(env, ['read']).trim();
  return text && text !== 'null' ? JSON.parse(text) : null;
}

// ---------------------------------------------------------------- tests
const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('signin: password sign-in is shared; another app clears it and writes a new one', async () => {
  const { env } = scratchEnv('signin');
  const d = await HostDriver.start(env, 'signin');
  try {
    await d.open();
    await waitForScreen(d, 'login');
    assert.ok(!readShared(env)?.accessToken, 'no shared session before signing in');

    // A password sign-in in the window writes the shared record the other apps read.
    await d.type('input[name="company"]', MERCHANT.companyName);
    await d.type('input[name="username"]', MERCHANT.username);
    await d.type('input[name="password"]', MERCHANT.password);
    await d.click('[data-testid="login-submit"]');
    await waitForScreen(d, 'frame');
    assert.equal(await d.exec('return location.pathname;'), '/');
    const shared = await waitFor('the shared record', async () => readShared(env)?.accessToken && readShared(env), 10000, 200);
    const claims = jwtClaims(shared.accessToken);
    assert.equal(claims.sub, 'usr_merchant_bluebird');
    assert.equal(shared.orgId, 'ent_merchant_bluebird');
    assert.equal(shared.userKey, 'usr_merchant_bluebird:ent_merchant_bluebird');
    assert.ok(shared.refreshToken, 'the refresh token is shared too');
    assert.ok(shared.scopes.includes('launcher:monetization:read'), JSON.stringify(shared.scopes));
    assert.equal((await consoleTokens(d)).accessToken, shared.accessToken);

    // Another app of the family signs everyone out at once, within one poll of the host's
    // watcher after the sign-in above: the console is back at the login screen.
    sessionTool(env, ['clear']);
    await waitForScreen(d, 'login', 8000);
    assert.equal(await consoleTokens(d), null);
    const after = readShared(env);
    assert.ok(!after?.accessToken && !after?.refreshToken, `the console does not write the old session back: ${JSON.stringify(after)}`);

    // Another app signs in (as the agent) while the console is signed out: adopted.
    const agent = await passwordTokens(AGENT);
    const credential = {
      accessToken: agent.access_token,
      refreshToken: agent.refresh_token,
      expiresAt: Date.now() + agent.expires_in * 1000,
      orgId: jwtClaims(agent.access_token).org_id,
      userKey: `${jwtClaims(agent.access_token).sub}:${jwtClaims(agent.access_token).org_id}`,
      scopes: agent.scopes,
      updatedBy: 'another-app',
    };
    sessionTool(env, ['write'], JSON.stringify(credential));
    await waitForScreen(d, 'frame', 10000);
    const adopted = await consoleTokens(d);
    assert.equal(adopted.orgId, credential.orgId);
    assert.equal(jwtClaims(adopted.accessToken).sub, jwtClaims(agent.access_token).sub);
  } finally {
    await d.close();
  }
});

test('signin: a second launch with a hand-off ticket signs the console in', async () => {
  const { env } = scratchEnv('handoff');
  const d = await HostDriver.start(env, 'handoff');
  try {
    await d.open();
    await waitForScreen(d, 'login');
    const issued = spawnSync(BACKEND_BIN, ['issue-handoff', '--user', 'merchant', '--db', backend.db],
      { encoding: 'utf8', timeout: 20000 });
    assert.equal(issued.status, 0, issued.stderr);
    const ticket = issued.stdout.trim();
    assert.match(ticket, /^[0-9a-f]{40}$/);

    const second = spawnSync(HOST_BIN, [`--handoff=${ticket}`], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(second.status, 0, `second launch: ${second.stderr}`);
    await waitForScreen(d, 'frame');
    const tokens = await consoleTokens(d);
    assert.equal(jwtClaims(tokens.accessToken).sub, 'usr_merchant_bluebird');
    const shared = await waitFor('the shared record', async () => readShared(env)?.accessToken && readShared(env), 10000, 200);
    assert.equal(shared.userKey, 'usr_merchant_bluebird:ent_merchant_bluebird');
  } finally {
    await d.close();
  }
});

// Content-Security-Policy violations the page reports from now on (kept across a reload).
const RECORD_VIOLATIONS = `
  if (!window.__violations) {
    window.__violations = JSON.parse(sessionStorage.getItem('e2e_violations') || '[]');
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__violations.push(e.violatedDirective + ' ' + e.blockedURI);
      sessionStorage.setItem('e2e_violations', JSON.stringify(window.__violations));
    });
  }`;

test('signin: the console runs under its content security policy', async () => {
  const { env } = scratchEnv('csp');
  const d = await HostDriver.start(env, 'csp');
  try {
    await d.open();
    await waitForScreen(d, 'login');
    const header = await d.run("return (await fetch('/index.html')).headers.get('content-security-policy');");
    assert.equal(header.ok, true, JSON.stringify(header));
    for (const directive of ["default-src 'self'", "script-src 'self'", "connect-src 'self' http://127.0.0.1:8787",
      "object-src 'none'", "base-uri 'none'", "frame-ancestors 'none'"]) {
      assert.ok(header.value.split(';').map((p) => p.trim()).includes(directive), `${directive} in ${header.value}`);
    }
    await d.exec(RECORD_VIOLATIONS);

    // The console works under it: styles, sign-in against the API, a lazily loaded page
    // with its chart, and not one violation on the way.
    assert.equal(await d.exec('return getComputedStyle(document.body).marginTop;'), '0px', 'the style sheet applies');
    await d.type('input[name="company"]', MERCHANT.companyName);
    await d.type('input[name="username"]', MERCHANT.username);
    await d.type('input[name="password"]', MERCHANT.password);
    await d.click('[data-testid="login-submit"]');
    await waitForScreen(d, 'frame');
    await d.exec(RECORD_VIOLATIONS);
    await d.exec("history.pushState({}, '', '/report'); dispatchEvent(new PopStateEvent('popstate'));");
    await waitFor('the report chart', async () =>
      d.exec("return !!document.querySelector('[data-chart-state=\"ready\"] canvas');"), 30000, 200);
    assert.deepEqual(await d.exec('return window.__violations;'), []);

    // The report answers in the desktop host as in a browser: a network in the grid opens
    // the report filtered to it, with the filter in the address and as a removable chip.
    const network = await waitFor('a network cell to drill into', async () =>
      d.exec("const b = document.querySelector('[data-report-drill=\"network\"]'); return b ? b.textContent : null;"), 30000, 200);
    await d.click('[data-report-drill="network"]');
    await waitFor('the filtered report', async () =>
      d.exec("return new URLSearchParams(location.search).get('f.network') === arguments[0] && !!document.querySelector('[data-report-visual=\"report-filters\"]');", [network]), 30000, 200);
    const shot = await d.call('GET', d.s('/screenshot'));
    fs.writeFileSync(path.join(OUT, 'host-report-filtered.png'), Buffer.from(shot, 'base64'));
    assert.deepEqual(await d.exec('return window.__violations;'), []);

    // An injected inline script does not run, and the page may not call other origins.
    await d.exec(`const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true;'; document.head.appendChild(s);`);
    const refused = await d.run("try { await fetch('http://127.0.0.1:9/collect'); return 'sent'; } catch (e) { return 'refused'; }");
    assert.deepEqual(refused, { ok: true, value: 'refused' });
    const violations = await waitFor('the violation reports', async () => {
      const v = await d.exec('return window.__violations;');
      return v.length >= 2 && v;
    });
    assert.ok(violations.some((v) => v.startsWith('script-src')), JSON.stringify(violations));
    assert.ok(violations.some((v) => v.startsWith('connect-src') && v.includes('127.0.0.1:9')), JSON.stringify(violations));
    assert.equal(await d.exec('return window.__inlineRan === undefined;'), true, 'the inline script ran');
  } finally {
    await d.close();
  }
});

// ---------------------------------------------------------------- runner
const chosen = tests.filter((t) => !ONLY || ONLY.test(t.name));
let failed = 0;
let backend = null;
if (chosen.length > 0) {
  for (const bin of [HOST_BIN, SESSION_BIN, BACKEND_BIN]) {
    if (!bin || !fs.existsSync(bin)) {
      console.log(`FAIL signin: missing executable ${bin} (LUMORA_HOST_BIN, LUMORA_SESSION_BIN, LUMORA_BACKEND_BIN)`);
      process.exit(1);
    }
  }
  try {
    backend = await startBackend();
  } catch (err) {
    console.log(`FAIL signin: ${err.message}`);
    process.exit(1);
  }
}
try {
  for (const t of chosen) {
    if (!(await runTest(t))) failed++;
  }
} finally {
  await backend?.stop();
}
console.log(failed ? `${failed} of ${chosen.length} failed (logs in ${OUT})` : `all ${chosen.length} passed (logs in ${OUT})`);
process.exit(failed ? 1 : 0);
