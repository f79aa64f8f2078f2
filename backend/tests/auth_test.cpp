// Sign-in, token refresh with rotation, sign-out, refusal accounts, SSO and hand-off tickets.
#include <algorithm>
#include <map>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <regex>
#include <thread>

#include "auth_tokens.hpp"
#include "crypto.hpp"
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
json claims_of(const std::string& jwt) {
  auto a = jwt.find('.'), b = jwt.find('.', a + 1);
  return json::parse(*crypto::base64url_decode(jwt.substr(a + 1, b - a - 1)));
}
json refresh(TestServer& s, const std::string& org, const std::string& token, int expect) {
  json body = {{"organizationId", org}};
  if (!token.empty()) body["refreshToken"] = token;
  auto r = s.call("POST", "/api/v1/auth/refresh", body);
  EXPECT_EQ(r.status, expect) << r.body;
  return r.data;
}
}  // namespace

TEST(Auth, SignInRefreshRotatesAndSignOutRevokes) {
  TestServer s;
  json t = s.login_body("Bluebird Games", "merchant", "Merchant#2026");
  ASSERT_TRUE(t["access_token"].is_string());
  EXPECT_EQ(t["org_id"], "ent_merchant_bluebird");
  EXPECT_EQ(t["expires_in"], 3600);
  json c = claims_of(t["access_token"]);
  EXPECT_EQ(c["sub"], "usr_merchant_bluebird");
  EXPECT_EQ(c["org_id"], "ent_merchant_bluebird");
  EXPECT_TRUE(c["exp"].is_number());
  EXPECT_NE(std::find(c["scopes"].begin(), c["scopes"].end(), "launcher:monetization:read"), c["scopes"].end());
  // The refresh token is stored hashed, never as issued.
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM refresh_tokens WHERE token_hash = ?", {P(t["refresh_token"].get<std::string>())}), 0);

  json t2 = refresh(s, "ent_merchant_bluebird", t["refresh_token"], 200);
  EXPECT_NE(t2["refresh_token"], t["refresh_token"]);
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, t2["access_token"]).status, 200);
  // The rotated token cannot be used again; presenting it ends the whole family.
  refresh(s, "ent_merchant_bluebird", t["refresh_token"], 401);
  refresh(s, "ent_merchant_bluebird", t2["refresh_token"], 401);

  // Wrong organization for the token.
  json t3 = s.login_body("Bluebird Games", "merchant", "Merchant#2026");
  refresh(s, "ent_platform", t3["refresh_token"], 401);
  json t4 = refresh(s, "ent_merchant_bluebird", t3["refresh_token"], 200);

  // Cookie: the refresh token may come from the HttpOnly cookie when the body has none.
  auto login = s.call("POST", "/api/v1/auth/headless-login",
                      {{"companyName", "Bluebird Games"}, {"username", "merchant"}, {"password", "Merchant#2026"}, {"productId", "monetization"}});
  std::string cookie = login.header("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  std::string pair = cookie.substr(0, cookie.find(';'));
  auto viaCookie = s.call("POST", "/api/v1/auth/refresh", {{"organizationId", "ent_merchant_bluebird"}}, "", {{"Cookie", pair}});
  EXPECT_EQ(viaCookie.status, 200) << viaCookie.body;

  // Sign-out revokes the user's refresh tokens.
  auto out = s.call("POST", "/api/v1/auth/logout", nullptr, t4["access_token"]);
  EXPECT_EQ(out.status, 204);
  refresh(s, "ent_merchant_bluebird", t4["refresh_token"], 401);
  refresh(s, "ent_merchant_bluebird", "", 401);
}

TEST(Auth, WrongPasswordTamperedTokenAndEnforcedSso) {
  TestServer s;
  auto bad = s.call("POST", "/api/v1/auth/headless-login",
                    {{"companyName", "Bluebird Games"}, {"username", "merchant"}, {"password", "nope"}, {"productId", "monetization"}});
  EXPECT_EQ(bad.status, 401);
  EXPECT_TRUE(bad.data["message"].is_string());
  std::string tok = s.as("merchant");
  std::string tampered = tok;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, tampered).status, 401);
  EXPECT_EQ(s.call("GET", "/api/v1/users/me").status, 401);

  auto enforced = s.call("GET", "/api/v1/auth/sso/enforce-status?company=Harbor%20Media");
  EXPECT_EQ(enforced.data["enforced"], true);
  EXPECT_EQ(enforced.data["provider"], "feishu");
  EXPECT_EQ(s.call("GET", "/api/v1/auth/sso/enforce-status?company=Bluebird%20Games").data["enforced"], false);
  auto harbor = s.call("POST", "/api/v1/auth/headless-login",
                       {{"companyName", "Harbor Media"}, {"username", "harbor.ops"}, {"password", "Harbor#2026"}, {"productId", "monetization"}});
  EXPECT_EQ(harbor.status, 403);
}

// The product rule holds on the server: the access check and every product route give one
// answer per account, and tokens for the product are not issued to accounts without its scope.
TEST(Auth, ProductRuleGuardsSignInAndEveryProductRoute) {
  TestServer s;
  const std::string refused_text = "当前账号未获授权使用此应用，请联系管理员单独授权。";
  auto sign_in = [&](const std::string& user, const std::string& product) {
    return s.call("POST", "/api/v1/auth/headless-login",
                  {{"companyName", "Bluebird Games"}, {"username", user}, {"password", "Merchant#2026"}, {"productId", product}});
  };
  const long long sessions_before = s.count("refresh_tokens");
  auto nl = sign_in("nolauncher", "monetization");
  EXPECT_EQ(nl.status, 403);
  EXPECT_EQ(nl.data["message"], refused_text);
  EXPECT_EQ(s.count("refresh_tokens"), sessions_before);
  // The same refusal where a one-time ticket would become a product token.
  for (auto [kind, path] : {std::pair{"sso", "/api/v1/auth/sso/exchange"}, std::pair{"handoff", "/api/v1/auth/launcher-handoff"}}) {
    std::string ticket = issue_ticket(*s.app().db, kind, "usr_nolauncher", 60);
    auto r = s.call("POST", path, {{"ticket", ticket}, {"productId", "monetization"}});
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.data["message"], refused_text) << path;
  }
  EXPECT_EQ(s.count("refresh_tokens"), sessions_before);

  // Tokens such accounts can still get: for the launcher (no product scope needed), and the
  // sign-in of an account whose product access is off (the console shows it its refusal screen).
  auto nl_launcher = sign_in("nolauncher", "launcher");
  ASSERT_EQ(nl_launcher.status, 200) << nl_launcher.body;
  auto blocked = sign_in("blocked", "monetization");
  ASSERT_EQ(blocked.status, 200) << blocked.body;
  const std::map<std::string, std::string> tokens = {{"merchant", s.as("merchant")},
                                                     {"nolauncher", nl_launcher.data["access_token"]},
                                                     {"blocked", blocked.data["access_token"]}};

  struct Case {
    std::string method, path;
    json body;
    int ok;
  };
  int n = 0;
  const std::vector<Case> routes = {
      {"GET", "/api/v1/monetization/withdrawals", nullptr, 200},
      {"POST", "/api/v1/monetization/withdrawals", {{"amount", "3.5"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, 201},
      {"GET", "/api/v1/monetization/media-apps", nullptr, 200},
      {"POST", "/api/v1/monetization/media-apps", json::object(), 201},
      {"GET", "/api/v1/monetization/withdrawals/balances", nullptr, 200},
  };
  for (const auto& [who, token] : tokens) {
    const bool granted = who == "merchant";
    auto access = s.call("GET", "/api/v1/platform/products/monetization/access", nullptr, token);
    EXPECT_EQ(access.status, granted ? 200 : 403) << who;
    const long long withdrawals = s.count("withdrawals"), apps = s.count("media_apps");
    for (auto c : routes) {
      if (c.path.ends_with("/media-apps") && c.method == "POST")
        c.body = {{"name", "Gate " + std::to_string(++n)}, {"platform", "android"}, {"packageName", "com.gate.app" + std::to_string(n)}, {"status", "pending"}};
      auto r = s.call(c.method, c.path, c.body, token);
      EXPECT_EQ(r.status, granted ? c.ok : 403) << who << " " << c.method << " " << c.path << " " << r.body;
      if (!granted) {
        EXPECT_EQ(r.data["message"], refused_text) << who << " " << c.path;
      }
    }
    if (!granted) {
      EXPECT_EQ(s.count("withdrawals"), withdrawals) << who;
      EXPECT_EQ(s.count("media_apps"), apps) << who;
      // Outside the product the account keeps its identity: it can read itself and sign out.
      EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, token).status, 200) << who;
      EXPECT_EQ(s.call("POST", "/api/v1/auth/logout", nullptr, token).status, 204) << who;
    }
  }
  // Switching an account's product access off takes effect on its live tokens at once.
  std::string m = tokens.at("merchant");
  s.app().db->run("UPDATE users SET product_access = 0 WHERE id = 'usr_merchant_bluebird'");
  EXPECT_EQ(s.call("GET", "/api/v1/platform/products/monetization/access", nullptr, m).status, 403);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/withdrawals", nullptr, m).status, 403);
  EXPECT_EQ(s.call("GET", "/api/v1/audit-logs/unified", nullptr, m).data["message"], refused_text);

  for (std::string view : {"platform", "agent", "merchant", "advertiser"}) {
    if (view == "merchant") continue;
    auto ok = s.call("GET", "/api/v1/platform/products/monetization/access", nullptr, s.as(view));
    EXPECT_EQ(ok.status, 200) << view;
    EXPECT_EQ(ok.data["productId"], "monetization");
    EXPECT_EQ(ok.data["authorized"], true);
  }
}

TEST(Auth, SsoTicketIsSingleUse) {
  TestServer s;
  const std::string state = "s7_Kq-2mZ9xW4vB1nR8t";
  const std::string consent_form = "slug=Bluebird+Games&returnTo=lumora%3A%2F%2Fapp&state=" + state + "&email=finance%40bluebird.example";
  auto page = s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=lumora%3A%2F%2Fapp&slug=Bluebird%20Games&app=monetization&state=" + state);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form"), std::string::npos);
  EXPECT_NE(page.body.find(R"(<input type="hidden" name="state" value=")" + state + "\">"), std::string::npos);
  EXPECT_EQ(s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=https%3A%2F%2Fevil.example&slug=Bluebird%20Games&state=" + state).status, 400);
  EXPECT_EQ(s.call("GET", "/api/v1/auth/sso/okta/authorize?returnTo=lumora%3A%2F%2Fapp&slug=x&state=" + state).status, 404);
  // The console's state is required and well formed, on the page and on its answer.
  for (const std::string& bad : std::vector<std::string>{"", "&state=", "&state=tooShort123", "&state=" + std::string(129, 'a'), "&state=has%20space%20inside%20it",
                          "&state=%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E"}) {
    auto r = s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=lumora%3A%2F%2Fapp&slug=Bluebird%20Games" + bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_NE(r.body.find("state is required"), std::string::npos) << r.body;
    auto c = s.raw("POST", "/api/v1/auth/sso/feishu/consent",
                   "slug=Bluebird+Games&returnTo=lumora%3A%2F%2Fapp&email=finance%40bluebird.example&password=Merchant%232026&decision=allow" + bad,
                   "application/x-www-form-urlencoded");
    EXPECT_EQ(c.status, 400) << bad;
    EXPECT_EQ(c.header("Location"), "");
  }
  // Every answer to the console carries the state back, refusals included.
  auto no_company = s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=lumora%3A%2F%2Fapp&slug=Nobody%20Inc&state=" + state);
  EXPECT_EQ(no_company.header("Location"), "lumora://app/sso/result?ok=0&reason=no_company&state=" + state);
  auto deny = s.raw("POST", "/api/v1/auth/sso/feishu/consent", consent_form + "&password=&decision=deny", "application/x-www-form-urlencoded");
  EXPECT_EQ(deny.header("Location"), "lumora://app/sso/result?ok=0&reason=provider_error&state=" + state);

  auto wrong = s.raw("POST", "/api/v1/auth/sso/feishu/consent", consent_form + "&password=bad&decision=allow", "application/x-www-form-urlencoded");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.header("Location"), "");
  EXPECT_NE(wrong.body.find("value=\"" + state + "\""), std::string::npos);

  auto ok = s.raw("POST", "/api/v1/auth/sso/feishu/consent", consent_form + "&password=Merchant%232026&decision=allow",
                  "application/x-www-form-urlencoded");
  ASSERT_EQ(ok.status, 302) << ok.body;
  std::string loc = ok.header("Location");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(loc, m, std::regex("^lumora://app/sso/result\\?ok=1&ticket=([0-9a-f]{40})&.*&state=" + state + "$"))) << loc;
  std::string ticket = m[1];
  auto first = s.call("POST", "/api/v1/auth/sso/exchange", {{"ticket", ticket}, {"productId", "monetization"}});
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.data["org_id"], "ent_merchant_bluebird");
  EXPECT_EQ(first.data["email"], "finance@bluebird.example");
  auto second = s.call("POST", "/api/v1/auth/sso/exchange", {{"ticket", ticket}, {"productId", "monetization"}});
  EXPECT_EQ(second.status, 401);
}

// The consent page tells nothing about which e-mails exist: an unknown e-mail and a wrong
// password get the same answer and both count toward the throttle, which is asked first. Only
// the right password learns that an account was closed.
TEST(Auth, SsoConsentDoesNotTellWhichEmailsExist) {
  TestServer s;
  s.app().cfg.sign_in_failures_per_account = 3;
  const std::string state = "s7_Kq-2mZ9xW4vB1nR8t";
  auto consent = [&](const std::string& email, const std::string& password) {
    return s.raw("POST", "/api/v1/auth/sso/feishu/consent",
                 "slug=Bluebird+Games&returnTo=lumora%3A%2F%2Fapp&decision=allow&state=" + state + "&email=" + email + "&password=" + password,
                 "application/x-www-form-urlencoded");
  };
  s.app().db->run("UPDATE users SET status = 'disabled' WHERE id = 'usr_blocked'");
  auto unknown = consent("nobody%40bluebird.example", "x");
  auto wrong = consent("finance%40bluebird.example", "x");
  auto closed_wrong = consent("contractor%40bluebird.example", "x");
  for (const auto* r : {&unknown, &wrong, &closed_wrong}) {
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->header("Location"), "");
    EXPECT_EQ(r->body, unknown.body);
  }
  EXPECT_NE(unknown.body.find("邮箱或密码不正确"), std::string::npos);
  auto closed_right = consent("contractor%40bluebird.example", "Merchant%232026");
  EXPECT_EQ(closed_right.header("Location"), "lumora://app/sso/result?ok=0&reason=left&email=contractor@bluebird.example&state=" + state);  // the client shows it decoded

  // Unknown e-mails are throttled like known ones.
  EXPECT_EQ(consent("nobody%40bluebird.example", "y").status, 401);
  EXPECT_EQ(consent("nobody%40bluebird.example", "z").status, 401);
  auto throttled = consent("NOBODY%40bluebird.example", "w");
  EXPECT_EQ(throttled.status, 429);
  EXPECT_FALSE(throttled.header("Retry-After").empty());
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM audit_logs WHERE action = 'user.sign_in_failed' AND detail LIKE '%nobody@bluebird.example%'"), 3);
  // A known account past its limit waits the same way, right password or not.
  consent("finance%40bluebird.example", "y");
  consent("finance%40bluebird.example", "z");
  EXPECT_EQ(consent("finance%40bluebird.example", "Merchant%232026").status, 429);
}

// Requests are answered only under the service's own host names, so a page whose DNS name was
// rebound to this address cannot use it (nor receive an SSO result built from its Host).
TEST(Auth, OnlyConfiguredHostNamesAreServed) {
  TestServer s;
  s.app().cfg.allowed_hosts = {"lumora.test"};
  const std::string port = std::to_string(s.port());
  const std::string state = "s7_Kq-2mZ9xW4vB1nR8t";
  struct Case {
    std::string host;
    bool served;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + port, true},  {"127.0.0.1", true},          {"localhost:8787", true},
      {"LocalHost:" + port, true},  {"[::1]:" + port, true},       {"lumora.test:" + port, true},
      {"evil.example", false},      {"evil.example:" + port, false}, {"127.0.0.1.rebind.example:" + port, false},
      {"localhost.evil.example", false}, {"127.0.0.1:80x", false},  {"[::1", false},
      {"127.0.0.1:" + port + "@evil.example", false}, {"lumora.test.evil.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    auto r = s.call("GET", "/api/v1/auth/sso/enforce-status?company=Bluebird%20Games", nullptr, "", {{"Host", c.host}});
    EXPECT_EQ(r.status, c.served ? 200 : 421) << r.body;
    if (!c.served) {
      EXPECT_TRUE(r.data["message"].is_string());
      // Refused before routing: an unknown path and the console's files answer the same.
      EXPECT_EQ(s.call("GET", "/api/v1/no-such-route", nullptr, "", {{"Host", c.host}}).status, 421);
    }
    // The SSO page returns to this service only under a name it serves.
    std::string back = "http%3A%2F%2F";
    for (unsigned char ch : c.host) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", ch);
      back += std::isalnum(ch) || ch == '.' || ch == '-' ? std::string(1, static_cast<char>(ch)) : std::string(hex);
    }
    auto page = s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=" + back + "&slug=Nobody%20Inc&state=" + state, nullptr, "",
                       {{"Host", c.host}});
    if (c.served) EXPECT_EQ(page.header("Location"), "http://" + c.host + "/sso/result?ok=0&reason=no_company&state=" + state);
    else EXPECT_EQ(page.header("Location"), "");
  }
}

TEST(Auth, HandoffTicketIsSingleUseAndExpires) {
  TestServer s;
  auto u = find_user_for_cli(*s.app().db, "merchant", "");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ((*u)["id"], "usr_merchant_bluebird");
  std::string ticket = issue_ticket(*s.app().db, "handoff", "usr_merchant_bluebird", 60);
  EXPECT_TRUE(std::regex_match(ticket, std::regex("^[0-9a-f]{40}$")));
  // A hand-off ticket is not an SSO ticket.
  EXPECT_EQ(s.call("POST", "/api/v1/auth/sso/exchange", {{"ticket", ticket}, {"productId", "monetization"}}).status, 401);
  auto first = s.call("POST", "/api/v1/auth/launcher-handoff", {{"ticket", ticket}, {"productId", "monetization"}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_TRUE(first.data["access_token"].is_string());
  EXPECT_TRUE(first.data["refresh_token"].is_string());
  EXPECT_EQ(first.data["org_id"], "ent_merchant_bluebird");
  EXPECT_GT(first.data["expires_at"].get<long long>(), now_ms());
  EXPECT_EQ(s.call("POST", "/api/v1/auth/launcher-handoff", {{"ticket", ticket}, {"productId", "monetization"}}).status, 401);
  std::string expired = issue_ticket(*s.app().db, "handoff", "usr_merchant_bluebird", -1);
  EXPECT_EQ(s.call("POST", "/api/v1/auth/launcher-handoff", {{"ticket", expired}, {"productId", "monetization"}}).status, 401);
}

TEST(Auth, SignOutWithTheRefreshTokenEndsThatSignInOnly) {
  TestServer s;
  json a = s.login_body("Bluebird Games", "merchant", "Merchant#2026");
  json b = s.login_body("Bluebird Games", "merchant", "Merchant#2026");  // another window of the same user
  // The console sends its refresh token without a bearer token (its access token may be gone).
  EXPECT_EQ(s.call("POST", "/api/v1/auth/logout", {{"refreshToken", a["refresh_token"]}}).status, 204);
  refresh(s, "ent_merchant_bluebird", a["refresh_token"], 401);
  json b2 = refresh(s, "ent_merchant_bluebird", b["refresh_token"], 200);
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, b2["access_token"]).status, 200);
  // The session outlives rotation: signing out with the rotated token ends the whole sign-in.
  EXPECT_EQ(s.call("POST", "/api/v1/auth/logout", {{"refreshToken", b2["refresh_token"]}}).status, 204);
  refresh(s, "ent_merchant_bluebird", b2["refresh_token"], 401);
  EXPECT_EQ(s.call("GET", "/api/v1/notifications/stream?access_token=" + b["access_token"].get<std::string>()).status, 401);

  // With a bearer token, another user's refresh token is left alone.
  json c = s.login_body("Bluebird Games", "merchant", "Merchant#2026");
  json admin = s.login_body("Lumora Platform", "admin", "Platform#2026");
  EXPECT_EQ(s.call("POST", "/api/v1/auth/logout", {{"refreshToken", c["refresh_token"]}}, admin["access_token"]).status, 204);
  json c2 = refresh(s, "ent_merchant_bluebird", c["refresh_token"], 200);
  refresh(s, "ent_platform", admin["refresh_token"], 401);  // the bearer's own sign-in ended

  // Sign-out never fails for the user, whatever is presented.
  for (const std::string& body : std::vector<std::string>{"", "not json", R"({"refreshToken":"unknown"})", R"({"refreshToken":5})", R"([1,2])",
                           R"({"refreshToken":")" + std::string(5000, 'x') + R"("})"}) {
    auto r = s.raw("POST", "/api/v1/auth/logout", body, "application/json", "bad.bearer.token");
    EXPECT_EQ(r.status, 204) << body;
  }
  refresh(s, "ent_merchant_bluebird", c2["refresh_token"], 200);
  EXPECT_GE(s.app().db->scalar_int("SELECT COUNT(*) FROM audit_logs WHERE action = 'user.sign_out'"), 3);
}

TEST(Auth, FailedSignInsAreThrottledPerAccountAndPerAddress) {
  TestServer s;
  s.app().cfg.sign_in_failures_per_account = 5;
  s.app().cfg.sign_in_failures_per_address = 12;
  auto attempt = [&](const std::string& company, const std::string& user, const std::string& password) {
    return s.call("POST", "/api/v1/auth/headless-login",
                  {{"companyName", company}, {"username", user}, {"password", password}, {"productId", "monetization"}});
  };
  // Eight clients guess the merchant's password at once.
  std::vector<int> statuses(8);
  {
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i)
      clients.emplace_back([&, i] { statuses[i] = attempt("Bluebird Games", "merchant", "guess-" + std::to_string(i)).status; });
    for (auto& t : clients) t.join();
  }
  for (int st : statuses) EXPECT_TRUE(st == 401 || st == 429) << st;
  // Now even the right password waits, with the time to wait.
  auto blocked = attempt("bluebird games", "merchant", "Merchant#2026");
  ASSERT_EQ(blocked.status, 429) << blocked.body;
  int wait = std::stoi(blocked.header("Retry-After"));
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 15 * 60);
  EXPECT_NE(blocked.data["message"].get<std::string>().find(std::to_string(wait)), std::string::npos);
  auto failed = std::count(statuses.begin(), statuses.end(), 401);
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM audit_logs WHERE action = 'user.sign_in_failed'"), failed);
  EXPECT_GE(s.app().db->scalar_int("SELECT COUNT(*) FROM audit_logs WHERE action = 'user.sign_in_throttled' AND resource_id = 'usr_merchant_bluebird'"), 1);

  // Other accounts still sign in from this address, until the address runs out of failures too
  // (unknown accounts count like known ones).
  EXPECT_EQ(attempt("Lumora Platform", "admin", "Platform#2026").status, 200);
  int st = 401;
  for (int i = 0; i < 12 && st == 401; ++i) st = attempt("Nobody Inc", "user" + std::to_string(i), "x").status;
  EXPECT_EQ(st, 429);
  EXPECT_EQ(attempt("Lumora Platform", "admin", "Platform#2026").status, 429);
}

TEST(Auth, PasswordHashingHoldsNoLockAndOldHashesAreUpgraded) {
  TestServer s;
  // The seeded hashes have a low cost; a good sign-in raises them to the configured one.
  s.app().cfg.password_iterations = 2000;
  s.login("Kite Retail", "advertiser", "Advertiser#2026");
  auto stored = [&](const std::string& id) {
    return s.app().db->query_one("SELECT password_hash FROM users WHERE id = ?", {P(id)}).value()["password_hash"].get<std::string>();
  };
  EXPECT_EQ(crypto::password_hash_cost(stored("usr_adv_kite")), 2000);
  EXPECT_FALSE(s.login("Kite Retail", "advertiser", "Advertiser#2026").empty());
  EXPECT_EQ(crypto::password_hash_cost(stored("usr_advertiser")), 1000);  // untouched until its own sign-in

  // A slow hash (seconds) being checked does not hold up other requests.
  std::string admin = s.as("platform");
  const std::string slow_hash = crypto::hash_password("Merchant#2026", 3000000);
  {
    std::lock_guard lk(s.app().db->mutex());
    s.app().db->run("UPDATE users SET password_hash = ? WHERE id = 'usr_merchant_bluebird'", {P(slow_hash)});
  }
  std::atomic<bool> signed_in{false};
  std::thread slow([&] {
    EXPECT_FALSE(s.login("Bluebird Games", "merchant", "Merchant#2026").empty());
    signed_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the sign-in start hashing
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, admin).status, 200);
  EXPECT_FALSE(signed_in.load()) << "the request waited for the sign-in's hashing";
  slow.join();
}
