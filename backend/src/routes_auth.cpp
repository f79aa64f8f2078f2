// Sign-in, token refresh and sign-out, simulated enterprise SSO, launcher hand-off, product access.
#include <map>
#include <mutex>
#include <regex>

#include "auth_tokens.hpp"
#include "crypto.hpp"
#include "seed.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// Name of the cookie that carries the refresh token. set_refresh_cookie scopes it to
// Path=/api/v1/auth, so browsers send it only to these auth routes.
const char* kRefreshCookie = "lumora_refresh";
// Lifetime in seconds of an SSO ticket: the console has two minutes after the consent redirect to
// exchange it at /auth/sso/exchange.
const std::int64_t kSsoTicketTtl = 120;

// Returns the value of the first cookie called `name` in the Cookie header, or "" when there is
// none. The header is split on ';' and leading spaces are stripped, so for "a=1;
// lumora_refresh=abc" the call for lumora_refresh returns "abc". A cookie that is present with an
// empty value gives the same "" as a missing one.
std::string cookie_value(const httplib::Request& req, const std::string& name) {
  std::string all = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < all.size()) {
    auto end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    std::string part = all.substr(pos, end - pos);
    auto first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    // Prefix test on "name=" including the '=', so a cookie such as "lumora_refresh2=x" does not
    // match.
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return "";
}

// Sign-out reuses this with an empty token and max_age 0 to clear the cookie. HttpOnly keeps the
// token away from page scripts.
void set_refresh_cookie(httplib::Response& res, const std::string& token, std::int64_t max_age) {
  res.set_header("Set-Cookie", std::string(kRefreshCookie) + "=" + token + "; Path=/api/v1/auth; HttpOnly; SameSite=Lax; Max-Age=" +
                                   std::to_string(max_age));
}

// Escapes the five characters that matter in HTML text and in double- or single-quoted attributes.
// consent_page runs every caller-supplied value through it, including the values of the hidden
// inputs.
std::string html_escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o += c;
    }
  }
  return o;
}

std::string url_encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string o;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') o += static_cast<char>(c);
    else {
      o += '%';
      o += hex[c >> 4];
      o += hex[c & 15];
    }
  }
  return o;
}

// The only provider names the authorize and consent routes accept. consent_page maps each one to
// its display label.
bool known_provider(const std::string& p) { return p == "feishu" || p == "dingtalk" || p == "wecom"; }

// The SSO return address must be one of the console's origins, or this service itself under a
// host name it serves (the request's Host, checked against the allowed names).
bool allowed_return(App& app, const httplib::Request& req, const std::string& to) {
  // Exact string match against each configured origin. A trailing slash or a different case does
  // not match.
  for (auto& o : app.cfg.cors_origins)
    if (to == o) return true;
  std::string host = req.get_header_value("Host");
  // The fallback accepts only the plain http scheme on a Host that host_allowed approves.
  return host_allowed(host, app.cfg.allowed_hosts) && to == "http://" + host;
}

// Tokens are issued for a product only to accounts whose scopes pass the product rule, with
// the answer the console shows. (An account whose product access is switched off still signs
// in, so the console can show it its refusal screen; every product route refuses it.)
void require_product_scopes(const Principal& p, const std::string& product) {
  // The 403 carries kProductRefused, the text the console recognises for a refused product.
  if (!product_scopes_granted(p.scopes, product)) throw ApiError(403, kProductRefused);
}

// Looks the company name up case-insensitively (COLLATE NOCASE) and the username exactly. The
// enterprise's sso_enforced flag and its status (as ent_status) are added to the user row. Returns
// JSON null when nothing matches.
json user_by_company(Db& db, const std::string& company, const std::string& username) {
  auto u = db.query_one(
      "SELECT u.*, e.sso_enforced, e.status AS ent_status FROM users u JOIN enterprises e ON e.id = u.enterprise_id "
      "WHERE e.name = ? COLLATE NOCASE AND u.username = ?",
      {P(company), P(username)});
  return u ? *u : json(nullptr);
}

// Shared by the SSO exchange ("sso") and the launcher hand-off ("handoff"). A ticket is found by
// the hash of its lowercased text and its kind, so a ticket of one kind cannot be spent on the
// other route. On success it returns the same token answer as a password sign-in, plus the
// account's e-mail.
json consume_ticket(Ctx& c, const std::string& kind) {
  const auto& b = c.body();
  std::string ticket = req_string(b, "ticket", 200);
  const std::string product = req_string(b, "productId", 64);
  static const std::regex hex40("^[0-9a-fA-F]{40}$");
  // The format is checked before hashing, so only well-formed tickets lead to a database lookup.
  // Lowercasing before the hash lets an uppercase copy of the hex match.
  if (!std::regex_match(ticket, hex40)) throw ApiError(400, "ticket must be 40 hexadecimal characters");
  auto row = c.db().query_one("SELECT * FROM tickets WHERE ticket_hash = ? AND kind = ?",
                              {P(crypto::sha256_hex(ascii_lower(ticket))), P(kind)});
  // One answer covers an unknown, spent or expired ticket. A ticket whose expires_at equals the
  // current second already counts as expired.
  if (!row || !(*row)["used_at"].is_null() || (*row)["expires_at"].get<std::int64_t>() <= now_s())
    throw ApiError(401, "ticket is invalid, expired or already used");
  // The ticket is marked used before the account and product checks below. The `used_at IS NULL`
  // guard leaves an existing use time untouched.
  c.db().run("UPDATE tickets SET used_at = ? WHERE ticket_hash = ? AND used_at IS NULL",
             {P(now_s()), P((*row)["ticket_hash"].get<std::string>())});
  // The account must still be active when the ticket is redeemed, not only when it was issued.
  std::string uid = (*row)["user_id"];
  auto user = c.db().query_one("SELECT enterprise_id, email FROM users WHERE id = ? AND status = 'active'", {P(uid)});
  if (!user) throw ApiError(401, "account is not active");
  // The principal is set on the context before the scope check and the audit, so both apply to the
  // ticket's user.
  c.principal = load_principal(c.app, uid, (*user)["enterprise_id"]);
  require_product_scopes(*c.principal, product);
  json out = issue_tokens(c.app, uid, (*user)["enterprise_id"]);
  out["email"] = (*user)["email"];
  // The audit action depends on the ticket kind.
  audit(c, kind == "sso" ? "user.sso_sign_in" : "user.launcher_handoff", "users", uid, json::object(), "logto");
  // The refresh token goes into the cookie as well as into the body, matching headless-login.
  set_refresh_cookie(c.res, out["refresh_token"], c.app.cfg.refresh_ttl_s);
  return out;
}

// Renders the simulated provider's page. The form posts to the relative "consent", so a page
// served from .../<provider>/authorize submits to .../<provider>/consent of the same provider.
// `error` shows above the fields when it is not empty. An empty app_name is shown as
// "monetization".
std::string consent_page(const std::string& provider, const std::string& company, const std::string& return_to,
                         const std::string& state, const std::string& app_name, const std::string& error) {
  std::string names = provider == "feishu" ? "Feishu" : provider == "dingtalk" ? "DingTalk" : "WeCom";
  std::string h = "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + names +
                  " 登录 (模拟)</title><style>body{font-family:system-ui,sans-serif;background:#f4f6fa;display:flex;"
                  "justify-content:center;padding-top:10vh}form{background:#fff;padding:28px;border-radius:14px;width:340px;"
                  "box-shadow:0 8px 30px #0001}label{display:block;margin:12px 0 4px;font-size:14px}input{width:100%;padding:8px;"
                  "box-sizing:border-box}button{margin-top:18px;padding:9px 16px;border:0;border-radius:8px;background:#1677ff;"
                  "color:#fff}.cancel{background:#999}.err{color:#dc2626;font-size:13px}</style></head><body>"
                  "<form method=\"post\" action=\"consent\"><h2>" + names + " 身份确认</h2><p>企业: " + html_escape(company) +
                  "</p><p>应用: " + html_escape(app_name.empty() ? "monetization" : app_name) + "</p>";
  if (!error.empty()) h += "<p class=\"err\">" + html_escape(error) + "</p>";
  // Hidden fields carry slug, returnTo and state to the consent POST, where they are checked
  // again. The deny button uses formnovalidate, so it submits even when the e-mail and password
  // fields are empty.
  h += "<input type=\"hidden\" name=\"slug\" value=\"" + html_escape(company) + "\"><input type=\"hidden\" name=\"returnTo\" value=\"" +
       html_escape(return_to) + "\"><input type=\"hidden\" name=\"state\" value=\"" + html_escape(state) +
       "\"><label>企业邮箱</label><input name=\"email\" type=\"email\" required autofocus>"
       "<label>密码</label><input name=\"password\" type=\"password\" required><button type=\"submit\" name=\"decision\" "
       "value=\"allow\">同意并登录</button> <button class=\"cancel\" type=\"submit\" name=\"decision\" value=\"deny\" formnovalidate>取消</button>"
       "</form></body></html>";
  return h;
}

// The console's random value for one SSO start; it comes back with the result so the console
// accepts only results of sign-ins it started.
bool valid_state(const std::string& state) {
  // 16 to 128 characters, all URL-safe, so redirect_result can append the state without encoding
  // it.
  static const std::regex ok("^[A-Za-z0-9_-]{16,128}$");
  return std::regex_match(state, ok);
}
// Error text for a state that fails valid_state; both SSO routes answer 400 with it.
const char* kStateRule = "state is required: 16 to 128 letters, digits, '-' or '_'";

// Builds "<returnTo>/sso/result?<query>&state=<state>". Callers pass a query that is already
// encoded (url_encode for the e-mail) and a state that valid_state has accepted.
void redirect_result(httplib::Response& res, const std::string& return_to, const std::string& query, const std::string& state) {
  res.status = 302;
  res.set_header("Location", return_to + "/sso/result?" + query + "&state=" + state);
  res.set_content("", "text/plain");
}

// Unknown accounts are checked against a hash of the same cost, so timing does not tell
// which accounts exist.
const std::string& dummy_hash(int iterations) {
  // One dummy hash per iteration count, built on first use under the mutex and then reused. Keying
  // by cost keeps the dummy check as slow as real hashes after password_iterations changes.
  static std::mutex mu;
  static std::map<int, std::string> by_cost;
  std::lock_guard lk(mu);
  auto& h = by_cost[iterations];
  // The hash is of a fresh random value, so it is only there to be verified against.
  if (h.empty()) h = crypto::hash_password(crypto::random_hex(16), iterations);
  return h;
}

// Maps the config onto ThrottleLimits in its order: failures per account, failures per address,
// window in seconds.
ThrottleLimits throttle_limits(const Config& cfg) {
  return {cfg.sign_in_failures_per_account, cfg.sign_in_failures_per_address, cfg.sign_in_window_s};
}

// Refuses with 429 while the account or the address has too many recent failures; the first
// refusal of a blocked period goes to the audit log.
void check_throttle(Ctx& c, const std::string& account, const std::string& audit_resource, json detail = json::object()) {
  // retry_after gives the seconds still to wait for this account or this remote address; 0 means
  // the attempt may go ahead.
  auto limits = throttle_limits(c.app.cfg);
  auto wait = c.app.throttle.retry_after(account, c.req.remote_addr, limits, now_s());
  if (wait == 0) return;
  // Only the first refusal of a blocked period is audited; later refusals in the same period just
  // get the 429. The audit runs in its own transaction because both callers reach this point
  // without one open.
  if (c.app.throttle.first_refusal(account, c.req.remote_addr, now_s())) {
    Tx tx(c.db());
    detail["address"] = c.req.remote_addr;
    detail["retryAfter"] = wait;
    audit(c, "user.sign_in_throttled", "users", audit_resource, detail, "logto");
    tx.commit();
  }
  // The Retry-After header is set on the response before throwing. The consent route catches the
  // error and renders the page, and the header stays on the response.
  c.res.set_header("Retry-After", std::to_string(wait));
  throw ApiError(429, "登录失败次数过多,请 " + std::to_string(wait) + " 秒后再试");
}

// Counts one failure against both the account key and the remote address, then audits it. The
// address is added to a copy of `detail`, so the caller's object is unchanged.
void record_failure(Ctx& c, const std::string& account, const std::string& audit_resource, const json& detail) {
  c.app.throttle.failed(account, c.req.remote_addr, throttle_limits(c.app.cfg), now_s());
  json d = detail;
  d["address"] = c.req.remote_addr;
  Tx tx(c.db());
  audit(c, "user.sign_in_failed", "users", audit_resource, d, "logto");
  tx.commit();
}

// A good password stored at a lower cost than today's is hashed again (outside the lock) and
// replaced, unless it changed meanwhile.
void upgrade_hash(App& app, const std::string& user_id, const std::string& stored, const std::string& password) {
  // Only a hash stored below the configured cost is redone. The slow re-hash runs before the
  // transaction opens.
  if (crypto::password_hash_cost(stored) >= app.cfg.password_iterations) return;
  std::string fresh = crypto::hash_password(password, app.cfg.password_iterations);
  Tx tx(*app.db);
  // The `password_hash = ?` condition makes the update a no-op if the stored hash changed after it
  // was read, so a password changed in between is not overwritten.
  app.db->run("UPDATE users SET password_hash = ? WHERE id = ? AND password_hash = ?", {P(fresh), P(user_id), P(stored)});
  tx.commit();
}

// Revokes every refresh token of the session that is still live. The streams of that session are
// closed in an after-commit callback, so live connections end only once the revocation has been
// committed.
void revoke_session(Ctx& c, const std::string& session_id) {
  c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE session_id = ? AND revoked_at IS NULL", {P(now_s()), P(session_id)});
  App* app = &c.app;
  c.after_commit.push_back([app, session_id] { app->streams.close_session(session_id); });
}
}  // namespace

// load_principal runs first and its ApiError propagates; /auth/refresh turns that into 401
// "account is not active". A new sign-in gets a fresh session id, while refresh passes the old one
// so the session keeps its id across rotations.
json issue_tokens(App& app, const std::string& user_id, const std::string& org_id, std::string session_id) {
  Principal p = load_principal(app, user_id, org_id);
  if (session_id.empty()) session_id = "ses_" + crypto::random_hex(16);
  std::int64_t now = now_s();
  std::int64_t exp = now + app.cfg.access_ttl_s;
  // org_id and organization_id carry the same value. iat and exp are in seconds, and sid is the
  // session id that logout and revoke_session key on.
  json claims = {{"sub", user_id}, {"org_id", org_id}, {"organization_id", org_id}, {"scopes", p.scopes},
                 {"username", p.username}, {"email", p.email}, {"iat", now}, {"exp", exp}, {"iss", "lumora-backend"},
                 {"sid", session_id}};
  std::string access = crypto::jwt_sign(claims, app.jwt_key);
  std::string refresh = crypto::random_hex(32);
  // Only the SHA-256 of the refresh token is stored. The plain token goes back to the caller once.
  app.db->run("INSERT INTO refresh_tokens (token_hash, user_id, org_id, created_at, expires_at, session_id) VALUES (?,?,?,?,?,?)",
              {P(crypto::sha256_hex(refresh)), P(user_id), P(org_id), P(now), P(now + app.cfg.refresh_ttl_s), P(session_id)});
  // expires_in is in seconds, and expires_at is the same instant in milliseconds (exp * 1000).
  // id_token is always empty.
  return json{{"access_token", access},
              {"refresh_token", refresh},
              {"id_token", ""},
              {"token_type", "Bearer"},
              {"expires_in", app.cfg.access_ttl_s},
              {"expires_at", exp * 1000},
              {"org_id", org_id},
              {"scopes", p.scopes},
              {"user", {{"id", user_id}, {"username", p.username}, {"displayName", p.display_name}, {"email", p.email}}}};
}

// Stores only the hash of the ticket and returns the plain hex once. The length of random_hex(20)
// has to stay in step with the 40-hex-character rule in consume_ticket.
std::string issue_ticket(Db& db, const std::string& kind, const std::string& user_id, std::int64_t ttl_s) {
  std::string t = crypto::random_hex(20);
  db.run("INSERT INTO tickets (ticket_hash, kind, user_id, created_at, expires_at) VALUES (?,?,?,?,?)",
         {P(crypto::sha256_hex(t)), P(kind), P(user_id), P(now_s()), P(now_s() + ttl_s)});
  return t;
}

// Resolution order for command-line tools: by company and username when a company is given, then
// by user id, then by a unique username, then through the demo account table's company for that
// username. If none of these match, it gives 409 when several accounts share the name and nullopt
// otherwise. For example, if two accounts are called "alice" and one of them is a demo account,
// the demo one is returned.
std::optional<json> find_user_for_cli(Db& db, const std::string& name, const std::string& company) {
  if (!company.empty()) {
    auto u = user_by_company(db, company, name);
    if (u.is_null()) return std::nullopt;
    return u;
  }
  if (auto u = db.query_one("SELECT * FROM users WHERE id = ?", {P(name)})) return u;
  auto rows = db.query("SELECT * FROM users WHERE username = ?", {P(name)});
  if (rows.size() == 1) return rows[0];
  for (int i = 0; i < kDemoAccountCount; ++i)
    if (name == kDemoAccounts[i].username) {
      auto u = user_by_company(db, kDemoAccounts[i].company, name);
      if (!u.is_null()) return u;
    }
  // The ambiguity error comes only after the demo lookup had its chance to pick one.
  if (rows.size() > 1) throw ApiError(409, "several accounts are called " + name + "; add --company");
  return std::nullopt;
}

void register_auth_routes(httplib::Server& svr, App& app) {
  // Passwords are checked outside the database lock: the hashing is deliberately slow and
  // must not hold up other requests.
  route(svr, app, Method::Post, "/auth/headless-login", [](Ctx& c) {
    // The route is registered with DbLock::ByHandler, so the handler takes the database lock
    // itself, only around the lookup.
    const auto& b = c.body();
    std::string company = req_string(b, "companyName", 120);
    std::string username = req_string(b, "username", 120);
    if (!b.contains("password") || !b["password"].is_string() || b["password"].get<std::string>().empty())
      throw ApiError(400, "password is required");
    std::string password = b["password"];
    if (password.size() > 256) throw ApiError(400, "password is too long");
    const std::string product = req_string(b, "productId", 64);
    // Throttle key: the lowercased company name, a newline, then the username as typed. Different
    // spellings of the company's case therefore count against one key.
    const std::string account = ascii_lower(company) + "\n" + username;
    json u;
    {
      std::lock_guard lk(c.db().mutex());
      u = user_by_company(c.db(), company, username);
    }
    const std::string uid = u.is_null() ? "" : u["id"].get<std::string>();
    // The throttle is checked for unknown accounts as well; their audit resource is an empty id.
    check_throttle(c, account, uid);
    // An unknown account is verified against the dummy hash of the same cost.
    const std::string stored = u.is_null() ? dummy_hash(c.app.cfg.password_iterations) : u["password_hash"].get<std::string>();
    // verify_password runs before the null test, so an unknown account pays the full hashing cost
    // and gets the same 401 as a wrong password.
    if (!crypto::verify_password(password, stored) || u.is_null()) {
      record_failure(c, account, uid, json{{"companyName", company}, {"username", username}});
      throw ApiError(401, "公司名称、用户名或密码不正确");
    }
    // A disabled user or enterprise gets the wrong-password text, but only once the password
    // matched, and no failure is recorded.
    if (u["status"] != "active" || u["ent_status"] != "active") throw ApiError(401, "公司名称、用户名或密码不正确");
    if (u["sso_enforced"].get<std::int64_t>() != 0)
      throw ApiError(403, "该企业已启用强制 SSO 登录,请使用第三方账号登录");
    // A successful sign-in clears the account's failure count.
    c.app.throttle.succeeded(account);
    upgrade_hash(c.app, uid, stored, password);
    // Loading the principal, the scope check, issuing tokens and the audit run in one transaction;
    // a product refusal throws before the commit.
    Tx tx(c.db());
    c.principal = load_principal(c.app, uid, u["enterprise_id"]);
    require_product_scopes(*c.principal, product);
    json out = issue_tokens(c.app, uid, u["enterprise_id"]);
    audit(c, "user.sign_in", "users", uid, json::object(), "logto");
    tx.commit();
    set_refresh_cookie(c.res, out["refresh_token"], c.app.cfg.refresh_ttl_s);
    return out;
  }, DbLock::ByHandler);

  route(svr, app, Method::Post, "/auth/refresh", [](Ctx& c) {
    // An empty body is allowed, so a browser can refresh with the cookie alone.
    json b = c.req.body.empty() ? json::object() : c.body();
    auto org = opt_string(b, "organizationId", 120);
    auto token = opt_string(b, "refreshToken", 200);
    // A token in the body takes precedence over the cookie.
    std::string presented = token ? *token : cookie_value(c.req, kRefreshCookie);
    if (presented.empty()) throw ApiError(401, "refresh token is required");
    auto row = c.db().query_one("SELECT * FROM refresh_tokens WHERE token_hash = ?", {P(crypto::sha256_hex(presented))});
    if (!row) throw ApiError(401, "refresh token is invalid");
    std::string uid = (*row)["user_id"], org_id = (*row)["org_id"];
    // A revoked token whose session has no live token left belongs to a sign-in that has ended
    // (for example by logout). That case gets a plain 401, without the family revocation below.
    if (!(*row)["revoked_at"].is_null() && (*row)["session_id"].is_string() &&
        c.db().scalar_int("SELECT COUNT(*) FROM refresh_tokens WHERE session_id = ? AND revoked_at IS NULL",
                          {P((*row)["session_id"].get<std::string>())}) == 0)
      throw ApiError(401, "refresh token was revoked; sign in again");  // its sign-in has ended
    // Reaching here means the token was revoked but its session still has a live token, which is
    // how a rotated token shows up when presented again.
    if (!(*row)["revoked_at"].is_null()) {
      // A rotated token presented again: treat the family as leaked and end every session of this user.
      // The revocation is kept (committed) while the caller still gets a 401.
      c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {P(now_s()), P(uid)});
      App* app = &c.app;
      c.after_commit.push_back([app, uid] { app->streams.close_user(uid); });
      // The 401 is returned as a value rather than thrown, so the handler finishes normally and
      // the user-wide revocation is committed.
      c.status = 401;
      return json{{"message", "refresh token was already used"}};
    }
    // Expiry is checked only after the reuse checks, so reusing an old token is still detected.
    if ((*row)["expires_at"].get<std::int64_t>() <= now_s()) throw ApiError(401, "refresh token has expired");
    // The organization is checked only when the caller names one.
    if (org && *org != org_id) throw ApiError(401, "refresh token belongs to another organization");
    // Rotation: the presented token is revoked, and the replacement is issued in the same session.
    c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE token_hash = ?", {P(now_s()), P((*row)["token_hash"].get<std::string>())});
    json out;
    try {
      out = issue_tokens(c.app, uid, org_id, (*row)["session_id"].is_string() ? (*row)["session_id"].get<std::string>() : "");
    } catch (const ApiError&) {
      throw ApiError(401, "account is not active");
    }
    set_refresh_cookie(c.res, out["refresh_token"], c.app.cfg.refresh_ttl_s);
    return out;
  });

  // Sign-out ends one sign-in: the presented refresh token's (body, else cookie) and the bearer
  // token's. It always answers 204, whatever was presented.
  route(svr, app, Method::Post, "/auth/logout", [](Ctx& c) {
    std::string presented;
    // Parsed with exceptions off; a malformed body gives a discarded value, which fails is_object.
    auto b = json::parse(c.req.body, nullptr, false);
    if (b.is_object() && b.contains("refreshToken") && b["refreshToken"].is_string()) presented = b["refreshToken"];
    // A missing or oversized body token falls back to the cookie.
    if (presented.empty() || presented.size() > 200) presented = cookie_value(c.req, kRefreshCookie);
    std::string auth = c.req.get_header_value("Authorization");
    std::optional<Principal> bearer;
    // principal_from_token may give nothing; an invalid bearer token then just doesn't contribute
    // to sign-out.
    if (auth.rfind("Bearer ", 0) == 0) bearer = principal_from_token(c.app, auth.substr(7));
    c.principal = bearer;
    if (!presented.empty() && presented.size() <= 200) {
      auto row = c.db().query_one("SELECT * FROM refresh_tokens WHERE token_hash = ?", {P(crypto::sha256_hex(presented))});
      // With a bearer token, only a refresh token of the same user is ended.
      if (row && (!bearer || bearer->user_id == (*row)["user_id"].get<std::string>())) {
        c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
                   {P(now_s()), P((*row)["token_hash"].get<std::string>())});
        // Ending the refresh token also ends its whole session, including tokens rotated from it.
        if ((*row)["session_id"].is_string()) revoke_session(c, (*row)["session_id"]);
        // Without a bearer token, the refresh token's user is loaded only to attribute the audit
        // entry. A failed load is ignored, so sign-out still answers 204.
        if (!c.principal) {
          try {
            c.principal = load_principal(c.app, (*row)["user_id"], (*row)["org_id"]);
          } catch (const ApiError&) {
          }
        }
      }
    }
    if (bearer) {
      if (!bearer->session_id.empty()) revoke_session(c, bearer->session_id);
      else  // a token from before sessions: end every sign-in of the user, as sign-out always did
        c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND org_id = ? AND revoked_at IS NULL",
                   {P(now_s()), P(bearer->user_id), P(bearer->org_id)});
    }
    if (c.principal) audit(c, "user.sign_out", "users", c.principal->user_id, json::object(), "logto");
    // Clears the refresh cookie in every case.
    set_refresh_cookie(c.res, "", 0);
    c.status = 204;
    return json();
  });

  route(svr, app, Method::Get, "/auth/sso/enforce-status", [](Ctx& c) {
    std::string company = c.param("company");
    // Company names are limited to 120 characters here, as in headless-login.
    if (company.empty() || company.size() > 120) throw ApiError(400, "company is required");
    auto e = c.db().query_one("SELECT sso_enforced, sso_provider FROM enterprises WHERE name = ? COLLATE NOCASE AND status = 'active'",
                              {P(company)});
    // An unknown or inactive company answers enforced false with a null provider.
    bool enforced = e && (*e)["sso_enforced"].get<std::int64_t>() != 0;
    return json{{"company", company}, {"enforced", enforced}, {"provider", enforced ? (*e)["sso_provider"] : json(nullptr)}};
  });

  // The simulated identity provider: a consent page that checks e-mail and password.
  svr.Get(R"(/api/v1/auth/sso/([a-z]+)/authorize)", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string provider = req.matches[1];
    std::string return_to = req.get_param_value("returnTo"), slug = req.get_param_value("slug");
    std::string state = req.get_param_value("state");
    auto fail = [&](int st, const std::string& m) { write_error(res, st, m); };
    if (!known_provider(provider)) return fail(404, "unknown identity provider");
    if (return_to.empty() || !allowed_return(app, req, return_to)) return fail(400, "returnTo is not an allowed console origin");
    if (!valid_state(state)) return fail(400, kStateRule);
    // A missing or oversized company name, like an unknown one, is reported back to the console as
    // no_company.
    if (slug.empty() || slug.size() > 120) return redirect_result(res, return_to, "ok=0&reason=no_company", state);
    // The database lock is held from here to the end of the handler, page rendering included.
    std::lock_guard lk(app.db->mutex());
    auto e = app.db->query_one("SELECT id FROM enterprises WHERE name = ? COLLATE NOCASE", {P(slug)});
    if (!e) return redirect_result(res, return_to, "ok=0&reason=no_company", state);
    res.set_content(consent_page(provider, slug, return_to, state, req.get_param_value("app"), ""), "text/html; charset=utf-8");
  });
  // Reads the fields that consent_page posted. The checks repeat those of authorize because this
  // POST can arrive without that page.
  svr.Post(R"(/api/v1/auth/sso/([a-z]+)/consent)", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string provider = req.matches[1];
    std::string return_to = req.get_param_value("returnTo"), slug = req.get_param_value("slug");
    std::string state = req.get_param_value("state");
    std::string email = req.get_param_value("email"), password = req.get_param_value("password");
    auto fail = [&](int st, const std::string& m) { write_error(res, st, m); };
    auto page_again = [&](int st, const std::string& error) {
      res.status = st;
      res.set_content(consent_page(provider, slug, return_to, state, "", error), "text/html; charset=utf-8");
    };
    if (!known_provider(provider)) return fail(404, "unknown identity provider");
    if (return_to.empty() || !allowed_return(app, req, return_to)) return fail(400, "returnTo is not an allowed console origin");
    if (!valid_state(state)) return fail(400, kStateRule);
    // A denial goes back as provider_error before anything is looked up.
    if (req.get_param_value("decision") == "deny") return redirect_result(res, return_to, "ok=0&reason=provider_error", state);
    std::optional<json> e;
    {
      std::lock_guard lk(app.db->mutex());
      e = app.db->query_one("SELECT id, status FROM enterprises WHERE name = ? COLLATE NOCASE", {P(slug)});
    }
    if (!e) return redirect_result(res, return_to, "ok=0&reason=no_company", state);
    // A disabled enterprise is reported before any credentials are checked.
    if ((*e)["status"] != "active") return redirect_result(res, return_to, "ok=0&reason=enterprise_disabled", state);
    if (email.empty()) return redirect_result(res, return_to, "ok=0&reason=no_email", state);
    // Overlong input shows the page again with 400 rather than redirecting.
    if (email.size() > 254 || password.size() > 256) return page_again(400, "邮箱或密码过长");
    // The same throttle as the sign-in form, before anything about the e-mail is looked up: an
    // unknown e-mail and a wrong password get one answer, at one cost, and count alike.
    Ctx c(app, req, res);
    const std::string account = "sso\n" + ascii_lower(slug) + "\n" + ascii_lower(email);
    const json detail = {{"companyName", slug}, {"email", email}, {"provider", provider}};
    try {
      check_throttle(c, account, "", detail);
    } catch (const ApiError& refused) {
      // A refusal is shown on the page with its status (429) and message.
      return page_again(refused.status, refused.what());
    }
    std::optional<json> u;
    {
      std::lock_guard lk(app.db->mutex());
      u = app.db->query_one("SELECT * FROM users WHERE enterprise_id = ? AND email = ? COLLATE NOCASE",
                            {P((*e)["id"].get<std::string>()), P(email)});
    }
    const std::string uid = u ? (*u)["id"].get<std::string>() : "";
    // An unknown e-mail is verified against the dummy hash, as in headless-login.
    const std::string stored = u ? (*u)["password_hash"].get<std::string>() : dummy_hash(app.cfg.password_iterations);
    if (!crypto::verify_password(password, stored) || !u) {
      record_failure(c, account, uid, detail);
      return page_again(401, "邮箱或密码不正确");
    }
    // Only the holder of the password learns that the account has been closed.
    if ((*u)["status"] != "active") return redirect_result(res, return_to, "ok=0&reason=left&email=" + url_encode(email), state);
    // Success clears the counter, and the stored hash may be upgraded before the ticket is issued.
    app.throttle.succeeded(account);
    upgrade_hash(app, uid, stored, password);
    std::string ticket;
    {
      // The ticket is written in its own transaction before the redirect hands it out.
      Tx tx(*app.db);
      ticket = issue_ticket(*app.db, "sso", uid, kSsoTicketTtl);
      tx.commit();
    }
    // The ticket is plain hex and the e-mail is encoded; returnTo=%2F is "/".
    redirect_result(res, return_to, "ok=1&ticket=" + ticket + "&email=" + url_encode(email) + "&returnTo=%2F", state);
  });

  // Both routes share consume_ticket; only the ticket kind differs.
  route(svr, app, Method::Post, "/auth/sso/exchange", [](Ctx& c) { return consume_ticket(c, "sso"); });
  route(svr, app, Method::Post, "/auth/launcher-handoff", [](Ctx& c) { return consume_ticket(c, "handoff"); });

  route(svr, app, Method::Get, R"(/platform/products/([^/]+)/access)", [](Ctx& c) {
    const auto& p = c.me();
    std::string product = c.path_arg(1);
    // Only these two product ids are known; anything else answers 404.
    if (product != "monetization" && product != "launcher") throw ApiError(404, "unknown product " + product);
    // This checks product_access_granted on the full principal; token issue checks
    // product_scopes_granted on the scopes.
    if (!product_access_granted(p, product)) throw ApiError(403, kProductRefused);
    return json{{"productId", product}, {"authorized", true}, {"userId", p.user_id}, {"orgId", p.org_id}};
  });
}

}  // namespace lumora
