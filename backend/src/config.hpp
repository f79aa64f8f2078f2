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
  // Host names requests may be addressed to besides the loopback names, which are always served.
  std::vector<std::string> allowed_hosts;
  std::string seed_date;  // YYYY-MM-DD; empty = today (UTC)
  std::int64_t access_ttl_s = 3600;
  std::int64_t refresh_ttl_s = 30 * 24 * 3600;
  std::size_t max_body = 3 * 1024 * 1024;
  // Webhooks may be delivered to loopback and private addresses (tests with a local receiver only).
  bool allow_private_webhook_targets = false;
  // Webhook sending: workers, deliveries in flight to one target host at a time, the deadline of
  // one attempt (connect, send and answer together) and how much of an answer is read.
  int webhook_workers = 4;
  int webhook_per_host = 1;
  std::int64_t webhook_deadline_s = 10;
  std::size_t webhook_answer_cap = 4096;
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
  // How many of each kept object one owner may hold: templates per user, the rest per enterprise.
  // Revoked keys and deleted objects do not count; the next create past a cap answers 409.
  struct Caps {
    int report_templates = 200;
    int column_templates = 200;
    int alert_rules = 100;
    int api_keys = 50;
    int webhooks = 50;
    int integration_settings = 100;
  } caps;
  // Lifetime of a signed address of an uploaded avatar.
  std::int64_t avatar_url_ttl_s = 4 * 3600;
};

std::string setting(Db& db, const std::string& key, const std::string& fallback = "");
void set_setting(Db& db, const std::string& key, const std::string& value);

}  // namespace lumora
