/*
 * Builds and checks signed avatar addresses: both sides HMAC the user, version and lapse time with
 * a key derived from the token key, so checking recomputes the same signature. The version helpers
 * make and recover the upload version that the signature covers.
 */
#include "avatar_address.hpp"

#include <algorithm>
#include <regex>

#include "context.hpp"
#include "crypto.hpp"

namespace lumora {

namespace {
// A key of its own, derived from the token key, so an avatar signature can never pass for
// anything else the service signs.
std::string avatar_key(const App& app) { return crypto::hmac_sha256(app.jwt_key, "lumora avatar address v1"); }

// The newlines keep one field from running into the next, so "a"+"bc" and "ab"+"c" sign
// differently.
std::string signature(const App& app, const std::string& user_id, const std::string& version, const std::string& exp) {
  return crypto::hex(crypto::hmac_sha256(avatar_key(app), user_id + "\n" + version + "\n" + exp));
}
}  // namespace

std::string signed_avatar_path(const App& app, const std::string& user_id, const std::string& version, std::int64_t now_s) {
  const std::int64_t ttl = std::max<std::int64_t>(app.cfg.avatar_url_ttl_s, 1);
  // Rounds now plus lifetime up to the next whole step: now 10000 and ttl 14400 give 24400/3600 =
  // 6, so exp = 7*3600 = 25200, always later than now+ttl.
  const std::int64_t exp = ((now_s + ttl) / kAvatarAddressStep + 1) * kAvatarAddressStep;
  const std::string exp_text = std::to_string(exp);
  return "/api/v1/avatars/" + user_id + "?v=" + version + "&exp=" + exp_text + "&sig=" + signature(app, user_id, version, exp_text);
}

bool avatar_address_valid(const App& app, const std::string& user_id, const std::string& version, const std::string& exp,
                          const std::string& sig, std::int64_t now_s) {
  static const std::regex digits(R"(^\d{1,12}$)"), hex64("^[0-9a-f]{64}$"), ver("^[0-9a-f]{1,32}$");
  // Shape checks run first: at most twelve digits keep stoll from overflowing, and lowercase hex
  // matches what crypto::hex produces.
  if (!std::regex_match(exp, digits) || !std::regex_match(sig, hex64) || !std::regex_match(version, ver)) return false;
  if (!crypto::constant_time_equal(sig, signature(app, user_id, version, exp))) return false;
  return std::stoll(exp) > now_s;
}

std::string new_avatar_version() { return crypto::random_hex(8); }

std::string avatar_version_of(const std::string& stored_address) {
  static const std::regex ver("^[0-9a-f]{1,32}$");
  const auto at = stored_address.find("?v=");
  const std::string v = at == std::string::npos ? "" : stored_address.substr(at + 3);
  // Anything after the version, such as "&exp=", fails the pattern and gives "0";
  // "/api/v1/avatars/u1?v=ab12" gives "ab12".
  return std::regex_match(v, ver) ? v : "0";
}

}  // namespace lumora
