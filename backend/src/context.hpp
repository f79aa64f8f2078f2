#pragma once
// The application state and the per-request context: who is calling, what they may do,
// the parsed body and parameters, and the caller's enterprise subtree.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <httplib.h>

#include "api_error.hpp"
#include "config.hpp"
#include "events.hpp"
#include "scopes.hpp"
#include "sign_in_throttle.hpp"
#include "store.hpp"
#include "stream_registry.hpp"

namespace lumora {

class WorkerPool;

struct App {
  Config cfg;
  std::unique_ptr<Db> db;
  Hub hub;
  StreamRegistry streams;
  SignInThrottle throttle;
  std::atomic<WorkerPool*> pool{nullptr};  // set when the server starts listening
  std::string jwt_key;   // from settings, generated on first start
  std::string seal_key;  // hex, from settings, generated on first start
};

struct Principal {
  std::string user_id, org_id, username, email, display_name, role;
  std::string session_id;  // the sign-in this token belongs to; empty for tokens issued before sessions
  std::int64_t expires_at = 0;  // the token's "exp" (seconds)
  std::vector<std::string> scopes;
  bool product_access = true;  // the account's own switch for using products at all
  bool has(std::string_view s) const;
  bool has_any(const ScopeList& list) const;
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
  void require_any(const ScopeList& scopes);
  const nlohmann::json& body();  // parsed JSON object, 400 otherwise
  std::string param(const std::string& name) const;  // query parameter or ""
  std::string path_arg(std::size_t i) const;

  std::optional<Principal> principal;
  // Set by the route wrapper on product routes: a signed-in caller must pass the product rule.
  std::string gated_product;

 private:
  std::optional<nlohmann::json> body_;
};

// The product rule, one for the access check and every product route. The answer the console
// shows when an account may not use a product.
inline constexpr const char* kProductRefused = "当前账号未获授权使用此应用，请联系管理员单独授权。";
// The scope half: apart from the launcher itself, a product needs "platform:admin" or
// "launcher:<product>:read" among the scopes.
bool product_scopes_granted(const std::vector<std::string>& scopes, std::string_view product);
// The whole rule for a caller: its account's product access is on and its token's scopes pass.
bool product_access_granted(const Principal& p, std::string_view product);

// Resolves a bearer token into a principal, or nothing: the signature and expiry must hold and
// the account and enterprise must be active.
std::optional<Principal> principal_from_token(App& app, const std::string& token);
// A sign-in lasts while one of its refresh tokens is unrevoked and unexpired.
bool session_active(Db& db, const std::string& session_id);
Principal load_principal(App& app, const std::string& user_id, const std::string& org_id);

// Enterprise subtree filter: "<column> IN (SELECT descendant ...)", bound to the caller's org.
std::string in_subtree(const std::string& column);

// A list of the rows the caller's enterprise subtree owns, newest first, cut at the "limit"
// query parameter (default `default_limit`, at most 500).
struct SubtreeList {
  std::string select_from;  // fixed text: "SELECT g.* FROM ad_groups g JOIN campaigns m ON ..."
  std::string owner;        // column naming the owning enterprise, e.g. "m.advertiser_id"
  std::string created;      // creation time column, e.g. "g.created_at"; equal times in id order
  std::int64_t default_limit = 50;
  // Optional "column = value" conditions (fixed column, outside value); an empty value adds none.
  std::vector<std::pair<std::string, std::string>> equal = {};
};
nlohmann::json newest_in_subtree(Ctx& c, const SubtreeList& list);

}  // namespace lumora
