#pragma once
// What the framework needs to know to run the application: its name, identifier
// and windows, each window's bridge permissions, and where the console comes from.
// The host fills it in (from its compiled-in configuration document); the
// framework only reads it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::fw {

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
    // Sent with every embedded console file instead of the console's own policy
    // (console_content_security_policy) when set.
    std::optional<std::string> content_security_policy;
    // The origin of the API the console calls ("http://127.0.0.1:8787"): the one
    // place besides its own files the console's policy lets it connect to.
    std::string api_origin;
    // Origins of the sign-in pages the view may show (the single-sign-on start and
    // the identity provider's pages); every other web address leaves the view.
    std::vector<std::string> sign_in_origins;
    std::vector<std::string> icons;
    std::vector<WindowConfig> windows;
    // Set when the console is loaded from a development server instead of the
    // embedded files: the server's address and its origin ("http://127.0.0.1:5173").
    std::optional<std::string> dev_server_url;
    std::optional<std::string> dev_server_origin;
    // Development switches (never on in a release build): WebDriver may drive the
    // view, and the web inspector is available.
    bool automation = false;
    bool inspector = false;

    const WindowConfig* window(std::string_view label) const;
    // The origin whose pages count as the console: the development server's, or
    // the embedded files' own.
    std::string console_origin() const;
    // The address a window opens: the development server's, or the window's page
    // among the embedded files.
    std::string console_url(const WindowConfig& window) const;
};

// The Content-Security-Policy sent with every embedded console file: the
// configuration's own when it sets one; otherwise the console's files only, requests
// to itself and the API origin, images also from the API and the avatar gallery's
// service, forms posted only to itself, no plugins, no <base>, no framing by other pages.
std::string console_content_security_policy(const AppConfig& config);

// Permission names a window's list may hold.
inline constexpr std::string_view kPermissionHostCommands = "host:commands";
inline constexpr std::string_view kPermissionShellOpen = "shell:open";

// The console's own origin when served from the embedded files.
inline constexpr std::string_view kConsoleScheme = "lumora";
inline constexpr std::string_view kConsoleOrigin = "lumora://app";

}  // namespace lumora::fw
