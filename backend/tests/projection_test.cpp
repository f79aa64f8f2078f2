// Role projection: platform sees all, an agent its subtree, a merchant itself, an advertiser its own campaigns.
#include <map>
#include <set>

#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Collects the string under `key` from each element of `list` into a set, so comparisons ignore
// order and repeats. A non-string value makes `get<std::string>` throw.
std::set<std::string> ids(const json& list, const std::string& key = "id") {
  std::set<std::string> out;
  for (auto& e : list) out.insert(e[key].get<std::string>());
  return out;
}
// Queries the estimated-basis report for the 30 days ending yesterday, with up to 100 rows, as the
// holder of `tok`. A non-200 reply is recorded with `EXPECT` rather than `ASSERT`, so the test
// goes on and reads whatever data came back.
json report(TestServer& s, const std::string& tok, std::vector<std::string> by, std::vector<std::string> metrics) {
  auto r = s.call("POST", "/api/v1/monetization/reports/query",
                  {{"groupByList", by}, {"metrics", metrics}, {"dateRange", {{"from", add_days(today_utc(), -30)}, {"to", add_days(today_utc(), -1)}}},
                   {"revenueBasis", "estimated"}, {"limit", 100}},
                  tok);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.data;
}
}  // namespace

TEST(Projection, AgentSeesOnlyItsSubtree) {
  TestServer s;
  std::string agent = s.as("agent");
  auto wds = ids(s.call("GET", "/api/v1/monetization/withdrawals?limit=50", nullptr, agent).data);
  EXPECT_TRUE(wds.count("wd_1001"));  // its merchant
  EXPECT_TRUE(wds.count("wd_1006"));  // its sub-agent
  EXPECT_TRUE(wds.count("wd_1003"));  // itself
  EXPECT_FALSE(wds.count("wd_1005"));  // a sibling agent's merchant

  // Two of the three requested metrics are ones an agent may not see. The request still succeeds
  // (the helper checks for 200), and those metrics are dropped from each row rather than refused.
  json rep = report(s, agent, {"downstream_merchant"}, {"gross_revenue", "fee_received", "platform_margin"});
  std::set<std::string> merchants;
  for (auto& r : rep["rows"]) {
    merchants.insert(r["downstream_merchant"]);
    EXPECT_FALSE(r.contains("gross_revenue"));
    EXPECT_FALSE(r.contains("platform_margin"));
  }
  // Merchants are grouped by display name: Bluebird sits directly under the agent, and Coral sits
  // under its sub-agent.
  EXPECT_EQ(merchants, (std::set<std::string>{"Bluebird Games", "Coral Reader"}));
  // The projection's column list must also leave out the hidden metric, not only the row objects.
  for (auto& c : rep["projection"]["columns"]) EXPECT_NE(c, "gross_revenue");

  // Each downline row's payee must be the agent itself, its sub-agent, or one of the two merchants
  // in its subtree.
  auto down = s.call("GET", "/api/v1/monetization/downline", nullptr, agent).data;
  ASSERT_FALSE(down["rows"].empty());
  for (auto& r : down["rows"]) {
    std::string payee = r["payee_enterprise_id"];
    EXPECT_TRUE(payee == "ent_agent_north" || payee == "ent_agent_north_east" || payee == "ent_merchant_bluebird" ||
                payee == "ent_merchant_coral")
        << payee;
    EXPECT_FALSE(r.contains("gross_revenue"));
  }
  // The agent's ad units are exactly the four belonging to merchants in its subtree.
  auto units = ids(s.call("GET", "/api/v1/monetization/ad-units?limit=50", nullptr, agent).data);
  EXPECT_EQ(units, (std::set<std::string>{"unit_1", "unit_2", "unit_3", "unit_4"}));
  // A sibling's withdrawal is invisible, and deciding needs the platform.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/wd_1001/decision", {{"status", "approved"}}, agent).status, 403);
}

TEST(Projection, MerchantSeesOnlyItself) {
  TestServer s;
  std::string m = s.as("merchant");
  // Without a limit parameter, the merchant's list holds only its own two withdrawals.
  EXPECT_EQ(ids(s.call("GET", "/api/v1/monetization/withdrawals", nullptr, m).data), (std::set<std::string>{"wd_1001", "wd_1002"}));
  EXPECT_EQ(ids(s.call("GET", "/api/v1/monetization/ad-units", nullptr, m).data), (std::set<std::string>{"unit_1", "unit_2"}));
  EXPECT_EQ(ids(s.call("GET", "/api/v1/monetization/media-apps", nullptr, m).data), (std::set<std::string>{"app_1"}));
  // Balances hold a single entry, keyed by the merchant's own enterprise.
  auto bal = s.call("GET", "/api/v1/monetization/withdrawals/balances", nullptr, m).data;
  ASSERT_EQ(bal.size(), 1u);
  EXPECT_EQ(bal[0]["enterpriseId"], "ent_merchant_bluebird");
  // `gross_revenue` is asked for on purpose, so the loop below can prove it is stripped from the
  // merchant's rows.
  json rep = report(s, m, {"ad_unit"}, {"fee_received", "gross_revenue"});
  for (auto& r : rep["rows"]) {
    EXPECT_TRUE(r["ad_unit"] == "unit_1" || r["ad_unit"] == "unit_2");
    EXPECT_FALSE(r.contains("gross_revenue"));
  }
  // Another merchant's objects answer 404, not their data.
  EXPECT_EQ(s.call("PATCH", "/api/v1/monetization/media-apps/app_2", {{"allowedOrigins", {"https://x.example"}}}, m).status, 404);
  // A mediation-rule lookup for a unit the merchant doesn't own also answers 404.
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/mediation/rules?ad_unit_id=unit_5", nullptr, m).status, 404);
}

TEST(Projection, AdvertiserCannotReadSupplyData) {
  TestServer s;
  std::string a = s.as("advertiser");
  // Each supply-side listing must refuse the advertiser with 403 and carry a string message,
  // rather than returning an empty list.
  for (std::string p : {"/api/v1/monetization/ad-units", "/api/v1/monetization/accounts", "/api/v1/monetization/downline",
                        "/api/v1/monetization/withdrawals", "/api/v1/monetization/media-apps", "/api/v1/monetization/networks",
                        "/api/v1/audit-logs/unified"}) {
    auto r = s.call("GET", p, nullptr, a);
    EXPECT_EQ(r.status, 403) << p;
    EXPECT_TRUE(r.data["message"].is_string());
  }
  // The report itself stays open to the advertiser, but the view is marked "advertiser" and the
  // rows come from its own delivery.
  json rep = report(s, a, {"network", "ad_unit"}, {"gross_revenue", "fee_received", "quantity_show", "quantity_click"});
  EXPECT_EQ(rep["projection"]["view"], "advertiser");
  ASSERT_FALSE(rep["rows"].empty());
  // Its net amount is its own delivery spend, never supply revenue, so net per thousand impressions is its eCPM.
  json spend = s.app().db->query(
      "SELECT SUM(spend) AS s, SUM(impressions) AS i FROM delivery_rows WHERE advertiser_id = 'ent_adv_brightwave' AND date BETWEEN ? AND ?",
      {P(add_days(today_utc(), -30)), P(add_days(today_utc(), -1))});
  // The aggregate query yields exactly one row, holding the spend and impression sums for the same
  // 30-day window as `report`.
  ASSERT_EQ(spend.size(), 1u);
  // `net` accumulates `fee_received` and `shown` accumulates `quantity_show` over every report
  // row, for comparison with the delivery sums.
  double net = 0, shown = 0;
  for (auto& r : rep["rows"]) {
    EXPECT_FALSE(r.contains("gross_revenue"));
    EXPECT_GT(r["quantity_show"].get<long long>(), 0);
    net += r["fee_received"].get<double>();
    shown += r["quantity_show"].get<double>();
  }
  EXPECT_GT(net, 0);
  // A small tolerance, because the row amounts are summed as doubles in a different order from the
  // SQL `SUM`.
  EXPECT_NEAR(net, spend[0]["s"].get<double>(), 1e-4);
  // Impression counts are whole numbers, so the totals must match exactly.
  EXPECT_EQ(shown, spend[0]["i"].get<double>());
  EXPECT_EQ(ids(s.call("GET", "/api/v1/monetization/dsp/campaigns", nullptr, a).data), (std::set<std::string>{"cmp_1", "cmp_2"}));
  auto bals = s.call("GET", "/api/v1/monetization/dsp/balances", nullptr, a).data;
  ASSERT_EQ(bals.size(), 1u);
  EXPECT_EQ(bals[0]["advertiser_id"], "ent_adv_brightwave");
}

TEST(Projection, PlatformSeesEverything) {
  TestServer s;
  std::string p = s.as("platform");
  auto wds = ids(s.call("GET", "/api/v1/monetization/withdrawals?limit=50", nullptr, p).data);
  // `wd_1005` belongs to the sibling agent's merchant, which the agent test expects to be hidden;
  // here the platform must see it too.
  EXPECT_TRUE(wds.count("wd_1005") && wds.count("wd_1001") && wds.count("wd_1003"));
  json rep = report(s, p, {"network"}, {"gross_revenue", "platform_margin"});
  ASSERT_FALSE(rep["rows"].empty());
  // The platform's rows keep `gross_revenue`, unlike every other role's.
  EXPECT_TRUE(rep["rows"][0].contains("gross_revenue"));
  EXPECT_EQ(ids(s.call("GET", "/api/v1/monetization/dsp/campaigns", nullptr, p).data).size(), 3u);
}

// The mediation ranking sums the caller's own subtree: a merchant's figures are its own rows,
// the platform's are everyone's.
TEST(Projection, MediationRankingSumsOnlyTheCallersSubtree) {
  TestServer s;
  // The same 30-days-to-yesterday window that `report` uses.
  std::string from = add_days(today_utc(), -30), to = add_days(today_utc(), -1);
  // Maps each network in the ranking to its request count; a network listed twice would keep only
  // its last value.
  auto ranking = [&](const std::string& tok) {
    auto r = s.call("GET", "/api/v1/monetization/mediation/ranking?ad_unit_id=unit_1&from=" + from + "&to=" + to, nullptr, tok);
    EXPECT_EQ(r.status, 200) << r.body;
    std::map<std::string, std::int64_t> requests;
    for (auto& row : r.data) requests[row["network"]] = row["requests"].get<std::int64_t>();
    return requests;
  };
  // The expected figure for a network within an owner. An empty owner makes `? = ''` true, which
  // drops the enterprise condition and sums every enterprise. There is no `ad_unit` condition, so
  // this is the network's whole total for that owner, not unit_1's share.
  auto summed = [&](const std::string& network, const std::string& owner) {
    return s.app().db->scalar_int(
        "SELECT SUM(requests) FROM report_rows WHERE network = ? AND date BETWEEN ? AND ? AND (? = '' OR enterprise_id = ?)",
        {P(network), P(from), P(to), P(owner), P(owner)});
  };
  auto own = ranking(s.as("merchant"));
  ASSERT_EQ(own.size(), 2u);  // unit_1's rule enables admob, applovin and unity; Bluebird has no unity rows
  // Only the two networks Bluebird has rows for are checked against Bluebird's own sums.
  for (const char* net : {"admob", "applovin"}) EXPECT_EQ(own[net], summed(net, "ent_merchant_bluebird")) << net;
  auto all = ranking(s.as("platform"));
  ASSERT_EQ(all.size(), 3u);
  for (const char* net : {"admob", "applovin", "unity"}) EXPECT_EQ(all[net], summed(net, "")) << net;
  // Admob's platform figure must exceed the merchant's, so the merchant's number cannot be the
  // unscoped total.
  EXPECT_GT(all["admob"], own["admob"]);
}
