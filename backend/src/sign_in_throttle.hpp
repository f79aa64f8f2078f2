#pragma once
// Counts failed sign-ins per account and per client address over a sliding window and says
// when further attempts must wait. Kept in memory: a restart forgets the counts.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumora {

struct ThrottleLimits {
  int per_account = 5;
  int per_address = 20;
  std::int64_t window_s = 15 * 60;
};

class SignInThrottle {
 public:
  // Seconds the caller must wait before another attempt on this account from this address,
  // 0 when an attempt may go ahead.
  std::int64_t retry_after(const std::string& account, const std::string& address, const ThrottleLimits& limits,
                           std::int64_t now_s);
  // Records a failed attempt under both keys.
  void failed(const std::string& account, const std::string& address, const ThrottleLimits& limits, std::int64_t now_s);
  // A good sign-in clears the account's failures (the address keeps its count).
  void succeeded(const std::string& account);
  // True once per blocked period of a key pair, so a refusal flood leaves one audit entry each.
  bool first_refusal(const std::string& account, const std::string& address, std::int64_t now_s);

 private:
  struct Failures {
    std::deque<std::int64_t> at;  // oldest first, at most the limit
    std::int64_t refusal_noted_until = 0;
  };
  static std::int64_t wait_for(const Failures& f, int limit, std::int64_t window_s, std::int64_t now_s);
  void record(std::unordered_map<std::string, Failures>& map, const std::string& key, int limit, std::int64_t window_s,
              std::int64_t now_s);
  void prune(std::int64_t window_s, std::int64_t now_s);

  std::mutex mu_;
  std::unordered_map<std::string, Failures> accounts_;
  std::unordered_map<std::string, Failures> addresses_;
  std::unordered_map<std::string, std::int64_t> refusals_;  // "account\naddress" -> noted until
};

}  // namespace lumora
