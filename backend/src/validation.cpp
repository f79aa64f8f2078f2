/*
 * Reads fields of a parsed JSON request body, and the limit query parameter, throwing ApiError
 * with status 400 and a message naming the field when a value is missing, of the wrong type or out
 * of range. The string readers trim surrounding blanks before measuring length, the list reader
 * drops duplicates, and the integer reader accepts a whole number however JSON stored it.
 */
#include "validation.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "api_error.hpp"
#include "context.hpp"

namespace lumora {

using json = nlohmann::json;

std::string ascii_lower(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// ---------------- body checks ----------------
std::string req_string(const json& b, const std::string& k, std::size_t max_len) {
  // Null counts as absent, and text made only of spaces, tabs and line breaks counts as missing.
  if (!b.contains(k) || b[k].is_null()) throw ApiError(400, k + " is required");
  if (!b[k].is_string()) throw ApiError(400, k + " must be a string");
  std::string v = b[k].get<std::string>();
  auto first = v.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) throw ApiError(400, k + " is required");
  // Length is measured after trimming and in bytes, so multi-byte UTF-8 text reaches max_len
  // sooner.
  v = v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
  if (v.size() > max_len) throw ApiError(400, k + " is too long (at most " + std::to_string(max_len) + " characters)");
  return v;
}

std::optional<std::string> opt_string(const json& b, const std::string& k, std::size_t max_len) {
  if (!b.contains(k) || b[k].is_null()) return std::nullopt;
  if (!b[k].is_string()) throw ApiError(400, k + " must be a string");
  std::string v = b[k].get<std::string>();
  auto first = v.find_first_not_of(" \t\r\n");
  // Blank text is treated like an absent key, not as an empty string.
  if (first == std::string::npos) return std::nullopt;
  v = v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
  if (v.size() > max_len) throw ApiError(400, k + " is too long (at most " + std::to_string(max_len) + " characters)");
  return v;
}

bool req_bool(const json& b, const std::string& k) {
  // Unlike opt_bool, null is not taken as absent: it fails the boolean check.
  if (!b.contains(k)) throw ApiError(400, k + " is required");
  if (!b[k].is_boolean()) throw ApiError(400, k + " must be a boolean");
  return b[k].get<bool>();
}

std::optional<bool> opt_bool(const json& b, const std::string& k) {
  if (!b.contains(k) || b[k].is_null()) return std::nullopt;
  if (!b[k].is_boolean()) throw ApiError(400, k + " must be a boolean");
  return b[k].get<bool>();
}

std::vector<std::string> req_string_list(const json& b, const std::string& k, std::size_t max_items, bool allow_empty) {
  if (!b.contains(k) || b[k].is_null()) throw ApiError(400, k + " is required");
  if (!b[k].is_array()) throw ApiError(400, k + " must be an array of strings");
  // The count cap applies before duplicates are dropped; entries are not trimmed and must hold 1
  // to 200 bytes.
  if (b[k].size() > max_items) throw ApiError(400, k + " has too many entries");
  std::vector<std::string> out;
  for (auto& e : b[k]) {
    if (!e.is_string()) throw ApiError(400, k + " must be an array of strings");
    std::string s = e.get<std::string>();
    if (s.empty() || s.size() > 200) throw ApiError(400, k + " holds an empty or too long entry");
    // Keeps the order of first occurrence.
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  if (!allow_empty && out.empty()) throw ApiError(400, k + " must not be empty");
  return out;
}

std::int64_t req_int(const json& b, const std::string& k, std::int64_t lo, std::int64_t hi) {
  if (!b.contains(k)) throw ApiError(400, k + " is required");
  std::int64_t v = 0;
  if (b[k].is_number_unsigned()) {
    auto u = b[k].get<std::uint64_t>();
    // Unsigned values above hi become hi + 1, so the range check rejects them rather than wrapping
    // on the cast to int64.
    v = u > static_cast<std::uint64_t>(hi) ? hi + 1 : static_cast<std::int64_t>(u);
  } else if (b[k].is_number_integer()) {
    v = b[k].get<std::int64_t>();
  } else if (b[k].is_number_float()) {
    double d = b[k].get<double>();
    // Whole values written as 20.0 are accepted; anything else (fractions, huge values) is not.
    if (!(d >= -9e15 && d <= 9e15) || d != std::floor(d)) throw ApiError(400, k + " must be a whole number");
    v = static_cast<std::int64_t>(d);
  } else {
    throw ApiError(400, k + " must be a whole number");
  }
  if (v < lo || v > hi) throw ApiError(400, k + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
  return v;
}

std::int64_t limit_param(Ctx& c, std::int64_t def, std::int64_t max) {
  std::string v = c.param("limit");
  if (v.empty()) return def;
  static const std::regex re(R"(^\d{1,18}$)");
  if (!std::regex_match(v, re)) throw ApiError(400, "limit must be a positive whole number");
  std::int64_t n = std::stoll(v);
  // The pattern admits no sign, so only zero reaches here and means the default; 500 with max 100
  // gives 100.
  if (n <= 0) return def;
  return std::min<std::int64_t>(n, max);
}

json parse_json_text(const std::string& text, json fallback) {
  // Parsing without exceptions: any syntax error yields fallback, while valid JSON of any type,
  // null included, is returned as is.
  auto j = json::parse(text, nullptr, false);
  return j.is_discarded() ? fallback : j;
}

}  // namespace lumora
