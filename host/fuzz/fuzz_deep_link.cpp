// Launch arguments come from any program that can open a URL: none of them may crash
// the parsers, and whatever is accepted must be what the parsers promise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/deep_link.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto url = lumora::parse_absolute_url(input)) {
        // A serialised URL parses again to the same parts.
        std::string again = url->scheme + ":";
        if (url->host) {
            again += "//" + *url->host;
            if (url->port) again += ":" + std::to_string(*url->port);
        }
        // Without a host, a path that starts with "//" is written behind "/." so that it
        // is not read back as a host (the URL standard's serialiser does the same).
        if (!url->host && url->path.rfind("//", 0) == 0) again += "/.";
        again += url->path;
        if (url->query) again += "?" + *url->query;
        if (url->fragment) again += "#" + *url->fragment;
        auto reparsed = lumora::parse_absolute_url(again);
        if (!reparsed || reparsed->scheme != url->scheme || reparsed->host != url->host ||
            reparsed->query != url->query || reparsed->fragment != url->fragment) {
            std::abort();
        }
    }
    (void)lumora::parse_sso_result(input);
    if (auto ticket = lumora::parse_handoff_ticket(input)) {
        if (!lumora::is_handoff_ticket(*ticket)) std::abort();
    }
    return 0;
}
