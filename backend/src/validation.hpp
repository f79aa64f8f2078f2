#pragma once
// Checks on request bodies and query parameters. Each throws ApiError 400 with a message
// naming the field, so a bad request is refused before it changes anything.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumora {

class Ctx;

// ASCII letters in lower case, other bytes as they are (names, hosts, hex, schemes).
std::string ascii_lower(std::string text);
std::string req_string(const nlohmann::json& b, const std::string& k, std::size_t max_len = 200);
std::optional<std::string> opt_string(const nlohmann::json& b, const std::string& k, std::size_t max_len = 200);
bool req_bool(const nlohmann::json& b, const std::string& k);
std::optional<bool> opt_bool(const nlohmann::json& b, const std::string& k);
std::vector<std::string> req_string_list(const nlohmann::json& b, const std::string& k, std::size_t max_items = 100,
                                         bool allow_empty = true);
std::int64_t req_int(const nlohmann::json& b, const std::string& k, std::int64_t lo, std::int64_t hi);
// The "limit" query parameter: `def` when absent or not positive, at most `max`.
std::int64_t limit_param(Ctx& c, std::int64_t def, std::int64_t max);

// Stored JSON text, or `fallback` when it does not parse.
nlohmann::json parse_json_text(const std::string& text, nlohmann::json fallback);

}  // namespace lumora
