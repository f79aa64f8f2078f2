// The WebView2 side of the bridge, run as a page would run it: the page script and relay the
// host injects, a stand-in for the view's message channel (chrome.webview), and the reply and
// event texts the host sends, all taken from the host's own code (print-bridge-scripts).
// Wine has no WebView2 runtime, so this is where the page half of the protocol is checked.
//   node --test bridge_scripts_webview2.test.mjs   (PRINT_BRIDGE_SCRIPTS: the tool's path)
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

const ORIGIN = 'lumora://app';
const tool = process.env.PRINT_BRIDGE_SCRIPTS;
assert.ok(tool, 'PRINT_BRIDGE_SCRIPTS names the print-bridge-scripts tool');
const host = JSON.parse(execFileSync(tool, [ORIGIN], { encoding: 'utf8' }));

// A page at `url` (top frame unless `frame`) with the view's channel: what the page posts
// is kept in `sent`; `deliver` plays PostWebMessageAsJson (the page gets the parsed JSON).
function page(url, { frame = false } = {}) {
  const sent = [];
  const channel = new EventTarget();
  channel.postMessage = (message) => sent.push(message);
  const { protocol, host: authority } = new URL(url);
  const window = { document: new EventTarget(), location: { protocol, host: authority }, chrome: { webview: channel } };
  window.window = window;
  window.top = frame ? {} : window;
  const context = vm.createContext({ ...window, CustomEvent, JSON, Promise, Map, Set, Object, String, console });
  context.window = context;
  context.top = frame ? {} : context;
  context.globalThis = context;
  vm.runInContext(host.relay, context);
  vm.runInContext(host.page, context);
  const deliver = (json) => {
    const event = new Event('message');
    event.data = JSON.parse(json);
    channel.dispatchEvent(event);
  };
  return { host: context.__LUMORA_HOST__, sent, deliver };
}

test('a command goes out as one text with its id and comes back through the reply envelope', async () => {
  const p = page(`${ORIGIN}/index.html`);
  assert.ok(p.host, 'the console gets the host object');
  const first = p.host.invoke('take_pending_launcher_handoffs', { 来源: '启动器' });
  const second = p.host.invoke('clear_session_credential');
  assert.deepEqual(p.sent.map((text) => JSON.parse(text)), [
    { id: 1, name: 'take_pending_launcher_handoffs', args: { 来源: '启动器' } },
    { id: 2, name: 'clear_session_credential', args: {} },
  ]);
  // The host's envelopes answer ids 1 (a value) and 2 (an error).
  p.deliver(host.errorReply);
  await assert.rejects(second, (error) => error === 'session lock busy');
  p.deliver(host.reply);
  assert.deepEqual(await first, { taken: ['票据-1'] });
  // Replies to ids nobody waits for, and texts that are not replies, change nothing.
  const third = p.host.invoke('read_session_credential');
  for (const text of [host.reply, '{"id":3}', '"plain text"', '{"id":3,"reply":"not json"}']) p.deliver(text);
  const state = await Promise.race([third.then(() => 'settled', () => 'settled'), new Promise((r) => setTimeout(r, 50, 'pending'))]);
  assert.equal(state, 'pending');
});

test('arguments that are not JSON are refused in the page, nothing is posted', async () => {
  const p = page(`${ORIGIN}/settlements`);
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(p.host.invoke('write_session_credential', cyclic), (error) => error === 'arguments are not JSON');
  assert.equal(p.sent.length, 0);
});

test('an event message reaches the listeners of its name only', async () => {
  const p = page(`${ORIGIN}/index.html`);
  const seen = [];
  const stop = await p.host.listen('session-changed', (e) => seen.push(e));
  await p.host.listen('sso-result', () => seen.push('wrong listener'));
  p.deliver(host.event);
  // Objects made inside the page's realm: compared by their JSON.
  assert.deepEqual(JSON.parse(JSON.stringify(seen)), [{ event: 'session-changed', payload: { orgId: '机构-7', loggedOut: false } }]);
  stop();
  p.deliver(host.event);
  assert.equal(seen.length, 1);
});

test('no host object outside the console top frame', () => {
  for (const [url, options] of [
    ['http://127.0.0.1:8787/sso/authorize', {}],
    ['https://app/', {}],
    ['lumora://evil', {}],
    [`${ORIGIN}/index.html`, { frame: true }],
  ]) {
    const p = page(url, options);
    assert.equal(p.host, undefined, `${url} ${JSON.stringify(options)}`);
  }
});
