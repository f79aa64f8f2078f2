// Alert rules that watch a metric's change against the window before it: the arithmetic on its
// own, then the rules through HTTP on report figures laid down by each test.
#include "alert_rules.hpp"
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {

struct ChangeCase {
  const char* name;
  double current, previous;
  ChangeDirection direction;
  double limit;
  std::optional<double> percent;
  bool fires;
};

TEST(AlertChange, JudgesTheChangeAgainstThePreviousWindow) {
  const auto Rise = ChangeDirection::Rise, Fall = ChangeDirection::Fall;
  const ChangeCase cases[] = {
      {"fall past the limit", 70, 100, Fall, 20, -30.0, true},
      {"fall short of the limit", 85, 100, Fall, 20, -15.0, false},
      {"fall exactly at the limit is not more than it", 80, 100, Fall, 20, -20.0, false},
      {"a rise never fires a fall rule", 150, 100, Fall, 20, 50.0, false},
      {"rise past the limit", 150, 100, Rise, 20, 50.0, true},
      {"rise exactly at the limit", 120, 100, Rise, 20, 20.0, false},
      {"a fall never fires a rise rule", 10, 100, Rise, 20, -90.0, false},
      {"steady", 100, 100, Fall, 1, 0.0, false},
      {"every current day missing counts as zero: a full fall", 0, 100, Fall, 99, -100.0, true},
      {"previous window zero: no percentage, no rise", 500, 0, Rise, 1, std::nullopt, false},
      {"both windows zero", 0, 0, Fall, 1, std::nullopt, false},
      {"negative previous figure is measured by its size", -20, -10, Fall, 50, -100.0, true},
      {"a rise of exactly the limit that floating point puts a hair above it", 0.108, 0.09, Rise, 20, 20.0, false},
  };
  for (const auto& c : cases) {
    ChangeVerdict v = judge_change(c.current, c.previous, c.direction, c.limit);
    EXPECT_EQ(v.fires, c.fires) << c.name;
    ASSERT_EQ(v.percent.has_value(), c.percent.has_value()) << c.name;
    if (c.percent) {
      EXPECT_NEAR(*v.percent, *c.percent, 1e-9) << c.name;
    }
  }
  EXPECT_EQ(change_direction_of("rise"), Rise);
  EXPECT_EQ(change_direction_of("fall"), Fall);
  EXPECT_EQ(change_direction_of("Fall"), std::nullopt);
  EXPECT_EQ(change_direction_of(""), std::nullopt);
}

const std::string kRules = "/api/v1/monetization/alerts/rules";
const std::string kMerchant = "ent_merchant_bluebird";

json change_rule(const std::string& direction, const std::string& percent, const std::string& window = "1d") {
  return {{"kind", "change"},  {"metric", "fee_received"}, {"direction", direction}, {"changePercent", percent},
          {"windowSpec", window}, {"channels", {"inapp"}},   {"enabled", true}};
}

// Net revenue of the merchant on the day `days_ago` before today (1 is yesterday, the last day a scan judges).
void put_net(TestServer& s, int days_ago, double net) {
  s.app().db->run("INSERT INTO report_rows (date, network, ad_unit_id, country, enterprise_id, site, requests, fills, impressions, clicks, "
                  "gross, net, margin, settled_gross, settled_net) VALUES (?,'admob','unit_1','US',?,'site',1000,900,800,8,?,?,?,?,?)",
                  {P(add_days(today_utc(), -days_ago)), P(kMerchant), P(net * 1.5), P(net), P(net * 0.5), P(net * 1.5), P(net)});
}

// Only the rules a test makes are judged: the merchant's seeded rules are switched off and its figures cleared.
TestServer& quiet(TestServer& s) {
  s.app().db->run("UPDATE alert_rules SET enabled = 0 WHERE enterprise_id = ?", {P(kMerchant)});
  s.app().db->run("DELETE FROM report_rows WHERE enterprise_id = ?", {P(kMerchant)});
  return s;
}

std::string created(TestServer& s, const std::string& token, const json& rule) {
  auto r = s.call("POST", kRules, rule, token);
  EXPECT_EQ(r.status, 201) << r.body;
  return r.data.value("id", "");
}

json scan(TestServer& s, const std::string& token) {
  auto r = s.call("POST", "/api/v1/monetization/alerts/scan", nullptr, token);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.data;
}

bool fired(const json& scan_result, const std::string& rule_id) {
  for (auto& e : scan_result["events"])
    if (e["ruleId"] == rule_id) return true;
  return false;
}

}  // namespace

// A change rule is stored and read back with its kind, direction and percentage, switches back to a
// threshold rule on update, and threshold rules read as before with their kind named.
TEST(AlertChange, RulesAreCreatedReadAndUpdated) {
  TestServer s;
  std::string m = s.as("merchant");
  auto made = s.call("POST", kRules, change_rule("fall", "20"), m);
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(made.data["kind"], "change");
  EXPECT_EQ(made.data["direction"], "fall");
  EXPECT_EQ(made.data["changePercent"], "20");
  EXPECT_EQ(made.data["metric"], "fee_received");
  const std::string id = made.data["id"];

  json listed;
  for (auto& r : s.call("GET", kRules, nullptr, m).data) {
    if (r["id"] == id) listed = r;
    else {
      EXPECT_EQ(r["kind"], "threshold") << r.dump();
      EXPECT_FALSE(r.contains("direction")) << r.dump();
    }
  }
  EXPECT_EQ(listed, made.data);

  auto rise = s.call("PATCH", kRules + "/" + id, change_rule("rise", "50.5", "7d"), m);
  ASSERT_EQ(rise.status, 200) << rise.body;
  EXPECT_EQ(rise.data["direction"], "rise");
  EXPECT_EQ(rise.data["changePercent"], "50.5");
  EXPECT_EQ(rise.data["windowSpec"], "7d");

  json threshold = {{"metric", "fee_received"}, {"op", "lt"}, {"threshold", "5"}, {"windowSpec", "1d"}, {"channels", {"inapp"}}, {"enabled", true}};
  auto back = s.call("PATCH", kRules + "/" + id, threshold, m);
  ASSERT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(back.data["kind"], "threshold");
  EXPECT_EQ(back.data["op"], "lt");
  EXPECT_EQ(back.data["threshold"], "5");
  EXPECT_FALSE(back.data.contains("direction"));
}

TEST(AlertChange, RefusesBadChangeRules) {
  TestServer s;
  std::string m = s.as("merchant");
  struct Bad { const char* name; json rule; const char* message; };
  json no_direction = change_rule("fall", "20");
  no_direction.erase("direction");
  json numeric_percent = change_rule("fall", "20");
  numeric_percent["changePercent"] = 20;
  json unknown_kind = change_rule("fall", "20");
  unknown_kind["kind"] = "trend";
  const Bad cases[] = {
      {"negative", change_rule("fall", "-20"), "changePercent must be greater than 0"},
      {"zero", change_rule("rise", "0"), "changePercent must be greater than 0"},
      {"a fall of all of it or more", change_rule("fall", "100"), "changePercent of a fall must be below 100"},
      {"absurd rise", change_rule("rise", "100000"), "changePercent may be at most 10000"},
      {"letters", change_rule("fall", "abc"), "changePercent must be numeric"},
      {"a number, not a text", numeric_percent, "changePercent must be a decimal text such as \"20\""},
      {"unknown direction", change_rule("down", "20"), "direction must be rise or fall"},
      {"no direction", no_direction, nullptr},
      {"unknown kind", unknown_kind, "kind must be threshold or change"},
  };
  const long long before = s.count("alert_rules");
  for (const auto& c : cases) {
    auto r = s.call("POST", kRules, c.rule, m);
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body;
    if (c.message) {
      EXPECT_EQ(r.data["message"], c.message) << c.name;
    }
  }
  EXPECT_EQ(s.count("alert_rules"), before);
  // An update is checked the same way and leaves the rule as it was.
  auto patch = s.call("PATCH", kRules + "/ar_3", change_rule("sideways", "20"), m);
  EXPECT_EQ(patch.status, 400) << patch.body;
}

// A fall day on day fires a fall rule and tells the merchant; a steady series fires nothing; a rise
// from an empty window fires nothing; days without figures count as zero; every change rule is counted.
TEST(AlertChange, ScanFiresOnAFallAndNotOnASteadySeries) {
  TestServer s;
  std::string m = s.as("merchant");
  quiet(s);
  put_net(s, 2, 100);
  put_net(s, 1, 70);  // 30 % below the day before
  const std::string falls20 = created(s, m, change_rule("fall", "20"));
  const std::string falls40 = created(s, m, change_rule("fall", "40"));
  const std::string rises20 = created(s, m, change_rule("rise", "20"));

  json first = scan(s, m);
  EXPECT_TRUE(fired(first, falls20)) << first.dump();
  EXPECT_FALSE(fired(first, falls40)) << first.dump();
  EXPECT_FALSE(fired(first, rises20)) << first.dump();
  EXPECT_EQ(first["scanned"], 3);
  EXPECT_EQ(first["fired"], 1);
  for (auto& e : first["events"]) {
    EXPECT_NEAR(e["value"].get<double>(), 70, 1e-9);
    EXPECT_NEAR(e["previous"].get<double>(), 100, 1e-9);
    EXPECT_NEAR(e["changePercent"].get<double>(), -30, 1e-9);
  }
  auto told = s.app().db->query("SELECT n.body FROM notifications n JOIN users u ON u.id = n.user_id "
                                "WHERE u.enterprise_id = ? AND n.type = 'monetization.alert' AND n.title = '预警：净收入'",
                                {P(kMerchant)});
  ASSERT_FALSE(told.empty());
  for (auto& n : told) EXPECT_EQ(n["body"], "近 1 天净收入为 70.00，上一周期为 100.00，下降 30.00 %，降幅超过 20 %");

  // Steady: yesterday as the day before.
  quiet(s);
  put_net(s, 2, 100);
  put_net(s, 1, 100);
  for (auto* id : {&falls20, &rises20}) s.app().db->run("UPDATE alert_rules SET enabled = 1 WHERE id = ?", {P(*id)});
  json steady = scan(s, m);
  EXPECT_EQ(steady["scanned"], 2) << steady.dump();
  EXPECT_EQ(steady["fired"], 0) << steady.dump();

  // From nothing to something is no percentage: the rise rule is judged but does not fire.
  quiet(s);
  put_net(s, 1, 100);
  s.app().db->run("UPDATE alert_rules SET enabled = 1 WHERE id = ?", {P(rises20)});
  json from_zero = scan(s, m);
  EXPECT_EQ(from_zero["scanned"], 1) << from_zero.dump();
  EXPECT_EQ(from_zero["fired"], 0) << from_zero.dump();

  // Over seven days: the previous week has a figure every day (70), the current week on three days
  // only (30), so the missing four days count as zero and the week fell by about 57 %.
  quiet(s);
  for (int d = 8; d <= 14; ++d) put_net(s, d, 10);
  for (int d : {1, 3, 5}) put_net(s, d, 10);
  const std::string weekly = created(s, m, change_rule("fall", "50", "7d"));
  const std::string weekly60 = created(s, m, change_rule("fall", "60", "7d"));
  json week = scan(s, m);
  EXPECT_TRUE(fired(week, weekly)) << week.dump();
  EXPECT_FALSE(fired(week, weekly60)) << week.dump();
  for (auto& e : week["events"]) EXPECT_NEAR(e["changePercent"].get<double>(), -400.0 / 7, 1e-6);
}

// A rule kept before change rules existed (no kind stored) is still a threshold rule everywhere.
TEST(AlertChange, RulesWithoutAKindStayThresholdRules) {
  TestServer s;
  std::string m = s.as("merchant");
  quiet(s);
  put_net(s, 1, 70);
  const std::string id = created(s, m, {{"metric", "fee_received"}, {"op", "lt"}, {"threshold", "80"}, {"windowSpec", "1d"}, {"channels", json::array()}, {"enabled", true}});
  s.app().db->run("UPDATE alert_rules SET rule_kind = NULL, change_direction = NULL WHERE id = ?", {P(id)});
  json result = scan(s, m);
  EXPECT_TRUE(fired(result, id)) << result.dump();
  for (auto& r : s.call("GET", kRules, nullptr, m).data)
    if (r["id"] == id) {
      EXPECT_EQ(r["kind"], "threshold");
    }
}
