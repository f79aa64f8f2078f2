// Bad input answers 4xx with a JSON message and changes nothing.
#include <thread>

#include "routing.hpp"
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Everything a refused request could have touched, as one comparable text.
std::string fingerprint(TestServer& s) {
  // Builds one text of everything a refused request could touch, so a test can compare it before
  // and after the request and see any change as a difference.
  std::string out;
  // Row counts catch inserts and deletes. Changes made in place to existing rows are caught by the
  // sums and status lists that follow.
  for (const char* t : {"withdrawals", "withdrawal_approvals", "accounts", "ad_units", "media_apps", "ad_spaces", "campaigns", "ad_groups",
                        "direct_ads", "creatives", "spend_ledger", "recharges", "open_api_keys", "webhooks", "alert_rules",
                        "alert_channel_routes", "mediation_rules", "column_templates", "report_templates", "integration_settings",
                        "vault_credentials", "notifications", "audit_logs", "placement_proposals", "refresh_tokens", "tickets"})
    out += std::string(t) + "=" + std::to_string(s.count(t)) + ";";
  auto& db = *s.app().db;
  // Each column gets its own weight, so money moved between columns of one row still changes the
  // total. For example, moving 1 micro from available to pending changes the sum by -3 + 5 = +2,
  // even though the row's plain total stays the same.
  out += "bal=" + std::to_string(db.scalar_int("SELECT COALESCE(SUM(available_micros*3+pending_micros*5+withdrawn_micros*7),0) FROM balances"));
  out += ";adv=" + std::to_string(db.scalar_int("SELECT COALESCE(SUM(available_micros*3+spent_micros*5),0) FROM advertiser_balances"));
  // The statuses are joined in id order, so the text is stable from one call to the next and
  // changes when any single withdrawal changes status.
  out += ";st=" + db.query("SELECT group_concat(status) AS s FROM (SELECT status FROM withdrawals ORDER BY id)")[0]["s"].get<std::string>();
  out += ";cr=" + db.query("SELECT group_concat(audit_status) AS s FROM (SELECT audit_status FROM creatives ORDER BY id)")[0]["s"].get<std::string>();
  // Allowed origins are part of the fingerprint so that a refused PATCH to a media app's origins
  // would show up if it wrote anything.
  out += ";mo=" + db.query("SELECT group_concat(allowed_origins) AS s FROM (SELECT allowed_origins FROM media_apps ORDER BY id)")[0]["s"].get<std::string>();
  return out;
}

// One request that the server must refuse, with the exact status it must answer.
struct Case {
  const char* name;
  const char* who;  // view, or "" for no token
  const char* method;
  std::string path;
  std::string body;
  // The expected status is exact, so a refusal with the wrong 4xx code also fails the test.
  int expect;
  // JSON is the default. The "wrong content type" case overrides it with text/plain to get 415.
  const char* content_type = "application/json";
};
}  // namespace

TEST(BadInput, RefusedRequestsAnswer4xxAndChangeNothing) {
  TestServer s;
  // Tokens for all four views are taken once, before any case runs. No sign-in then happens
  // between a case's two fingerprints, and sign-ins touch tables the fingerprint counts, such as
  // refresh_tokens.
  std::map<std::string, std::string> tok;
  for (auto v : {"platform", "agent", "merchant", "advertiser"}) tok[v] = s.as(v);
  // A valid range is spliced into the report queries so that the one bad field is the only reason
  // each of them is refused.
  const std::string range = R"("dateRange":{"from":"2026-01-01","to":"2026-01-31"})";
  // Each case breaks a single rule: shape (400), missing token (401), role or scope (403), unknown
  // or foreign record (404), state conflict (409), size (413) or media type (415). The cases run
  // in order against one server, so each one starts from the data the earlier ones left.
  const std::vector<Case> cases = {
      {"malformed JSON", "merchant", "POST", "/monetization/withdrawals", "{\"amount\":", 400},
      {"array body", "merchant", "POST", "/monetization/withdrawals", "[1,2]", 400},
      {"empty body", "merchant", "POST", "/monetization/withdrawals", "", 400},
      {"number where decimal text", "merchant", "POST", "/monetization/withdrawals", R"({"amount":12.5,"currency":"USD","payeeRole":"merchant"})", 400},
      {"missing currency", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"12.5","payeeRole":"merchant"})", 400},
      {"zero amount", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"0","currency":"USD","payeeRole":"merchant"})", 400},
      {"seven decimals", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"1.1234567","currency":"USD","payeeRole":"merchant"})", 400},
      {"more than available", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"999999","currency":"USD","payeeRole":"merchant"})", 409},
      {"someone else's role", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"1","currency":"USD","payeeRole":"agent"})", 403},
      {"unknown currency", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"1","currency":"EUR","payeeRole":"merchant"})", 404},
      {"wrong content type", "merchant", "POST", "/monetization/withdrawals", R"({"amount":"1","currency":"USD","payeeRole":"merchant"})", 415, "text/plain"},
      {"oversized body", "merchant", "POST", "/monetization/withdrawals", std::string(4 * 1024 * 1024, ' '), 413},
      {"unknown withdrawal", "platform", "POST", "/monetization/withdrawals/wd_nope/decision", R"({"status":"approved"})", 404},
      {"bad decision", "platform", "POST", "/monetization/withdrawals/wd_1001/decision", R"({"status":"paid"})", 400},
      {"final state", "platform", "POST", "/monetization/withdrawals/wd_1002/decision", R"({"status":"approved"})", 409},
      {"merchant decides", "merchant", "POST", "/monetization/withdrawals/wd_1001/decision", R"({"status":"approved"})", 403},
      {"no token", "", "GET", "/monetization/withdrawals", "", 401},
      {"unknown route", "platform", "GET", "/monetization/nothing-here", "", 404},
      {"unknown dimension", "agent", "POST", "/monetization/reports/query",
       R"({"groupByList":["password"],"metrics":["fee_received"],)" + range + "}", 400},
      {"reversed range", "agent", "POST", "/monetization/reports/query",
       R"({"groupByList":["date"],"metrics":["fee_received"],"dateRange":{"from":"2026-02-01","to":"2026-01-01"}})", 400},
      {"limit not a number", "agent", "POST", "/monetization/reports/query",
       R"({"groupByList":["date"],"metrics":["fee_received"],"limit":"ten",)" + range + "}", 400},
      {"unknown account", "merchant", "POST", "/monetization/ad-units",
       R"({"accountId":"acc_nope","network":"admob","name":"x","adFormat":"banner","typeOs":"web"})", 404},
      {"bad ad format", "merchant", "POST", "/monetization/ad-units",
       R"({"accountId":"acc_bluebird_admob","network":"admob","name":"x","adFormat":"popup","typeOs":"web"})", 400},
      {"sibling's account", "merchant", "POST", "/monetization/ad-units",
       R"({"accountId":"acc_dune_admob","network":"admob","name":"x","adFormat":"banner","typeOs":"web"})", 404},
      {"credential of another network", "merchant", "POST", "/monetization/accounts/link",
       R"({"network":"admob","vaultCredentialId":"vc_bluebird_applovin"})", 409},
      {"bad origin", "merchant", "PATCH", "/monetization/media-apps/app_1", R"({"allowedOrigins":["https://a.example/path"]})", 400},
      {"install on unknown store", "merchant", "GET", "/monetization/apps/amazon/install?shop=a.example", "", 404},
      {"install with bad shop", "merchant", "GET", "/monetization/apps/shopify/install?shop=evil.example%2F%40x", "", 400},
      {"unknown network in rule", "platform", "POST", "/monetization/mediation/rules", R"({"adUnitId":"unit_1","enabledNetworks":["nope"],"floorEcpm":null})", 404},
      {"floor not decimal", "platform", "POST", "/monetization/mediation/rules", R"({"adUnitId":"unit_1","enabledNetworks":["admob"],"floorEcpm":"1e3"})", 400},
      {"threshold not numeric", "merchant", "POST", "/monetization/alerts/rules",
       R"({"metric":"fee_received","op":"gt","threshold":"abc","windowSpec":"1d","channels":[],"enabled":true})", 400},
      {"enabled not boolean", "merchant", "POST", "/monetization/alerts/rules/ar_3/enabled", R"({"enabled":"false"})", 400},
      {"another's rule", "merchant", "POST", "/monetization/alerts/rules/ar_4/enabled", R"({"enabled":false})", 404},
      {"no scopes for key", "platform", "POST", "/monetization/open/api-keys", R"({"name":"k","scopes":[]})", 400},
      {"ftp webhook", "platform", "POST", "/monetization/open/webhooks", R"({"url":"ftp://x.example","events":["a.b"],"isActive":true})", 400},
      {"negative bid", "advertiser", "POST", "/monetization/dsp/campaigns", R"({"name":"x","bid":"-1","status":"draft"})", 400},
      {"self-approved creative", "advertiser", "POST", "/monetization/dsp/creatives", R"({"type":"image","materialRef":"x","auditStatus":"approved"})", 400},
      {"approved creative to review", "advertiser", "POST", "/monetization/dsp/creatives/cr_1/review", "", 409},
      {"bad spend date", "advertiser", "POST", "/monetization/dsp/spend/deduct",
       R"({"campaignId":"cmp_1","adGroupId":"ag_1","adId":"ad_1","spend":"1","date":"2026-02-30"})", 400},
      {"mismatched ad group", "advertiser", "POST", "/monetization/dsp/spend/deduct",
       R"({"campaignId":"cmp_2","adGroupId":"ag_1","adId":"ad_1","spend":"1","date":"2026-01-02"})", 409},
      {"other advertiser's campaign", "advertiser", "POST", "/monetization/dsp/ad-groups", R"({"campaignId":"cmp_3","name":"x","status":"active"})", 404},
      {"recharge in exponent", "advertiser", "POST", "/monetization/dsp/recharges", R"({"amount":"1e5","currency":"USD"})", 400},
      {"campaign status unknown", "advertiser", "POST", "/monetization/dsp/campaigns/cmp_2/status", R"({"status":"archived"})", 400},
      {"live campaign launched again", "advertiser", "POST", "/monetization/dsp/campaigns/cmp_1/status", R"({"status":"active"})", 409},
      {"draft campaign paused", "advertiser", "POST", "/monetization/dsp/campaigns/cmp_2/status", R"({"status":"paused"})", 409},
      {"other advertiser's campaign launched", "advertiser", "POST", "/monetization/dsp/campaigns/cmp_3/status", R"({"status":"paused"})", 404},
      {"merchant launches", "merchant", "POST", "/monetization/dsp/campaigns/cmp_2/status", R"({"status":"active"})", 403},
      {"column order 0", "merchant", "POST", "/monetization/column-templates", R"({"pageCode":"revenue_detail","columns":[{"key":"date","order":0}]})", 400},
      {"filters not an object", "merchant", "POST", "/monetization/report-templates", R"({"name":"x","pageCode":"revenue_detail","filters":[]})", 400},
      {"another user's template", "merchant", "DELETE", "/monetization/report-templates/rtp_1", "", 404},
      {"garbage refresh token", "", "POST", "/auth/refresh", R"({"organizationId":"ent_platform","refreshToken":"abc"})", 401},
      {"login without password", "", "POST", "/auth/headless-login", R"({"companyName":"Bluebird Games","username":"merchant","productId":"monetization"})", 400},
      {"ticket not hex", "", "POST", "/auth/launcher-handoff", R"({"ticket":"zz","productId":"monetization"})", 400},
      {"unknown notification", "merchant", "PATCH", "/notifications/ntf_nope/read", "", 404},
      {"audit offset text", "platform", "GET", "/audit-logs/unified?offset=abc", "", 400},
  };
  // The fingerprint is taken fresh for every case, so a change is blamed on the case that made it.
  for (const auto& c : cases) {
    std::string before = fingerprint(s);
    // An empty who sends no token at all. Checking only the first character is enough to tell that
    // it is empty.
    std::string token = *c.who ? tok[c.who] : "";
    // raw sends the body text as given, so malformed JSON, an empty body and a non-JSON content
    // type all reach the server unchanged. The paths in the cases leave out the /api/v1 prefix,
    // and it is added here.
    auto r = s.raw(c.method, "/api/v1" + c.path, c.body, c.content_type, token);
    // The body in the failure message is cut to 300 characters, because the oversized case would
    // otherwise print 4 MiB.
    EXPECT_EQ(r.status, c.expect) << c.name << ": " << r.body.substr(0, 300);
    // Every refusal, including 413, 415 and an unknown route, must come back as a JSON object with
    // a text message.
    EXPECT_TRUE(r.data.is_object() && r.data["message"].is_string()) << c.name << ": " << r.body.substr(0, 300);
    EXPECT_EQ(fingerprint(s), before) << c.name << " changed data";
  }
}

// Bytes that are not UTF-8 in a query value that an answer repeats still get a 4xx with a JSON
// message, and a decoding slip inside a handler answers a plain 400 without the library's text.
TEST(BadInput, AnswersNeverFailOnTheirOwnTextOrEchoLibraryErrors) {
  TestServer s;
  // %FF decodes to a byte that is not valid UTF-8, and the 404 message repeats that value.
  auto r = s.call("GET", "/api/v1/monetization/mediation/rules?ad_unit_id=a%FFb", nullptr, s.as("platform"));
  EXPECT_EQ(r.status, 404) << r.body;
  // The byte comes back as the replacement character U+FFFD, which is EF BF BD in UTF-8. The
  // literal is split before "b" because \xBDb would otherwise be read as a single hex escape.
  EXPECT_EQ(r.data["message"], "ad unit a\xEF\xBF\xBD" "b not found");

  // A separate server holds one route whose handler throws a JSON type error, because it asks for
  // a number as a string. This shows what route() answers when a handler slips while decoding.
  httplib::Server svr;
  // The route is given as /wrong-shape, but the request below reaches it under /api/v1, so route()
  // serves it under that prefix.
  route(svr, s.app(), Method::Get, "/wrong-shape", [](Ctx&) { return json{{"n", json(1).get<std::string>()}}; });
  // Binding to any port gives a free port and returns its number. Listening then runs on its own
  // thread, and the loop after it waits until the server is up before sending the request.
  int port = svr.bind_to_any_port("127.0.0.1");
  std::thread t([&] { svr.listen_after_bind(); });
  while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  auto slip = httplib::Client("127.0.0.1", port).Get("/api/v1/wrong-shape");
  // The server is stopped and its thread joined before any ASSERT. A failing ASSERT returns from
  // the test, and a thread left running and never joined would end the process.
  svr.stop();
  t.join();
  ASSERT_TRUE(slip);
  EXPECT_EQ(slip->status, 400);
  // The answer is a fixed message, not the JSON library's own error text.
  EXPECT_EQ(json::parse(slip->body)["message"], "invalid request: a field has the wrong type or shape");
}
