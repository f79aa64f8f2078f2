#pragma once
// Recognising the two kinds of launch argument that reach the app from outside: the
// result of an enterprise single sign-on (lumora-monetization://sso/result?<query>)
// and a launcher hand-off ticket (40 hexadecimal characters, in the query of a link of
// this app's own scheme or as --handoff=<ticket>). Any program may start the app with any
// argument, so a ticket is taken from nowhere else (not from other schemes' URLs, not
// bare) and arguments longer than kMaxLaunchArgumentBytes are refused unparsed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/pending_queue.hpp"

namespace lumora {

inline constexpr std::string_view kAppUrlScheme = "lumora-monetization";
inline constexpr const char* kSsoResultEvent = "sso-result";
inline constexpr const char* kLauncherHandoffEvent = "launcher-handoff";
// Longer than any SSO result link a provider sends back (and than a Windows command line).
inline constexpr std::size_t kMaxLaunchArgumentBytes = 32 * 1024;

// An absolute URL split the way a WHATWG URL parser sees it (scheme lower-cased,
// tabs/newlines removed, dot segments resolved, components percent-encoded).
struct ParsedUrl {
    std::string scheme;
    std::optional<std::string> host;   // none for URLs without an authority
    std::optional<std::uint16_t> port;
    std::string path;                  // serialised path ("/a/b", "" or an opaque path)
    std::optional<std::string> query;  // without "?"; none when no "?" was present
    std::optional<std::string> fragment;
};

// Nothing when `input` is not an absolute URL.
std::optional<ParsedUrl> parse_absolute_url(std::string_view input);

// The raw query of an SSO result link (possibly empty), or nothing.
std::optional<std::string> parse_sso_result(std::string_view arg);

// Exactly 40 characters of 0-9, a-f, A-F.
bool is_handoff_ticket(std::string_view text);

// What a launch argument is, for the log, without any of its text (a link may carry a
// ticket or a sign-in code): "a single sign-on result link", "a hand-off ticket",
// "not a link of this app" or "too long to read".
std::string_view describe_launch_argument(std::string_view arg);

// The 40-character ticket carried by `arg` (a link of this app's scheme or --handoff=),
// exactly as received, or nothing.
std::optional<std::string> parse_handoff_ticket(std::string_view arg);

// Routes one launch argument: an SSO result or a ticket is queued for the console,
// told to it through `emit` (empty means "no events": the process's own arguments)
// and the window is brought forward. Answers why an argument was refused or what it
// displaced (too long, queue full), for the caller to log; nothing when it was handled
// or is not a link of this app.
std::optional<std::string> route_launch_argument(std::string_view arg, const HostQueues& queues,
                                                 const EmitEvent& emit,
                                                 const FocusMainWindow& focus);

}  // namespace lumora
