// The report query's totals, row cap and filters, and the change markers beside revenue charts.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "schema.hpp"
#include "store.hpp"
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Bluebird (under North Star) has three units in the current period and a fourth that earned only
// in the previous one; Dune (under South Gate) has one unit in each period.
void load_rows(TestServer& s) {
  // Deletes existing report rows so only the rows below feed the totals. With the default range of
  // 03-03..03-04 and `prev_period`, the previous period is 03-01..03-02.
  auto& db = *s.app().db;
  db.run("DELETE FROM report_rows");
  // `req`, `fill`, `show` and `click` are counts; `g` is gross and `n` is net.
  struct R { const char* date; const char* net; const char* unit; const char* ent; int req, fill, show, click; double g, n; };
  const R rows[] = {
      {"2026-03-03", "admob", "unit_1", "ent_merchant_bluebird", 1000, 800, 400, 4, 10.0, 7.0},
      {"2026-03-04", "admob", "unit_1", "ent_merchant_bluebird", 1000, 700, 600, 6, 10.0, 7.0},
      {"2026-03-04", "applovin", "unit_2", "ent_merchant_bluebird", 100, 100, 100, 10, 5.0, 4.0},
      {"2026-03-03", "admob", "unit_3b", "ent_merchant_bluebird", 3000, 900, 900, 9, 2.0, 1.0},
      {"2026-03-01", "admob", "unit_4b", "ent_merchant_bluebird", 500, 500, 500, 5, 8.0, 6.0},  // previous period only
      {"2026-03-02", "admob", "unit_1", "ent_merchant_bluebird", 500, 400, 400, 4, 4.0, 3.0},
      {"2026-03-04", "pangle", "unit_6", "ent_merchant_dune", 200, 100, 100, 1, 3.0, 2.0},
      {"2026-03-01", "pangle", "unit_6", "ent_merchant_dune", 200, 100, 100, 1, 1.0, 0.5},
  };
  // Margin is stored as gross minus net, and the settled amounts copy the estimated ones, so both
  // bases give the same figures here.
  for (auto& r : rows)
    db.run("INSERT INTO report_rows (date, network, ad_unit_id, country, enterprise_id, site, requests, fills, impressions, clicks, "
           "gross, net, margin, settled_gross, settled_net) VALUES (?,?,?,'US',?,'site',?,?,?,?,?,?,?,?,?)",
           {P(r.date), P(r.net), P(r.unit), P(r.ent), P(r.req), P(r.fill), P(r.show), P(r.click), P(r.g), P(r.n), P(r.g - r.n), P(r.g), P(r.n)});
}

// Builds the default request: grouped by ad unit over 03-03..03-04 with a previous-period
// comparison. `update` replaces whole top-level keys, so passing `dateRange` or `metrics` in
// `extra` swaps them out entirely.
json body(json extra) {
  json b = {{"groupByList", {"ad_unit"}},
            {"metrics", {"fee_received", "gross_revenue", "quantity_request", "quantity_show", "cpm", "rate_fill", "margin_rate"}},
            {"dateRange", {{"from", "2026-03-03"}, {"to", "2026-03-04"}}},
            {"dateCompare", "prev_period"}};
  b.update(extra);
  return b;
}

// Returns the raw reply without checking its status, so the tests can assert on errors.
Reply ask(TestServer& s, const std::string& tok, const json& b) { return s.call("POST", "/api/v1/monetization/reports/query", b, tok); }

// Null or non-numeric values become NaN, which no `EXPECT_DOUBLE_EQ` will match, so a missing
// total fails instead of reading as zero.
double num(const json& v) { return v.is_number() ? v.get<double>() : NAN; }
}  // namespace

TEST(ReportQuery, TotalsCoverEveryRowAndRecomputeRatios) {
  TestServer s;
  load_rows(s);
  std::string platform = s.as("platform");
  // Limit 1 returns a single row while the totals and `totalRows` must still cover every matching
  // row.
  auto cut = ask(s, platform, body({{"limit", 1}}));
  ASSERT_EQ(cut.status, 200) << cut.body;
  ASSERT_EQ(cut.data["rows"].size(), 1u);
  EXPECT_EQ(cut.data["totalRows"], 4);  // unit_1, unit_2, unit_3b, unit_6
  EXPECT_EQ(cut.data["truncated"], true);
  EXPECT_EQ(cut.data["query"]["limit"], 1);
  EXPECT_EQ(cut.data["limits"], json({{"maxRows", 10000}, {"maxDays", 366}}));
  const json& t = cut.data["totals"];
  EXPECT_DOUBLE_EQ(num(t["fee_received"]), 21.0);  // 7 + 7 + 4 + 1 + 2
  // Gross: 10 + 10 + 5 + 2 + 3 = 30.
  EXPECT_DOUBLE_EQ(num(t["gross_revenue"]), 30.0);
  // Requests: 1000 + 1000 + 100 + 3000 + 200 = 5300.
  EXPECT_EQ(t["quantity_request"], 5300);
  // Impressions: 400 + 600 + 100 + 900 + 100 = 2100.
  EXPECT_EQ(t["quantity_show"], 2100);
  // Ratios from the summed parts: an average of the four row values would give other numbers.
  EXPECT_DOUBLE_EQ(num(t["cpm"]), 10.0);              // 21 / 2100 * 1000
  // Fills: 800 + 700 + 100 + 900 + 100 = 2600.
  EXPECT_DOUBLE_EQ(num(t["rate_fill"]), 0.490566);    // 2600 / 5300, rounded
  // Margin is gross minus net: 30 − 21 = 9.
  EXPECT_DOUBLE_EQ(num(t["margin_rate"]), 0.3);       // 9 / 30
  // The previous period as a whole, including a unit that earned nothing in the current one.
  EXPECT_DOUBLE_EQ(num(t["fee_received_prev"]), 9.5);  // 6 + 3 + 0.5
  // Previous requests: unit_4b 500 + unit_1 500 + unit_6 200 = 1200.
  EXPECT_EQ(t["quantity_request_prev"], 1200);
  // Previous impressions: 500 + 400 + 100 = 1000.
  EXPECT_DOUBLE_EQ(num(t["cpm_prev"]), 9.5);           // 9.5 / 1000 * 1000
  // Totals carry previous-period values but no delta rates.
  EXPECT_FALSE(t.contains("fee_received_delta_rate"));

  // With every row returned, the summable totals are the sums of the rows.
  auto all = ask(s, platform, body({{"limit", 10000}}));
  ASSERT_EQ(all.status, 200) << all.body;
  EXPECT_EQ(all.data["truncated"], false);
  ASSERT_EQ(all.data["rows"].size(), 4u);
  // Only additive metrics are compared; `cpm`, `rate_fill` and `margin_rate` are ratios and would
  // not equal the sum of the row values.
  for (std::string m : {"fee_received", "gross_revenue", "quantity_request", "quantity_show"}) {
    double sum = 0;
    for (auto& r : all.data["rows"]) sum += num(r[m]);
    EXPECT_NEAR(sum, num(all.data["totals"][m]), 1e-9) << m;
  }

  // The agent sees Bluebird only, and neither rows nor totals carry platform-only metrics.
  auto agent = ask(s, s.as("agent"), body({{"limit", 1}}));
  ASSERT_EQ(agent.status, 200) << agent.body;
  // The agent reaches Bluebird's three current units but not Dune's `unit_6`.
  EXPECT_EQ(agent.data["totalRows"], 3);
  // Bluebird's current net: 7 + 7 + 4 + 1 = 19.
  EXPECT_DOUBLE_EQ(num(agent.data["totals"]["fee_received"]), 19.0);
  for (std::string m : {"gross_revenue", "gross_revenue_prev", "margin_rate", "margin_rate_prev"})
    EXPECT_FALSE(agent.data["totals"].contains(m)) << m;
  // `cpm` is not platform-only, so its previous-period companion stays in the agent's totals.
  EXPECT_TRUE(agent.data["totals"].contains("cpm_prev"));

  // No rows at all: zero totals, nothing truncated.
  auto none = ask(s, platform, body({{"dateRange", {{"from", "2025-01-01"}, {"to", "2025-01-02"}}}}));
  ASSERT_EQ(none.status, 200) << none.body;
  EXPECT_EQ(none.data["totalRows"], 0);
  EXPECT_EQ(none.data["truncated"], false);
  // With no impressions, `cpm` comes back as 0 rather than null or NaN.
  EXPECT_DOUBLE_EQ(num(none.data["totals"]["cpm"]), 0.0);
}

TEST(ReportQuery, RefusesRequestsPastTheCapsOrWithBadFilters) {
  TestServer s;
  std::string agent = s.as("agent");
  // `says` is a fragment the 400 body must contain, naming the limit or field at fault.
  struct Case { const char* name; json extra; int status; const char* says; };
  // The pairs probe each boundary. Limit 10000 passes and 10001 fails. 2025-01-01..2026-01-01
  // counts 366 days inclusive and passes, while one more day fails. A filter may hold up to 100
  // values of up to 128 characters, and both maxima together are accepted.
  const Case cases[] = {
      {"limit at the cap", {{"limit", 10000}}, 200, ""},
      {"limit over the cap", {{"limit", 10001}}, 400, "10000"},
      {"limit zero", {{"limit", 0}}, 400, "limit"},
      {"limit a fraction", {{"limit", 2.5}}, 400, "limit"},
      {"366 days", {{"dateRange", {{"from", "2025-01-01"}, {"to", "2026-01-01"}}}}, 200, ""},
      {"367 days", {{"dateRange", {{"from", "2025-01-01"}, {"to", "2026-01-02"}}}}, 400, "366"},
      {"reversed range", {{"dateRange", {{"from", "2026-03-04"}, {"to", "2026-03-03"}}}}, 400, "after"},
      {"filters not an object", {{"filters", json::array({"admob"})}}, 400, "filters"},
      {"unknown dimension", {{"filters", {{"planet", {"mars"}}}}}, 400, "planet"},
      {"value list not an array", {{"filters", {{"network", "admob"}}}}, 400, "network"},
      {"number among the values", {{"filters", {{"network", {"admob", 7}}}}}, 400, "strings"},
      {"null among the values", {{"filters", {{"ad_unit", {nullptr}}}}}, 400, "strings"},
      {"101 values", {{"filters", {{"country", json(std::vector<std::string>(101, "US"))}}}}, 400, "100"},
      {"129-character value", {{"filters", {{"site", {std::string(129, 's')}}}}}, 400, "128"},
      {"empty value", {{"filters", {{"site", {""}}}}}, 400, "site"},
      {"100 values of 128 characters", {{"filters", {{"site", json(std::vector<std::string>(100, std::string(128, 's')))}}}}, 200, ""},
  };
  // Every case runs as the agent, with the default body plus the case's overrides.
  for (auto& c : cases) {
    auto r = ask(s, agent, body(c.extra));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (c.status == 400) {
      // Only 400 cases are checked for text; the 200 cases carry an empty fragment, which any body
      // would contain.
      EXPECT_NE(r.body.find(c.says), std::string::npos) << c.name << ": " << r.body;
    }
  }
}

TEST(ReportQuery, FiltersRestrictRowsWithinTheCallersSubtree) {
  TestServer s;
  load_rows(s);
  std::string platform = s.as("platform"), merchant = s.as("merchant");
  // Runs an ungrouped-comparison query (`dateCompare` null) with `filters`. It returns the
  // distinct units found, optionally copies out the totals, and checks that `totalRows` equals the
  // unit count. It also checks that the echoed filters omit empty value lists.
  auto units_of = [&](const std::string& tok, const json& filters, json* totals = nullptr) {
    auto r = ask(s, tok, body({{"filters", filters}, {"dateCompare", nullptr}}));
    EXPECT_EQ(r.status, 200) << r.body;
    if (totals) *totals = r.data["totals"];
    std::set<std::string> units;
    for (auto& row : r.data["rows"]) units.insert(row["ad_unit"].get<std::string>());
    EXPECT_EQ(r.data["totalRows"], static_cast<int>(units.size()));
    json echoed = json::object();  // an empty value list restricts nothing and is not echoed
    for (auto& [dim, values] : filters.items())
      if (!values.empty()) echoed[dim] = values;
    EXPECT_EQ(r.data["query"]["filters"], echoed);
    return units;
  };
  using Units = std::set<std::string>;
  json totals;
  // Admob rows in Bluebird's current period: unit_1 (7 + 7) and unit_3b (1), so the net is 15.
  EXPECT_EQ(units_of(merchant, {{"network", {"admob"}}}, &totals), (Units{"unit_1", "unit_3b"}));
  EXPECT_DOUBLE_EQ(num(totals["fee_received"]), 15.0);
  // Dimensions combine with AND: of the two units named, unit_2 is applovin and unit_3b is admob,
  // so both pass the network list.
  EXPECT_EQ(units_of(merchant, {{"network", {"admob", "applovin"}}, {"ad_unit", {"unit_2", "unit_3b"}}}), (Units{"unit_2", "unit_3b"}));
  EXPECT_EQ(units_of(merchant, {{"network", json::array()}}), (Units{"unit_1", "unit_2", "unit_3b"}));  // empty: unrestricted
  // Dune's unit and network exist (the platform finds them) but never reach Bluebird's merchant.
  EXPECT_EQ(units_of(platform, {{"ad_unit", {"unit_6"}}}), Units{"unit_6"});
  // Even the totals must show nothing of Dune's unit to Bluebird's merchant: zero, not Dune's
  // figures.
  EXPECT_EQ(units_of(merchant, {{"ad_unit", {"unit_6"}}}, &totals), Units{});
  EXPECT_DOUBLE_EQ(num(totals["fee_received"]), 0.0);
  EXPECT_EQ(units_of(merchant, {{"network", {"pangle"}}}), Units{});
  // The `downstream_merchant` filter matches the merchant's display name.
  EXPECT_EQ(units_of(platform, {{"downstream_merchant", {"Dune Weather"}}}), Units{"unit_6"});
  // A value is data, not SQL.
  EXPECT_EQ(units_of(merchant, {{"network", {"admob') OR 1=1 --"}}}), Units{});
  EXPECT_EQ(units_of(platform, {{"site", {"' OR '1'='1"}}}), Units{});

  // The previous period is filtered the same way.
  auto r = ask(s, merchant, body({{"filters", {{"ad_unit", {"unit_1"}}}}, {"metrics", {"fee_received"}}}));
  ASSERT_EQ(r.status, 200) << r.body;
  // Only unit_1's 03-02 row (net 3) falls in the previous period.
  EXPECT_DOUBLE_EQ(num(r.data["totals"]["fee_received_prev"]), 3.0);
}

namespace {
// Writes an audit entry directly. An empty actor is stored as SQL NULL, and `detail` is stored as
// its JSON text. The source is always `'enterprise'` and the resource type always `'x'`.
void add_audit(TestServer& s, const std::string& action, const std::string& enterprise, const std::string& at, const json& detail,
               const std::string& actor = "", const std::string& resource = "res_1") {
  s.app().db->run("INSERT INTO audit_logs (source, action, resource_type, resource_id, actor_user_id, enterprise_id, detail, occurred_at) "
                  "VALUES ('enterprise', ?, 'x', ?, ?, ?, ?, ?)",
                  {P(action), P(resource), actor.empty() ? Pnull() : P(actor), P(enterprise), P(detail.dump()), P(at)});
}

// Fetches change markers for an inclusive from/to range and returns the `markers` array, recording
// a non-200 reply without stopping.
json markers(TestServer& s, const std::string& tok, const std::string& from, const std::string& to) {
  auto r = s.call("GET", "/api/v1/monetization/reports/change-markers?from=" + from + "&to=" + to, nullptr, tok);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.data["markers"];
}

// Turns each marker into `"action@date"`, keeping the reply's order so expectations check ordering
// too.
std::vector<std::string> actions_of(const json& list) {
  std::vector<std::string> out;
  for (auto& m : list) out.push_back(m["action"].get<std::string>() + "@" + m["date"].get<std::string>());
  return out;
}
}  // namespace

TEST(ReportQuery, ChangeMarkersListRevenueEventsTheCallerMaySee) {
  TestServer s;
  // Clears the seeded audit entries so only the ones added below can appear.
  s.app().db->run("DELETE FROM audit_logs");
  using V = std::vector<std::string>;
  add_audit(s, "mediation_rule.save", "ent_merchant_bluebird", "2026-02-03T10:00:00Z", {{"floorEcpm", "1.500000"}}, "usr_merchant_bluebird", "unit_1");
  add_audit(s, "campaign.status", "ent_merchant_bluebird", "2026-02-01T09:00:00Z", {{"from", "active"}, {"to", "paused"}});
  add_audit(s, "alert.scan", "ent_merchant_bluebird", "2026-02-02T08:00:00Z", {{"fired", 2}});
  add_audit(s, "alert.scan", "ent_merchant_bluebird", "2026-02-02T09:00:00Z", {{"fired", 0}});               // nothing fired
  // A rejected optimization decision is expected to yield no marker.
  add_audit(s, "mon.placement.optimize", "ent_merchant_bluebird", "2026-02-02T10:00:00Z", {{"decision", "rejected"}});
  add_audit(s, "column_template.create", "ent_merchant_bluebird", "2026-02-02T11:00:00Z", json::object());  // moves no revenue
  add_audit(s, "ad_unit.create", "ent_merchant_dune", "2026-02-02T12:00:00Z", json::object());             // another tenant
  add_audit(s, "account.link", "ent_merchant_bluebird", "2026-02-05T00:00:00Z", {{"network", "admob"}});    // after the range

  std::string merchant = s.as("merchant");
  // Markers come oldest first. Left out are the zero-fire scan, the rejected optimization, the
  // template change, Dune's entry and the 02-05 entry.
  json mine = markers(s, merchant, "2026-02-01", "2026-02-04");
  EXPECT_EQ(actions_of(mine), (V{"campaign.status@2026-02-01", "alert.scan@2026-02-02", "mediation_rule.save@2026-02-03"}));
  ASSERT_EQ(mine.size(), 3u);
  // The text uses `add_audit`'s default resource id.
  EXPECT_EQ(mine[0]["text"], "暂停了推广计划 res_1");
  EXPECT_EQ(mine[1]["text"], "触发了 2 条预警");
  EXPECT_EQ(mine[2]["text"], "保存了聚合规则：广告单元 unit_1，底价 1.500000");
  // The actor is shown by name, resolved from the stored actor user id.
  EXPECT_EQ(mine[2]["actor"], "Bluebird Finance");
  EXPECT_EQ(mine[2]["at"], "2026-02-03T10:00:00Z");
  EXPECT_FALSE(mine[2]["id"].get<std::string>().empty());

  // North Star's subtree holds Bluebird, not Dune; the platform reads every entry.
  EXPECT_EQ(markers(s, s.as("agent"), "2026-02-01", "2026-02-04").size(), 3u);
  // Even the platform gets no marker for the zero-fire scan, the rejected optimization or the
  // template change on 02-02. It does see Dune's unit creation, at 12:00 after the 08:00 scan.
  EXPECT_EQ(actions_of(markers(s, s.as("platform"), "2026-02-02", "2026-02-02")), (V{"alert.scan@2026-02-02", "ad_unit.create@2026-02-02"}));
  // The 02-05 link entry is outside the earlier range but is a marker in its own.
  EXPECT_EQ(markers(s, merchant, "2026-02-05", "2026-02-05").size(), 1u);

  // The action names the routes write today: an ad unit created through the API appears as a marker.
  auto made = s.call("POST", "/api/v1/monetization/ad-units",
                     {{"accountId", "acc_bluebird_admob"}, {"network", "admob"}, {"name", "Marker unit"}, {"adFormat", "banner"},
                      {"typeOs", "android"}, {"appBundle", "com.bluebird.puzzle"}},
                     merchant);
  // Creating the unit through the API writes the audit entry that becomes today's only marker for
  // the merchant.
  ASSERT_EQ(made.status, 201) << made.body;
  json today = markers(s, merchant, today_utc(), today_utc());
  ASSERT_EQ(today.size(), 1u);
  EXPECT_EQ(today[0]["action"], "ad_unit.create");
  EXPECT_EQ(today[0]["text"], "创建了广告单元 " + made.data["id"].get<std::string>());
  // The advertiser sees no marker for the merchant's new unit.
  EXPECT_EQ(markers(s, s.as("advertiser"), today_utc(), today_utc()).size(), 0u);

  struct Bad { const char* query; const char* says; };
  // Each bad query must fail with 400 naming its fault: missing bounds, unpadded dates, a reversed
  // range, or more than 366 days.
  for (const Bad& b : {Bad{"", "required"}, Bad{"?from=2026-02-01", "required"}, Bad{"?from=2026-2-1&to=2026-02-04", "YYYY-MM-DD"},
                       Bad{"?from=2026-02-04&to=2026-02-01", "after"}, Bad{"?from=2025-01-01&to=2026-01-02", "366"}}) {
    auto r = s.call("GET", std::string("/api/v1/monetization/reports/change-markers") + b.query, nullptr, merchant);
    EXPECT_EQ(r.status, 400) << b.query << ": " << r.body;
    EXPECT_NE(r.body.find(b.says), std::string::npos) << b.query << ": " << r.body;
  }
}

// A change platform staff make to a merchant's object is on that merchant's chart (and its agent's),
// never on another tenant's.
TEST(ReportQuery, ChangeMarkersFollowTheOwnerOfWhatChanged) {
  TestServer s;
  // Clears the seeded entries so only this test's changes count.
  s.app().db->run("DELETE FROM audit_logs");
  std::string platform = s.as("platform"), bluebird = s.as("merchant"), agent = s.as("agent");
  // Dune's merchant logs in by name so its markers can be checked against Bluebird's.
  std::string dune = s.login("Dune Weather", "merchant", "Merchant#2026");
  auto set_enabled = [&](const std::string& unit, const json& body, const std::string& tok) {
    return s.call("POST", "/api/v1/monetization/ad-units/" + unit + "/enabled", body, tok);
  };

  // Platform staff disable Bluebird's unit; the marker must land on Bluebird, not on the platform
  // alone.
  auto off = set_enabled("unit_1", {{"enabled", false}}, platform);
  ASSERT_EQ(off.status, 200) << off.body;
  EXPECT_EQ(off.data["enabled"], false);
  // Setting the state the unit already has records nothing.
  EXPECT_EQ(set_enabled("unit_1", {{"enabled", false}}, platform).status, 200);
  // Disabling Dune's unit must show only on Dune's chart.
  ASSERT_EQ(set_enabled("unit_6", {{"enabled", false}}, platform).status, 200);  // Dune's
  // A rule saved by the platform on Bluebird's unit also becomes a Bluebird marker.
  auto rule = s.call("POST", "/api/v1/monetization/mediation/rules",
                     {{"adUnitId", "unit_1"}, {"enabledNetworks", {"admob"}}, {"floorEcpm", "2.5"}}, platform);
  ASSERT_EQ(rule.status, 200) << rule.body;
  auto on = set_enabled("unit_1", {{"enabled", true}}, platform);
  ASSERT_EQ(on.status, 200) << on.body;
  EXPECT_EQ(on.data["enabled"], true);
  // Written by platform staff before owners were kept: it stays the platform's alone.
  add_audit(s, "ad_unit.create", "ent_platform", today_utc() + "T00:00:00Z", json::object(), "usr_admin", "unit_1");

  const std::string day = today_utc();
  using V = std::vector<std::string>;
  // Bluebird sees its three changes in time order. The manual entry owned by `ent_platform` stays
  // hidden, and the repeated disable added nothing.
  json mine = markers(s, bluebird, day, day);
  std::vector<std::string> texts;
  for (auto& m : mine) texts.push_back(m["text"]);
  EXPECT_EQ(texts, (V{"停用了广告单元 unit_1", "保存了聚合规则：广告单元 unit_1，底价 2.500000", "启用了广告单元 unit_1"}));
  ASSERT_FALSE(mine.empty());
  EXPECT_EQ(mine[0]["action"], "ad_unit.disable");
  EXPECT_EQ(mine[0]["actor"], "Platform Admin");
  EXPECT_EQ(mine[0]["date"], day);
  // The agent sees the same three Bluebird markers.
  EXPECT_EQ(markers(s, agent, day, day).size(), 3u);  // North Star holds Bluebird
  json theirs = markers(s, dune, day, day);
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0]["text"], "停用了广告单元 unit_6");
  // Five markers: the four real changes plus the manual `ent_platform` entry.
  EXPECT_EQ(markers(s, platform, day, day).size(), 5u);

  // The audit trail keeps each change with the states it went between.
  auto trail = s.call("GET", "/api/v1/audit-logs/unified?resourceType=mon_ad_units", nullptr, platform);
  // The filter keeps ad-unit entries only, so the rule save is not in the trail.
  ASSERT_EQ(trail.status, 200) << trail.body;
  std::vector<std::string> seen;
  // Unit creations are skipped; each remaining entry is reduced to action, resource and the `to`
  // state from its detail.
  for (auto& e : trail.data["data"])
    if (e["action"] != "ad_unit.create")
      seen.push_back(e["action"].get<std::string>() + " " + e["resourceId"].get<std::string>() + " " + e["detail"]["to"].dump());
  // The trail lists newest first, and holds one disable of unit_1 because the repeated one
  // recorded nothing.
  EXPECT_EQ(seen, (V{"ad_unit.enable unit_1 true", "ad_unit.disable unit_6 false", "ad_unit.disable unit_1 false"}));

  struct Bad { const char* who; const char* unit; json body; int status; };
  // Cases: another tenant's unit and an unknown unit give 404; a string `"false"` and a missing
  // `enabled` give 400; an advertiser gives 403.
  for (const Bad& b : {Bad{"merchant", "unit_6", {{"enabled", false}}, 404},      // another tenant's unit
                       Bad{"merchant", "unit_none", {{"enabled", false}}, 404},
                       Bad{"merchant", "unit_1", {{"enabled", "false"}}, 400},
                       Bad{"merchant", "unit_1", json::object(), 400},
                       Bad{"advertiser", "unit_1", {{"enabled", false}}, 403}}) {
    auto r = set_enabled(b.unit, b.body, s.as(b.who));
    EXPECT_EQ(r.status, b.status) << b.who << " " << b.unit << ": " << r.body;
  }
  // `'ad_unit.%able'` matches both enable and disable; three means the refused calls wrote no
  // audit entry.
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM audit_logs WHERE action LIKE 'ad_unit.%able'"), 3);
  // The refused merchant calls left unit_1 enabled, as the platform last set it.
  EXPECT_EQ(s.app().db->scalar_int("SELECT enabled FROM ad_units WHERE id = 'unit_1'"), 1);
}

// A database made before audit entries named an owner gains the column; its entries keep none.
TEST(ReportQuery, OlderAuditLogGainsTheOwnerColumn) {
  namespace fs = std::filesystem;
  // The file name includes the process id so concurrent runs don't share a database; any leftover
  // file is removed first.
  fs::path file = fs::temp_directory_path() / ("lumora-audit-owner-" + std::to_string(::getpid()) + ".db");
  fs::remove(file);
  {
    // The inner scope closes the database before the file is deleted.
    Db db(file.string());
    // Creates the table without `owner_enterprise_id`, plus one entry, as an older database would
    // have it.
    db.exec_script(
        "CREATE TABLE audit_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL, action TEXT NOT NULL, "
        "resource_type TEXT, resource_id TEXT, actor_user_id TEXT, actor_email TEXT, enterprise_id TEXT, "
        "detail TEXT NOT NULL DEFAULT '{}', occurred_at TEXT NOT NULL);"
        "INSERT INTO audit_logs (source, action, occurred_at) VALUES ('enterprise', 'ad_unit.create', '2026-01-01T00:00:00Z');");
    // Running `ensure_schema` on this database is expected to add the owner column without
    // touching existing rows.
    ensure_schema(db);
    ensure_schema(db);  // a second start finds the column in place
    // The pre-existing entry gains no owner.
    EXPECT_EQ(db.scalar_int("SELECT COUNT(*) FROM audit_logs WHERE owner_enterprise_id IS NULL"), 1);
  }
  fs::remove(file);
}
