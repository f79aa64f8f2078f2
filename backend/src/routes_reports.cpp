// Reports, downline settlement lines, and the saved report and column templates.
#include <regex>

#include "report_engine.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// Callers holding any one of these scopes may read the supply-side revenue routes. Each list is
// passed to require_any, so one matching scope is enough.
const ScopeList kRevenueReaders = {scope::kPlatformRead, scope::kPlatformManage, scope::kRevenueRead, scope::kReconcileRead, scope::kDownlineRead};
// Advertisers read their delivery figures; merchants read per-unit figures.
const ScopeList kCampaignReportReaders = {scope::kPlatformRead, scope::kPlatformManage, scope::kRevenueRead, scope::kReconcileRead, scope::kDownlineRead, scope::kCampaignRead};
// Same as the revenue readers plus the ad-unit scope. Used only by the SDK-version breakdown.
const ScopeList kAdUnitReportReaders = {scope::kPlatformRead, scope::kPlatformManage, scope::kRevenueRead, scope::kReconcileRead, scope::kDownlineRead, scope::kAdUnitRead};
// Settlement routes deliberately leave out the revenue and reconcile scopes and add the settlement
// and agent scopes.
const ScopeList kSettlementReaders = {scope::kPlatformRead, scope::kPlatformManage, scope::kDownlineRead, scope::kSettlementRead, scope::kAgentRead};

// The single capture group is what path_arg(1) returns on the template routes. A segment longer
// than 64 characters, or holding other characters, never matches the route.
const std::string kId = R"(([A-Za-z0-9_.-]{1,64}))";
// List sizes when "limit" is absent, and the most any "limit" returns.
constexpr std::int64_t kTemplateLimit = 200, kBoardLimit = 100, kListCap = 500;

// Builds a query over the `days` whole UTC days that end yesterday. Today is left out, so a partly
// filled day never appears.
ReportQuery recent_query(std::vector<std::string> group_by, std::vector<std::string> metrics, int days, std::int64_t limit) {
  ReportQuery q;
  q.group_by = std::move(group_by);
  q.metrics = std::move(metrics);
  q.to = add_days(today_utc(), -1);
  // Both ends are inclusive. For example, days = 30 puts `from` 29 days before `to` (30 days in
  // all), and days = 1 makes from equal to.
  q.from = add_days(q.to, -(days - 1));
  q.limit = limit;
  return q;
}

// The full metric set shared by the revenue and drilldown routes.
const std::vector<std::string> kAllSupplyMetrics = {"quantity_request", "quantity_fill", "quantity_show", "quantity_click",
                                                    "gross_revenue", "fee_received", "platform_margin", "cpm", "rate_fill"};

// Lists the settlement lines of one month for the caller's enterprise and everything below it.
// Rows, columns and query echo are shaped with the same rows and query.dateRange keys that
// run_report answers carry.
json downline(Ctx& c, const std::string& date) {
  const auto& p = c.me();
  std::string period;
  if (!date.empty()) {
    if (!valid_date(date)) throw ApiError(400, "date must be written YYYY-MM-DD");
    // Only the YYYY-MM month of the given day is kept, so any day of a month selects that whole
    // month.
    period = date.substr(0, 7);
  } else {
    // With no date, the newest period on record is used. If the table is empty, MAX returns null
    // and the current UTC month is used instead.
    auto r = c.db().query_one("SELECT MAX(period) AS p FROM settlement_lines");
    period = r && (*r)["p"].is_string() ? (*r)["p"].get<std::string>() : today_utc().substr(0, 7);
  }
  // The order puts payee roles in descending order, then groups each payee's lines together by
  // network. The two placeholders bind the period and then the caller's org id for in_subtree.
  auto lines = c.db().query(
      "SELECT s.*, e.name AS payee_name FROM settlement_lines s JOIN enterprises e ON e.id = s.payee_enterprise_id "
      "WHERE s.period = ? AND " + in_subtree("s.payee_enterprise_id") + " ORDER BY s.payee_role DESC, s.payee_enterprise_id, s.network",
      {P(period), P(p.org_id)});
  // Only platform callers see gross revenue and platform margin. Other callers get the fee and
  // payout figures alone.
  bool full = p.is_platform();
  json rows = json::array();
  // `from` is the first day of the month. `to` starts there and stays there when no lines are
  // found.
  std::string from = period + "-01", to = from;
  for (auto& l : lines) {
    // "net" and "amount_local" carry the same value, and "enterprise_id" repeats the payee, so
    // readers expecting either name find the field.
    json r = {{"id", l["id"]},
              {"payee_enterprise_id", l["payee_enterprise_id"]},
              {"payee_name", l["payee_name"]},
              {"source_enterprise_id", l["source_enterprise_id"]},
              {"enterprise_id", l["payee_enterprise_id"]},
              {"payee_role", l["payee_role"]},
              {"network", l["network"]},
              {"currency", l["currency"]},
              {"fee_received", l["fee_received"]},
              {"net", l["amount_local"]},
              {"amount_local", l["amount_local"]},
              {"own_override_amount", l["own_override_amount"]},
              {"pay_status", l["pay_status"]},
              {"report_date", l["report_date"]},
              {"issued_date", l["issued_date"]}};
    if (full) {
      r["gross_revenue"] = l["gross_revenue"];
      r["platform_margin"] = l["platform_margin"];
    }
    // `to` ends as the report_date of the last line in the query's order.
    to = l["report_date"];
    rows.push_back(r);
  }
  // The metric list follows the same platform split as the rows, so the columns never name a field
  // the rows lack.
  std::vector<std::string> metrics = full ? std::vector<std::string>{"gross_revenue", "fee_received", "platform_margin", "amount_local", "own_override_amount"}
                                          : std::vector<std::string>{"fee_received", "amount_local", "own_override_amount"};
  // The columns are the dimension keys, then the metrics, then status and date, in that order.
  json columns = {"payee_enterprise_id", "source_enterprise_id", "payee_role", "network", "currency"};
  for (auto& m : metrics) columns.push_back(m);
  columns.push_back("pay_status");
  columns.push_back("report_date");
  return json{{"enterpriseId", p.org_id},
              {"projection", {{"view", p.role}, {"columns", columns}}},
              {"rows", rows},
              {"query", {{"groupByList", {"payee_enterprise_id", "source_enterprise_id", "network"}}, {"metrics", metrics},
                         {"revenueBasis", "settled"}, {"dateRange", {{"from", from}, {"to", to}}}, {"period", period}}}};
}

// ---- templates ----
json column_template_json(const json& r) {
  // Columns are stored as JSON text. Text that does not parse becomes an empty array.
  return json{{"id", r["id"]}, {"pageCode", r["page_code"]}, {"userId", r["user_id"]},
              {"columns", parse_json_text(r["columns"].get<std::string>(), json::array())},
              {"createdAt", r["created_at"]}, {"updatedAt", r["updated_at"]}};
}
// Filters are stored as JSON text. Text that does not parse becomes an empty object.
json report_template_json(const json& r) {
  return json{{"id", r["id"]}, {"name", r["name"]}, {"pageCode", r["page_code"]}, {"userId", r["user_id"]},
              {"filters", parse_json_text(r["filters"].get<std::string>(), json::object())},
              {"createdAt", r["created_at"]}, {"updatedAt", r["updated_at"]}};
}

// Returns an empty string when an optional pageCode is absent. Callers treat empty as "not given",
// which works because the pattern rejects an empty code.
std::string page_code(const json& b, bool required) {
  auto v = required ? std::optional<std::string>(req_string(b, "pageCode", 64)) : opt_string(b, "pageCode", 64);
  if (!v) return "";
  // Compiled once, on first use, and reused by later calls.
  static const std::regex ok("^[A-Za-z0-9_.-]{1,64}$");
  if (!std::regex_match(*v, ok)) throw ApiError(400, "pageCode may hold letters, digits, '_', '.' and '-' only");
  return *v;
}

// Accepts 1 to 100 entries and rebuilds each as just key and order. Any other fields a client
// sends are not stored.
json check_columns(const json& b) {
  if (!b.contains("columns") || !b["columns"].is_array()) throw ApiError(400, "columns must be an array of {key, order}");
  if (b["columns"].empty() || b["columns"].size() > 100) throw ApiError(400, "columns must hold 1 to 100 entries");
  json out = json::array();
  for (auto& e : b["columns"]) {
    if (!e.is_object()) throw ApiError(400, "each column must be an object with key and order");
    std::string key = req_string(e, "key", 64);
    // Order must be an integer from 1 to 1000, inclusive.
    std::int64_t order = req_int(e, "order", 1, 1000);
    out.push_back({{"key", key}, {"order", order}});
  }
  return out;
}

// Only groupByList, metrics and revenueBasis survive into the stored filters. Other filter keys
// are dropped.
json check_filters(const json& b) {
  if (!b.contains("filters") || !b["filters"].is_object()) throw ApiError(400, "filters must be an object");
  const json& f = b["filters"];
  json out = {{"groupByList", req_string_list(f, "groupByList", 20)}, {"metrics", req_string_list(f, "metrics", 40)}};
  // A missing revenueBasis defaults to "estimated". Any value other than the two allowed ones is
  // refused.
  std::string basis = opt_string(f, "revenueBasis", 16).value_or("estimated");
  if (basis != "estimated" && basis != "settled") throw ApiError(400, "filters.revenueBasis must be estimated or settled");
  out["revenueBasis"] = basis;
  return out;
}

// ---- change markers ----
// Audit entries that can move revenue: the conditions are fixed text over the action and its
// recorded detail, so only the date range and the caller's enterprise are bound from outside.
const char* const kMarkerActions =
    "(a.action IN ('mediation_rule.save', 'account.link', 'ad_unit.create', 'ad_unit.disable', 'ad_unit.enable')"
    " OR (a.action = 'campaign.status' AND json_extract(a.detail, '$.to') IN ('active', 'paused'))"
    " OR (a.action = 'alert.scan' AND json_extract(a.detail, '$.fired') > 0)"
    " OR (a.action = 'mon.placement.optimize' AND json_extract(a.detail, '$.decision') = 'approved'))";
// The most markers one answer carries.
constexpr std::int64_t kMarkerCap = 500;

// Turns a value into text: strings stay as they are, numbers are printed (3 gives "3"), and null
// or any other type gives an empty string.
std::string text_of(const json& v) { return v.is_string() ? v.get<std::string>() : v.is_number() ? v.dump() : ""; }

// A short description a chart shows beside the marker.
std::string marker_text(const std::string& action, const std::string& resource, const json& detail) {
  // Appends the resource id after a label, or returns the label alone when the entry names no
  // resource.
  auto with = [&](const std::string& what) { return resource.empty() ? what : what + " " + resource; };
  if (action == "mediation_rule.save") {
    // A missing floorEcpm gives null, text_of turns that into "", and the floor suffix is left
    // off.
    std::string floor = text_of(detail.value("floorEcpm", json()));
    return with("保存了聚合规则：广告单元") + (floor.empty() ? "" : "，底价 " + floor);
  }
  if (action == "account.link") {
    std::string network = text_of(detail.value("network", json()));
    return "关联了广告网络账号" + (network.empty() ? std::string() : "（" + network + "）");
  }
  if (action == "ad_unit.create") return with("创建了广告单元");
  if (action == "ad_unit.disable") return with("停用了广告单元");
  if (action == "ad_unit.enable") return with("启用了广告单元");
  // Any "to" other than "active" gets the pause label. The SQL filter only admits active or
  // paused, so that case means paused.
  if (action == "campaign.status") return with(detail.value("to", json()) == "active" ? "启动了推广计划" : "暂停了推广计划");
  if (action == "alert.scan") return "触发了 " + text_of(detail.value("fired", json())) + " 条预警";
  if (action == "mon.placement.optimize") return with("批准了版位优化建议");
  // Actions without a description fall back to the raw action name.
  return action;
}

// Returns revenue-relevant audit entries in a day range as chart markers, capped and answered
// oldest first.
json change_markers(Ctx& c) {
  const auto& p = c.me();
  std::string from = c.param("from"), to = c.param("to");
  if (from.empty() || to.empty()) throw ApiError(400, "from and to are required (YYYY-MM-DD)");
  if (!valid_date(from) || !valid_date(to)) throw ApiError(400, "from and to must be written YYYY-MM-DD");
  // Both ends count, so equal dates give span 0 and cover one day. The limit check therefore uses
  // span + 1.
  int span = days_between(from, to);
  if (span < 0) throw ApiError(400, "from must not be after to");
  if (span + 1 > kReportMaxDays)
    throw ApiError(400, "from..to may cover at most " + std::to_string(kReportMaxDays) + " days (both included)");
  std::string sql =
      "SELECT a.id, a.action, a.resource_id, a.detail, a.occurred_at, a.actor_user_id, a.actor_email, u.display_name, "
      "u.username FROM audit_logs a LEFT JOIN users u ON u.id = a.actor_user_id "
      "WHERE a.occurred_at >= ? AND a.occurred_at < ? AND " + std::string(kMarkerActions);
  // The upper bound is the day after `to`, exclusive. This way, timestamps later in the day of
  // `to` still compare below it.
  Params ps = {P(from), P(add_days(to, 1))};
  // Platform staff read the whole audit trail. Everyone else reads the entries its own subtree made
  // and those about objects its subtree owns, whoever made them (platform staff saving a merchant's
  // rule, say). Entries written before owners were kept have none and follow the actor alone.
  if (!p.has_any({scope::kPlatformManage, scope::kPlatformRead})) {
    // Each in_subtree fragment carries its own placeholder, so the org id is bound twice. The
    // order matches the two fragments.
    sql += " AND (" + in_subtree("a.enterprise_id") + " OR " + in_subtree("a.owner_enterprise_id") + ")";
    ps.push_back(P(p.org_id));
    ps.push_back(P(p.org_id));
  }
  // The newest entries when there are more than the cap, answered oldest first.
  sql += " ORDER BY a.occurred_at DESC, a.id DESC LIMIT ?";
  // Fetching one row more than the cap shows whether more entries exist without a separate count.
  ps.push_back(P(kMarkerCap + 1));
  auto found = c.db().query(sql, ps);
  // For example, 501 rows found means truncated, and the extra row is dropped to leave 500.
  bool truncated = static_cast<std::int64_t>(found.size()) > kMarkerCap;
  // The extra row is the last one in newest-first order, so the newest 500 are kept.
  if (truncated) found.erase(found.size() - 1);
  json markers = json::array();
  // Walking in reverse turns the newest-first result into oldest-first output.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const json& r = *it;
    std::string at = text_of(r["occurred_at"]), action = text_of(r["action"]);
    std::string actor = text_of(r["display_name"]);
    // Falls back in turn to username, user id, then email, stopping at the first one that is not
    // empty.
    for (const char* k : {"username", "actor_user_id", "actor_email"})
      if (actor.empty()) actor = text_of(r[k]);
    // Entries with no actor at all get a fixed system label.
    if (actor.empty()) actor = "系统";
    // The date is the first ten characters of the timestamp, which gives the YYYY-MM-DD part.
    markers.push_back({{"id", text_of(r["id"])}, {"date", at.substr(0, 10)}, {"at", at}, {"action", action},
                       {"text", marker_text(action, text_of(r["resource_id"]), parse_json_text(text_of(r["detail"]), json::object()))},
                       {"actor", actor}});
  }
  return json{{"markers", markers}, {"truncated", truncated}, {"limit", kMarkerCap},
              {"dateRange", {{"from", from}, {"to", to}}}};
}

// Picks whose templates a list shows. Non-platform callers may only name themselves. With no
// user_id, the caller is used.
std::string owner_filter(Ctx& c) {
  const auto& p = c.me();
  std::string uid = c.param("user_id");
  if (!uid.empty() && uid != p.user_id && !p.is_platform()) throw ApiError(403, "templates of another user are not visible");
  return uid.empty() ? p.user_id : uid;
}

// How many templates of a table (fixed name) the caller keeps.
std::int64_t templates_of(Ctx& c, const std::string& table) {
  return c.db().scalar_int("SELECT COUNT(*) FROM " + table + " WHERE user_id = ?", {P(c.me().user_id)});
}

// Matches on id and the caller's own user id, so a template owned by anyone else (even when the
// caller is platform staff) answers 404.
json owned(Ctx& c, const std::string& table, const std::string& id) {
  const auto& p = c.me();
  auto r = c.db().query_one("SELECT * FROM " + table + " WHERE id = ? AND user_id = ?", {P(id), P(p.user_id)});
  if (!r) throw ApiError(404, "template not found");
  return *r;
}
}  // namespace

// Every handler checks scopes or ownership first, before it reads the body or touches the
// database.
void register_report_routes(httplib::Server& svr, App& app) {
  // The whole query shape comes from the request body through parse_report_query.
  route(svr, app, Method::Post, "/monetization/reports/query", [](Ctx& c) {
    c.require_any(kCampaignReportReaders);
    return run_report(c.db(), c.me(), parse_report_query(c.body()));
  });

  route(svr, app, Method::Get, "/monetization/reports/change-markers", [](Ctx& c) {
    c.require_any(kCampaignReportReaders);
    return change_markers(c);
  });

  // With no date, this reports yesterday alone. A valid date replaces both ends, giving that
  // single day, with up to 500 rows.
  route(svr, app, Method::Get, "/monetization/revenue", [](Ctx& c) {
    c.require_any(kRevenueReaders);
    std::string date = c.param("date");
    ReportQuery q = recent_query({"date", "network", "ad_unit"}, kAllSupplyMetrics, 1, 500);
    if (!date.empty()) {
      if (!valid_date(date)) throw ApiError(400, "date must be written YYYY-MM-DD");
      q.from = q.to = date;
    }
    return run_report(c.db(), c.me(), q);
  });

  route(svr, app, Method::Get, "/monetization/reports/drilldown", [](Ctx& c) {
    c.require_any(kRevenueReaders);
    // The last 30 days ending yesterday, by network, ad unit and country, with up to 200 rows.
    return run_report(c.db(), c.me(), recent_query({"network", "ad_unit", "country"}, kAllSupplyMetrics, 30, 200));
  });

  route(svr, app, Method::Get, "/monetization/reports/funnel", [](Ctx& c) {
    c.require_any(kRevenueReaders);
    // With no grouping, the report yields one total row, so a limit of 1 is enough.
    auto r = run_report(c.db(), c.me(), recent_query({}, {"quantity_request", "quantity_fill", "quantity_show", "quantity_click", "fee_received"}, 30, 1));
    // An empty report gives an empty total, and every stage then reads 0.
    json total = r["rows"].empty() ? json::object() : r["rows"][0];
    json stages = json::array();
    const std::pair<const char*, const char*> order[] = {{"quantity_request", "Requests"}, {"quantity_fill", "Fills"},
                                                         {"quantity_show", "Impressions"}, {"quantity_click", "Clicks"}};
    // Each rate is relative to requests. For example, 1000 requests and 800 fills give a fill rate
    // of 0.8. Zero requests make every rate 0 instead of dividing by zero.
    double first = total.value("quantity_request", 0.0);
    for (auto& [k, label] : order) {
      double v = total.value(k, 0.0);
      stages.push_back({{"key", k}, {"label", label}, {"value", v}, {"rate", first > 0 ? v / first : 0.0}});
    }
    return json{{"dateRange", r["query"]["dateRange"]}, {"stages", stages}, {"feeReceived", total.value("fee_received", 0.0)}};
  });

  route(svr, app, Method::Get, "/monetization/reports/sdk-versions", [](Ctx& c) {
    c.require_any(kAdUnitReportReaders);
    auto rows = c.db().query("SELECT sdk_version, platform, COUNT(*) AS apps FROM media_apps WHERE " + in_subtree("enterprise_id") +
                                 " GROUP BY sdk_version, platform ORDER BY sdk_version DESC, platform",
                             {P(c.me().org_id)});
    // Shares are each row's app count over the sum across all rows. Counts of 30 and 10 give 0.75
    // and 0.25.
    double total = 0;
    for (auto& r : rows) total += r["apps"].get<double>();
    json out = json::array();
    for (auto& r : rows)
      out.push_back({{"sdkVersion", r["sdk_version"]}, {"platform", r["platform"]}, {"appCount", r["apps"]},
                     {"share", total > 0 ? r["apps"].get<double>() / total : 0.0}});
    return out;
  });

  route(svr, app, Method::Get, "/monetization/downline", [](Ctx& c) {
    c.require_any(kSettlementReaders);
    return downline(c, c.param("date"));
  });

  route(svr, app, Method::Get, "/monetization/settlements/monthly-board", [](Ctx& c) {
    c.require_any(kSettlementReaders);
    // Sums lines per month, payee and currency, so different currencies are never added together.
    // The status shown is the smallest pay_status in the group.
    auto rows = c.db().query(
        "SELECT period, payee_enterprise_id, e.name AS payee_name, payee_role, currency, SUM(amount_local) AS net, "
        "COUNT(*) AS lines, MIN(pay_status) AS status, MAX(issued_date) AS issued FROM settlement_lines s "
        "JOIN enterprises e ON e.id = s.payee_enterprise_id WHERE " + in_subtree("s.payee_enterprise_id") +
            " GROUP BY period, payee_enterprise_id, currency ORDER BY period DESC, payee_enterprise_id LIMIT ?",
        {P(c.me().org_id), P(limit_param(c, kBoardLimit, kListCap))});
    json out = json::array();
    for (auto& r : rows)
      out.push_back({{"period", r["period"]}, {"payeeEnterpriseId", r["payee_enterprise_id"]}, {"payeeName", r["payee_name"]},
                     {"payeeRole", r["payee_role"]}, {"currency", r["currency"]}, {"net", r["net"]}, {"lineCount", r["lines"]},
                     {"status", r["status"]}, {"issuedDate", r["issued"]}});
    return out;
  });

  // ---- column templates ----
  route(svr, app, Method::Get, "/monetization/column-templates", [](Ctx& c) {
    // Lists one user's column templates, oldest first, optionally narrowed to one page.
    std::string uid = owner_filter(c);
    std::string code = c.param("page_code");
    // Uses a default of 200 when limit is absent, capped at 500.
    auto limit = limit_param(c, kTemplateLimit, kListCap);
    auto rows = code.empty()
                    ? c.db().query("SELECT * FROM column_templates WHERE user_id = ? ORDER BY created_at, id LIMIT ?", {P(uid), P(limit)})
                    : c.db().query("SELECT * FROM column_templates WHERE user_id = ? AND page_code = ? ORDER BY created_at, id LIMIT ?",
                                   {P(uid), P(code), P(limit)});
    json out = json::array();
    for (auto& r : rows) out.push_back(column_template_json(r));
    return out;
  });
  route(svr, app, Method::Post, "/monetization/column-templates", [](Ctx& c) {
    const auto& p = c.me();
    const auto& b = c.body();
    std::string code = page_code(b, true);
    json cols = check_columns(b);
    // The cap is checked after the input is validated and before the insert. The count covers all
    // of the caller's column templates, across every page.
    require_room(templates_of(c, "column_templates"), c.app.cfg.caps.column_templates, "column templates per user",
                 "delete one before saving another");
    std::string id = new_id("ctp"), now = now_iso();
    c.db().run("INSERT INTO column_templates (id, user_id, page_code, columns, created_at, updated_at) VALUES (?,?,?,?,?,?)", {P(id), P(p.user_id), P(code), P(cols.dump()), P(now), P(now)});
    audit(c, "column_template.create", "mon_column_templates", id);
    c.status = 201;
    // The saved row is re-read so the answer matches exactly what was stored.
    return column_template_json(*c.db().query_one("SELECT * FROM column_templates WHERE id = ?", {P(id)}));
  });
  route(svr, app, Method::Patch, "/monetization/column-templates/" + kId, [](Ctx& c) {
    // Loads the caller's own row first, then overlays only the fields the body gives.
    json r = owned(c, "column_templates", c.path_arg(1));
    const auto& b = c.body();
    std::string code = page_code(b, false);
    if (!code.empty()) r["page_code"] = code;
    if (b.contains("columns")) r["columns"] = check_columns(b).dump();
    // Fields that are present are validated before this check, so a bad pageCode is reported
    // instead of "nothing to change".
    if (code.empty() && !b.contains("columns")) throw ApiError(400, "nothing to change (pageCode or columns)");
    // Both columns are always written. A field left unchanged keeps the value loaded from the row.
    c.db().run("UPDATE column_templates SET page_code = ?, columns = ?, updated_at = ? WHERE id = ?",
               {P(r["page_code"].get<std::string>()), P(r["columns"].get<std::string>()), P(now_iso()), P(c.path_arg(1))});
    audit(c, "column_template.update", "mon_column_templates", c.path_arg(1));
    return column_template_json(*c.db().query_one("SELECT * FROM column_templates WHERE id = ?", {P(c.path_arg(1))}));
  });
  route(svr, app, Method::Delete, "/monetization/column-templates/" + kId, [](Ctx& c) {
    // Called only for its 404 when the template is missing or not the caller's own.
    owned(c, "column_templates", c.path_arg(1));
    c.db().run("DELETE FROM column_templates WHERE id = ?", {P(c.path_arg(1))});
    audit(c, "column_template.delete", "mon_column_templates", c.path_arg(1));
    // 204 carries no body, so the empty json is not sent.
    c.status = 204;
    return json();
  });

  // ---- report templates ----
  route(svr, app, Method::Get, "/monetization/report-templates", [](Ctx& c) {
    // Works the same way as the column template list, over report templates.
    std::string uid = owner_filter(c);
    std::string code = c.param("page_code");
    auto limit = limit_param(c, kTemplateLimit, kListCap);
    auto rows = code.empty()
                    ? c.db().query("SELECT * FROM report_templates WHERE user_id = ? ORDER BY created_at, id LIMIT ?", {P(uid), P(limit)})
                    : c.db().query("SELECT * FROM report_templates WHERE user_id = ? AND page_code = ? ORDER BY created_at, id LIMIT ?",
                                   {P(uid), P(code), P(limit)});
    json out = json::array();
    for (auto& r : rows) out.push_back(report_template_json(r));
    return out;
  });
  route(svr, app, Method::Get, "/monetization/report-templates/" + kId, [](Ctx& c) {
    // Only the caller's own template is returned, and any other answers 404.
    return report_template_json(owned(c, "report_templates", c.path_arg(1)));
  });
  route(svr, app, Method::Post, "/monetization/report-templates", [](Ctx& c) {
    const auto& p = c.me();
    const auto& b = c.body();
    std::string name = req_string(b, "name", 120);
    std::string code = page_code(b, true);
    json filters = check_filters(b);
    // The cap counts all of the caller's report templates. It is checked after name, pageCode and
    // filters pass validation.
    require_room(templates_of(c, "report_templates"), c.app.cfg.caps.report_templates, "report templates per user",
                 "delete one before saving another");
    std::string id = new_id("rtp"), now = now_iso();
    c.db().run("INSERT INTO report_templates (id, user_id, page_code, name, filters, created_at, updated_at) VALUES (?,?,?,?,?,?,?)",
               {P(id), P(p.user_id), P(code), P(name), P(filters.dump()), P(now), P(now)});
    audit(c, "report_template.create", "mon_report_templates", id);
    c.status = 201;
    return report_template_json(*c.db().query_one("SELECT * FROM report_templates WHERE id = ?", {P(id)}));
  });
  route(svr, app, Method::Patch, "/monetization/report-templates/" + kId, [](Ctx& c) {
    json r = owned(c, "report_templates", c.path_arg(1));
    const auto& b = c.body();
    // Each supplied field sets `changed`. A body with none of the three is refused.
    bool changed = false;
    if (auto n = opt_string(b, "name", 120)) { r["name"] = *n; changed = true; }
    std::string code = page_code(b, false);
    if (!code.empty()) { r["page_code"] = code; changed = true; }
    if (b.contains("filters")) { r["filters"] = check_filters(b).dump(); changed = true; }
    if (!changed) throw ApiError(400, "nothing to change (name, pageCode or filters)");
    // All three fields are written together. Any field the body left out carries its stored value.
    c.db().run("UPDATE report_templates SET name = ?, page_code = ?, filters = ?, updated_at = ? WHERE id = ?",
               {P(r["name"].get<std::string>()), P(r["page_code"].get<std::string>()), P(r["filters"].get<std::string>()),
                P(now_iso()), P(c.path_arg(1))});
    audit(c, "report_template.update", "mon_report_templates", c.path_arg(1));
    return report_template_json(*c.db().query_one("SELECT * FROM report_templates WHERE id = ?", {P(c.path_arg(1))}));
  });
  route(svr, app, Method::Delete, "/monetization/report-templates/" + kId, [](Ctx& c) {
    // Called for its ownership check and 404 before the delete runs.
    owned(c, "report_templates", c.path_arg(1));
    c.db().run("DELETE FROM report_templates WHERE id = ?", {P(c.path_arg(1))});
    audit(c, "report_template.delete", "mon_report_templates", c.path_arg(1));
    c.status = 204;
    return json();
  });
}

}  // namespace lumora
