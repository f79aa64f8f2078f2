#pragma once
// Request plumbing shared by every resource module: the application state,
// the per-request context (identity, scope checks, body checks) and helpers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <httplib.h>

#include "store.hpp"

namespace lumora {

struct ApiError : std::runtime_error {
  int status;
  ApiError(int s, const std::string& m) : std::runtime_error(m), status(s) {}
};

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
};

// Server-sent event fan-out per user.
class Hub {
 public:
  struct Sub {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::string> queue;
    bool closed = false;
  };
  std::shared_ptr<Sub> subscribe(const std::string& user_id);
  void unsubscribe(const std::string& user_id, const std::shared_ptr<Sub>& s);
  void publish(const std::string& user_id, const std::string& event_data);
  void close_all();
  bool closing() const { return closing_; }

 private:
  std::mutex mu_;
  std::multimap<std::string, std::shared_ptr<Sub>> subs_;
  std::atomic<bool> closing_{false};
};

struct App {
  Config cfg;
  std::unique_ptr<Db> db;
  Hub hub;
  std::string jwt_key;   // from settings, generated on first start
  std::string seal_key;  // hex, from settings, generated on first start
};

struct Principal {
  std::string user_id, org_id, username, email, display_name, role;
  std::vector<std::string> scopes;
  bool has(const std::string& s) const;
  bool has_any(std::initializer_list<const char*> list) const;
  bool is_platform() const { return role == "platform"; }
};

class Ctx {
 public:
  Ctx(App& app, const httplib::Request& req, httplib::Response& res) : app(app), req(req), res(res) {}
  App& app;
  const httplib::Request& req;
  httplib::Response& res;
  int status = 200;
  std::vector<std::function<void()>> after_commit;

  Db& db() { return *app.db; }
  const Principal& me();
  // 403 with a message unless the caller holds one of the scopes.
  void require_any(std::initializer_list<const char*> scopes);
  const nlohmann::json& body();  // parsed JSON object, 400 otherwise
  std::string param(const std::string& name) const;  // query parameter or ""
  std::string path_arg(std::size_t i) const;

  std::optional<Principal> principal;

 private:
  std::optional<nlohmann::json> body_;
};

// Resolves a bearer token into a principal, or nothing.
std::optional<Principal> principal_from_token(App& app, const std::string& token);
Principal load_principal(App& app, const std::string& user_id, const std::string& org_id);

using Handler = std::function<nlohmann::json(Ctx&)>;
enum class Method { Get, Post, Put, Patch, Delete };
// Registers an /api/v1 route. Mutating methods run inside one transaction that
// rolls back on any error, so a refused request changes nothing.
void route(httplib::Server& svr, App& app, Method m, const std::string& pattern, Handler h);

// ---- helpers ----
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

std::int64_t parse_micros(const std::string& text, const std::string& field);  // decimal text >= 0
std::string micros_text(std::int64_t micros);
double micros_to_double(std::int64_t micros);

// Body checks (throw ApiError 400 with a message naming the field).
std::string req_string(const nlohmann::json& b, const std::string& k, std::size_t max_len = 200);
std::optional<std::string> opt_string(const nlohmann::json& b, const std::string& k, std::size_t max_len = 200);
bool req_bool(const nlohmann::json& b, const std::string& k);
std::optional<bool> opt_bool(const nlohmann::json& b, const std::string& k);
std::vector<std::string> req_string_list(const nlohmann::json& b, const std::string& k, std::size_t max_items = 100,
                                         bool allow_empty = true);
std::int64_t req_int(const nlohmann::json& b, const std::string& k, std::int64_t lo, std::int64_t hi);
std::int64_t limit_param(Ctx& c, std::int64_t def, std::int64_t max);

nlohmann::json parse_json_text(const std::string& text, nlohmann::json fallback);

// Enterprise subtree filter: "<column> IN (SELECT descendant ...)", bound to the caller's org.
std::string in_subtree(const std::string& column);

void audit(Ctx& c, const std::string& action, const std::string& resource_type, const std::string& resource_id,
           const nlohmann::json& detail = nlohmann::json::object(), const std::string& source = "enterprise");
// Stores a notification for each active user of an enterprise and pushes it after commit.
void notify_enterprise(Ctx& c, const std::string& enterprise_id, const std::string& title, const std::string& body,
                       const std::string& type, const std::string& category, const std::string& severity,
                       const nlohmann::json& data);
nlohmann::json notification_json(const nlohmann::json& row);
// Records a webhook delivery for each active subscription of the enterprise tree listening to the event.
void queue_webhook_event(Ctx& c, const std::string& event, const nlohmann::json& payload);

std::string setting(Db& db, const std::string& key, const std::string& fallback = "");
void set_setting(Db& db, const std::string& key, const std::string& value);

// Route modules.
void register_auth_routes(httplib::Server&, App&);
void register_user_routes(httplib::Server&, App&);
void register_report_routes(httplib::Server&, App&);
void register_supply_routes(httplib::Server&, App&);
void register_finance_routes(httplib::Server&, App&);
void register_dsp_routes(httplib::Server&, App&);
void register_ops_routes(httplib::Server&, App&);

}  // namespace lumora
