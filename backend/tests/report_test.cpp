// Report aggregation, derived metrics, previous-period companions and projection on a small fixture.
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Two days of the current period and two of the previous one, for two merchants in different subtrees.
void load_fixture(TestServer& s) {
  // Clears existing rows. With the default range of 01-03..01-04, the previous period is
  // 01-01..01-02; Bluebird has rows on all four days and Dune only in the current period.
  auto& db = *s.app().db;
  db.run("DELETE FROM report_rows");
  // `sg` and `sn` are the settled gross and net, which differ from the estimates for Bluebird.
  struct R { const char* date; const char* net; const char* unit; const char* ent; int req, fill, show, click; double g, n, sg, sn; };
  const R rows[] = {
      {"2026-01-01", "admob", "unit_1", "ent_merchant_bluebird", 1000, 900, 800, 8, 4.0, 2.8, 3.9, 2.7},
      {"2026-01-02", "admob", "unit_1", "ent_merchant_bluebird", 1000, 900, 800, 8, 4.0, 2.8, 3.9, 2.7},
      {"2026-01-03", "admob", "unit_1", "ent_merchant_bluebird", 2000, 1500, 1000, 20, 10.0, 7.0, 9.0, 6.3},
      {"2026-01-04", "admob", "unit_1", "ent_merchant_bluebird", 2000, 1500, 1000, 20, 10.0, 7.0, 9.0, 6.3},
      {"2026-01-03", "pangle", "unit_6", "ent_merchant_dune", 500, 250, 200, 2, 2.0, 1.4, 2.0, 1.4},
      {"2026-01-04", "pangle", "unit_6", "ent_merchant_dune", 500, 250, 200, 2, 2.0, 1.4, 2.0, 1.4},
  };
  for (auto& r : rows)
    db.run("INSERT INTO report_rows (date, network, ad_unit_id, country, enterprise_id, site, requests, fills, impressions, clicks, gross, net, margin, settled_gross, settled_net) VALUES (?,?,?,'US',?,'site',?,?,?,?,?,?,?,?,?)",
           {P(r.date), P(r.net), P(r.unit), P(r.ent), P(r.req), P(r.fill), P(r.show), P(r.click), P(r.g), P(r.n), P(r.g - r.n), P(r.sg), P(r.sn)});
}

// Posts a network-grouped, estimated-basis query over 01-03..01-04 with a previous-period
// comparison and a limit of 50. `extra` replaces whole top-level keys. A non-200 status is
// recorded without stopping the test.
json query(TestServer& s, const std::string& tok, json extra) {
  json body = {{"groupByList", {"network"}},
               {"metrics", {"fee_received", "gross_revenue", "quantity_request", "cpm", "rate_fill", "margin_rate"}},
               {"dateRange", {{"from", "2026-01-03"}, {"to", "2026-01-04"}}},
               {"dateCompare", "prev_period"},
               {"revenueBasis", "estimated"},
               {"limit", 50}};
  body.update(extra);
  auto r = s.call("POST", "/api/v1/monetization/reports/query", body, tok);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.data;
}

// Returns the first row whose `key` equals `value`, or a JSON null when no row matches.
json row_of(const json& rows, const std::string& key, const std::string& value) {
  for (auto& r : rows)
    if (r[key] == value) return r;
  return nullptr;
}
}  // namespace

TEST(Report, AggregatesDerivesAndCompares) {
  TestServer s;
  load_fixture(s);
  json rep = query(s, s.as("platform"), json::object());
  ASSERT_EQ(rep["rows"].size(), 2u);
  // Sorted by the first metric, largest first.
  EXPECT_EQ(rep["rows"][0]["network"], "admob");
  json admob = rep["rows"][0];
  // Admob's current net is 7 + 7. Gross is 20, requests 4000, fills 3000 and margin 6, giving fill
  // rate 0.75 and margin rate 0.3.
  EXPECT_DOUBLE_EQ(admob["fee_received"].get<double>(), 14.0);
  EXPECT_DOUBLE_EQ(admob["gross_revenue"].get<double>(), 20.0);
  EXPECT_EQ(admob["quantity_request"], 4000);
  EXPECT_DOUBLE_EQ(admob["cpm"].get<double>(), 7.0);  // 14 / 2000 impressions * 1000
  EXPECT_DOUBLE_EQ(admob["rate_fill"].get<double>(), 0.75);
  EXPECT_DOUBLE_EQ(admob["margin_rate"].get<double>(), 0.3);
  // Previous period: 2026-01-01 .. 2026-01-02.
  EXPECT_DOUBLE_EQ(admob["fee_received_prev"].get<double>(), 5.6);
  // (14 − 5.6) / 5.6 = 1.5.
  EXPECT_DOUBLE_EQ(admob["fee_received_delta_rate"].get<double>(), 1.5);
  EXPECT_EQ(admob["quantity_request_prev"], 2000);
  // (4000 − 2000) / 2000 = 1.
  EXPECT_DOUBLE_EQ(admob["quantity_request_delta_rate"].get<double>(), 1.0);
  json pangle = rep["rows"][1];
  // Pangle had no previous rows, so its previous value is 0.
  EXPECT_DOUBLE_EQ(pangle["fee_received_prev"].get<double>(), 0.0);
  EXPECT_TRUE(pangle["fee_received_delta_rate"].is_null());  // no base to compare with
  EXPECT_EQ(rep["query"]["dateCompare"], "prev_period");
  // The compare range is the two days immediately before the current range.
  EXPECT_EQ(rep["query"]["compareRange"]["from"], "2026-01-01");
  // Columns start with the dimension; each metric is followed by its `_prev` and `_delta_rate`
  // companions.
  auto cols = rep["projection"]["columns"];
  EXPECT_EQ(cols[0], "network");
  EXPECT_EQ(cols[1], "fee_received");
  EXPECT_EQ(cols[2], "fee_received_prev");
  EXPECT_EQ(cols[3], "fee_received_delta_rate");
}

TEST(Report, DailyRowsCompareWithTheSameDayOfThePreviousPeriod) {
  TestServer s;
  load_fixture(s);
  // Two days times two networks gives four rows.
  json rep = query(s, s.as("platform"), {{"groupByList", {"date", "network"}}, {"metrics", {"fee_received", "quantity_request"}}});
  ASSERT_EQ(rep["rows"].size(), 4u);
  // 2026-01-03 lines up with 2026-01-01 and 2026-01-04 with 2026-01-02 (a two-day period).
  for (std::string day : {"2026-01-03", "2026-01-04"}) {
    json admob;
    for (auto& r : rep["rows"])
      if (r["date"] == day && r["network"] == "admob") admob = r;
    ASSERT_TRUE(admob.is_object()) << day;
    // Each previous day's admob net is 2.8, and (7 − 2.8) / 2.8 = 1.5.
    EXPECT_DOUBLE_EQ(admob["fee_received_prev"].get<double>(), 2.8) << day;
    EXPECT_DOUBLE_EQ(admob["fee_received_delta_rate"].get<double>(), 1.5) << day;
    EXPECT_EQ(admob["quantity_request_prev"], 1000) << day;
  }
  // Pangle had no traffic a period earlier: nothing to compare with.
  json pangle = row_of(rep["rows"], "network", "pangle");
  // Pangle's previous day is empty, so its previous value is 0.
  EXPECT_DOUBLE_EQ(pangle["fee_received_prev"].get<double>(), 0.0);
  EXPECT_TRUE(pangle["fee_received_delta_rate"].is_null());
}

TEST(Report, SettledBasisLimitDateOrderAndProjection) {
  TestServer s;
  load_fixture(s);
  std::string platform = s.as("platform");
  // On the settled basis, `fee_received` reads settled net: 6.3 + 6.3 = 12.6.
  json settled = query(s, platform, {{"revenueBasis", "settled"}, {"metrics", {"fee_received", "fee_received_real", "rate_real"}}});
  json admob = row_of(settled["rows"], "network", "admob");
  EXPECT_DOUBLE_EQ(admob["fee_received"].get<double>(), 12.6);
  // 0.9 equals both 12.6 / 14 and 18 / 20 in this fixture, so this figure alone doesn't show which
  // pair `rate_real` divides.
  EXPECT_DOUBLE_EQ(admob["rate_real"].get<double>(), 0.9);

  // Admob has the larger first metric, so it survives a limit of 1.
  json limited = query(s, platform, {{"limit", 1}});
  ASSERT_EQ(limited["rows"].size(), 1u);
  EXPECT_EQ(limited["rows"][0]["network"], "admob");

  // Daily rows come newest first, so a limit drops the oldest days.
  json daily = query(s, platform, {{"groupByList", {"date", "network"}}, {"dateRange", {{"from", "2026-01-01"}, {"to", "2026-01-04"}}}});
  // Four admob days plus pangle's two current days.
  ASSERT_EQ(daily["rows"].size(), 6u);
  EXPECT_EQ(daily["rows"][0]["date"], "2026-01-04");
  EXPECT_EQ(daily["rows"][5]["date"], "2026-01-01");
  // Grouping by date alone with a limit of 2 keeps the two newest days.
  json recent = query(s, platform, {{"groupByList", {"date"}}, {"dateRange", {{"from", "2026-01-01"}, {"to", "2026-01-04"}}}, {"limit", 2}});
  ASSERT_EQ(recent["rows"].size(), 2u);
  EXPECT_EQ(recent["rows"][0]["date"], "2026-01-04");
  EXPECT_EQ(recent["rows"][1]["date"], "2026-01-03");

  json total = query(s, platform, {{"groupByList", json::array()}, {"dateCompare", nullptr}});
  ASSERT_EQ(total["rows"].size(), 1u);
  // One total row: admob 7 + 7 plus pangle 1.4 + 1.4 = 16.8.
  EXPECT_DOUBLE_EQ(total["rows"][0]["fee_received"].get<double>(), 16.8);

  // The agent's subtree holds Bluebird only; gross and margin never reach it.
  json agent = query(s, s.as("agent"), json::object());
  // Dune sits under South Gate, so only admob rows reach North Star.
  ASSERT_EQ(agent["rows"].size(), 1u);
  EXPECT_EQ(agent["rows"][0]["network"], "admob");
  EXPECT_FALSE(agent["rows"][0].contains("gross_revenue"));
  EXPECT_FALSE(agent["rows"][0].contains("margin_rate"));
  // The echoed metric list drops `gross_revenue` and `margin_rate` but keeps the order of the
  // rest.
  EXPECT_EQ(agent["query"]["metrics"], json({"fee_received", "quantity_request", "cpm", "rate_fill"}));
  EXPECT_EQ(agent["projection"]["view"], "agent");
}

TEST(Report, AgentCommissionByLevelForAgentsAndPlatformOnly) {
  TestServer s;
  load_fixture(s);
  // Coral sits two levels below North Star (under North Star East), Bluebird one, Dune one below South Gate.
  s.app().db->run("INSERT INTO report_rows (date, network, ad_unit_id, country, enterprise_id, site, requests, fills, impressions, "
                  "clicks, gross, net, margin, settled_gross, settled_net) VALUES ('2026-01-03','adsense','unit_3','US',"
                  "'ent_merchant_coral','site',100,100,100,1,50.0,35.0,15.0,40.0,28.0)");
  // An ungrouped request for commission alone, with no comparison; each call sets its own basis.
  json only = {{"groupByList", json::array()}, {"metrics", {"agent_commission"}}, {"dateCompare", nullptr}};
  // `value` falls back to −1, so a missing commission column shows up as −1 instead of throwing.
  auto commission = [&](const std::string& who, const std::string& basis) {
    json body = only;
    body["revenueBasis"] = basis;
    json rep = query(s, s.as(who), body);
    EXPECT_EQ(rep["rows"].size(), 1u) << who;
    return rep["rows"][0].value("agent_commission", -1.0);
  };
  // North Star: 3% of Bluebird's gross (20) and 2% of Coral's (50).
  EXPECT_NEAR(commission("agent", "estimated"), 0.6 + 1.0, 1e-9);
  // On the settled basis: Bluebird's settled gross is 9 + 9 = 18, and 3% of 18 is 0.54; Coral's is
  // 40, and 2% of 40 is 0.8.
  EXPECT_NEAR(commission("agent", "settled"), 0.54 + 0.8, 1e-9);
  // The platform counts every agent: Bluebird 3%, Coral 3% + 2%, Dune 3%.
  EXPECT_NEAR(commission("platform", "estimated"), 0.6 + 2.5 + 0.12, 1e-9);

  // A merchant never receives it, not even as a column.
  json merchant = query(s, s.as("merchant"), {{"metrics", {"fee_received", "agent_commission"}}});
  // The merchant still gets rows, just without the commission.
  ASSERT_FALSE(merchant["rows"].empty());
  // No row may carry the commission column, not even as null.
  for (auto& r : merchant["rows"]) EXPECT_FALSE(r.contains("agent_commission"));
  // The echoed metric list has the commission removed, not only the rows.
  EXPECT_EQ(merchant["query"]["metrics"], json({"fee_received"}));
}

TEST(Report, SeededAgentCommissionMatchesTheSettlementLines) {
  TestServer s;
  auto& db = *s.app().db;
  // Takes the earliest settlement period and the latest report date; the period gets `"-01"`
  // appended to form the range start.
  auto period = db.query_one("SELECT MIN(period) AS p, MAX(report_date) AS last FROM settlement_lines");
  ASSERT_TRUE(period && (*period)["p"].is_string());
  std::string from = (*period)["p"].get<std::string>() + "-01", to = (*period)["last"].get<std::string>();
  // Settled commission over that whole span, as a single ungrouped row for the given role.
  auto settled_commission = [&](const std::string& who) {
    json rep = query(s, s.as(who), {{"groupByList", json::array()}, {"metrics", {"agent_commission"}}, {"dateCompare", nullptr},
                                    {"revenueBasis", "settled"}, {"dateRange", {{"from", from}, {"to", to}}}});
    EXPECT_EQ(rep["rows"].size(), 1u) << who;
    return rep["rows"][0].value("agent_commission", -1.0);
  };
  // Sums agents' `own_override_amount`, narrowed by an optional extra SQL condition.
  auto lines_total = [&](const std::string& where) {
    auto r = db.query_one("SELECT SUM(own_override_amount) AS t FROM settlement_lines WHERE payee_role = 'agent'" + where);
    return (*r)["t"].get<double>();
  };
  // North Star's lines must be positive, so an all-zero report cannot pass by matching an empty
  // sum.
  double north = lines_total(" AND payee_enterprise_id = 'ent_agent_north'");
  EXPECT_GT(north, 0.0);
  // Lines are rounded one by one, the report once.
  EXPECT_NEAR(settled_commission("agent"), north, 1e-4);
  // The platform's figure must equal every agent's lines together.
  EXPECT_NEAR(settled_commission("platform"), lines_total(""), 1e-4);
}
