// A page's address and its message texts reach the bridge from whatever the web view
// shows: no input may crash it, every reply is a well-formed answer, only the console
// gets a command run, and an origin is a fixed point of origin_of. The same address as
// a navigation target: the view stays only on the console and the sign-in origin, only
// web addresses leave for the browser, and only the console downloads or uses the
// clipboard.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/bridge.hpp"

namespace {

lumora::fw::AppConfig console_config() {
    lumora::fw::AppConfig config;
    config.shell_open = true;
    lumora::fw::WindowConfig main;
    main.label = "main";
    main.permissions = {"host:commands", "shell:open"};
    config.windows.push_back(main);
    config.sign_in_origins = {"https://login.example.com"};
    return config;
}

}  // namespace

// Input: <page address> '\n' <message text>.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fw;
    static const AppConfig config = console_config();
    static const Bridge bridge(config, config.window("main"), true);
    static const NavigationPolicy navigation(config, true);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view url = input.substr(0, newline);
    const std::string_view message = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const std::string origin = origin_of(url);
    if (!origin.empty() && origin_of(origin) != origin) std::abort();

    // The origin inside a blob: address ("blob:lumora://app/<id>"), if the address is one.
    std::string scheme(url.substr(0, 5));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string inner = scheme == "blob:" ? origin_of(url.substr(5)) : std::string();
    for (const bool gesture : {false, true}) {
        switch (navigation.decide(url, gesture)) {
        case NavigationVerdict::Allow:
            if (origin != kConsoleOrigin && origin != "https://login.example.com" && inner != kConsoleOrigin &&
                url != "about:blank" && url != "about:srcdoc") {
                std::abort();
            }
            break;
        case NavigationVerdict::OpenInBrowser:
            if (!gesture || !is_openable_web_address(url)) std::abort();
            break;
        case NavigationVerdict::Refuse:
            break;
        }
    }
    if (navigation.may_use_clipboard(url) != (origin == kConsoleOrigin)) std::abort();
    if (navigation.may_download(url, message) && origin != kConsoleOrigin) std::abort();

    bool ran = false;
    BridgeActions actions;
    actions.open_url = [&](const std::string& target) -> lumora::Result<void> {
        if (!is_openable_web_address(target)) std::abort();
        ran = true;
        return {};
    };
    actions.run_command = [&](std::string_view, const nlohmann::json&) -> lumora::Result<nlohmann::ordered_json> {
        ran = true;
        return nlohmann::ordered_json(nullptr);
    };
    const auto reply = nlohmann::json::parse(bridge.answer({.url = url}, message, actions), nullptr, false);
    if (reply.is_discarded() || !reply.is_object() || !reply.contains("ok") || !reply["ok"].is_boolean()) std::abort();
    if (ran != reply["ok"].get<bool>()) std::abort();
    if (ran && origin != kConsoleOrigin) std::abort();
    return 0;
}
