/*
 * Parses launch arguments as absolute URLs and routes the two kinds this app accepts.
 * parse_absolute_url trims and cleans the input, splits off the scheme, fragment and query, and
 * then handles file, special and other schemes separately. It relies on parse_authority,
 * parse_host_port, serialize_path and the percent-encode predicates. parse_sso_result and
 * parse_handoff_ticket look for this app's scheme in the parsed result; the ticket parser also
 * accepts a --handoff= flag. route_launch_argument checks the size, tries the SSO form before the
 * ticket form, and passes a match to handle_item, which queues it, emits an event and focuses the
 * window.
 */
#include "lib/deep_link.hpp"

#include <cstdint>
#include <vector>


namespace lumora {
namespace {

bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_hex(unsigned char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(unsigned char c) {
    if (is_digit(c)) return c - '0';
    return lower(static_cast<char>(c)) - 'a' + 10;
}

// Special schemes also accept backslash as a separator, must have a non-empty host and use
// special_query_set.
bool is_special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// Percent-encode sets, as byte predicates.
bool c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
// A predicate that returns true means the byte is written as %XX.
bool fragment_set(unsigned char c) {
    return c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool query_set(unsigned char c) {
    return c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool special_query_set(unsigned char c) { return query_set(c) || c == '\''; }
bool path_set(unsigned char c) {
    return query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}

// Bytes in the set become %XX with uppercase hex, so a space becomes "%20" and 0xE9 becomes "%E9".
// All other bytes, including a '%' already present, are copied unchanged.
template <class Pred>
std::string percent_encode(std::string_view text, Pred in_set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (in_set(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Decodes %XX only when both following characters are hex, so "%zz" or a trailing "%4" stays
// literal. Decoded bytes are not decoded again: "%2541" becomes "%41".
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Dot segments are also recognised in encoded form, case-insensitively, so "%2E" counts as "." and
// ".%2e" counts as "..".
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Serialises a hierarchical path ("" or starting with a separator), resolving dot
// segments the way the URL standard does.
std::string serialize_path(std::string_view path, bool special) {
    auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    std::vector<std::string> segments;
    if (!path.empty()) {
        std::size_t start = 1;  // skip the leading separator
        for (;;) {
            std::size_t end = start;
            while (end < path.size() && !is_separator(path[end])) ++end;
            std::string_view segment = path.substr(start, end - start);
            bool last = end >= path.size();
            // Trace for "/a/./b/../c": "a" is kept, "." is dropped, "b" is kept and then removed
            // by "..", and "c" is kept, giving "/a/c". A ".." at the root pops nothing.
            if (is_double_dot(segment)) {
                if (!segments.empty()) segments.pop_back();
                // A trailing dot segment leaves an empty last segment, so "/a/b/.." serialises as
                // "/a/" rather than "/a".
                if (last) segments.emplace_back();
            } else if (is_single_dot(segment)) {
                if (last) segments.emplace_back();
            } else {
                segments.push_back(percent_encode(segment, path_set));
            }
            if (last) break;
            start = end + 1;
        }
    }
    // Segments are empty only for an empty path. A special URL then gets "/", while a non-special
    // one stays "".
    if (special && segments.empty()) return "/";
    std::string out;
    for (const auto& segment : segments) out += "/" + segment;
    return out;
}

// Bytes that no host may contain. Domains of special schemes also forbid the other controls, '%'
// and DEL.
bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
        case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Parses "host[:port]" of an authority. Fails on forbidden characters or a bad port.
bool parse_host_port(std::string_view hostport, bool special, ParsedUrl& url) {
    std::size_t colon = std::string_view::npos;
    bool in_brackets = false;
    // Colons inside brackets are skipped, so "[::1]:8080" splits into host "[::1]" and port
    // "8080".
    for (std::size_t i = 0; i < hostport.size(); ++i) {
        if (hostport[i] == '[') in_brackets = true;
        if (hostport[i] == ']') in_brackets = false;
        if (hostport[i] == ':' && !in_brackets) {
            colon = i;
            break;
        }
    }
    std::string_view host = hostport.substr(0, colon);
    if (colon != std::string_view::npos) {
        std::string_view port = hostport.substr(colon + 1);
        // An empty port ("host:") leaves port unset. Each digit is checked against 65535 as it is
        // added, so a long digit string cannot overflow.
        if (!port.empty()) {
            std::uint32_t value = 0;
            for (unsigned char c : port) {
                if (!is_digit(c)) return false;
                value = value * 10 + (c - '0');
                if (value > 65535) return false;
            }
            url.port = static_cast<std::uint16_t>(value);
        }
    }
    if (!host.empty() && host.front() == '[') {
        // A bracketed literal needs at least one character between the brackets and is stored
        // lower-cased as it stands.
        if (host.size() < 3 || host.back() != ']') return false;
        std::string literal;
        for (char c : host) literal += lower(c);
        url.host = literal;
        return true;
    }
    if (special) {
        // Special hosts are decoded before the forbidden-byte check, so "%2F" is refused as '/',
        // and "EXAMPLE%2Ecom" becomes "example.com".
        std::string decoded = percent_decode(host);
        if (decoded.empty()) return false;
        std::string lowered;
        for (unsigned char c : decoded) {
            if (is_forbidden_domain_code_point(c)) return false;
            lowered += lower(static_cast<char>(c));
        }
        url.host = lowered;
        return true;
    }
    // Non-special hosts keep their case and are only percent-encoded for controls and bytes above
    // 0x7E.
    for (unsigned char c : host) {
        if (is_forbidden_host_code_point(c)) return false;
    }
    url.host = percent_encode(host, c0_control_set);
    return true;
}

// Splits an authority into credentials and host/port; fills url.host and url.port.
bool parse_authority(std::string_view authority, bool special, ParsedUrl& url) {
    // The last '@' separates the credentials, so "a@b@host" gives host "host". The credentials
    // themselves are not stored.
    std::size_t at = authority.rfind('@');
    bool has_credentials = at != std::string_view::npos;
    std::string_view hostport = has_credentials ? authority.substr(at + 1) : authority;
    if (!parse_host_port(hostport, special, url)) return false;
    // Every successful parse_host_port call assigns host, and an empty host is accepted only with
    // neither credentials nor a port.
    if (url.host->empty() && (has_credentials || url.port)) return false;
    return true;
}

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view raw) {
    // Leading and trailing C0 controls and spaces are trimmed; tabs and newlines
    // anywhere are dropped.
    std::size_t begin = 0, end = raw.size();
    while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
    // A copy of the trimmed range, with tab, LF and CR removed from anywhere inside it.
    std::string input;
    for (char c : raw.substr(begin, end - begin)) {
        if (c != '\t' && c != '\n' && c != '\r') input += c;
    }

    // The scheme must start with a letter and continue with letters, digits, '+', '-' or '.' up to
    // a ':'. Neither "1abc:x" nor "abc" is an absolute URL.
    if (input.empty() || !is_alpha(input[0])) return std::nullopt;
    std::size_t colon = 1;
    while (colon < input.size() &&
           (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
            input[colon] == '-' || input[colon] == '.')) {
        ++colon;
    }
    if (colon >= input.size() || input[colon] != ':') return std::nullopt;

    ParsedUrl url;
    for (std::size_t i = 0; i < colon; ++i) url.scheme += lower(input[i]);
    bool special = is_special_scheme(url.scheme);
    std::string_view rest = std::string_view(input).substr(colon + 1);

    // Query and fragment come off the end first; they cannot contain each other's marks
    // in a way that matters here ("#" always ends the query).
    std::string_view before_fragment = rest;
    // The first '#' starts the fragment, and the first '?' before it starts the query. So
    // "x:a?b#c?d" gives query "b" and fragment "c?d".
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = percent_encode(rest.substr(hash + 1), fragment_set);
        before_fragment = rest.substr(0, hash);
    }
    std::string_view hier = before_fragment;
    if (std::size_t q = before_fragment.find('?'); q != std::string_view::npos) {
        url.query = special ? percent_encode(before_fragment.substr(q + 1), special_query_set)
                            : percent_encode(before_fragment.substr(q + 1), query_set);
        hier = before_fragment.substr(0, q);
    }

    auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };

    // With "//", a file URL takes the text up to the next separator as its host, unparsed and
    // possibly empty. Otherwise the host is empty and the path is made to start with a separator.
    if (url.scheme == "file") {
        if (hier.size() >= 2 && is_separator(hier[0]) && is_separator(hier[1])) {
            std::size_t stop = 2;
            while (stop < hier.size() && !is_separator(hier[stop])) ++stop;
            url.host = std::string(hier.substr(2, stop - 2));
            url.path = serialize_path(hier.substr(stop), true);
        } else {
            url.host = "";
            std::string path = (hier.empty() || !is_separator(hier[0])) ? "/" + std::string(hier)
                                                                       : std::string(hier);
            url.path = serialize_path(path, true);
        }
        return url;
    }

    if (special) {
        std::size_t start = 0;
        while (start < hier.size() && is_separator(hier[start])) ++start;
        std::size_t stop = start;
        while (stop < hier.size() && !is_separator(hier[stop])) ++stop;
        if (!parse_authority(hier.substr(start, stop - start), true, url)) return std::nullopt;
        url.path = serialize_path(hier.substr(stop), true);
        return url;
    }

    // A non-special scheme gets an authority only after exactly "//"; "mailto:x" keeps an opaque
    // path and no host.
    if (hier.size() >= 2 && hier[0] == '/' && hier[1] == '/') {
        std::size_t stop = 2;
        while (stop < hier.size() && hier[stop] != '/') ++stop;
        if (!parse_authority(hier.substr(2, stop - 2), false, url)) return std::nullopt;
        url.path = serialize_path(hier.substr(stop), false);
    } else if (!hier.empty() && hier[0] == '/') {
        url.path = serialize_path(hier, false);
    } else {
        url.path = percent_encode(hier, c0_control_set);  // an opaque path
    }
    return url;
}

std::optional<std::string> parse_sso_result(std::string_view arg) {
    auto url = parse_absolute_url(arg);
    if (!url || url->scheme != kAppUrlScheme) return std::nullopt;
    if (url->host != "sso" || url->path != "/result") return std::nullopt;
    return url->query;
}

bool is_handoff_ticket(std::string_view text) {
    if (text.size() != 40) return false;
    for (unsigned char c : text) {
        if (!is_hex(c)) return false;
    }
    return true;
}

std::optional<std::string> parse_handoff_ticket(std::string_view arg) {
    // Only a link of this app's scheme that has a query is searched. Anything else falls through
    // to the --handoff= form.
    if (auto url = parse_absolute_url(arg); url && url->scheme == kAppUrlScheme && url->query) {
        std::string_view query = *url->query;
        while (!query.empty()) {
            std::size_t amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            // Empty pairs from "&&" or a trailing '&' are skipped.
            if (pair.empty()) continue;
            std::size_t eq = pair.find('=');
            std::string name(pair.substr(0, eq));
            std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
            // Form decoding turns '+' into a space before %XX decoding, so "%2B" stays a literal
            // '+'.
            for (auto* part : {&name, &value}) {
                for (char& c : *part) {
                    if (c == '+') c = ' ';
                }
                *part = percent_decode(*part);
            }
            // The first "ticket" pair whose decoded value is 40 hex characters wins. A shorter
            // "ticket=abc" does not stop the search.
            if (name == "ticket" && is_handoff_ticket(value)) return value;
        }
    }
    constexpr std::string_view kHandoffFlag = "--handoff=";
    // The flag form must be exactly "--handoff=" followed by 40 hex characters, 50 bytes in all.
    if (arg.size() == kHandoffFlag.size() + 40 && arg.substr(0, kHandoffFlag.size()) == kHandoffFlag &&
        is_handoff_ticket(arg.substr(kHandoffFlag.size()))) {
        return std::string(arg.substr(kHandoffFlag.size()));
    }
    return std::nullopt;
}

namespace {

// An empty item, such as an SSO link ending in "?", is not queued but is still emitted and still
// focuses the window. A false return from push is reported as the oldest entry having been
// displaced.
std::optional<std::string> handle_item(PendingQueue& queue, const std::string& item,
                                       const char* event, const EmitEvent& emit,
                                       const FocusMainWindow& focus) {
    std::optional<std::string> notice;
    if (!item.empty() && !queue.push(item)) {
        notice = std::string("launch argument queued for \"") + event + "\": " +
                 std::to_string(kPendingQueueCapacity) +
                 " were already waiting for the console, the oldest was dropped";
    }
    // An empty emit sends no event. Exceptions are swallowed, so the notice still reaches the
    // caller.
    if (emit) {
        try {
            emit(event, item);
        } catch (...) {
            // Event delivery is best effort; the item is queued either way.
        }
    }
    if (focus) {
        try {
            focus();
        } catch (...) {
        }
    }
    return notice;
}

}  // namespace

// Uses the same size limit and test order as route_launch_argument, so the description matches how
// the argument is routed.
std::string_view describe_launch_argument(std::string_view arg) {
    if (arg.size() > kMaxLaunchArgumentBytes) return "too long to read";
    if (parse_sso_result(arg)) return "a single sign-on result link";
    if (parse_handoff_ticket(arg)) return "a hand-off ticket";
    return "not a link of this app";
}

std::optional<std::string> route_launch_argument(std::string_view arg, const HostQueues& queues,
                                                 const EmitEvent& emit,
                                                 const FocusMainWindow& focus) {
    // The size check runs before any parsing.
    if (arg.size() > kMaxLaunchArgumentBytes) {
        return "launch argument refused: " + std::to_string(arg.size()) + " bytes, at most " +
               std::to_string(kMaxLaunchArgumentBytes) + " are accepted";
    }
    // SSO is tried first, so an sso/result link whose query also holds a ticket goes to the SSO
    // queue.
    if (auto query = parse_sso_result(arg)) {
        return handle_item(*queues.sso.queue, *query, kSsoResultEvent, emit, focus);
    }
    if (auto ticket = parse_handoff_ticket(arg)) {
        return handle_item(*queues.handoffs.queue, *ticket, kLauncherHandoffEvent, emit, focus);
    }
    return std::nullopt;
}

}  // namespace lumora
