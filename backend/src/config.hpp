#pragma once
// Start-up configuration and the settings the service keeps in its own database.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store.hpp"

namespace lumora {

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;
  std::string db_path;
  std::string console_dir;
  std::vector<std::string> cors_origins;
  std::string seed_date;  // YYYY-MM-DD; empty = today (UTC)
  std::int64_t access_ttl_s = 3600;
  std::int64_t refresh_ttl_s = 30 * 24 * 3600;
  std::size_t max_body = 3 * 1024 * 1024;
  // Webhooks may be delivered to loopback and private addresses (tests with a local receiver only).
  bool allow_private_webhook_targets = false;
  // PBKDF2 cost for new password hashes; older hashes are raised to it at the next good sign-in.
  int password_iterations = 600000;
  // Failed sign-ins tolerated per account and per client address within the window.
  int sign_in_failures_per_account = 5;
  int sign_in_failures_per_address = 20;
  std::int64_t sign_in_window_s = 15 * 60;
  // Notification streams: open at once per user and in all, and the keep-alive interval.
  int streams_per_user = 8;
  int streams_total = 256;
  std::int64_t stream_keepalive_s = 15;
};

std::string setting(Db& db, const std::string& key, const std::string& fallback = "");
void set_setting(Db& db, const std::string& key, const std::string& value);

}  // namespace lumora
