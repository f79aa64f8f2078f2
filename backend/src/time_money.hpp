#pragma once
// Clock, calendar dates, ids and money amounts (integer micros on the inside, decimal text outside).
#include <cstdint>
#include <optional>
#include <string>

namespace lumora {

std::string now_iso();
std::int64_t now_s();
std::int64_t now_ms();
std::string today_utc();
std::string iso_from_s(std::int64_t s);
std::string new_id(const std::string& prefix);
bool valid_date(const std::string& d);  // YYYY-MM-DD and a real calendar date
std::string add_days(const std::string& d, int days);
int days_between(const std::string& from, const std::string& to);  // to - from
bool valid_iso_instant(const std::string& s);
// The instant an ISO 8601 time names, in seconds since the epoch (fractions dropped): a date alone is
// its midnight and a time without an offset is UTC. Nothing for text that names no real instant.
std::optional<std::int64_t> iso_instant_s(const std::string& s);

std::int64_t parse_micros(const std::string& text, const std::string& field);  // decimal text >= 0
std::string micros_text(std::int64_t micros);
double micros_to_double(std::int64_t micros);

}  // namespace lumora
