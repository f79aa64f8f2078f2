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
