#pragma once
// The rules of the command and event bridge, apart from any toolkit: which page may
// talk to the host, what a page's message asks for and how it is answered, which
// addresses may leave for the system's browser, and where the view itself may go
// (NavigationPolicy). A backend (GTK today) feeds it texts
// — the sender's address, the message — and carries out what it decides.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "framework/config.hpp"

namespace lumora::fw {

// The name of the shell facility's command on the bridge: { "url": "https://..." }.
inline constexpr std::string_view kShellOpenCommand = "shell_open";

// scheme://host[:port] of an absolute address, scheme and host in lower case and
// the port as a number; empty when the text names no host or is not plainly an
// address (blanks, control characters or a backslash in it).
std::string origin_of(std::string_view url);

// Whether the shell facility may open this address with the system's handler:
// only absolute http and https addresses with a host, without control characters.
bool is_openable_web_address(std::string_view url);

// Whether a request on the console's scheme asks for the embedded console files.
bool is_console_file_request(std::string_view request_url);

// The frame a message comes from: its document's address and whether it is the
// window's top frame.
struct MessageSender {
    std::string_view url;
    bool top_frame = true;
};

// What the backend does for a message the bridge accepts.
struct BridgeActions {
    // Hands an address to the system's browser.
    std::function<Result<void>(const std::string& url)> open_url;
    // Answers a host command; unset when the application has no command handler.
    std::function<Result<nlohmann::ordered_json>(std::string_view name, const nlohmann::json& args)> run_command;
};

class Bridge {
public:
    // `window` is the one the console runs in (none: nothing is permitted);
    // `shell_facility` tells whether the application registered the shell facility.
    Bridge(const AppConfig& config, const WindowConfig* window, bool shell_facility);

    // Whether a page at this address is the console (only it may use the bridge and
    // receive events).
    bool is_console(std::string_view page_url) const;

    // The reply text to a message text ({ "name": ..., "args": ... }):
    // {"ok":true,"value":...} or {"ok":false,"error":"..."}. Refuses anything but the
    // console's top frame, malformed messages and what the window is not permitted.
    std::string answer(const MessageSender& sender, std::string_view message_text,
                       const BridgeActions& actions) const;

    // Whether a page's request for a new window goes to the system's browser
    // (nothing ever opens a second web view): only web addresses, only from the
    // console, only on a user's gesture, only with the shell facility.
    bool opens_in_browser(std::string_view page_url, std::string_view target_url, bool user_gesture) const;

    const std::string& console_origin() const { return console_origin_; }

private:
    std::string console_origin_;
    bool shell_facility_;
    bool shell_open_permitted_;
    bool commands_permitted_;
};

enum class NavigationVerdict {
    Allow,          // the view goes there
    OpenInBrowser,  // the view stays; the address goes to the system's browser
    Refuse,         // nothing happens
};

class NavigationPolicy {
public:
    // `shell_facility`: whether the application may hand addresses to the system's browser.
    NavigationPolicy(const AppConfig& config, bool shell_facility);

    // A navigation of the view (or of a frame in it) to `target_url`. The view stays
    // on the console's origin and the sign-in origins; another web address leaves for
    // the system's browser when the user asked for it (a click), and everything else
    // (other schemes, web addresses a script steers to) is refused.
    NavigationVerdict decide(std::string_view target_url, bool user_gesture) const;

    // Whether the page at this address may read and write the clipboard: the console only.
    bool may_use_clipboard(std::string_view page_url) const;

    // Whether a download the view started may go ahead: only what the console itself
    // saves (its exports, as blob: addresses of its own or its own files) while it is
    // the page shown; a download any other page starts is cancelled.
    bool may_download(std::string_view page_url, std::string_view download_url) const;

private:
    bool is_console_or_its_blob(std::string_view url) const;

    std::string console_origin_;
    std::vector<std::string> sign_in_origins_;
    bool shell_facility_;
};

}  // namespace lumora::fw
