/*
 * Keeps the open event-stream subscriptions, each tagged with its user and session, under one
 * mutex. admit checks the caps before adding, and release removes entries by pointer identity. The
 * close functions only mark matching subscriptions closed and wake them; the entries stay listed
 * until release removes them.
 */
#include "stream_registry.hpp"

#include <algorithm>

namespace lumora {

void close_sub(Hub::Sub& sub) {
  std::lock_guard lk(sub.mu);
  sub.closed = true;
  sub.cv.notify_all();
}

std::string StreamRegistry::admit(const std::string& user_id, const std::string& session_id,
                                  const std::shared_ptr<Hub::Sub>& sub, int per_user, int total) {
  std::lock_guard lk(mu_);
  // The total cap is checked first; a total of zero or below refuses every stream.
  if (entries_.size() >= static_cast<std::size_t>(std::max(total, 0)))
    return "the server has too many open event streams; try again later";
  auto mine = std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.user_id == user_id; });
  if (mine >= per_user)
    return "this account already has " + std::to_string(mine) + " open event streams; close another window first";
  entries_.push_back({user_id, session_id, sub});
  return "";
}

void StreamRegistry::release(const std::shared_ptr<Hub::Sub>& sub) {
  std::lock_guard lk(mu_);
  std::erase_if(entries_, [&](const Entry& e) { return e.sub == sub; });
}

template <class Match>
void StreamRegistry::close_where(Match match) {
  std::lock_guard lk(mu_);
  // Each subscription's own lock is taken while mu_ is held, so the order is registry, then
  // subscription.
  for (auto& e : entries_)
    if (match(e)) close_sub(*e.sub);
}

void StreamRegistry::close_session(const std::string& session_id) {
  // An empty id would match every entry without a session, so it closes nothing.
  if (session_id.empty()) return;
  close_where([&](const Entry& e) { return e.session_id == session_id; });
}

void StreamRegistry::close_user(const std::string& user_id) {
  close_where([&](const Entry& e) { return e.user_id == user_id; });
}

std::size_t StreamRegistry::open() const {
  std::lock_guard lk(mu_);
  return entries_.size();
}

}  // namespace lumora
