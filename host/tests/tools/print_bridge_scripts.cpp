// Prints, as one JSON object, what the WebView2 side of the bridge puts into a page and
// sends to it, for the script test (bridge_scripts_webview2.test.mjs) to run: the page
// script and relay for an origin, a reply envelope and an event message.
//   print-bridge-scripts <console origin>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "framework/bridge_scripts.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: print-bridge-scripts <console origin>\n");
        return 2;
    }
    using namespace lumora::fw;
    const nlohmann::json out = {
        {"page", page_script(argv[1])},
        {"relay", webview2_relay_script(argv[1])},
        {"reply", webview2_reply_message(1, R"({"ok":true,"value":{"taken":["票据-1"]}})")},
        {"errorReply", webview2_reply_message(2, R"({"ok":false,"error":"session lock busy"})")},
        {"event", event_message("session-changed", R"({"orgId":"机构-7","loggedOut":false})")},
    };
    std::puts(out.dump().c_str());
    return 0;
}
