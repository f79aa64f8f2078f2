#pragma once
// The page side of the command and event bridge.
//
// Two user scripts, both injected only into the top frame of the console's origin:
// - the relay runs in an isolated script world, the only world that holds the
//   native message handler; foreign pages (and iframes) can never reach it;
// - the page script defines window.__LUMORA_HOST__ in the page's own world and talks
//   to the relay through DOM events carrying JSON texts.
#include <string>
#include <string_view>

namespace lumora::fw::gtk {

inline constexpr const char* kBridgeWorld = "lumora-bridge";
inline constexpr const char* kBridgeHandler = "lumoraHost";

std::string relay_script(std::string_view console_origin);
std::string page_script(std::string_view console_origin);
// The script that hands an event to the relay of the current page (isolated world).
std::string deliver_event_script(const std::string& name, const std::string& payload_json);

}  // namespace lumora::fw::gtk
