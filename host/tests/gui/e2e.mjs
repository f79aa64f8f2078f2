// End-to-end tests of the desktop host and its framework layer, run under a virtual
// display by scripts/e2e-host. The real executables are driven through WebKitGTK's
// WebDriver (they allow automation only with LUMORA_AUTOMATION=1):
//   - lumora-bridge-probe: the framework with the fixture console and test commands
//     (bridge round trip, errors, events from other threads, origin isolation,
//     single instance with and without a session bus, development-server switch);
//   - lumora-monetization: the product (embedded console, window fitting, real
//     commands, deep-link hand-over, exit status 101).
// Environment: LUMORA_HOST_BIN, LUMORA_PROBE_BIN, LUMORA_SESSION_BIN, E2E_OUT (folder for screenshots
// and logs). Uses only Node's standard library; the shared pieces are in harness.mjs.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import assert from 'node:assert/strict';
import { Driver, OUT, ONLY, exited, runTest, scratchEnv, sleep, waitFor } from './harness.mjs';

const HOST_BIN = process.env.LUMORA_HOST_BIN;
const PROBE_BIN = process.env.LUMORA_PROBE_BIN;
const SESSION_BIN = process.env.LUMORA_SESSION_BIN;

// ---------------------------------------------------------------- WebDriver
class HostDriver extends Driver {
  open(binary, args = [], appId = binary === HOST_BIN ? 'com.lumora.monetization' : 'com.lumora.bridgeprobe') {
    return super.open(binary, args, appId);
  }
  url() {
    return this.call('GET', this.s('/url'));
  }
  go(url) {
    return this.call('POST', this.s('/url'), { url });
  }
  // Runs an async function body in the page; resolves to { ok, value } or { ok: false, error }.
  async run(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`;
    return this.call('POST', this.s('/execute/async'), { script, args });
  }
}

// A queued single-sign-on result reaches the console: either the test takes it from
// the queue, or the console already did (it drains the queues itself and then shows
// the route "/sso/result" with the result's query).
async function ssoDelivered(d, ticket) {
  await waitFor(`the sso result ${ticket}`, async () => {
    if ((await d.url()).includes(`ticket=${ticket}`)) return true;
    const taken = await d.run("return window.__LUMORA_HOST__.invoke('take_pending_sso_results', {});");
    assert.equal(taken.ok, true, JSON.stringify(taken));
    return JSON.stringify(taken.value).includes(`ticket=${ticket}`);
  }, 10000, 250);
}

// The page must show the console with the bridge before a test starts.
async function waitForBridge(d) {
  await waitFor('the console page with its bridge', async () =>
    d.exec("return document.readyState === 'complete' && typeof window.__LUMORA_HOST__ === 'object';"));
}

function uniqueColours(file) {
  const r = spawnSync('identify', ['-format', '%k', file], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return Number(r.stdout.trim());
}

function screenGrab(name) {
  const file = path.join(OUT, `${name}.png`);
  const r = spawnSync('import', ['-window', 'root', file], { encoding: 'utf8' });
  assert.equal(r.status, 0, `import failed: ${r.stderr}`);
  return file;
}

// The top-level X11 window with this title and its frame extents [left, right, top, bottom].
function mainWindowX11(title) {
  const list = spawnSync('xprop', ['-root', '_NET_CLIENT_LIST'], { encoding: 'utf8' }).stdout;
  for (const id of list.match(/0x[0-9a-f]+/g) || []) {
    const props = spawnSync('xprop', ['-id', id, '_NET_WM_NAME', '_NET_FRAME_EXTENTS'], { encoding: 'utf8' }).stdout;
    const name = /_NET_WM_NAME\(UTF8_STRING\) = "(.*)"/.exec(props);
    const frame = /_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)/.exec(props);
    if (name && name[1] === title && frame) return { id, frame: frame.slice(1).map(Number) };
  }
  throw new Error(`no window titled ${title}: ${list}`);
}

// A web server of another origin (and a development-server stand-in).
async function startWebServer() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    if (req.url.startsWith('/frame')) {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>foreign frame</title><p>frame</p>');
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(`<!doctype html><html><head><title>foreign page</title><script>
      window.seenEvents = [];
      document.addEventListener('lumora-host:event', (e) => window.seenEvents.push(e.detail));
      document.addEventListener('lumora-host:response', (e) => window.seenEvents.push(e.detail));
    </script></head><body><h1>another origin</h1></body></html>`);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, requests, origin: `http://127.0.0.1:${server.address().port}` };
}

// Saves a small CSV file the way the console's exports do (a blob: address and a download link).
const SAVE_CSV = `const url = URL.createObjectURL(new Blob(['a,b\\n1,2\\n'], { type: 'text/csv' }));
  const a = document.createElement('a'); a.href = url; a.download = arguments[0]; a.click();`;

// A stand-in for the system's browser in the scratch folders: the default handler of
// http and https addresses, noting each address it is handed. Answers a reader of the notes.
function fakeBrowser(dirs) {
  const notes = path.join(dirs.home, 'browser.log');
  const script = path.join(dirs.home, 'browser.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${notes}'\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(dirs.data, 'applications'), { recursive: true });
  fs.writeFileSync(path.join(dirs.data, 'applications', 'e2e-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=e2e browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  fs.writeFileSync(path.join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n');
  return () => (fs.existsSync(notes) ? fs.readFileSync(notes, 'utf8').split('\n').filter(Boolean) : []);
}

// What a page of another origin can reach of the bridge.
const FOREIGN_PROBE = `
  const before = { host: typeof window.__LUMORA_HOST__, handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumoraHost) };
  document.dispatchEvent(new CustomEvent('lumora-host:request', { detail: JSON.stringify({ id: 1, name: 'echo', args: { x: 1 } }) }));
  await new Promise((r) => setTimeout(r, 700));
  return { ...before, seen: (window.seenEvents || []).length };`;

// ---------------------------------------------------------------- tests
const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('probe: bridge, events and origin isolation', async () => {
  const web = await startWebServer();
  // The web server stands in for a sign-in provider, which the view may show; a
  // configured policy (replacing the console's own) lets the console frame it.
  const { env } = scratchEnv('probe', {
    LUMORA_AUTOMATION: '1',
    LUMORA_PROBE_SIGN_IN_ORIGINS: web.origin,
    LUMORA_PROBE_CSP: `default-src 'self'; frame-src 'self' ${web.origin}`,
  });
  const d = await HostDriver.start(env, 'probe');
  try {
    await d.open(PROBE_BIN);
    await waitForBridge(d);
    assert.match(await d.url(), /^lumora:\/\/app\//);
    // The module script ran: it was served with a script content type.
    assert.equal(await d.exec("return document.getElementById('status').textContent;"), 'host bridge: present');
    const css = await d.exec("return getComputedStyle(document.querySelector('h1')).backgroundColor;");
    assert.equal(css, 'rgb(242, 159, 5)', 'the style sheet was applied');

    // Command round trip with nested, non-ASCII arguments.
    const args = { text: '广告变现 "quoted" \u2028', list: [1, 2.5, null, true], nested: { a: { b: [] } } };
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('echo', args[0]);", [args]),
      { ok: true, value: args });
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('echo');"), { ok: true, value: {} });
    assert.deepEqual(await d.run("return Object.keys(await window.__LUMORA_HOST__.invoke('echo', { ordered: true }));"),
      { ok: true, value: ['zeta', 'alpha'] }, 'result keys keep their order');
    // Errors reject with the error text itself.
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('fail', { message: 'session lock busy' });"),
      { ok: false, error: 'session lock busy' });
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('no_such_command', {});"),
      { ok: false, error: 'unknown command: no_such_command' });
    // The shell facility opens web addresses only.
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('shell_open', { url: 'file:///etc/passwd' });"),
      { ok: false, error: 'shell open accepts only http and https addresses' });

    // Events emitted from another thread reach listeners; unlisten stops them.
    const events = await d.run(`
      const got = [];
      const unlisten = await window.__LUMORA_HOST__.listen('probe-event', (e) => got.push(e));
      await window.__LUMORA_HOST__.invoke('emit_later', { event: 'probe-event', payload: { n: 1, t: '变现' }, delayMs: 50 });
      await window.__LUMORA_HOST__.invoke('emit_later', { event: 'other-event', payload: 0, delayMs: 0 });
      for (let i = 0; i < 50 && got.length < 1; i++) await new Promise((r) => setTimeout(r, 100));
      unlisten();
      await window.__LUMORA_HOST__.invoke('emit_later', { event: 'probe-event', payload: { n: 2 }, delayMs: 0 });
      await new Promise((r) => setTimeout(r, 500));
      return got;`);
    assert.deepEqual(events, { ok: true, value: [{ event: 'probe-event', payload: { n: 1, t: '变现' } }] });

    // A console route reloaded in the window answers the console's index.
    await d.go('lumora://app/settlements?tab=2');
    await waitForBridge(d);
    assert.equal(await d.exec('return document.title;'), 'Lumora fixture console');
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('echo', [7]);"), { ok: true, value: [7] });

    // A foreign iframe inside the console gets nothing.
    await d.exec(`const f = document.createElement('iframe'); f.src = arguments[0] + '/frame'; document.body.appendChild(f);`,
      [web.origin]);
    const frame = await waitFor('the iframe', async () => {
      const el = await d.call('POST', d.s('/element'), { using: 'css selector', value: 'iframe' });
      return el;
    });
    await d.call('POST', d.s('/frame'), { id: frame });
    await waitFor('the iframe to load', async () => (await d.exec('return document.title;')) === 'foreign frame');
    const inFrame = await d.exec(`return { host: typeof window.__LUMORA_HOST__,
      handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumoraHost),
      title: document.title };`);
    assert.deepEqual(inFrame, { host: 'undefined', handler: 'undefined', title: 'foreign frame' });
    await d.call('POST', d.s('/frame'), { id: null });

    // A page of another origin in the view: no bridge object, no native handler, no
    // answer to a forged request, and events emitted meanwhile are dropped.
    await d.run("return window.__LUMORA_HOST__.invoke('emit_later', { event: 'late', payload: 'secret', delayMs: 1500 });");
    await d.go(`${web.origin}/`);
    await waitFor('the foreign page', async () => (await d.exec('return document.title;')) === 'foreign page');
    await sleep(1500);
    assert.deepEqual((await d.run(FOREIGN_PROBE)).value, { host: 'undefined', handler: 'undefined', seen: 0 });

    // A foreign page (a sign-in page, say) sending the view back to a console route:
    // the console loads with its bridge.
    await d.go(`${web.origin}/`);
    await waitFor('the foreign page', async () => (await d.exec('return document.title;')) === 'foreign page');
    await d.exec("location.href = 'lumora://app/sso/result?ticket=abc';");
    await waitForBridge(d);
    assert.equal(await d.url(), 'lumora://app/sso/result?ticket=abc');
    assert.ok(uniqueColours(screenGrab('probe-screen')) > 3, 'the probe screen grab is blank');

    // A second launch (session bus present) hands its arguments over and ends.
    const got = d.run(`
      return await new Promise(async (resolve) => {
        await window.__LUMORA_HOST__.listen('probe-second-launch', (e) => resolve(e.payload));
        document.title = 'listening';
      });`);
    await waitFor('the listener', async () => (await d.exec('return document.title;')) === 'listening');
    const second = spawnSync(PROBE_BIN, ['lumora-monetization://sso/result?ticket=1', '--handoff=x'],
      { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(second.status, 0, `second launch: ${second.stderr}`);
    assert.deepEqual(await got, { ok: true, value: { args: ['lumora-monetization://sso/result?ticket=1', '--handoff=x'] } });
  } finally {
    await d.close();
    web.server.close();
  }
});

test('probe: local storage of the console survives a restart', async () => {
  const { env, dirs } = scratchEnv('probe-storage', { LUMORA_AUTOMATION: '1' });
  for (const round of [1, 2]) {
    const d = await HostDriver.start(env, `probe-storage-${round}`);
    try {
      await d.open(PROBE_BIN);
      await waitForBridge(d);
      if (round === 1) {
        await d.exec("localStorage.setItem('lumora_e2e', 'kept');");
      } else {
        assert.equal(await d.exec("return localStorage.getItem('lumora_e2e');"), 'kept');
      }
    } finally {
      await d.close();
    }
  }
  assert.ok(fs.existsSync(path.join(dirs.data, 'com.lumora.bridgeprobe', 'webview')), 'data folder under XDG_DATA_HOME');
});

test('probe: single instance without a session bus falls back to a per-user socket', async () => {
  const { env, dirs } = scratchEnv('probe-nobus', { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' });
  const primary = spawn(PROBE_BIN, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  primary.stdout.on('data', (c) => (out += c));
  primary.stderr.on('data', (c) => (err += c));
  try {
    await waitFor('the first instance', async () => out.includes('ready'), 30000);
    const second = spawnSync(PROBE_BIN, ['one', 'two words'], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(second.status, 0, `second launch failed: ${second.stderr}`);
    await waitFor('the hand-over', async () => out.includes('second-launch: ["one","two words"]'), 10000);
    assert.equal(primary.exitCode, null, 'the first instance keeps running');
    const sock = fs.readdirSync(dirs.runtime).filter((f) => f.endsWith('.instance.sock'));
    assert.equal(sock.length, 1, 'the socket lives in the runtime folder');
  } catch (e) {
    throw new Error(`${e.message}\nstdout: ${out}\nstderr: ${err}`);
  } finally {
    primary.kill('SIGTERM');
    await exited(primary);
  }
});

test('probe: without a folder only its user can open, a launch runs on its own and says why', async () => {
  const { env, dirs } = scratchEnv('probe-open-folder', { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' });
  fs.chmodSync(dirs.runtime, 0o755);
  fs.chmodSync(dirs.session, 0o755);
  const primary = spawn(PROBE_BIN, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  primary.stdout.on('data', (c) => (out += c));
  primary.stderr.on('data', (c) => (err += c));
  try {
    await waitFor('the launch', async () => out.includes('ready'), 30000);
    assert.match(err, /passed over \$XDG_RUNTIME_DIR .*: it is open to group or others \(mode 0755\)/);
    assert.match(err, /cannot hold the instance socket: it is open to group or others \(mode 0755\).*without single instance/);
    for (const dir of [dirs.runtime, dirs.session]) {
      assert.deepEqual(fs.readdirSync(dir).filter((f) => f.includes('.instance.')), [], `nothing made in ${dir}`);
    }
  } catch (e) {
    throw new Error(`${e.message}\nstdout: ${out}\nstderr: ${err}`);
  } finally {
    primary.kill('SIGTERM');
    await exited(primary);
  }
});

test('probe: the development-server switch makes that origin the console', async () => {
  const web = await startWebServer();
  const other = await startWebServer();
  const { env } = scratchEnv('probe-dev', {
    LUMORA_AUTOMATION: '1', LUMORA_DEV_SERVER_URL: `${web.origin}/`, LUMORA_PROBE_SIGN_IN_ORIGINS: other.origin,
  });
  const d = await HostDriver.start(env, 'probe-dev');
  try {
    await d.open(PROBE_BIN);
    await waitForBridge(d);
    assert.equal(await d.exec('return document.title;'), 'foreign page');
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('echo', { dev: true });"),
      { ok: true, value: { dev: true } });
    await d.go(`${other.origin}/`);
    await waitFor('the other page', async () => (await d.exec('return location.origin;')) === other.origin);
    assert.deepEqual((await d.run(FOREIGN_PROBE)).value, { host: 'undefined', handler: 'undefined', seen: 0 });
  } finally {
    await d.close();
    web.server.close();
    other.server.close();
  }
});

test('probe: the view stays on the console and the sign-in pages; a clicked link elsewhere opens in the browser', async () => {
  const signIn = await startWebServer();
  const elsewhere = await startWebServer();
  const { env, dirs } = scratchEnv('probe-nav', { LUMORA_AUTOMATION: '1', LUMORA_PROBE_SIGN_IN_ORIGINS: signIn.origin });
  const browser = fakeBrowser(dirs);
  const d = await HostDriver.start(env, 'probe-nav');
  try {
    await d.open(PROBE_BIN);
    await waitForBridge(d);
    await d.exec('window.__stayed = true;');

    // A script steering the console to another site: refused, the page stays as it is.
    await d.exec("location.href = arguments[0] + '/steered';", [elsewhere.origin]);
    // The user clicks a link to another site: it opens in the system's browser instead.
    await d.exec(`const a = document.createElement('a'); a.id = 'docs'; a.textContent = 'docs';
      a.href = arguments[0] + '/clicked'; document.body.appendChild(a);`, [elsewhere.origin]);
    const link = await d.call('POST', d.s('/element'), { using: 'css selector', value: '#docs' });
    await d.call('POST', d.s(`/element/${Object.values(link)[0]}/click`), {});
    await waitFor('the browser to get the link', async () => browser().includes(`${elsewhere.origin}/clicked`));
    assert.equal(await d.exec('return window.__stayed === true && location.href;'), 'lumora://app/index.html');
    assert.deepEqual(elsewhere.requests, [], 'the view loaded nothing from the other site');
    assert.deepEqual(browser(), [`${elsewhere.origin}/clicked`]);

    // The sign-in provider's pages are shown in the view, and they lead back to the console.
    // A download such a page starts is cancelled; the console's own export is saved.
    await d.exec("location.href = arguments[0] + '/login';", [signIn.origin]);
    await waitFor('the sign-in page', async () => (await d.exec('return document.title;')) === 'foreign page');
    await d.exec(SAVE_CSV, ['foreign.csv']);
    await d.exec("location.href = 'lumora://app/sso/result?ticket=abc';");
    await waitForBridge(d);
    assert.equal(await d.url(), 'lumora://app/sso/result?ticket=abc');
    await d.exec(SAVE_CSV, ['export.csv']);
    const saved = () => fs.readdirSync(dirs.home, { recursive: true }).filter((f) => f.endsWith('.csv'));
    await waitFor('the export to be saved', async () => saved().includes('export.csv'));
    assert.deepEqual(saved(), ['export.csv']);
  } finally {
    await d.close();
    signIn.server.close();
    elsewhere.server.close();
  }
});

test('host: a bad configuration ends the process with status 101', async () => {
  const { env } = scratchEnv('host-101', { LUMORA_DEV_SERVER_URL: 'ftp://127.0.0.1/console' });
  const r = spawnSync(HOST_BIN, [], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(r.status, 101, r.stderr);
  assert.match(r.stderr, /error while building the application configuration: LUMORA_DEV_SERVER_URL: not an http or https address/);
});

test('host: the window opens fitted and serves the embedded console with the real commands', async () => {
  const { env } = scratchEnv('host', { LUMORA_AUTOMATION: '1' });
  const d = await HostDriver.start(env, 'host');
  try {
    // Launched with a single-sign-on link of its own: the setup step queues it.
    await d.open(HOST_BIN, ['lumora-monetization://sso/result?ticket=own1&state=s0']);
    await waitForBridge(d);
    assert.match(await d.url(), /^lumora:\/\/app\//);
    await waitFor('the console to render', async () => d.exec("const r = document.getElementById('root'); return !!r && r.children.length > 0;"), 30000);
    await sleep(1500);

    // The window manager's view: exact title, and fitted to the 1366 x 768 work area
    // with its real frame: 9/10 of the area less the frame, centred.
    const win = mainWindowX11('Lumora Monetization — 广告变现运营平台');
    const rect = await d.call('GET', d.s('/window/rect'));
    const [fw, fh] = [win.frame[0] + win.frame[1], win.frame[2] + win.frame[3]];
    const want = { width: 1229 - fw, height: 691 - fh };
    want.x = Math.floor((1366 - fw - want.width) / 2);
    want.y = Math.floor((768 - fh - want.height) / 2);
    assert.deepEqual({ x: rect.x, y: rect.y, width: rect.width, height: rect.height }, want,
      `frame ${JSON.stringify(win.frame)}`);
    const grab = screenGrab('host-screen');
    assert.ok(uniqueColours(grab) > 8, 'the screen grab is blank');

    // The running application's version is on the host object (the update badge reads it).
    assert.equal(await d.exec('return window.__LUMORA_HOST__.appVersion;'), '0.1.1');

    // Real commands through the bridge; unknown names are rejected.
    await ssoDelivered(d, 'own1');
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('take_pending_sso_results', {});"),
      { ok: true, value: [] }, 'a taken result is gone from the queue');
    assert.deepEqual(await d.run("return window.__LUMORA_HOST__.invoke('no_such_command', {});"),
      { ok: false, error: 'unknown command: no_such_command' });
    const clear = await d.run("return window.__LUMORA_HOST__.invoke('read_session_credential', {});");
    assert.equal(clear.ok, true, JSON.stringify(clear));

    // Another app of the family signs in: the watcher thread's event reaches the page.
    // (Recorded in sessionStorage: the console itself may reload when it adopts the session.)
    await d.exec(`window.__LUMORA_HOST__.listen('lumora-session-changed', (e) =>
      sessionStorage.setItem('e2e_session_event', JSON.stringify(e)));`);
    const signIn = { accessToken: 'e2e-access', refreshToken: 'e2e-refresh', expiresAt: 4102444800000,
      orgId: 'org-e2e', userKey: 'user-e2e:org-e2e', scopes: ['monetization:revenue:read'], updatedBy: 'e2e' };
    const wrote = spawnSync(SESSION_BIN, ['write'], { env, input: JSON.stringify(signIn), encoding: 'utf8', timeout: 20000 });
    assert.equal(wrote.status, 0, `lumora-session write: ${wrote.stderr}`);
    const changed = await waitFor('lumora-session-changed', async () =>
      d.exec("return sessionStorage.getItem('e2e_session_event');"), 15000, 250);
    assert.equal(JSON.parse(changed).event, 'lumora-session-changed');
    const cleared = spawnSync(SESSION_BIN, ['clear'], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(cleared.status, 0, `lumora-session clear: ${cleared.stderr}`);
    await waitForBridge(d);

    // A second launch with a single-sign-on link: queued, announced, window forward.
    const got = d.run(`
      return await new Promise(async (resolve) => {
        await window.__LUMORA_HOST__.listen('sso-result', (e) => resolve(e));
        window.__e2eListening = true;
      });`);
    await waitFor('the listener', async () => d.exec('return window.__e2eListening === true;'));
    const link = 'lumora-monetization://sso/result?ticket=t1&state=s1';
    const second = spawnSync(HOST_BIN, [link], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(second.status, 0, `second launch: ${second.stderr}`);
    const event = await got;
    assert.equal(event.ok, true, JSON.stringify(event));
    assert.equal(event.value.event, 'sso-result');
    await ssoDelivered(d, 't1');
  } finally {
    await d.close();
  }
});

// ---------------------------------------------------------------- runner
let failed = 0;
for (const t of tests) {
  if (ONLY && !ONLY.test(t.name)) continue;
  if (!(await runTest(t))) failed++;
}
console.log(failed ? `${failed} of ${tests.length} failed (logs and screenshots in ${OUT})` : `all passed (screenshots in ${OUT})`);
process.exit(failed ? 1 : 0);
