/*
 * Reads the system clock, formats instants as UTC ISO text, and handles YYYY-MM-DD dates by
 * turning them into day counts since 1970-01-01 and back. civil_from_text checks a date's shape
 * and calendar validity, days_from_civil converts it, and add_days, days_between and iso_instant_s
 * build on that pair. Money is held as integer millionths: parse_micros reads non-negative decimal
 * text and micros_text writes it back with six decimals.
 */
#include "time_money.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

#include "api_error.hpp"
#include "crypto.hpp"

namespace lumora {

// ---------------- time & ids ----------------
std::int64_t now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
std::string iso_from_s(std::int64_t s) {
  std::time_t t = static_cast<std::time_t>(s);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}
std::string now_iso() { return iso_from_s(now_s()); }
// The first ten characters of the ISO text are its YYYY-MM-DD part.
std::string today_utc() { return now_iso().substr(0, 10); }
std::string new_id(const std::string& prefix) { return prefix + "_" + crypto::random_hex(6); }

namespace {
bool civil_from_text(const std::string& d, int& y, int& m, int& day) {
  // The fixed digit counts keep stoi far from overflow.
  static const std::regex re(R"(^(\d{4})-(\d{2})-(\d{2})$)");
  std::smatch mm;
  if (!std::regex_match(d, mm, re)) return false;
  y = std::stoi(mm[1]);
  m = std::stoi(mm[2]);
  day = std::stoi(mm[3]);
  if (m < 1 || m > 12 || day < 1) return false;
  static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February gains a day in leap years: divisible by 4 but not by 100, or by 400, so 2000 is leap
  // and 1900 is not.
  int max = dim[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  return day <= max;
}
// Counts days with March as the first month, so a leap day falls at the end of a year; 719468
// shifts the count to 1970-01-01. For 1970-01-02: y becomes 1969, era 4, yoe 369, doy 307, doe
// 135081, and 584388 + 135081 - 719468 = 1.
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

bool valid_date(const std::string& d) {
  int y, m, day;
  return civil_from_text(d, y, m, day);
}

std::string add_days(const std::string& d, int days) {
  int y, m, day;
  if (!civil_from_text(d, y, m, day)) throw ApiError(400, "invalid date " + d);
  std::int64_t n = days_from_civil(y, m, day) + days;
  // Day count times 86400 is that date's UTC midnight; iso_from_s formats it and the date part is
  // kept.
  return iso_from_s(n * 86400).substr(0, 10);
}

int days_between(const std::string& from, const std::string& to) {
  int y1, m1, d1, y2, m2, d2;
  if (!civil_from_text(from, y1, m1, d1) || !civil_from_text(to, y2, m2, d2)) throw ApiError(400, "invalid date");
  // Negative when to is earlier than from.
  return static_cast<int>(days_from_civil(y2, m2, d2) - days_from_civil(y1, m1, d1));
}

bool valid_iso_instant(const std::string& s) {
  // Only the date part is checked for a real calendar date; hours, minutes and offsets are checked
  // for shape only, unlike in iso_instant_s.
  static const std::regex re(R"(^(\d{4}-\d{2}-\d{2})(T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})?)?$)");
  std::smatch m;
  return std::regex_match(s, m, re) && valid_date(m[1]);
}

std::optional<std::int64_t> iso_instant_s(const std::string& s) {
  static const std::regex re(
      R"(^(\d{4}-\d{2}-\d{2})(T(\d{2}):(\d{2})(:(\d{2})(\.\d{1,9})?)?(Z|([+-])(\d{2}):?(\d{2}))?)?$)");
  std::smatch m;
  int y, mo, d;
  if (!std::regex_match(s, m, re) || !civil_from_text(m[1], y, mo, d)) return std::nullopt;
  std::int64_t t = days_from_civil(y, mo, d) * 86400;
  // A bare date is its UTC midnight.
  if (!m[2].matched) return t;
  int h = std::stoi(m[3]), mi = std::stoi(m[4]), sec = m[6].matched ? std::stoi(m[6]) : 0;
  // Hour 24 and second 60 are refused; fraction digits are matched but dropped.
  if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
  t += h * 3600 + mi * 60 + sec;
  // For 10:00+02:00 the reading 36000 becomes 28800, 08:00 UTC; +0200 without a colon is accepted
  // too.
  if (m[9].matched) {
    int oh = std::stoi(m[10]), om = std::stoi(m[11]);
    if (oh > 23 || om > 59) return std::nullopt;
    // Local time = UTC + offset, so the instant is the local reading minus the offset.
    t += (m[9] == "+" ? -1 : 1) * (oh * 3600 + om * 60);
  }
  return t;
}

// ---------------- money ----------------
std::int64_t parse_micros(const std::string& text, const std::string& field) {
  // At most 12 whole digits keep whole * 1000000 within int64, and with no sign allowed the result
  // is never negative.
  static const std::regex re(R"(^(\d{1,12})(\.(\d{1,6}))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, re))
    throw ApiError(400, field + " must be a decimal text with at most 6 decimals (for example 12.5)");
  std::int64_t whole = std::stoll(m[1]);
  std::string frac = m[3].matched ? m[3].str() : "";
  while (frac.size() < 6) frac.push_back('0');
  return whole * 1000000 + std::stoll(frac);
}

std::string micros_text(std::int64_t micros) {
  bool neg = micros < 0;
  // Printing the magnitude as whole part and zero-padded remainder gives, for -1500000, the text
  // -1.500000.
  std::uint64_t v = neg ? static_cast<std::uint64_t>(-micros) : static_cast<std::uint64_t>(micros);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%06llu", neg ? "-" : "", static_cast<unsigned long long>(v / 1000000),
                static_cast<unsigned long long>(v % 1000000));
  return buf;
}
// Exact while the amount stays below 2^53 micros; larger ones may round.
double micros_to_double(std::int64_t micros) { return static_cast<double>(micros) / 1e6; }

}  // namespace lumora
