#include "sign_in_throttle.hpp"

#include <algorithm>

namespace lumora {

namespace {
// Past this many tracked keys, entries whose failures all left the window are dropped.
constexpr std::size_t kPruneAbove = 4096;
// A hard bound on memory under a flood of distinct names or addresses.
constexpr std::size_t kMaxKeys = 100000;
}  // namespace

std::int64_t SignInThrottle::wait_for(const Failures& f, int limit, std::int64_t window_s, std::int64_t now_s) {
  if (limit <= 0 || f.at.size() < static_cast<std::size_t>(limit)) return 0;
  // The limit-th most recent failure must leave the window before another attempt.
  std::int64_t oldest_counted = f.at[f.at.size() - static_cast<std::size_t>(limit)];
  return std::max<std::int64_t>(0, oldest_counted + window_s - now_s);
}

std::int64_t SignInThrottle::retry_after(const std::string& account, const std::string& address,
                                         const ThrottleLimits& limits, std::int64_t now_s) {
  std::lock_guard lk(mu_);
  std::int64_t wait = 0;
  if (auto it = accounts_.find(account); it != accounts_.end())
    wait = std::max(wait, wait_for(it->second, limits.per_account, limits.window_s, now_s));
  if (auto it = addresses_.find(address); it != addresses_.end())
    wait = std::max(wait, wait_for(it->second, limits.per_address, limits.window_s, now_s));
  return wait;
}

void SignInThrottle::record(std::unordered_map<std::string, Failures>& map, const std::string& key, int limit,
                            std::int64_t window_s, std::int64_t now_s) {
  auto& f = map[key];
  f.at.push_back(now_s);
  while (!f.at.empty() && (f.at.front() + window_s <= now_s || f.at.size() > static_cast<std::size_t>(std::max(limit, 1))))
    f.at.pop_front();
}

void SignInThrottle::prune(std::int64_t window_s, std::int64_t now_s) {
  for (auto* map : {&accounts_, &addresses_}) {
    if (map->size() <= kPruneAbove) continue;
    for (auto it = map->begin(); it != map->end();)
      it = it->second.at.empty() || it->second.at.back() + window_s <= now_s ? map->erase(it) : std::next(it);
    // Still too many live keys: forget arbitrary ones rather than grow without bound.
    while (map->size() > kMaxKeys) map->erase(map->begin());
  }
  if (refusals_.size() > kPruneAbove)
    for (auto it = refusals_.begin(); it != refusals_.end();) it = it->second <= now_s ? refusals_.erase(it) : std::next(it);
  while (refusals_.size() > kMaxKeys) refusals_.erase(refusals_.begin());
}

void SignInThrottle::failed(const std::string& account, const std::string& address, const ThrottleLimits& limits,
                            std::int64_t now_s) {
  std::lock_guard lk(mu_);
  record(accounts_, account, limits.per_account, limits.window_s, now_s);
  record(addresses_, address, limits.per_address, limits.window_s, now_s);
  prune(limits.window_s, now_s);
}

void SignInThrottle::succeeded(const std::string& account) {
  std::lock_guard lk(mu_);
  accounts_.erase(account);
}

bool SignInThrottle::first_refusal(const std::string& account, const std::string& address, std::int64_t now_s) {
  std::lock_guard lk(mu_);
  auto& until = refusals_[account + "\n" + address];
  if (until > now_s) return false;
  // One note per minute of a continuing block is enough to show it in the audit log.
  until = now_s + 60;
  return true;
}

}  // namespace lumora
