/*
 * Builds the JavaScript that links the console page to the host, and the texts the host sends into
 * it. page_script installs window.__LUMORA_HOST__, which talks only through document events: it
 * dispatches lumora-host:request, awaits lumora-host:response and listens for lumora-host:event. A
 * relay script for the toolkit's web view carries requests out over the native channel and brings
 * replies and events back as those events. Each script opens with guard and does nothing outside
 * the console's top frame.
 */
#include "framework/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

namespace lumora::fw {

namespace {

// Invalid UTF-8 is replaced rather than thrown on, so any input yields a literal.
std::string js_string(std::string_view text) {
    // JSON with every non-ASCII character escaped is a valid JavaScript string literal.
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Both scripts start by making sure they run in the console's own top frame.
std::string guard(std::string_view origin) {
    // The return leaves the script's enclosing arrow function, so nothing after the guard runs in
    // another frame or origin.
    return "  const ORIGIN = " + js_string(origin) +
           ";\n"
           "  if (window.top !== window || location.protocol + '//' + location.host !== ORIGIN) return;\n";
}

// The relays' shared half: it takes the page script's requests, answers in the page those
// whose arguments are not JSON, and hands each other one to `send(id, message)`, which
// the toolkit's relay defines before it. The message is {"id":N,"name":...,"args":...}.
std::string relay_requests() {
    // A request that is not a string, is not JSON or has no numeric id is dropped without a
    // response; args that JSON.stringify cannot serialize get an error reply in the page and never
    // reach the host.
    return R"JS(
  const respond = (id, reply) => document.dispatchEvent(
    new CustomEvent('lumora-host:response', { detail: JSON.stringify({ id, reply }) }));
  document.addEventListener('lumora-host:request', (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (!request || typeof request.id !== 'number') return;
    let message;
    try {
      message = JSON.stringify({ id: request.id, name: String(request.name),
                                 args: request.args === undefined ? null : request.args });
    } catch (err) {
      respond(request.id, JSON.stringify({ ok: false, error: 'arguments are not JSON' }));
      return;
    }
    send(request.id, message);
  });
)JS";
}

}  // namespace

// The WebKit handler's postMessage returns a promise of the host's reply; a non-string reply or a
// rejection becomes an {"ok":false} reply text. __lumoraRelayDeliver is what
// webkit_deliver_event_script calls.
std::string webkit_relay_script(std::string_view origin) {
    return "(() => {\n" + guard(origin) + R"JS(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers && handlers.lumoraHost;
  if (!native) return;
  const send = (id, message) => native.postMessage(message).then(
    (reply) => respond(id, typeof reply === 'string' ? reply : JSON.stringify({ ok: false, error: 'no reply' })),
    (err) => respond(id, JSON.stringify({ ok: false, error: String((err && err.message) || err) })));
)JS" + relay_requests() + R"JS(
  globalThis.__lumoraRelayDeliver = (text) => document.dispatchEvent(
    new CustomEvent('lumora-host:event', { detail: text }));
})();
)JS";
}

// A reply arrives doubly encoded, as a JSON object whose reply field is JSON text, so both layers
// are parsed; an id with no waiting promise is ignored. Listener sets are copied before dispatch,
// so a handler that unlistens does not disturb the loop. A throwing handler is logged and the rest
// still run. The frozen, non-writable, non-configurable property keeps the page from replacing the
// host object.
std::string page_script(std::string_view origin) {
    return "(() => {\n" + guard(origin) + R"JS(
  if (window.__LUMORA_HOST__) return;
  let nextId = 1;
  const pending = new Map();
  const listeners = new Map();
  document.addEventListener('lumora-host:response', (event) => {
    let message, reply;
    try { message = JSON.parse(event.detail); reply = JSON.parse(message.reply); } catch (_) { return; }
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    if (reply && reply.ok === true) waiter.resolve(reply.value);
    else waiter.reject(reply && typeof reply.error === 'string' ? reply.error : 'host error');
  });
  document.addEventListener('lumora-host:event', (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch (_) { return; }
    const set = listeners.get(message.event);
    if (!set) return;
    for (const handler of [...set]) {
      try { handler({ event: message.event, payload: message.payload }); }
      catch (err) { console.error(err); }
    }
  });
  const host = Object.freeze({
    appVersion: )JS" + js_string(LUMORA_VERSION) + R"JS(,
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        let detail;
        try { detail = JSON.stringify({ id, name: String(name), args: args === undefined ? {} : args }); }
        catch (err) { reject('arguments are not JSON'); return; }
        pending.set(id, { resolve, reject });
        document.dispatchEvent(new CustomEvent('lumora-host:request', { detail }));
      });
    },
    listen(event, handler) {
      if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
      const name = String(event);
      let set = listeners.get(name);
      if (!set) { set = new Set(); listeners.set(name, set); }
      const entry = (e) => handler(e);
      set.add(entry);
      return Promise.resolve(() => { set.delete(entry); });
    },
  });
  Object.defineProperty(window, '__LUMORA_HOST__', { value: host, enumerable: false, configurable: false, writable: false });
})();
)JS";
}

// payload_json is inserted as it is and must already be JSON text; only the name is quoted here.
std::string event_message(const std::string& name, const std::string& payload_json) {
    return "{\"event\":" + js_string(name) + ",\"payload\":" + payload_json + "}";
}

// The reply travels as a JSON string, which the WebView2 relay's typeof data.reply === 'string'
// test expects.
std::string webview2_reply_message(std::int64_t id, const std::string& reply_text) {
    return "{\"id\":" + std::to_string(id) + ",\"reply\":" + js_string(reply_text) + "}";
}

// The typeof test makes this a no-op in any page where the relay did not install itself, such as
// one the guard turned away.
std::string webkit_deliver_event_script(const std::string& name, const std::string& payload_json) {
    return "if (typeof globalThis.__lumoraRelayDeliver === 'function') globalThis.__lumoraRelayDeliver(" +
           js_string(event_message(name, payload_json)) + ");";
}

// A host message either carries an id and a reply text, which answers the waiting request, or an
// event name, which is re-encoded into the same detail the WebKit path delivers; anything else is
// ignored.
std::string webview2_relay_script(std::string_view origin) {
    return "(() => {\n" + guard(origin) + R"JS(
  const native = window.chrome && window.chrome.webview;
  if (!native) return;
  const send = (id, message) => native.postMessage(message);
)JS" + relay_requests() + R"JS(
  native.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object') return;
    if (typeof data.id === 'number' && typeof data.reply === 'string') {
      respond(data.id, data.reply);
    } else if (typeof data.event === 'string') {
      document.dispatchEvent(new CustomEvent('lumora-host:event',
        { detail: JSON.stringify({ event: data.event, payload: data.payload }) }));
    }
  });
})();
)JS";
}

}  // namespace lumora::fw
