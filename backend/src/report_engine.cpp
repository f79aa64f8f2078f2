/*
 * Turns a JSON report request into a validated query and then into grouped rows, totals and column
 * lists for the caller's enterprise tree. parse_report_query checks the body, and its result must
 * be passed to run_report, which filters the metrics by role and visibility. run_report calls
 * aggregate once for the chosen range and, when a comparison is asked for, once more for the
 * period just before it. aggregate builds one SQL statement, over supply report rows or over
 * advertiser delivery rows. Each result row becomes an Agg of plain sums, and metric_value derives
 * every figure from those sums.
 */
#include "report_engine.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "commission.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {

// Metrics a supply-side caller may ask for; a name must appear here or in the advertiser list to
// pass parsing.
const std::vector<std::string> kSupplyMetrics = {
    "quantity_request", "quantity_fill", "quantity_show", "quantity_click", "gross_revenue", "fee_received",
    "platform_margin", "fee_received_real", "gross_revenue_real", "cpm", "ecpm", "rate_fill", "rate_show", "ctr",
    "margin_rate", "fee_rate", "rate_real", "agent_commission"};
// An advertiser's net amount (`fee_received`) is its own delivery spend: the money its campaigns moved.
const std::vector<std::string> kAdvertiserMetrics = {"quantity_show", "quantity_click", "spend", "fee_received", "cpm", "ctr"};
// Every name accepted in groupByList and as a filter key; each caller's SQL maps any name it does
// not support to NULL.
const std::vector<std::string> kDimensions = {"date", "network", "ad_unit", "ad_unit_id", "country", "site",
                                              "downstream_merchant", "campaign"};

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Maps a dimension to the SQL expression over report_rows r joined with enterprises e; "campaign"
// has no supply column and yields NULL.
std::string supply_dim_sql(const std::string& d) {
  if (d == "date") return "r.date";
  if (d == "network") return "r.network";
  if (d == "ad_unit" || d == "ad_unit_id") return "r.ad_unit_id";
  if (d == "country") return "r.country";
  if (d == "site") return "r.site";
  if (d == "downstream_merchant") return "e.name";
  return "NULL";
}
// Delivery rows have no network column, so every row reports the constant 'direct'; "site" and
// "downstream_merchant" yield NULL here.
std::string delivery_dim_sql(const std::string& d) {
  if (d == "date") return "r.date";
  if (d == "network") return "'direct'";
  if (d == "ad_unit" || d == "ad_unit_id") return "r.ad_unit_id";
  if (d == "country") return "r.country";
  if (d == "campaign") return "r.campaign_id";
  return "NULL";
}

// Sums for one group: req, fill, show and click are counts; g and n are estimated gross and net;
// sg and sn are settled gross and net. The m field is filled with 0 by aggregate, and margin is
// computed as gross minus net instead.
struct Agg {
  double req = 0, fill = 0, show = 0, click = 0, g = 0, n = 0, m = 0, sg = 0, sn = 0, spend = 0;
  double commission = 0, settled_commission = 0;  // agent commission on g and sg
  // Every part is a plain sum, so rows add up to totals; ratios are derived from the parts afterwards.
  Agg& operator+=(const Agg& o) {
    req += o.req, fill += o.fill, show += o.show, click += o.click, g += o.g, n += o.n, m += o.m;
    sg += o.sg, sn += o.sn, spend += o.spend, commission += o.commission, settled_commission += o.settled_commission;
    return *this;
  }
};

double div0(double a, double b) { return b == 0 ? 0.0 : a / b; }
// Rounds to six decimals, e.g. 0.12345678 becomes 0.123457.
double r6(double v) { return std::round(v * 1e6) / 1e6; }

// With settled true, gross and net come from the settled sums, so most money metrics switch basis
// together; the _real metrics and rate_real always read the settled sums.
double metric_value(const std::string& k, const Agg& a, bool settled) {
  double gross = settled ? a.sg : a.g;
  double net = settled ? a.sn : a.n;
  if (k == "quantity_request") return a.req;
  if (k == "quantity_fill") return a.fill;
  if (k == "quantity_show") return a.show;
  if (k == "quantity_click") return a.click;
  if (k == "gross_revenue") return r6(gross);
  if (k == "fee_received") return r6(net);
  if (k == "platform_margin") return r6(gross - net);
  if (k == "fee_received_real") return r6(a.sn);
  if (k == "gross_revenue_real") return r6(a.sg);
  if (k == "spend") return r6(a.spend);
  // Uses spend when it is positive, else net; for 2,500 net over 1,000,000 shows this gives 2.5.
  if (k == "cpm") return r6(div0(a.spend > 0 ? a.spend : net, a.show) * 1000);
  if (k == "ecpm") return r6(div0(net, a.req) * 1000);
  if (k == "rate_fill") return r6(div0(a.fill, a.req));
  if (k == "rate_show") return r6(div0(a.show, a.fill));
  if (k == "ctr") return r6(div0(a.click, a.show));
  if (k == "margin_rate") return r6(div0(gross - net, gross));
  if (k == "fee_rate") return r6(div0(net, gross));
  // Settled net over estimated net, e.g. sn 90 and n 100 give 0.9.
  if (k == "rate_real") return r6(div0(a.sn, a.n));
  if (k == "agent_commission") return r6(settled ? a.settled_commission : a.commission);
  return 0;
}

// Counts are reported as integers, so this selects the "quantity_" prefix.
bool is_count(const std::string& k) { return k.rfind("quantity_", 0) == 0; }

// Joins the dimension values in group_by order, each followed by a 0x1f separator; strings go in
// raw and other values as JSON text, so a null becomes "null". The same dims always give the same
// key, which lets prev_of match rows across periods.
std::string group_key(const json& dims, const std::vector<std::string>& group_by) {
  std::string key;
  for (auto& d : group_by) {
    const json& v = dims[d];
    key += (v.is_string() ? v.get<std::string>() : v.dump()) + "\x1f";
  }
  return key;
}

// Per enterprise, the share of its gross revenue that the caller's report counts as agent
// commission: an agent's own share, or for the platform every agent's in its subtree. One bound
// parameter, the caller's enterprise; for a merchant or advertiser no agent matches and it is 0.
std::string commission_share_sql(const Principal& p) {
  // The platform counts commission for every agent ancestor inside its own subtree, and any other
  // caller only where it is the agent ancestor itself. Either form binds exactly one parameter,
  // the caller's enterprise.
  const std::string earner = p.is_platform() ? in_subtree("c.ancestor") : "c.ancestor = ?";
  // Depth above 0 skips an enterprise's own closure row, so only true ancestors are joined; the
  // LEFT JOINs with COALESCE give 0 to a merchant that has no agent.
  return "SELECT m.id AS merchant, COALESCE(SUM(CASE WHEN a.kind = 'agent' AND " + earner + " THEN " +
         agent_commission_rate_sql("c.depth") + " END), 0) AS share FROM enterprises m "
         "LEFT JOIN enterprise_closure c ON c.descendant = m.id AND c.depth > 0 "
         "LEFT JOIN enterprises a ON a.id = c.ancestor GROUP BY m.id";
}

std::map<std::string, std::pair<json, Agg>> aggregate(Db& db, const Principal& p, const ReportQuery& q,
                                                      const std::string& from, const std::string& to) {
  // Advertisers read delivery_rows through delivery_dim_sql, and every other role reads
  // report_rows through supply_dim_sql.
  bool adv = p.role == "advertiser";
  std::string select, group;
  for (std::size_t i = 0; i < q.group_by.size(); ++i) {
    std::string expr = adv ? delivery_dim_sql(q.group_by[i]) : supply_dim_sql(q.group_by[i]);
    // Grouped expressions are aliased d0, d1, and so on, so GROUP BY and the row reading below
    // refer to them by position.
    select += expr + " AS d" + std::to_string(i) + ", ";
    group += (group.empty() ? "" : ", ") + std::string("d") + std::to_string(i);
  }
  std::string sql;
  if (adv)
    sql = "SELECT " + select +
          "0 AS req, 0 AS fill, SUM(r.impressions) AS show, SUM(r.clicks) AS click, 0 AS g, SUM(r.spend) AS n, 0 AS sg, "
          "SUM(r.spend) AS sn, "
          "SUM(r.spend) AS spend FROM delivery_rows r WHERE r.date BETWEEN ? AND ? AND " + in_subtree("r.advertiser_id");
  else
    sql = "SELECT " + select +
          "SUM(r.requests) AS req, SUM(r.fills) AS fill, SUM(r.impressions) AS show, SUM(r.clicks) AS click, "
          "SUM(r.gross) AS g, SUM(r.net) AS n, SUM(r.settled_gross) AS sg, SUM(r.settled_net) AS sn, 0 AS spend, "
          "SUM(r.gross * s.share) AS ac, SUM(r.settled_gross * s.share) AS sac "
          "FROM report_rows r JOIN enterprises e ON e.id = r.enterprise_id JOIN (" + commission_share_sql(p) +
          ") s ON s.merchant = r.enterprise_id WHERE r.date BETWEEN ? AND ? AND " + in_subtree("r.enterprise_id");
  // Bound values follow their order in the SQL text: for supply callers the commission subquery's
  // enterprise comes first, inside the JOIN, then from and to, then the subtree filter's
  // enterprise. The delivery query has no subquery, so it starts with the dates.
  Params ps = adv ? Params{P(from), P(to), P(p.org_id)} : Params{P(p.org_id), P(from), P(to), P(p.org_id)};
  // A filter compares the same expression a row shows for the dimension, so it restricts exactly
  // what the caller would see; the subtree condition above still holds for every row.
  for (auto& [dim, values] : q.filters) {
    // Each filter adds one placeholder per value, appended after the fixed parameters so the
    // positions still line up.
    sql += " AND " + (adv ? delivery_dim_sql(dim) : supply_dim_sql(dim)) + " IN (";
    for (std::size_t i = 0; i < values.size(); ++i) {
      sql += i ? ",?" : "?";
      ps.push_back(P(values[i]));
    }
    sql += ")";
  }
  if (!group.empty()) sql += " GROUP BY " + group;
  auto rows = db.query(sql, ps);
  std::map<std::string, std::pair<json, Agg>> out;
  auto num = [](const json& v) { return v.is_number() ? v.get<double>() : 0.0; };
  for (auto& r : rows) {
    // An ungrouped aggregate returns one row even when nothing matches, with NULL sums; skipping
    // it leaves the map empty.
    if (group.empty() && r["show"].is_null()) continue;  // no rows at all
    json dims = json::object();
    for (std::size_t i = 0; i < q.group_by.size(); ++i) dims[q.group_by[i]] = r["d" + std::to_string(i)];
    std::string key = group_key(dims, q.group_by);
    // The fields are in Agg declaration order; ac and sac are absent from the delivery query, so
    // num turns them into 0 for advertisers.
    Agg a{num(r["req"]), num(r["fill"]), num(r["show"]), num(r["click"]), num(r["g"]), num(r["n"]), 0,
          num(r["sg"]),  num(r["sn"]),   num(r["spend"]), num(r["ac"]), num(r["sac"])};
    // The SQL grouping makes the key unique per row, so this assignment never merges two rows.
    out[key] = {dims, a};
  }
  return out;
}

}  // namespace

bool platform_only_metric(const std::string& m) {
  return m == "gross_revenue" || m == "platform_margin" || m == "margin_rate" || m == "fee_rate" ||
         m == "gross_revenue_real";
}

// The platform sees every metric. agent_commission is shown only to agents besides it, and other
// roles are refused the gross and margin figures.
bool metric_visible(const std::string& m, const Principal& p) {
  if (p.is_platform()) return true;
  if (m == "agent_commission") return p.role == "agent";
  return !platform_only_metric(m);
}

namespace {
// Checks each dimension's list and drops duplicate values, so ["a","a"] binds a single
// placeholder.
std::map<std::string, std::vector<std::string>> parse_filters(const json& f) {
  if (!f.is_object()) throw ApiError(400, "filters must be an object of dimension -> array of strings");
  std::map<std::string, std::vector<std::string>> out;
  for (auto& [dim, values] : f.items()) {
    // The name is cut to 64 characters so a long key cannot make the error message arbitrarily
    // long.
    if (!contains(kDimensions, dim)) throw ApiError(400, "unknown dimension in filters: " + dim.substr(0, 64));
    if (!values.is_array()) throw ApiError(400, "filters." + dim + " must be an array of strings");
    if (values.size() > kFilterMaxValues)
      throw ApiError(400, "filters." + dim + " may hold at most " + std::to_string(kFilterMaxValues) + " values");
    std::vector<std::string> kept;
    for (auto& v : values) {
      if (!v.is_string()) throw ApiError(400, "filters." + dim + " must be an array of strings");
      std::string s = v.get<std::string>();
      if (s.empty() || s.size() > kFilterMaxValueLength)
        throw ApiError(400, "filters." + dim + " values must be 1 to " + std::to_string(kFilterMaxValueLength) + " characters");
      if (!contains(kept, s)) kept.push_back(s);
    }
    // An empty list leaves the dimension unrestricted (the same as leaving it out).
    if (!kept.empty()) out[dim] = std::move(kept);
  }
  return out;
}
}  // namespace

ReportQuery parse_report_query(const json& b) {
  ReportQuery q;
  q.group_by = req_string_list(b, "groupByList", 6);
  for (auto& d : q.group_by)
    if (!contains(kDimensions, d)) throw ApiError(400, "unknown dimension in groupByList: " + d);
  q.metrics = req_string_list(b, "metrics", 30);
  for (auto& m : q.metrics)
    if (!contains(kSupplyMetrics, m) && !contains(kAdvertiserMetrics, m)) throw ApiError(400, "unknown metric: " + m);
  if (!b.contains("dateRange") || !b["dateRange"].is_object()) throw ApiError(400, "dateRange with from and to is required");
  q.from = req_string(b["dateRange"], "from", 10);
  q.to = req_string(b["dateRange"], "to", 10);
  if (!valid_date(q.from) || !valid_date(q.to)) throw ApiError(400, "dateRange dates must be written YYYY-MM-DD");
  // from equal to to gives span 0, one day, so the day count checked against kReportMaxDays is
  // span plus one.
  int span = days_between(q.from, q.to);
  if (span < 0) throw ApiError(400, "dateRange.from must not be after dateRange.to");
  if (span + 1 > kReportMaxDays)
    throw ApiError(400, "dateRange may cover at most " + std::to_string(kReportMaxDays) + " days (from and to included)");
  if (auto dc = opt_string(b, "dateCompare", 32)) {
    if (*dc != "prev_period") throw ApiError(400, "dateCompare must be prev_period");
    q.compare = true;
  }
  if (auto basis = opt_string(b, "revenueBasis", 16)) {
    if (*basis != "estimated" && *basis != "settled") throw ApiError(400, "revenueBasis must be estimated or settled");
    q.basis = *basis;
  }
  if (b.contains("limit") && !b["limit"].is_null()) {
    // The wide bound lets any positive integer pass req_int, so an oversized limit gets the
    // specific cap message below.
    q.limit = req_int(b, "limit", 1, 1'000'000'000'000);
    if (q.limit > kReportMaxRows)
      throw ApiError(400, "limit may be at most " + std::to_string(kReportMaxRows) +
                              " rows (the report cap); narrow the query with filters or a shorter dateRange");
  }
  if (b.contains("filters") && !b["filters"].is_null()) q.filters = parse_filters(b["filters"]);
  return q;
}

json run_report(Db& db, const Principal& p, const ReportQuery& q) {
  bool adv = p.role == "advertiser";
  std::vector<std::string> metrics;
  // Unknown or hidden metrics are dropped silently rather than refused, and the query echo lists
  // only the kept ones.
  for (auto& m : q.metrics) {
    if (adv && !contains(kAdvertiserMetrics, m)) continue;
    if (!adv && !contains(kSupplyMetrics, m)) continue;
    if (!metric_visible(m, p)) continue;
    metrics.push_back(m);
  }
  bool settled = q.basis == "settled";
  auto cur = aggregate(db, p, q, q.from, q.to);
  std::map<std::string, std::pair<json, Agg>> prev;
  std::string pfrom, pto;
  int span = 0;
  if (q.compare) {
    // The previous period has the same length and ends the day before from; for a 7-day range
    // starting on day D it covers D-7 to D-1.
    span = days_between(q.from, q.to) + 1;
    pto = add_days(q.from, -1);
    pfrom = add_days(q.from, -span);
    prev = aggregate(db, p, q, pfrom, pto);
  }
  std::string primary = metrics.empty() ? "" : metrics[0];
  bool by_date = contains(q.group_by, "date");
  // A row's previous-period counterpart has the same dimensions, except that a date lies one period earlier.
  auto prev_of = [&](const json& dims) -> const Agg* {
    json shifted = dims;
    // A date row is matched to the row span days earlier, while other dimensions must be equal;
    // without date grouping the keys match directly.
    if (by_date && dims["date"].is_string()) shifted["date"] = add_days(dims["date"].get<std::string>(), -span);
    auto it = prev.find(group_key(shifted, q.group_by));
    return it == prev.end() ? nullptr : &it->second.second;
  };

  // Sort keys are worked out once per row: newest day first (a limit cuts the oldest days), then
  // the first metric, largest first, then the grouping key.
  struct Entry {
    const std::string* key;
    const json* dims;
    const Agg* agg;
    std::string date;
    double primary;
  };
  std::vector<Entry> order;
  order.reserve(cur.size());
  Agg total;
  for (auto& [k, v] : cur) {
    total += v.second;
    // The date is stored as its JSON text, and YYYY-MM-DD sorts chronologically as a string, so
    // the descending compare puts the newest day first. Rows without date grouping all get an
    // empty string and fall through to the metric compare.
    order.push_back({&k, &v.first, &v.second, by_date ? v.first["date"].dump() : std::string(),
                     primary.empty() ? 0.0 : metric_value(primary, v.second, settled)});
  }
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    if (a.date != b.date) return a.date > b.date;
    if (a.primary != b.primary) return a.primary > b.primary;
    // The key is unique per row, so the order is total and the result is repeatable.
    return *a.key < *b.key;
  });
  auto value_json = [](const std::string& m, double v) { return is_count(m) ? json(static_cast<std::int64_t>(v)) : json(v); };
  // A negative limit is treated as 0, and the cut never exceeds the number of rows.
  std::size_t cut = std::min(order.size(), static_cast<std::size_t>(std::max<std::int64_t>(q.limit, 0)));
  json rows = json::array();
  for (std::size_t i = 0; i < cut; ++i) {
    const Entry& e = order[i];
    json row = *e.dims;
    const Agg* before = q.compare ? prev_of(*e.dims) : nullptr;
    for (auto& m : metrics) {
      double v = metric_value(m, *e.agg, settled);
      row[m] = value_json(m, v);
      if (q.compare) {
        double pv = before ? metric_value(m, *before, settled) : 0.0;
        row[m + "_prev"] = value_json(m, pv);
        // The change is relative to the magnitude of the previous value: 150 against 100 gives
        // 0.5, 50 against -100 gives 1.5, and a previous value of 0 gives null.
        row[m + "_delta_rate"] = pv == 0 ? json(nullptr) : json(r6((v - pv) / std::fabs(pv)));
      }
    }
    rows.push_back(std::move(row));
  }
  // Totals cover every row of the query, not only those returned, and the previous period as a
  // whole; ratios come from the summed parts, never from adding or averaging row ratios.
  Agg prev_total;
  // The previous total sums every previous-period group, including any with no counterpart among
  // the returned rows.
  for (auto& [k, v] : prev) prev_total += v.second;
  json totals = json::object();
  for (auto& m : metrics) {
    totals[m] = value_json(m, metric_value(m, total, settled));
    if (q.compare) totals[m + "_prev"] = value_json(m, metric_value(m, prev_total, settled));
  }
  json columns = json::array();
  // Columns list the dimensions first, then each metric, followed by its _prev and _delta_rate
  // columns when comparing, in the same order the rows carry them.
  for (auto& d : q.group_by) columns.push_back(d);
  for (auto& m : metrics) {
    columns.push_back(m);
    if (q.compare) {
      columns.push_back(m + "_prev");
      columns.push_back(m + "_delta_rate");
    }
  }
  json filters = json::object();
  for (auto& [dim, values] : q.filters) filters[dim] = values;
  json query = {{"groupByList", q.group_by}, {"metrics", metrics}, {"revenueBasis", q.basis},
                {"dateRange", {{"from", q.from}, {"to", q.to}}}, {"limit", q.limit}, {"filters", filters}};
  if (q.compare) {
    query["dateCompare"] = "prev_period";
    query["compareRange"] = {{"from", pfrom}, {"to", pto}};
  }
  // totalRows counts every group before the cut, and truncated is true only when the limit dropped
  // some of them.
  return json{{"enterpriseId", p.org_id},
              {"projection", {{"view", p.role}, {"columns", columns}}},
              {"rows", rows},
              {"totals", totals},
              {"totalRows", static_cast<std::int64_t>(order.size())},
              {"truncated", order.size() > cut},
              {"limits", {{"maxRows", kReportMaxRows}, {"maxDays", kReportMaxDays}}},
              {"query", query}};
}

}  // namespace lumora
