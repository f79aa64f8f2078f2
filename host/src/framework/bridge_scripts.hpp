#pragma once
// The page side of the command and event bridge, as script texts (no toolkit here).
//
// Two scripts, both run only in the top frame of the console's origin (each checks):
// - the page script defines window.__LUMORA_HOST__ in the page's own world and talks
//   to a relay through DOM events carrying JSON texts;
// - the relay carries those texts to the native side and back: on WebKitGTK it runs in an
//   isolated script world, the only world that holds the native message handler, so
//   foreign pages (and iframes) can never reach it; on WebView2 it uses the view's own
//   message channel, and the host checks the sender of every message it gets.
#include <cstdint>
#include <string>
#include <string_view>

namespace lumora::fw {

inline constexpr const char* kBridgeWorld = "lumora-bridge";
inline constexpr const char* kBridgeHandler = "lumoraHost";

std::string page_script(std::string_view console_origin);

// WebKitGTK: the relay over the script message handler with reply (isolated world), and
// the script that hands an event to the current page's relay.
std::string webkit_relay_script(std::string_view console_origin);
std::string webkit_deliver_event_script(const std::string& name, const std::string& payload_json);

// WebView2: the relay over chrome.webview. It posts each request as the text
// {"id":N,"name":...,"args":...}; the host answers with the JSON {"id":N,"reply":"<reply text>"}
// and sends events as the JSON event_message() gives.
std::string webview2_relay_script(std::string_view console_origin);
std::string webview2_reply_message(std::int64_t id, const std::string& reply_text);
std::string event_message(const std::string& name, const std::string& payload_json);

}  // namespace lumora::fw
