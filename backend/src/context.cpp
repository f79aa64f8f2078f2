/*
 * Turns a request into a caller and its inputs. Ctx::me reads the bearer token,
 * principal_from_token verifies it, and load_principal reloads the account, whose current scopes
 * cap the token's. The principal and the parsed body are cached on the Ctx. newest_in_subtree
 * builds list queries on in_subtree's single placeholder, which is bound to the caller's org.
 */
#include "context.hpp"

#include <algorithm>

#include "crypto.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

// ---------------- Principal ----------------
bool Principal::has(std::string_view s) const { return std::find(scopes.begin(), scopes.end(), s) != scopes.end(); }
bool Principal::has_any(const ScopeList& list) const {
  for (auto s : list)
    if (has(s)) return true;
  return false;
}

bool product_scopes_granted(const std::vector<std::string>& scopes, std::string_view product) {
  // For a product "ads", the scopes need "platform:admin" or "launcher:ads:read"; the launcher
  // itself needs neither.
  if (product == "launcher") return true;
  const std::string launcher_read = "launcher:" + std::string(product) + ":read";
  return std::any_of(scopes.begin(), scopes.end(),
                     [&](const std::string& s) { return s == scope::kPlatformAdmin || s == launcher_read; });
}

bool product_access_granted(const Principal& p, std::string_view product) {
  return p.product_access && product_scopes_granted(p.scopes, product);
}

Principal load_principal(App& app, const std::string& user_id, const std::string& org_id) {
  auto row = app.db->query_one(
      "SELECT u.id, u.username, u.email, u.display_name, u.scopes, u.product_access, u.enterprise_id, e.kind FROM users u "
      "JOIN enterprises e ON e.id = u.enterprise_id WHERE u.id = ? AND u.status = 'active' AND e.status = 'active'",
      {P(user_id)});
  // A missing row covers an unknown or inactive account or an inactive enterprise; a token whose
  // org no longer matches the user's enterprise gets the same 401.
  if (!row || (*row)["enterprise_id"].get<std::string>() != org_id) throw ApiError(401, "account is not active");
  Principal p;
  p.user_id = user_id;
  p.org_id = org_id;
  p.username = (*row)["username"].get<std::string>();
  // A null email becomes empty, and a null display name falls back to the username; the role is
  // the enterprise's kind, not a per-user field.
  p.email = (*row)["email"].is_string() ? (*row)["email"].get<std::string>() : "";
  p.display_name = (*row)["display_name"].is_string() ? (*row)["display_name"].get<std::string>() : p.username;
  p.role = (*row)["kind"].get<std::string>();
  p.product_access = (*row)["product_access"].get<std::int64_t>() != 0;
  // Parsed without exceptions; text that isn't a JSON array leaves no scopes, and non-string
  // entries are skipped.
  auto scopes = json::parse((*row)["scopes"].get<std::string>(), nullptr, false);
  if (scopes.is_array())
    for (auto& s : scopes)
      if (s.is_string()) p.scopes.push_back(s.get<std::string>());
  return p;
}

bool session_active(Db& db, const std::string& session_id) {
  return db.scalar_int("SELECT COUNT(*) FROM refresh_tokens WHERE session_id = ? AND revoked_at IS NULL AND expires_at > ?",
                       {P(session_id), P(now_s())}) > 0;
}

std::optional<Principal> principal_from_token(App& app, const std::string& token) {
  auto claims = crypto::jwt_verify(token, app.jwt_key, now_s());
  if (!claims || !(*claims)["sub"].is_string() || !(*claims)["org_id"].is_string()) return std::nullopt;
  std::string session_id = claims->value("sid", "");
  try {
    Principal p = load_principal(app, (*claims)["sub"], (*claims)["org_id"]);
    // The token's scopes are what was granted at sign-in; never more than the account holds now.
    std::vector<std::string> granted;
    // Token scopes ["a","b"] against account scopes ["b","c"] keep ["b"]; a token without a scopes
    // array grants none.
    if ((*claims)["scopes"].is_array())
      for (auto& s : (*claims)["scopes"])
        if (s.is_string() && p.has(s.get<std::string>())) granted.push_back(s.get<std::string>());
    p.scopes = granted;
    p.session_id = session_id;
    p.expires_at = (*claims)["exp"].get<std::int64_t>();
    return p;
  } catch (const ApiError&) {
    return std::nullopt;
  }
}

// ---------------- Ctx ----------------
const Principal& Ctx::me() {
  if (principal) return *principal;
  std::string auth = req.get_header_value("Authorization");
  std::string token;
  // The prefix is case-sensitive; "Bearer " with nothing after it counts as a missing token.
  if (auth.rfind("Bearer ", 0) == 0) token = auth.substr(7);
  if (token.empty()) throw ApiError(401, "authentication required");
  auto p = principal_from_token(app, token);
  if (!p) throw ApiError(401, "access token is invalid or expired");
  // The product gate runs before caching, so a refused caller stays uncached and each later call
  // repeats the checks and throws again.
  if (!gated_product.empty() && !product_access_granted(*p, gated_product)) throw ApiError(403, kProductRefused);
  principal = std::move(*p);
  return *principal;
}

void Ctx::require_any(const ScopeList& scopes) {
  const auto& p = me();
  if (!p.has_any(scopes)) {
    std::string need;
    for (auto s : scopes) need += (need.empty() ? "" : ", ") + std::string(s);
    throw ApiError(403, "this account lacks the scope for this request (needs one of: " + need + ")");
  }
}

const json& Ctx::body() {
  if (body_) return *body_;
  auto ct = req.get_header_value("Content-Type");
  // A missing Content-Type is accepted, and any value containing application/json passes, such as
  // one with a charset.
  if (!ct.empty() && ct.find("application/json") == std::string::npos)
    throw ApiError(415, "request body must be JSON (Content-Type application/json)");
  if (req.body.empty()) throw ApiError(400, "request body is required");
  // Parsing with exceptions off turns malformed input into the 400 below instead of a thrown parse
  // error.
  auto j = json::parse(req.body, nullptr, false);
  if (j.is_discarded()) throw ApiError(400, "request body is not valid JSON");
  if (!j.is_object()) throw ApiError(400, "request body must be a JSON object");
  body_ = std::move(j);
  return *body_;
}

std::string Ctx::param(const std::string& name) const {
  // A missing parameter and an empty one both read as "".
  return req.has_param(name.c_str()) ? req.get_param_value(name.c_str()) : "";
}

std::string Ctx::path_arg(std::size_t i) const {
  if (i >= req.matches.size()) return "";
  return req.matches[i].str();
}

std::string in_subtree(const std::string& column) {
  return column + " IN (SELECT descendant FROM enterprise_closure WHERE ancestor = ?)";
}

json newest_in_subtree(Ctx& c, const SubtreeList& list) {
  const auto dot = list.created.rfind('.');
  // The id column takes the created column's alias: "g.created_at" gives "g.id", and a bare
  // "created_at" gives "id"; it breaks ties between equal times.
  const std::string id_column = (dot == std::string::npos ? "" : list.created.substr(0, dot + 1)) + "id";
  std::string sql = list.select_from + " WHERE " + in_subtree(list.owner);
  // Parameters follow placeholder order: the org for in_subtree, then each non-empty equal value,
  // then the limit.
  Params params{P(c.me().org_id)};
  for (const auto& [column, value] : list.equal) {
    if (value.empty()) continue;
    sql += " AND " + column + " = ?";
    params.push_back(P(value));
  }
  sql += " ORDER BY " + list.created + " DESC, " + id_column + " LIMIT ?";
  params.push_back(P(limit_param(c, list.default_limit, 500)));
  return c.db().query(sql, params);
}

}  // namespace lumora
