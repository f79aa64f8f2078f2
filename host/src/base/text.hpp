#pragma once
// Small text helpers shared by every floor.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace lumora {

// ASCII letters in lower case, other bytes as they are: schemes, hosts, origins, file
// extensions and header names compare without regard to case.
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace lumora
