#pragma once
// The static application configuration: read from the JSON document compiled into
// the executable (host/app-config.json), checked, and completed with the
// development-server switch. Building it is the one start-up step allowed to fail
// with exit status 101.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace lumora {

struct WindowConfig {
    std::string label;
    std::string title;
    std::string url;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool visible = true;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool transparent = false;
    bool skip_taskbar = false;
    bool content_protection = false;
    std::vector<std::string> permissions;

    bool allows(std::string_view permission) const;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string console_entry;
    std::vector<std::string> deep_link_schemes;
    bool shell_open = false;
    std::optional<std::string> content_security_policy;
    std::vector<std::string> icons;
    std::vector<WindowConfig> windows;
    // Set when the console is loaded from a development server instead of the
    // embedded files: the server's address and its origin ("http://127.0.0.1:5173").
    std::optional<std::string> dev_server_url;
    std::optional<std::string> dev_server_origin;

    const WindowConfig* window(std::string_view label) const;
};

// Permission names a window's list may hold.
inline constexpr std::string_view kPermissionHostCommands = "host:commands";
inline constexpr std::string_view kPermissionShellOpen = "shell:open";

// The console's own origin when served from the embedded files.
inline constexpr std::string_view kConsoleScheme = "lumora";
inline constexpr std::string_view kConsoleHost = "app";
inline constexpr std::string_view kConsoleOrigin = "lumora://app";

// The configuration document compiled into the executable.
std::string_view static_config_text();

// Parses and checks a configuration document; `dev_server_url` is the value of
// LUMORA_DEV_SERVER_URL when set (it must be an http or https address).
Result<AppConfig> build_app_config(std::string_view config_text,
                                   std::optional<std::string_view> dev_server_url);

// The origin (scheme://host[:port]) of an http or https address, or an error.
Result<std::string> http_origin_of(std::string_view url);

// Whether the shell facility may open this address with the system's handler:
// only absolute http and https addresses with a host, without control characters.
bool is_openable_web_address(std::string_view url);

// Builds the configuration on a separate thread with an 8 MiB stack and waits for
// it. A thread that cannot be created, or a build that fails, ends the process:
// the message goes to standard error and the exit status is 101.
AppConfig build_config_or_exit(const std::function<Result<AppConfig>()>& build);

// Prints "lumora-monetization: <message>" to standard error and exits with 101.
[[noreturn]] void fatal_exit(std::string_view message);

}  // namespace lumora
