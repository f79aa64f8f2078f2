// Bounded lists, per-owner caps on kept objects, and signed avatar addresses.
#include <string>

#include "avatar_address.hpp"
#include "test_support.hpp"

namespace lumora::test {
namespace {

// Copies one seeded row `copies` times under new ids (and, for grouped lists, a new group key),
// so a list has far more rows than any answer may carry.
void bloat(TestServer& s, const std::string& table, const std::string& seed_id, int copies, const std::string& vary = "") {
  // All copies are written inside one transaction.
  Db& db = *s.app().db;
  Tx tx(db);
  // Any leftover copy table is dropped first, since the same server calls this function once for
  // each case.
  db.exec_script("DROP TABLE IF EXISTS temp.cp");
  // SELECT * keeps the table's column order, so the later INSERT ... SELECT * lines up column for
  // column.
  db.run("CREATE TEMP TABLE cp AS SELECT * FROM " + table + " WHERE id = ?", {P(seed_id)});
  ASSERT_EQ(db.scalar_int("SELECT COUNT(*) FROM temp.cp"), 1) << table << " has no row " << seed_id;
  // The same temporary row is rewritten and inserted on each pass, giving ids seed_copy0 to
  // seed_copy599 for 600 copies.
  for (int i = 0; i < copies; ++i) {
    std::string id = seed_id + "_copy" + std::to_string(i);
    // When vary is set, that column becomes "9" followed by 1000+i, so copy 0 gets "91000" and
    // copy 599 gets "91599", each a group of its own.
    db.run("UPDATE temp.cp SET id = ?" + (vary.empty() ? std::string() : ", " + vary + " = ?"),
           vary.empty() ? Params{P(id)} : Params{P(id), P("9" + std::to_string(1000 + i))});
    db.run("INSERT INTO " + table + " SELECT * FROM temp.cp");
  }
  db.exec_script("DROP TABLE temp.cp");
  tx.commit();
}

// After 600 extra rows, each list must return its default size when no limit is given, honour a
// small limit, clamp a huge one to 500 and refuse one that is not a number.
TEST(Limits, ListsHonourLimitWithDefaultAndCap) {
  struct Case {
    const char* path;
    const char* table;
    const char* seed_id;
    const char* vary;  // column that must differ for a copy to be a row of its own
    // The number of rows returned when no limit is passed.
    std::size_t default_size;
  };
  const Case cases[] = {
      {"/api/v1/monetization/report-templates", "report_templates", "rtp_1", "", 200},
      {"/api/v1/monetization/column-templates", "column_templates", "ctp_1", "", 200},
      {"/api/v1/monetization/alerts/rules", "alert_rules", "ar_1", "", 100},
      {"/api/v1/monetization/open/api-keys", "open_api_keys", "key_1", "", 100},
      {"/api/v1/monetization/open/webhooks", "webhooks", "wh_1", "", 100},
      {"/api/v1/monetization/integration-settings", "integration_settings", "is_1", "", 100},
      {"/api/v1/monetization/settlements/monthly-board", "settlement_lines", "", "period", 100},
  };
  // One server serves all cases; each case bloats a different table.
  TestServer s;
  std::string p = s.as("platform");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // An empty seed_id means any existing row of the table will do as the seed.
    std::string seed = *c.seed_id ? c.seed_id : s.app().db->query_one("SELECT id FROM " + std::string(c.table) + " LIMIT 1")->at("id").get<std::string>();
    bloat(s, c.table, seed, 600, c.vary);
    auto all = s.call("GET", c.path, nullptr, p);
    ASSERT_EQ(all.status, 200) << all.body;
    ASSERT_TRUE(all.data.is_array());
    EXPECT_EQ(all.data.size(), c.default_size);
    EXPECT_EQ(s.call("GET", std::string(c.path) + "?limit=3", nullptr, p).data.size(), 3u);
    // A limit above the cap is clamped to 500 rather than refused.
    EXPECT_EQ(s.call("GET", std::string(c.path) + "?limit=100000", nullptr, p).data.size(), 500u);
    EXPECT_EQ(s.call("GET", std::string(c.path) + "?limit=abc", nullptr, p).status, 400);
  }
}

TEST(Limits, CreatePastTheCapIsRefusedAndWritesNothing) {
  struct Case {
    const char* name;
    const char* view;
    const char* path;
    json body;
    // A pointer to the Caps member to lower; both integration cases use integration_settings
    // because credentials are counted in the same table.
    int Config::Caps::*cap;
    const char* table;
    const char* owned;  // the owner's rows that count
    const char* free;   // DELETE path prefix that releases a slot, or ""
  };
  const json rtpl = {{"name", "View"}, {"pageCode", "revenue_detail"}, {"filters", {{"groupByList", {"date"}}, {"metrics", {"fee_received"}}}}};
  const json ctpl = {{"pageCode", "revenue_detail"}, {"columns", {{{"key", "date"}, {"order", 1}}}}};
  const json rule = {{"metric", "fee_received"}, {"op", "gt"}, {"threshold", "1"}, {"windowSpec", "1d"}, {"channels", {"inapp"}}, {"enabled", true}};
  const json key = {{"name", "k"}, {"scopes", {"monetization:revenue:read"}}};
  const json hook = {{"url", "https://hooks.partner.example/x"}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}};
  const json setting = {{"ownerType", "platform"}, {"network", "admob"}, {"credentialRef", "vc_platform_admob"}, {"enabled", true}};
  const json cred = {{"ownerType", "platform"}, {"network", "aggregator_x"}, {"apiKey", "k"}, {"enabled", true},
                     {"metadata", {{"reportEndpoint", "https://agg.example/r"}}}};
  const Case cases[] = {
      {"report templates", "merchant", "/api/v1/monetization/report-templates", rtpl, &Config::Caps::report_templates, "report_templates",
       "user_id = 'usr_merchant_bluebird'", "/api/v1/monetization/report-templates/"},
      {"column templates", "merchant", "/api/v1/monetization/column-templates", ctpl, &Config::Caps::column_templates, "column_templates",
       "user_id = 'usr_merchant_bluebird'", "/api/v1/monetization/column-templates/"},
      {"alert rules", "merchant", "/api/v1/monetization/alerts/rules", rule, &Config::Caps::alert_rules, "alert_rules",
       "enterprise_id = 'ent_merchant_bluebird'", ""},
      {"API keys", "platform", "/api/v1/monetization/open/api-keys", key, &Config::Caps::api_keys, "open_api_keys",
       "enterprise_id = 'ent_platform' AND revoked_at IS NULL", "/api/v1/monetization/open/api-keys/"},
      {"webhooks", "platform", "/api/v1/monetization/open/webhooks", hook, &Config::Caps::webhooks, "webhooks",
       "enterprise_id = 'ent_platform'", "/api/v1/monetization/open/webhooks/"},
      {"integration settings", "platform", "/api/v1/monetization/integration-settings", setting, &Config::Caps::integration_settings,
       "integration_settings", "enterprise_id = 'ent_platform'", ""},
      {"integration credentials", "platform", "/api/v1/monetization/integration-settings/credentials", cred,
       &Config::Caps::integration_settings, "integration_settings", "enterprise_id = 'ent_platform'", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh server, so its lowered cap and the rows it creates cannot affect the
    // next case.
    TestServer s;
    std::string t = s.as(c.view);
    const int cap = 4;
    // The cap is lowered at runtime through the member pointer.
    s.app().cfg.caps.*c.cap = cap;
    // Only the owner's rows matching the clause are counted; for API keys, revoked keys are
    // excluded.
    auto owned = [&] { return s.app().db->scalar_int(std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE " + c.owned); };
    // If the seed already filled the cap, the loop would never run and last_id would stay empty.
    ASSERT_LT(owned(), cap) << "the seed already fills the cap";
    std::string last_id;
    // Creates objects until the owner holds exactly the cap.
    while (owned() < cap) {
      auto r = s.call("POST", c.path, c.body, t);
      ASSERT_EQ(r.status, 201) << r.body;
      last_id = r.data["id"];
    }
    // The refused create must add no row, no audit entry and no vault credential.
    const long long rows = s.count(c.table), audits = s.count("audit_logs"), vault = s.count("vault_credentials");
    auto refused = s.call("POST", c.path, c.body, t);
    EXPECT_EQ(refused.status, 409);
    // The message must contain the cap of 4 that was set above.
    EXPECT_NE(refused.data.value("message", "").find("at most 4"), std::string::npos) << refused.body;
    EXPECT_EQ(s.count(c.table), rows);
    EXPECT_EQ(s.count("audit_logs"), audits);
    EXPECT_EQ(s.count("vault_credentials"), vault);
    // A revoked or deleted object frees its place.
    if (*c.free) {
      // Deleting the last created object must let exactly one more create succeed.
      ASSERT_EQ(s.call("DELETE", c.free + last_id, nullptr, t).status, 204);
      EXPECT_EQ(s.call("POST", c.path, c.body, t).status, 201);
    }
  }
}

TEST(Limits, CapsCountPerOwner) {
  // One merchant at its cap leaves another owner free to create.
  TestServer s;
  s.app().cfg.caps.report_templates = 1;
  const json body = {{"name", "View"}, {"pageCode", "revenue_detail"}, {"filters", {{"groupByList", {"date"}}, {"metrics", {"fee_received"}}}}};
  std::string m = s.as("merchant"), p = s.as("platform");
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/report-templates", body, m).status, 409);  // holds rtp_2
  // The admin also holds one template, rtp_1, so the platform is at its cap too until that
  // template is deleted.
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM report_templates WHERE user_id = 'usr_admin'"), 1);
  EXPECT_EQ(s.call("DELETE", "/api/v1/monetization/report-templates/rtp_1", nullptr, p).status, 204);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/report-templates", body, p).status, 201);
}

// ---- avatars ----

std::string upload_png(TestServer& s, const std::string& token) {
  // A PNG signature followed by 64 filler bytes.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x01');
  // The multipart upload is posted directly with httplib to the test server's port.
  httplib::Client cli("127.0.0.1", s.port());
  httplib::MultipartFormDataItems items = {{"file", png, "avatar.png", "image/png"}};
  auto r = cli.Post("/api/v1/users/me/avatar", {{"Authorization", "Bearer " + token}}, items);
  EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  // An empty string stands for a failed upload, which the callers check for.
  return r ? json::parse(r->body)["avatarUrl"].get<std::string>() : "";
}

// Strips the scheme, host and port so the path can be sent through s.call; the url must contain
// "/api/v1/", or substr throws std::out_of_range.
std::string path_of(const std::string& url) { return url.substr(url.find("/api/v1/")); }

// Returns the text after "k=" up to the next '&' or the end of the url; with "?v=3&exp=99&sig=ab"
// and k "exp" it returns "99", and an absent key gives "".
std::string query_value(const std::string& url, const std::string& k) {
  auto at = url.find(k + "=");
  if (at == std::string::npos) return "";
  at += k.size() + 1;
  return url.substr(at, url.find('&', at) - at);
}

TEST(Limits, AvatarAddressesAreSignedAndLapse) {
  TestServer s;
  std::string m = s.as("merchant");
  std::string url = upload_png(s, m);
  ASSERT_FALSE(url.empty());
  const std::string uid = "usr_merchant_bluebird";
  // rfind(prefix, 0) == 0 checks that the url starts with this server's avatar address for the
  // user.
  EXPECT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(s.port()) + "/api/v1/avatars/" + uid + "?", 0), 0u) << url;

  // The handed-out address loads, from the upload answer and from users/me.
  auto pic = s.call("GET", path_of(url));
  EXPECT_EQ(pic.status, 200);
  EXPECT_EQ(pic.header("Content-Type"), "image/png");
  std::string me_url = s.call("GET", "/api/v1/users/me", nullptr, m).data["avatarUrl"];
  EXPECT_EQ(s.call("GET", path_of(me_url)).status, 200);

  const std::string v = query_value(url, "v"), exp = query_value(url, "exp"), sig = query_value(url, "sig");
  std::string flipped = sig;
  // Switching the first character between '0' and '1' always changes the signature by exactly one
  // character.
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  const std::string base = "/api/v1/avatars/" + uid;
  // A path signed the right way whose lapse time was a day ago, so only the lapse can make the
  // server refuse it.
  const std::string lapsed = signed_avatar_path(s.app(), uid, v, now_s() - 24 * 3600);
  const std::string refused[] = {
      base,                                                                               // the guessable address
      base + "?v=" + v + "&exp=" + exp,                                                   // no signature
      base + "?v=" + v + "&exp=" + exp + "&sig=" + flipped,                               // tampered signature
      base + "?v=" + v + "&exp=" + std::to_string(std::stoll(exp) + 3600) + "&sig=" + sig,  // stretched lapse time
      "/api/v1/avatars/usr_admin?v=" + v + "&exp=" + exp + "&sig=" + sig,                 // another user's picture
      lapsed,                                                                             // signed, but lapsed
  };
  // Each bad address must be refused and must not be served as the image.
  for (const auto& path : refused) {
    auto r = s.call("GET", path);
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_NE(r.header("Content-Type"), "image/png") << path;
  }

  // A preset is a public image and is handed out as it is.
  const std::string preset = "https://img.example/a.png";
  ASSERT_EQ(s.call("POST", "/api/v1/users/me/avatar/preset", {{"presetUrl", preset}}, m).status, 200);
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, m).data["avatarUrl"], preset);
  // After the switch to a preset, the old signed address answers 404 rather than 403, because the
  // uploaded picture itself was removed.
  EXPECT_EQ(s.call("GET", path_of(url)).status, 404);  // the upload is gone
}

TEST(Limits, EveryUploadGetsANewAddress) {
  TestServer s;
  std::string m = s.as("merchant");
  std::string first = upload_png(s, m), second = upload_png(s, m);
  // Each upload gets its own v value, so an earlier upload's address differs from a later one's,
  // and users/me hands out the latest.
  EXPECT_NE(query_value(first, "v"), query_value(second, "v"));
  EXPECT_EQ(s.call("GET", "/api/v1/users/me", nullptr, m).data["avatarUrl"], second);
}

}  // namespace
}  // namespace lumora::test
