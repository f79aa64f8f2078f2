// Direct-sold campaigns: launching and pausing decide which campaign fills and which spends;
// recharges are bounded and say that no payment was collected.
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

TEST(Dsp, LaunchAndPauseDecideDirectFill) {
  TestServer s;
  std::string a = s.as("advertiser"), p = s.as("platform");
  auto cmp = s.call("POST", "/api/v1/monetization/dsp/campaigns", {{"name", "Launch"}, {"bid", "90"}, {"status", "draft"}}, a);
  ASSERT_EQ(cmp.status, 201) << cmp.body;
  std::string cid = cmp.data["id"];
  auto grp = s.call("POST", "/api/v1/monetization/dsp/ad-groups", {{"campaignId", cid}, {"name", "All"}, {"status", "active"}}, a);
  ASSERT_EQ(grp.status, 201);
  auto ad = s.call("POST", "/api/v1/monetization/dsp/ads", {{"adGroupId", grp.data["id"]}, {"creativeId", "cr_1"}, {"landingUrl", "https://b.example"}, {"status", "active"}}, a);
  ASSERT_EQ(ad.status, 201);
  const json fill_req = {{"adUnitId", "unit_1"}, {"country", "US"}, {"ts", now_iso()}};
  auto filled_by = [&] { return s.call("POST", "/api/v1/monetization/dsp/direct-fill", fill_req, a).data["id"]; };
  const std::string base = "/api/v1/monetization/dsp/campaigns/" + cid + "/status";

  // A draft never delivers; once live it outbids the seeded campaigns; paused it stops again.
  EXPECT_NE(filled_by(), ad.data["id"]);
  EXPECT_EQ(s.call("POST", base, {{"status", "paused"}}, a).status, 409);  // a draft is launched, not paused
  auto live = s.call("POST", base, {{"status", "active"}}, a);
  ASSERT_EQ(live.status, 200) << live.body;
  EXPECT_EQ(live.data["status"], "active");
  EXPECT_EQ(filled_by(), ad.data["id"]);
  auto again = s.call("POST", base, {{"status", "active"}}, a);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.data["message"], "a active campaign cannot become active");
  EXPECT_EQ(s.call("POST", base, {{"status", "paused"}}, a).data["status"], "paused");
  EXPECT_NE(filled_by(), ad.data["id"]);
  EXPECT_EQ(s.call("POST", base, {{"status", "active"}}, p).data["status"], "active");  // the platform may relaunch

  auto audit = s.call("GET", "/api/v1/audit-logs/unified?limit=100&resourceType=mon_dsp_campaigns", nullptr, p).data;
  int steps = 0;
  for (auto& e : audit["data"])
    if (e["resourceId"] == cid && e["action"] == "campaign.status") ++steps;
  EXPECT_EQ(steps, 3);  // launch, pause, relaunch; refusals leave no trace
}

// A recharge is bounded, the balance it lands on can never leave a 64-bit count of micros, and
// its answer says the balance was credited without any payment being taken.
TEST(Dsp, RechargesAreBoundedAndBalancesCannotOverflow) {
  TestServer s;
  std::string a = s.as("advertiser");
  auto recharge = [&](const std::string& amount) {
    return s.call("POST", "/api/v1/monetization/dsp/recharges", {{"amount", amount}, {"currency", "USD"}}, a);
  };
  auto too_big = recharge("1000000000.000001");
  EXPECT_EQ(too_big.status, 400);
  EXPECT_EQ(too_big.data["message"], "amount must be at most 1000000000.000000 per recharge");

  // Close to the ceiling: one more recharge is refused and nothing moves.
  s.app().db->run("UPDATE advertiser_balances SET available_micros = ? WHERE advertiser_id = 'ent_adv_brightwave' AND currency = 'USD'",
                  {P(std::int64_t{999'999'999'999'000'000})});
  long long recharges = s.count("recharges");
  auto over = recharge("1.000001");
  EXPECT_EQ(over.status, 400);
  EXPECT_NE(over.data["message"].get<std::string>().find("at most 1000000000000.000000 USD"), std::string::npos) << over.body;
  EXPECT_EQ(s.count("recharges"), recharges);
  auto fits = recharge("1");
  ASSERT_EQ(fits.status, 201) << fits.body;
  EXPECT_EQ(fits.data["available_amount"], "1000000000000.000000");
  EXPECT_EQ(fits.data["status"], "succeeded");  // kept for existing callers
  EXPECT_EQ(fits.data["paymentChannel"], "none");
  EXPECT_EQ(fits.data["note"], "credited without payment: the reference backend has no payment channel");
  EXPECT_EQ(recharge("0.000001").status, 400);
}

// Direct fill finds units of the caller's own subtree or units on sale; a unit that is switched off
// or not yet approved is unknown to an advertiser.
TEST(Dsp, DirectFillLooksUpOnlyUnitsTheCallerMayFill) {
  TestServer s;
  std::string a = s.as("advertiser"), p = s.as("platform");
  auto fill = [&](const std::string& unit, const std::string& tok) {
    return s.call("POST", "/api/v1/monetization/dsp/direct-fill", {{"adUnitId", unit}, {"ts", now_iso()}}, tok);
  };
  EXPECT_EQ(fill("unit_1", a).status, 200);
  s.app().db->run("UPDATE ad_units SET enabled = 0 WHERE id = 'unit_3'");
  s.app().db->run("UPDATE ad_units SET audit_status = 'pending' WHERE id = 'unit_4'");
  for (const char* unit : {"unit_3", "unit_4", "unit_nope"}) {
    auto r = fill(unit, a);
    EXPECT_EQ(r.status, 404) << unit;
    EXPECT_EQ(r.data["message"], std::string("ad unit ") + unit + " not found");
  }
  EXPECT_EQ(fill("unit_3", p).status, 200);  // the platform's subtree holds every unit
}

// Only a live campaign, ad group and ad spend, and only for today or the 7 days before it (UTC).
TEST(Dsp, OnlyLiveAdsSpendAndOnlyForRecentDays) {
  TestServer s;
  std::string a = s.as("advertiser");
  const std::string today = today_utc();
  const std::string bad_date = "date must be today or one of the 7 days before it (UTC; today is " + today + ")";
  struct Case { const char* campaign; const char* group; const char* ad; std::string date; int status; std::string message; };
  const Case cases[] = {
      {"draft", "active", "active", today, 409, "only an active campaign spends (cmp_1: draft)"},
      {"paused", "active", "active", today, 409, "only an active campaign spends (cmp_1: paused)"},
      {"active", "paused", "active", today, 409, "only an active ad group spends (ag_1: paused)"},
      {"active", "active", "paused", today, 409, "only an active ad spends (ad_1: paused)"},
      {"active", "active", "active", "1900-01-01", 400, bad_date},
      {"active", "active", "active", add_days(today, 1), 400, bad_date},
      {"active", "active", "active", add_days(today, -8), 400, bad_date},
      {"active", "active", "active", add_days(today, -7), 201, ""},
      {"active", "active", "active", today, 201, ""},
  };
  for (const auto& c : cases) {
    s.app().db->run("UPDATE campaigns SET status = ? WHERE id = 'cmp_1'", {P(c.campaign)});
    s.app().db->run("UPDATE ad_groups SET status = ? WHERE id = 'ag_1'", {P(c.group)});
    s.app().db->run("UPDATE direct_ads SET status = ? WHERE id = 'ad_1'", {P(c.ad)});
    long long ledger = s.count("spend_ledger");
    json before = s.call("GET", "/api/v1/monetization/dsp/balances", nullptr, a).data[0];
    auto r = s.call("POST", "/api/v1/monetization/dsp/spend/deduct",
                    {{"campaignId", "cmp_1"}, {"adGroupId", "ag_1"}, {"adId", "ad_1"}, {"spend", "1"}, {"date", c.date}}, a);
    std::string what = std::string(c.campaign) + "/" + c.group + "/" + c.ad + " on " + c.date;
    EXPECT_EQ(r.status, c.status) << what << ": " << r.body;
    json after = s.call("GET", "/api/v1/monetization/dsp/balances", nullptr, a).data[0];
    if (c.status == 201) {
      EXPECT_EQ(s.count("spend_ledger"), ledger + 1) << what;
      EXPECT_EQ(parse_micros(after["spent_total"], "t") - parse_micros(before["spent_total"], "t"), 1'000'000) << what;
    } else {
      EXPECT_EQ(r.data["message"], c.message) << what;
      EXPECT_EQ(s.count("spend_ledger"), ledger) << what;
      EXPECT_EQ(after["spent_total"], before["spent_total"]) << what;
    }
  }
}

// Every direct-sold list names the campaign, ad group or advertiser beside its id, as the named
// record is called, and a caller sees only its own advertiser's rows.
TEST(Dsp, ListsNameTheirCampaignGroupAndAdvertiser) {
  TestServer s;
  std::string a = s.as("advertiser"), p = s.as("platform");
  std::map<std::string, std::string> advertiser, campaign, group;
  for (auto& e : s.call("GET", "/api/v1/monetization/enterprises", nullptr, p).data) advertiser[e["id"]] = e["name"];
  for (auto& c : s.call("GET", "/api/v1/monetization/dsp/campaigns?limit=500", nullptr, p).data) campaign[c["id"]] = c["name"];
  for (auto& g : s.call("GET", "/api/v1/monetization/dsp/ad-groups?limit=500", nullptr, p).data) group[g["id"]] = g["name"];

  struct Case { std::string path, id_member, name_member; std::map<std::string, std::string>* names; };
  const std::vector<Case> cases = {
      {"/monetization/dsp/campaigns?limit=500", "advertiser_id", "advertiser_name", &advertiser},
      {"/monetization/dsp/creatives?limit=500", "advertiser_id", "advertiser_name", &advertiser},
      {"/monetization/dsp/balances?limit=500", "advertiser_id", "advertiser_name", &advertiser},
      {"/monetization/dsp/ad-groups?limit=500", "campaign_id", "campaign_name", &campaign},
      {"/monetization/dsp/ads?limit=500", "ad_group_id", "ad_group_name", &group},
  };
  for (const auto& [caller, token] : {std::pair{"platform", p}, std::pair{"advertiser", a}}) {
    for (const auto& c : cases) {
      auto r = s.call("GET", "/api/v1" + c.path, nullptr, token);
      ASSERT_EQ(r.status, 200) << caller << " " << c.path << ": " << r.body;
      ASSERT_FALSE(r.data.empty()) << caller << " " << c.path;
      for (auto& row : r.data) {
        std::string id = row[c.id_member];
        ASSERT_TRUE(c.names->count(id)) << c.path << " names unknown " << id;
        EXPECT_EQ(row[c.name_member], c.names->at(id)) << caller << " " << c.path << " " << row.dump();
        if (std::string(caller) == "advertiser" && c.id_member == "advertiser_id") {
          EXPECT_EQ(id, "ent_adv_brightwave") << c.path;
        }
      }
    }
  }
  for (auto& ad : s.call("GET", "/api/v1/monetization/dsp/ads?limit=500", nullptr, a).data)
    EXPECT_TRUE(ad["campaign_name"].is_string()) << ad.dump();
  auto created = s.call("POST", "/api/v1/monetization/dsp/campaigns", {{"name", "Named"}, {"bid", "1"}, {"status", "draft"}}, a);
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(created.data["advertiser_name"], "Brightwave Ads");
}
