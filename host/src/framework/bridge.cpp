#include "framework/bridge.hpp"
#include "base/text.hpp"

#include <algorithm>
#include <cctype>

namespace lumora::fw {

namespace {


// A scheme starts with a letter and holds only letters, digits, '+', '-' and '.', so "1http" and
// "" do not qualify.
bool is_scheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

// Ordered JSON keeps the handler's key order; the dump escapes non-ASCII and replaces invalid
// UTF-8 instead of throwing.
std::string reply_ok(const nlohmann::ordered_json& value) {
    nlohmann::ordered_json reply;
    reply["ok"] = true;
    reply["value"] = value;
    return reply.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

// Plain JSON sorts its keys, so this text reads {"error":...,"ok":false}.
std::string reply_error(const std::string& error) {
    return nlohmann::json{{"ok", false}, {"error", error}}.dump(-1, ' ', true,
                                                                nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string origin_of(std::string_view url) {
    if (std::any_of(url.begin(), url.end(),
                    [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; })) {
        return {};
    }
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || !is_scheme(url.substr(0, colon))) return {};
    if (url.substr(colon + 1, 2) != "//") return {};
    std::string_view rest = url.substr(colon + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // rfind is used, so when there are several '@' everything up to the last one counts as user
    // information.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);

    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return {};
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return {};
            port = after.substr(1);
        }
    } else if (const auto sep = authority.rfind(':'); sep != std::string_view::npos) {
        host = authority.substr(0, sep);
        port = authority.substr(sep + 1);
    }
    if (host.empty() || (host.find(':') != std::string_view::npos && !host.starts_with('['))) return {};

    std::string origin = ascii_lower(url.substr(0, colon)) + "://" + ascii_lower(host);
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return {};
        }
        // The port has at most five digits, so stoi cannot overflow; a port of 0, or an empty one
        // after a trailing colon, adds nothing to the origin.
        const int number = std::stoi(std::string(port));
        if (number > 65535) return {};
        if (number > 0) origin += ":" + std::to_string(number);
    }
    return origin;
}

bool is_openable_web_address(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    const std::string scheme = ascii_lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return false;
    // Space is 0x20, so it needs its own test beside the control range.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f || c == ' '; })) {
        return false;
    }
    std::string_view rest = url.substr(sep + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    return !authority.empty() && authority.front() != ':';
}

bool is_console_file_request(std::string_view request_url) {
    return origin_of(request_url) == kConsoleOrigin;
}

// Shell open needs the facility, the configuration's shell_open switch and the window's
// permission; host commands need only the window's permission, and a null window grants neither.
Bridge::Bridge(const AppConfig& config, const WindowConfig* window, bool shell_facility)
    : console_origin_(config.console_origin()),
      shell_facility_(shell_facility),
      shell_open_permitted_(shell_facility && config.shell_open && window && window->allows(kPermissionShellOpen)),
      commands_permitted_(window && window->allows(kPermissionHostCommands)) {}

bool Bridge::is_console(std::string_view page_url) const {
    return origin_of(page_url) == console_origin_;
}

std::string Bridge::answer(const MessageSender& sender, std::string_view message_text,
                           const BridgeActions& actions) const {
    // Commands are answered only from the console's own top frame; a backend keeps the
    // bridge out of other pages' reach as well, and this holds even if one were to send.
    if (!sender.top_frame || !is_console(sender.url)) return reply_error("refused: the page is not the console");
    // Parsed without a callback and without exceptions, so bad JSON yields a discarded value
    // instead of throwing.
    const auto message = nlohmann::json::parse(message_text, nullptr, false);
    if (message.is_discarded() || !message.is_object() || !message.contains("name") ||
        !message["name"].is_string()) {
        return reply_error("malformed command message");
    }
    const std::string name = message["name"].get<std::string>();
    // A missing args field becomes JSON null, and the handler receives it as it is.
    const nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json();

    // shell_open is answered here, so the command handler never sees this name.
    if (name == kShellOpenCommand) {
        if (!shell_open_permitted_ || !actions.open_url) return reply_error("shell open is not permitted");
        if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
            return reply_error("shell open needs { url }");
        }
        const std::string url = args["url"].get<std::string>();
        if (!is_openable_web_address(url)) return reply_error("shell open accepts only http and https addresses");
        if (auto opened = actions.open_url(url); !opened) return reply_error("shell open failed: " + opened.error());
        return reply_ok(nullptr);
    }
    // Without the permission or a handler, any other name gets an unknown-command error.
    if (!commands_permitted_ || !actions.run_command) return reply_error("unknown command: " + name);
    auto result = actions.run_command(name, args);
    return result ? reply_ok(result.value()) : reply_error(result.error());
}

bool Bridge::opens_in_browser(std::string_view page_url, std::string_view target_url, bool user_gesture) const {
    return shell_facility_ && user_gesture && is_console(page_url) && is_openable_web_address(target_url);
}

NavigationPolicy::NavigationPolicy(const AppConfig& config, bool shell_facility)
    : console_origin_(config.console_origin()), shell_facility_(shell_facility) {
    // An entry that is not an address reduces to an empty origin; decide compares only non-empty
    // origins, so such an entry never matches.
    for (const auto& origin : config.sign_in_origins) sign_in_origins_.push_back(origin_of(origin));
}

NavigationVerdict NavigationPolicy::decide(std::string_view target_url, bool user_gesture) const {
    // Empty documents (a new frame before it loads) carry no content of their own.
    if (target_url == "about:blank" || target_url == "about:srcdoc") return NavigationVerdict::Allow;
    if (is_console_or_its_blob(target_url)) return NavigationVerdict::Allow;
    const std::string origin = origin_of(target_url);
    if (!origin.empty()) {
        // Sign-in origins are allowed with or without a user gesture, unlike the hand-off to the
        // browser below.
        if (std::find(sign_in_origins_.begin(), sign_in_origins_.end(), origin) != sign_in_origins_.end()) {
            return NavigationVerdict::Allow;
        }
    }
    if (shell_facility_ && user_gesture && is_openable_web_address(target_url)) {
        return NavigationVerdict::OpenInBrowser;
    }
    return NavigationVerdict::Refuse;
}

bool NavigationPolicy::may_use_clipboard(std::string_view page_url) const {
    return origin_of(page_url) == console_origin_;
}

bool NavigationPolicy::may_download(std::string_view page_url, std::string_view download_url) const {
    return origin_of(page_url) == console_origin_ && is_console_or_its_blob(download_url);
}

bool NavigationPolicy::is_console_or_its_blob(std::string_view url) const {
    // A blob: address carries the origin of the page that made it: "blob:lumora://app/<id>".
    constexpr std::string_view kBlob = "blob:";
    // Only the url's characters are lowered, so "BLOB:" matches too; a bare "blob:" with nothing
    // after it is left as it is and has no origin.
    if (url.size() > kBlob.size() && std::equal(kBlob.begin(), kBlob.end(), url.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        url.remove_prefix(kBlob.size());
    }
    return origin_of(url) == console_origin_;
}

}  // namespace lumora::fw
