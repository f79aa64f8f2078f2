// Direct-sold campaigns: launching and pausing decide which campaign fills.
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

// A recharge is bounded, and the balance it lands on can never leave a 64-bit count of micros.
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
