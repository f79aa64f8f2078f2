// Sign-in, token refresh and sign-out, simulated enterprise SSO, launcher hand-off, product access.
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
const char* kRefreshCookie = "lumora_refresh";
const std::int64_t kSsoTicketTtl = 120;

std::string cookie_value(const httplib::Request& req, const std::string& name) {
  std::string all = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < all.size()) {
    auto end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    std::string part = all.substr(pos, end - pos);
    auto first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return "";
}

void set_refresh_cookie(httplib::Response& res, const std::string& token, std::int64_t max_age) {
  res.set_header("Set-Cookie", std::string(kRefreshCookie) + "=" + token + "; Path=/api/v1/auth; HttpOnly; SameSite=Lax; Max-Age=" +
                                   std::to_string(max_age));
}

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

bool known_provider(const std::string& p) { return p == "feishu" || p == "dingtalk" || p == "wecom"; }

// The SSO return address must be one of the console's origins (or this service itself).
bool allowed_return(App& app, const httplib::Request& req, const std::string& to) {
  for (auto& o : app.cfg.cors_origins)
    if (to == o) return true;
  std::string host = req.get_header_value("Host");
  return !host.empty() && to == "http://" + host;
}

json user_by_company(Db& db, const std::string& company, const std::string& username) {
  auto u = db.query_one(
      "SELECT u.*, e.sso_enforced, e.status AS ent_status FROM users u JOIN enterprises e ON e.id = u.enterprise_id "
      "WHERE e.name = ? COLLATE NOCASE AND u.username = ?",
      {P(company), P(username)});
  return u ? *u : json(nullptr);
}

json consume_ticket(Ctx& c, const std::string& kind) {
  const auto& b = c.body();
  std::string ticket = req_string(b, "ticket", 200);
  req_string(b, "productId", 64);
  static const std::regex hex40("^[0-9a-fA-F]{40}$");
  if (!std::regex_match(ticket, hex40)) throw ApiError(400, "ticket must be 40 hexadecimal characters");
  std::string lower = ticket;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto row = c.db().query_one("SELECT * FROM tickets WHERE ticket_hash = ? AND kind = ?", {P(crypto::sha256_hex(lower)), P(kind)});
  if (!row || !(*row)["used_at"].is_null() || (*row)["expires_at"].get<std::int64_t>() <= now_s())
    throw ApiError(401, "ticket is invalid, expired or already used");
  c.db().run("UPDATE tickets SET used_at = ? WHERE ticket_hash = ? AND used_at IS NULL",
             {P(now_s()), P((*row)["ticket_hash"].get<std::string>())});
  std::string uid = (*row)["user_id"];
  auto user = c.db().query_one("SELECT enterprise_id, email FROM users WHERE id = ? AND status = 'active'", {P(uid)});
  if (!user) throw ApiError(401, "account is not active");
  json out = issue_tokens(c.app, uid, (*user)["enterprise_id"]);
  out["email"] = (*user)["email"];
  c.principal = load_principal(c.app, uid, (*user)["enterprise_id"]);
  audit(c, kind == "sso" ? "user.sso_sign_in" : "user.launcher_handoff", "users", uid, json::object(), "logto");
  set_refresh_cookie(c.res, out["refresh_token"], c.app.cfg.refresh_ttl_s);
  return out;
}

std::string consent_page(const std::string& provider, const std::string& company, const std::string& return_to,
                         const std::string& app_name, const std::string& error) {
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
  h += "<input type=\"hidden\" name=\"slug\" value=\"" + html_escape(company) + "\"><input type=\"hidden\" name=\"returnTo\" value=\"" +
       html_escape(return_to) + "\"><label>企业邮箱</label><input name=\"email\" type=\"email\" required autofocus>"
       "<label>密码</label><input name=\"password\" type=\"password\" required><button type=\"submit\" name=\"decision\" "
       "value=\"allow\">同意并登录</button> <button class=\"cancel\" type=\"submit\" name=\"decision\" value=\"deny\" formnovalidate>取消</button>"
       "</form></body></html>";
  return h;
}

void redirect_result(httplib::Response& res, const std::string& return_to, const std::string& query) {
  res.status = 302;
  res.set_header("Location", return_to + "/sso/result?" + query);
  res.set_content("", "text/plain");
}
}  // namespace

json issue_tokens(App& app, const std::string& user_id, const std::string& org_id) {
  Principal p = load_principal(app, user_id, org_id);
  std::int64_t now = now_s();
  std::int64_t exp = now + app.cfg.access_ttl_s;
  json claims = {{"sub", user_id}, {"org_id", org_id}, {"organization_id", org_id}, {"scopes", p.scopes},
                 {"username", p.username}, {"email", p.email}, {"iat", now}, {"exp", exp}, {"iss", "lumora-backend"}};
  std::string access = crypto::jwt_sign(claims, app.jwt_key);
  std::string refresh = crypto::random_hex(32);
  app.db->run("INSERT INTO refresh_tokens (token_hash, user_id, org_id, created_at, expires_at) VALUES (?,?,?,?,?)",
              {P(crypto::sha256_hex(refresh)), P(user_id), P(org_id), P(now), P(now + app.cfg.refresh_ttl_s)});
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

std::string issue_ticket(Db& db, const std::string& kind, const std::string& user_id, std::int64_t ttl_s) {
  std::string t = crypto::random_hex(20);
  db.run("INSERT INTO tickets (ticket_hash, kind, user_id, created_at, expires_at) VALUES (?,?,?,?,?)",
         {P(crypto::sha256_hex(t)), P(kind), P(user_id), P(now_s()), P(now_s() + ttl_s)});
  return t;
}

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
  if (rows.size() > 1) throw ApiError(409, "several accounts are called " + name + "; add --company");
  return std::nullopt;
}

void register_auth_routes(httplib::Server& svr, App& app) {
  route(svr, app, Method::Post, "/auth/headless-login", [](Ctx& c) {
    const auto& b = c.body();
    std::string company = req_string(b, "companyName", 120);
    std::string username = req_string(b, "username", 120);
    if (!b.contains("password") || !b["password"].is_string() || b["password"].get<std::string>().empty())
      throw ApiError(400, "password is required");
    std::string password = b["password"];
    if (password.size() > 256) throw ApiError(400, "password is too long");
    req_string(b, "productId", 64);
    json u = user_by_company(c.db(), company, username);
    // An unknown account costs the same hashing work, so timing does not tell which accounts exist.
    static const std::string dummy = crypto::hash_password(crypto::random_hex(16));
    bool ok = crypto::verify_password(password, u.is_null() ? dummy : u["password_hash"].get<std::string>());
    if (u.is_null() || !ok || u["status"] != "active" || u["ent_status"] != "active")
      throw ApiError(401, "公司名称、用户名或密码不正确");
    if (u["sso_enforced"].get<std::int64_t>() != 0)
      throw ApiError(403, "该企业已启用强制 SSO 登录,请使用第三方账号登录");
    json out = issue_tokens(c.app, u["id"], u["enterprise_id"]);
    c.principal = load_principal(c.app, u["id"], u["enterprise_id"]);
    audit(c, "user.sign_in", "users", u["id"], json::object(), "logto");
    set_refresh_cookie(c.res, out["refresh_token"], c.app.cfg.refresh_ttl_s);
    return out;
  });

  route(svr, app, Method::Post, "/auth/refresh", [](Ctx& c) {
    json b = c.req.body.empty() ? json::object() : c.body();
    auto org = opt_string(b, "organizationId", 120);
    auto token = opt_string(b, "refreshToken", 200);
    std::string presented = token ? *token : cookie_value(c.req, kRefreshCookie);
    if (presented.empty()) throw ApiError(401, "refresh token is required");
    auto row = c.db().query_one("SELECT * FROM refresh_tokens WHERE token_hash = ?", {P(crypto::sha256_hex(presented))});
    if (!row) throw ApiError(401, "refresh token is invalid");
    std::string uid = (*row)["user_id"], org_id = (*row)["org_id"];
    if (!(*row)["revoked_at"].is_null()) {
      // A rotated token presented again: treat the family as leaked and end every session of this user.
      // The revocation is kept (committed) while the caller still gets a 401.
      c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {P(now_s()), P(uid)});
      c.status = 401;
      return json{{"message", "refresh token was already used"}};
    }
    if ((*row)["expires_at"].get<std::int64_t>() <= now_s()) throw ApiError(401, "refresh token has expired");
    if (org && *org != org_id) throw ApiError(401, "refresh token belongs to another organization");
    c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE token_hash = ?", {P(now_s()), P((*row)["token_hash"].get<std::string>())});
    json out;
    try {
      out = issue_tokens(c.app, uid, org_id);
    } catch (const ApiError&) {
      throw ApiError(401, "account is not active");
    }
    set_refresh_cookie(c.res, out["refresh_token"], c.app.cfg.refresh_ttl_s);
    return out;
  });

  route(svr, app, Method::Post, "/auth/logout", [](Ctx& c) {
    std::string cookie = cookie_value(c.req, kRefreshCookie);
    if (!cookie.empty())
      c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
                 {P(now_s()), P(crypto::sha256_hex(cookie))});
    std::string auth = c.req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0) {
      if (auto p = principal_from_token(c.app, auth.substr(7))) {
        c.principal = *p;
        c.db().run("UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND org_id = ? AND revoked_at IS NULL",
                   {P(now_s()), P(p->user_id), P(p->org_id)});
        audit(c, "user.sign_out", "users", p->user_id, json::object(), "logto");
      }
    }
    set_refresh_cookie(c.res, "", 0);
    c.status = 204;
    return json();
  });

  route(svr, app, Method::Get, "/auth/sso/enforce-status", [](Ctx& c) {
    std::string company = c.param("company");
    if (company.empty() || company.size() > 120) throw ApiError(400, "company is required");
    auto e = c.db().query_one("SELECT sso_enforced, sso_provider FROM enterprises WHERE name = ? COLLATE NOCASE AND status = 'active'",
                              {P(company)});
    bool enforced = e && (*e)["sso_enforced"].get<std::int64_t>() != 0;
    return json{{"company", company}, {"enforced", enforced}, {"provider", enforced ? (*e)["sso_provider"] : json(nullptr)}};
  });

  // The simulated identity provider: a consent page that checks e-mail and password.
  svr.Get(R"(/api/v1/auth/sso/([a-z]+)/authorize)", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string provider = req.matches[1];
    std::string return_to = req.get_param_value("returnTo"), slug = req.get_param_value("slug");
    auto fail = [&](int st, const std::string& m) { res.status = st; res.set_content(json{{"message", m}}.dump(), "application/json"); };
    if (!known_provider(provider)) return fail(404, "unknown identity provider");
    if (return_to.empty() || !allowed_return(app, req, return_to)) return fail(400, "returnTo is not an allowed console origin");
    if (slug.empty() || slug.size() > 120) return redirect_result(res, return_to, "ok=0&reason=no_company");
    std::lock_guard lk(app.db->mutex());
    auto e = app.db->query_one("SELECT id FROM enterprises WHERE name = ? COLLATE NOCASE", {P(slug)});
    if (!e) return redirect_result(res, return_to, "ok=0&reason=no_company");
    res.set_content(consent_page(provider, slug, return_to, req.get_param_value("app"), ""), "text/html; charset=utf-8");
  });
  svr.Post(R"(/api/v1/auth/sso/([a-z]+)/consent)", [&app](const httplib::Request& req, httplib::Response& res) {
    std::string provider = req.matches[1];
    std::string return_to = req.get_param_value("returnTo"), slug = req.get_param_value("slug");
    std::string email = req.get_param_value("email"), password = req.get_param_value("password");
    auto fail = [&](int st, const std::string& m) { res.status = st; res.set_content(json{{"message", m}}.dump(), "application/json"); };
    if (!known_provider(provider)) return fail(404, "unknown identity provider");
    if (return_to.empty() || !allowed_return(app, req, return_to)) return fail(400, "returnTo is not an allowed console origin");
    if (req.get_param_value("decision") == "deny") return redirect_result(res, return_to, "ok=0&reason=provider_error");
    Tx tx(*app.db);
    auto e = app.db->query_one("SELECT id, status FROM enterprises WHERE name = ? COLLATE NOCASE", {P(slug)});
    if (!e) return redirect_result(res, return_to, "ok=0&reason=no_company");
    if ((*e)["status"] != "active") return redirect_result(res, return_to, "ok=0&reason=enterprise_disabled");
    if (email.empty()) return redirect_result(res, return_to, "ok=0&reason=no_email");
    auto u = app.db->query_one("SELECT * FROM users WHERE enterprise_id = ? AND email = ? COLLATE NOCASE",
                               {P((*e)["id"].get<std::string>()), P(email)});
    if (!u) return redirect_result(res, return_to, "ok=0&reason=not_found&email=" + url_encode(email));
    if ((*u)["status"] != "active") return redirect_result(res, return_to, "ok=0&reason=left&email=" + url_encode(email));
    if (!crypto::verify_password(password, (*u)["password_hash"])) {
      res.status = 401;
      res.set_content(consent_page(provider, slug, return_to, "", "邮箱或密码不正确"), "text/html; charset=utf-8");
      return;
    }
    std::string ticket = issue_ticket(*app.db, "sso", (*u)["id"], kSsoTicketTtl);
    tx.commit();
    redirect_result(res, return_to, "ok=1&ticket=" + ticket + "&email=" + url_encode(email) + "&returnTo=%2F");
  });

  route(svr, app, Method::Post, "/auth/sso/exchange", [](Ctx& c) { return consume_ticket(c, "sso"); });
  route(svr, app, Method::Post, "/auth/launcher-handoff", [](Ctx& c) { return consume_ticket(c, "handoff"); });

  route(svr, app, Method::Get, R"(/platform/products/([^/]+)/access)", [](Ctx& c) {
    const auto& p = c.me();
    std::string product = c.path_arg(1);
    if (product != "monetization" && product != "launcher") throw ApiError(404, "unknown product " + product);
    auto u = c.db().query_one("SELECT product_access FROM users WHERE id = ?", {P(p.user_id)});
    bool scoped = product == "launcher" || p.has(scope::kPlatformAdmin) || p.has("launcher:" + product + ":read");
    if (!u || (*u)["product_access"].get<std::int64_t>() == 0 || !scoped)
      throw ApiError(403, "当前账号未获授权使用此应用，请联系管理员单独授权。");
    return json{{"productId", product}, {"authorized", true}, {"userId", p.user_id}, {"orgId", p.org_id}};
  });
}

}  // namespace lumora
