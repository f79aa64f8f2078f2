// Sign-in, token refresh with rotation, sign-out, refusal accounts, SSO and hand-off tickets.
#include <regex>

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

TEST(Auth, RefusalAccountsAndProductAccess) {
  TestServer s;
  json nl = s.login_body("Bluebird Games", "nolauncher", "Merchant#2026");
  for (auto& sc : nl["scopes"]) {
    EXPECT_NE(sc, "launcher:monetization:read");
    EXPECT_NE(sc, "platform:admin");
  }
  auto refused = s.call("GET", "/api/v1/platform/products/monetization/access", nullptr, nl["access_token"]);
  EXPECT_EQ(refused.status, 403);

  std::string blocked = s.login("Bluebird Games", "blocked", "Merchant#2026");
  auto r = s.call("GET", "/api/v1/platform/products/monetization/access", nullptr, blocked);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.data["message"], "当前账号未获授权使用此应用，请联系管理员单独授权。");

  for (std::string view : {"platform", "agent", "merchant", "advertiser"}) {
    auto ok = s.call("GET", "/api/v1/platform/products/monetization/access", nullptr, s.as(view));
    EXPECT_EQ(ok.status, 200) << view;
    EXPECT_EQ(ok.data["productId"], "monetization");
    EXPECT_EQ(ok.data["authorized"], true);
  }
}

TEST(Auth, SsoTicketIsSingleUse) {
  TestServer s;
  auto page = s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=lumora%3A%2F%2Fapp&slug=Bluebird%20Games&app=monetization");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form"), std::string::npos);
  EXPECT_EQ(s.call("GET", "/api/v1/auth/sso/feishu/authorize?returnTo=https%3A%2F%2Fevil.example&slug=Bluebird%20Games").status, 400);
  EXPECT_EQ(s.call("GET", "/api/v1/auth/sso/okta/authorize?returnTo=lumora%3A%2F%2Fapp&slug=x").status, 404);

  auto wrong = s.raw("POST", "/api/v1/auth/sso/feishu/consent",
                     "slug=Bluebird+Games&returnTo=lumora%3A%2F%2Fapp&email=finance%40bluebird.example&password=bad&decision=allow",
                     "application/x-www-form-urlencoded");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.header("Location"), "");

  auto ok = s.raw("POST", "/api/v1/auth/sso/feishu/consent",
                  "slug=Bluebird+Games&returnTo=lumora%3A%2F%2Fapp&email=finance%40bluebird.example&password=Merchant%232026&decision=allow",
                  "application/x-www-form-urlencoded");
  ASSERT_EQ(ok.status, 302) << ok.body;
  std::string loc = ok.header("Location");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(loc, m, std::regex("^lumora://app/sso/result\\?ok=1&ticket=([0-9a-f]{40})&"))) << loc;
  std::string ticket = m[1];
  auto first = s.call("POST", "/api/v1/auth/sso/exchange", {{"ticket", ticket}, {"productId", "monetization"}});
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.data["org_id"], "ent_merchant_bluebird");
  EXPECT_EQ(first.data["email"], "finance@bluebird.example");
  auto second = s.call("POST", "/api/v1/auth/sso/exchange", {{"ticket", ticket}, {"productId", "monetization"}});
  EXPECT_EQ(second.status, 401);

  auto unknown = s.raw("POST", "/api/v1/auth/sso/feishu/consent",
                       "slug=Bluebird+Games&returnTo=lumora%3A%2F%2Fapp&email=nobody%40bluebird.example&password=x&decision=allow",
                       "application/x-www-form-urlencoded");
  EXPECT_EQ(unknown.status, 302);
  EXPECT_NE(unknown.header("Location").find("reason=not_found"), std::string::npos);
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
