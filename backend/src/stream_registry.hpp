#pragma once
// The open notification streams: admission under a per-user and a total cap, and ending the
// streams of one sign-in (sign-out) or of one user (account disabled, tokens revoked).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "events.hpp"

namespace lumora {

class StreamRegistry {
 public:
  // Registers a stream; answers an empty text when admitted, else why it was refused.
  std::string admit(const std::string& user_id, const std::string& session_id, const std::shared_ptr<Hub::Sub>& sub,
                    int per_user, int total);
  void release(const std::shared_ptr<Hub::Sub>& sub);
  void close_session(const std::string& session_id);
  void close_user(const std::string& user_id);
  std::size_t open() const;

 private:
  struct Entry {
    std::string user_id, session_id;
    std::shared_ptr<Hub::Sub> sub;
  };
  template <class Match>
  void close_where(Match match);

  mutable std::mutex mu_;
  std::vector<Entry> entries_;
};

// Marks a subscription closed and wakes its stream.
void close_sub(Hub::Sub& sub);

}  // namespace lumora
