// Alerts with channel routes and scans, open API keys and webhooks, and the unified audit log.
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "alert_rules.hpp"
#include "crypto.hpp"
#include "report_engine.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"
#include "webhook_sender.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// Any one of these scopes is enough to read alert rules and channel routes. The two write scopes
// also appear here, so a caller who may change rules may always list them.
const ScopeList kAlertReaders = {scope::kPlatformManage, scope::kPlatformRead, scope::kAlertRead, scope::kAlertConfigure};
// Needed to create, change, enable or disable rules, to set channel routes and to run a scan.
const ScopeList kAlertWriters = {scope::kPlatformManage, scope::kAlertConfigure};
using access::kOpenApiManagers;
// Only platform-wide scopes read the unified audit log and its CSV export.
const ScopeList kAuditReaders = {scope::kPlatformManage, scope::kPlatformRead};

// A path segment captured as a group: one to 64 letters, digits, '_', '.' or '-'. Each use of it
// in a route adds one capture, read back in order as path_arg(1), path_arg(2).
const std::string kId = R"(([A-Za-z0-9_.-]{1,64}))";
// List sizes when "limit" is absent, and the most any "limit" returns.
constexpr std::int64_t kRuleLimit = 100, kKeyLimit = 100, kWebhookLimit = 100, kListCap = 500;
// The only metric names check_rule accepts. alert_metric_words holds a display name for each of
// these same twelve, and any other name would be shown raw.
const std::vector<std::string> kAlertMetrics = {"quantity_request", "quantity_fill", "quantity_show", "quantity_click", "gross_revenue",
                                                "fee_received", "platform_margin", "cpm", "ecpm", "rate_fill", "ctr", "margin_rate"};

// Rules kept before change rules existed have no kind and are threshold rules.
bool is_change_rule(const json& r) { return r.contains("rule_kind") && r["rule_kind"].is_string() && r["rule_kind"] == "change"; }

// Turns a stored alert_rules row into the API shape. It renames the snake_case columns, parses the
// channels text into an array and turns the integer enabled column into a boolean.
json rule_json(const json& r) {
  json out{{"id", r["id"]}, {"metric", r["metric"]}, {"op", r["op"]}, {"threshold", r["threshold"]},
           {"windowSpec", r["window_spec"]}, {"channels", parse_json_text(r["channels"], json::array())},
           {"enabled", r["enabled"].get<std::int64_t>() != 0}, {"enterpriseId", r["enterprise_id"]},
           {"createdAt", r["created_at"]}, {"updatedAt", r["updated_at"]}, {"kind", "threshold"}};
  // A change rule keeps its percentage in the threshold column and its direction beside it; op
  // reads "gt" for a rise and "lt" for a fall, so clients that know only threshold rules still
  // receive every field they expect.
  if (is_change_rule(r)) {
    // Overwrites the default "threshold" kind, which every row starts with, including rows stored
    // with no rule_kind.
    out["kind"] = "change";
    out["direction"] = r["change_direction"];
    out["changePercent"] = r["threshold"];
  }
  return out;
}

// One validated rule body, as check_rule builds it. For both kinds, threshold stays the decimal
// text the client sent and is stored as text, not as a parsed number.
struct RuleInput {
  std::string kind, metric, op, threshold, window;
  std::optional<std::string> direction;  // change rules only
  std::vector<std::string> channels;
  // Written as-is to the enabled column by the create and update handlers.
  bool enabled;
};

// The most a change rule may ask for: a fall cannot exceed 100 % of a figure that is never
// negative, and a rise beyond a hundredfold is a typing slip rather than a watch.
constexpr double kMaxRisePercent = 10000;

// Fills direction, threshold and op for a change rule. The percentage goes into threshold, so both
// kinds share one column. For example, direction "rise" with changePercent "20" yields op "gt" and
// threshold "20".
void check_change_part(const json& b, RuleInput& in) {
  std::string direction = req_string(b, "direction", 8);
  auto dir = change_direction_of(direction);
  // change_direction_of returns empty for any word it does not know, and that case is rejected
  // here before anything else is read.
  if (!dir) throw ApiError(400, "direction must be rise or fall");
  // The type is checked before req_string, so a JSON number such as 20 gets this message instead
  // of a generic one.
  if (!b.contains("changePercent") || !b["changePercent"].is_string()) throw ApiError(400, "changePercent must be a decimal text such as \"20\"");
  in.threshold = req_string(b, "changePercent", 32);
  // At most 15 integer digits and 6 decimals, with an optional minus sign. That keeps std::stod in
  // range, and the sign is then rejected by the greater-than-zero check.
  static const std::regex num(R"(^-?\d{1,15}(\.\d{1,6})?$)");
  if (!std::regex_match(in.threshold, num)) throw ApiError(400, "changePercent must be numeric");
  const double percent = std::stod(in.threshold);
  if (percent <= 0) throw ApiError(400, "changePercent must be greater than 0");
  // A fall of 100 or more would need the figure to reach zero or below. So "100" is refused for a
  // fall, while "99.5" passes.
  if (*dir == ChangeDirection::Fall && percent >= 100) throw ApiError(400, "changePercent of a fall must be below 100");
  if (percent > kMaxRisePercent) throw ApiError(400, "changePercent may be at most 10000");
  in.direction = direction;
  in.op = *dir == ChangeDirection::Rise ? "gt" : "lt";
}

// Validates a full rule body and throws ApiError 400 on the first bad field. PATCH calls it too,
// so an update must resend every field, not just the changed ones. A missing or null kind means a
// threshold rule.
RuleInput check_rule(const json& b) {
  RuleInput in;
  in.kind = "threshold";
  if (b.is_object() && b.contains("kind") && !b["kind"].is_null()) in.kind = req_string(b, "kind", 16);
  if (in.kind != "threshold" && in.kind != "change") throw ApiError(400, "kind must be threshold or change");
  in.metric = req_string(b, "metric", 64);
  if (std::find(kAlertMetrics.begin(), kAlertMetrics.end(), in.metric) == kAlertMetrics.end())
    throw ApiError(400, "metric must be one of the report metrics (for example fee_received)");
  if (in.kind == "change") {
    check_change_part(b, in);
  } else {
    // Threshold rules take op from the body. For change rules op is derived from direction and any
    // op in the body is ignored.
    in.op = req_string(b, "op", 8);
    if (in.op != "gt" && in.op != "gte" && in.op != "lt" && in.op != "lte" && in.op != "eq")
      throw ApiError(400, "op must be gt, gte, lt, lte or eq");
    if (!b.contains("threshold") || !b["threshold"].is_string()) throw ApiError(400, "threshold must be a decimal text");
    in.threshold = req_string(b, "threshold", 32);
    static const std::regex num(R"(^-?\d{1,15}(\.\d{1,6})?$)");
    if (!std::regex_match(in.threshold, num)) throw ApiError(400, "Threshold must be numeric");
  }
  in.window = req_string(b, "windowSpec", 8);
  // One to three digits with no leading zero, then h or d. So "12h" and "90d" pass, while "0d" and
  // "1w" fail. Hour spans are not capped, so "999h" passes.
  static const std::regex win(R"(^([1-9]\d{0,2})([hd])$)");
  std::smatch m;
  if (!std::regex_match(in.window, m, win)) throw ApiError(400, "windowSpec must be a span such as 1d, 7d or 12h");
  // Only day spans are capped at 90. m[1] holds at most three digits, so stoi cannot overflow.
  if (m[2] == "d" && std::stoi(m[1]) > 90) throw ApiError(400, "windowSpec may cover at most 90 days");
  // At most 10 names, each then checked against the same pattern the channel-route PUT enforces.
  // The name "inapp" needs no route at scan time.
  in.channels = req_string_list(b, "channels", 10);
  static const std::regex ch("^[a-z][a-z0-9_-]{0,31}$");
  for (auto& c : in.channels)
    if (!std::regex_match(c, ch)) throw ApiError(400, "channel names hold lower-case letters, digits, '_' and '-'");
  in.enabled = req_bool(b, "enabled");
  return in;
}

// Finds a rule by id among the caller's enterprise and those below it. A rule outside that subtree
// gives the same 404 as a missing id, so its existence is not revealed.
json visible_rule(Ctx& c, const std::string& id) {
  auto r = c.db().query_one("SELECT * FROM alert_rules WHERE id = ? AND " + in_subtree("enterprise_id"), {P(id), P(c.me().org_id)});
  if (!r) throw ApiError(404, "alert rule " + id + " not found");
  return *r;
}

// Rules below the caller are shown so an agent can follow its merchants, but they belong to those
// merchants: only the enterprise's own rules may be changed, whoever is asking.
json own_rule(Ctx& c, const std::string& id) {
  json r = visible_rule(c, id);
  // Compares the row's owner with the caller's own org_id exactly. A rule that belongs to a
  // merchant below the caller passes visible_rule but stops here with 403.
  if (r["enterprise_id"] != c.me().org_id) throw ApiError(403, "alert rules of another enterprise are read-only");
  return r;
}

// Expiry is judged on instants, never on the stored text: rows kept before expiries were stored in
// UTC may carry an offset. A stored expiry that names no instant counts as lapsed.
bool key_expired(const json& r) {
  // A null expires_at means the key never expires.
  if (!r["expires_at"].is_string()) return false;
  auto at = iso_instant_s(r["expires_at"].get<std::string>());
  // An unparsable stored value makes iso_instant_s empty, which counts as expired. An expiry equal
  // to the current second is also expired.
  return !at || *at <= now_s();
}

// Derives the status instead of storing it. Revocation wins over expiry, so a revoked key that has
// also expired reads "revoked". Neither the secret nor its hash is ever part of the output.
json key_json(const json& r) {
  std::string status = r["revoked_at"].is_null() ? "active" : "revoked";
  if (status == "active" && key_expired(r)) status = "expired";
  return json{{"id", r["id"]}, {"name", r["name"]}, {"keyPrefix", r["key_prefix"]}, {"scopes", parse_json_text(r["scopes"], json::array())},
              {"status", status}, {"expiresAt", r["expires_at"]}, {"createdAt", r["created_at"]}, {"revokedAt", r["revoked_at"]}};
}

// hasSecret only reports whether a sealed secret is stored; the sealed value itself is never
// returned.
json webhook_json(const json& r) {
  return json{{"id", r["id"]}, {"url", r["url"]}, {"events", parse_json_text(r["events"], json::array())},
              {"isActive", r["is_active"].get<std::int64_t>() != 0}, {"hasSecret", !r["sealed_secret"].is_null()},
              {"createdAt", r["created_at"]}, {"updatedAt", r["updated_at"]}};
}

// Same subtree rule as visible_rule. Every webhook route below calls this first, so ids outside
// the caller's tree give a 404.
json visible_webhook(Ctx& c, const std::string& id) {
  auto r = c.db().query_one("SELECT * FROM webhooks WHERE id = ? AND " + in_subtree("enterprise_id"), {P(id), P(c.me().org_id)});
  if (!r) throw ApiError(404, "webhook " + id + " not found");
  return *r;
}

// A URL counts as valid only when parse_webhook_url accepts it. The same check is used for webhook
// subscriptions and for the "webhook" alert channel.
bool http_url(const std::string& u) { return parse_webhook_url(u).has_value(); }

// Quotes a field only when it holds a quote, comma, CR or LF, and doubles any inner quotes. For
// example, a"b,c becomes "a""b,c", while plain text passes through unchanged.
std::string csv_field(const std::string& s) {
  if (s.find_first_of("\",\n\r") == std::string::npos) return s;
  std::string o = "\"";
  for (char ch : s) {
    if (ch == '"') o += "\"\"";
    else o += ch;
  }
  return o + "\"";
}

// A text cell that a spreadsheet would run as a formula (leading = + - @, tab or CR) gets a
// leading apostrophe, as the console's own CSV does; numbers and empty cells stay as they are.
std::string csv_cell(const json& v) {
  // A null column becomes an empty cell, not the text "null".
  if (v.is_null()) return "";
  // Numbers and booleans are written as their JSON text, for example 12 becomes 12. They skip the
  // apostrophe guard, so a negative number stays numeric.
  if (!v.is_string()) return csv_field(v.dump());
  std::string s = v.get<std::string>();
  // The apostrophe goes in before quoting, so "=SUM(A1)" becomes '=SUM(A1). A text such as "-5" is
  // also prefixed because it is a string.
  if (!s.empty() && std::string("=+-@\t\r").find(s.front()) != std::string::npos) s.insert(s.begin(), '\'');
  return csv_field(s);
}

// The error column is read with value(), so a row without that column still yields null instead of
// failing.
json delivery_json(const json& r) {
  return json{{"id", r["id"]}, {"event", r["event"]}, {"status", r["status"]}, {"attempts", r["attempts"]},
              {"statusCode", r["status_code"]}, {"error", r.value("error", json())}, {"createdAt", r["created_at"]}};
}

// Queues one delivery of `event` with `payload` for the subscription; the sender posts it.
json queue_delivery(Ctx& c, const std::string& webhook_id, const std::string& event, const std::string& payload) {
  // queue_webhook_delivery returns only the new id. The row is read back so the response shows
  // what was stored, such as the initial status and attempts.
  std::string id = queue_webhook_delivery(c, webhook_id, event, payload);
  return delivery_json(*c.db().query_one("SELECT * FROM webhook_deliveries WHERE id = ?", {P(id)}));
}

// Shared by the list and the export: the WHERE clause and its parameters from the query.
std::pair<std::string, Params> audit_filter(Ctx& c) {
  // Starting with "1=1" lets each optional filter simply append " AND ...". The clauses and the
  // pushed parameters must stay in the same order, because placeholders bind by position.
  std::string where = " WHERE 1=1";
  Params ps;
  auto add = [&](const std::string& param, const std::string& clause) {
    std::string v = c.param(param);
    // An absent or empty parameter adds no clause at all.
    if (v.empty()) return;
    if (v.size() > 200) throw ApiError(400, param + " is too long");
    where += clause;
    ps.push_back(P(v));
  };
  // One entry by id: a chart's change marker links to the entry behind it.
  std::string id = c.param("id");
  if (!id.empty()) {
    // Up to 18 digits always fits in a signed 64-bit integer, so stoll cannot throw here.
    if (!std::regex_match(id, std::regex(R"(^\d{1,18}$)"))) throw ApiError(400, "id must be a whole number");
    where += " AND a.id = ?";
    ps.push_back(P(static_cast<std::int64_t>(std::stoll(id))));
  }
  // Each optional filter matches one exact value; none of them uses a pattern or prefix search.
  add("actorUserId", " AND actor_user_id = ?");
  add("resourceType", " AND resource_type = ?");
  add("source", " AND source = ?");
  std::string start = c.param("startDate"), end = c.param("endDate");
  if (!start.empty()) {
    if (!valid_iso_instant(start)) throw ApiError(400, "startDate must be a date or ISO time");
    where += " AND occurred_at >= ?";
    ps.push_back(P(start));
  }
  if (!end.empty()) {
    if (!valid_iso_instant(end)) throw ApiError(400, "endDate must be a date or ISO time");
    where += " AND occurred_at < ?";
    // A ten-character endDate is a bare date. Moving it one day forward lets "< next day" include
    // every entry of the named day, while a full timestamp is used as an exclusive bound.
    ps.push_back(P(end.size() == 10 ? add_days(end, 1) : end));
  }
  return {where, ps};
}

json audit_json(const json& r) {
  // The id goes out as a decimal string, so 64-bit values survive clients that parse JSON numbers
  // as doubles. The actor and enterprise names exist only on rows from kAuditSelect, so they are
  // null on rows without the join.
  return json{{"id", std::to_string(r["id"].get<std::int64_t>())}, {"source", r["source"]}, {"action", r["action"]},
              {"resourceType", r["resource_type"]}, {"resourceId", r["resource_id"]}, {"actorUserId", r["actor_user_id"]},
              {"actorEmail", r["actor_email"]}, {"enterpriseId", r["enterprise_id"]},
              {"detail", parse_json_text(r["detail"], json::object())}, {"occurredAt", r["occurred_at"]},
              {"actorName", r.contains("actor_name") ? r["actor_name"] : json(nullptr)},
              {"enterpriseName", r.contains("enterprise_name") ? r["enterprise_name"] : json(nullptr)}};
}

// The list names the actor and the enterprise beside their ids. Every query over the log calls it
// `a`; the filter's columns are the log's own, and its `id` is written `a.id` because the joined
// tables have one too.
const std::string kAuditSelect =
    "SELECT a.*, u.display_name AS actor_name, e.name AS enterprise_name FROM audit_logs a "
    "LEFT JOIN users u ON u.id = a.actor_user_id LEFT JOIN enterprises e ON e.id = a.enterprise_id";

// The words of an alert for the people it tells: the metric's name, the comparison and the figure.
std::string alert_metric_words(const std::string& metric) {
  // Display names for exactly the metrics in kAlertMetrics. Any other name falls back to the raw
  // metric name.
  static const std::map<std::string, std::string> names = {
      {"quantity_request", "请求"}, {"quantity_fill", "填充"}, {"quantity_show", "展示"}, {"quantity_click", "点击"},
      {"gross_revenue", "总收入"}, {"fee_received", "净收入"}, {"platform_margin", "平台毛利"}, {"cpm", "千次展示收益"},
      {"ecpm", "有效千次展示收益"}, {"rate_fill", "填充率"}, {"ctr", "点击率"}, {"margin_rate", "毛利率"}};
  auto it = names.find(metric);
  return it == names.end() ? metric : it->second;
}

// The four named ops each have their own word. Anything else, which check_rule limits to "eq",
// gets the equals word.
std::string alert_op_words(const std::string& op) {
  if (op == "gt") return "高于";
  if (op == "gte") return "不低于";
  if (op == "lt") return "低于";
  if (op == "lte") return "不高于";
  return "等于";
}

// Relies on windowSpec having passed check_rule. "12h" gives "12" plus the hours word, and "7d"
// gives "7" plus the days word.
std::string alert_window_words(const std::string& win) {
  return win.substr(0, win.size() - 1) + (win.back() == 'h' ? " 小时" : " 天");
}

// A figure rounded to two decimals with thousands grouped ("1,234.50"); rates as percentages ("87.99 %").
std::string alert_figure_words(const std::string& metric, double value) {
  // Rates are stored as fractions and shown times 100. For example, 0.8799 becomes "87.99 %".
  const bool rate = metric == "rate_fill" || metric == "ctr" || metric == "margin_rate";
  const double shown = rate ? value * 100 : value;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", shown);
  std::string text = buf;
  // Skips a leading minus sign so that no comma is placed right after it.
  const std::size_t start = text[0] == '-' ? 1 : 0;
  // Works leftward from the decimal point, one comma every three digits. For "1234567.89" the
  // point is at 7, so commas go in at 4 and then at 1, giving "1,234,567.89". For "-1234.50", the
  // comma goes in at 2, giving "-1,234.50".
  for (int at = static_cast<int>(text.find('.')) - 3; at > static_cast<int>(start); at -= 3) text.insert(static_cast<std::size_t>(at), ",");
  return rate ? text + " %" : text;
}

// "下降 30.00 %，降幅超过 20 %": how far the figure moved and the limit it passed.
std::string alert_change_words(ChangeDirection direction, double percent, double limit) {
  char moved[64], bound[64];
  // The sign is dropped because the direction word already says up or down. %g keeps the limit
  // short, so 20 prints as "20" and 12.5 prints as "12.5".
  std::snprintf(moved, sizeof moved, "%.2f", std::fabs(percent));
  std::snprintf(bound, sizeof bound, "%g", limit);
  return direction == ChangeDirection::Fall ? std::string("下降 ") + moved + " %，降幅超过 " + bound + " %"
                                            : std::string("上升 ") + moved + " %，增幅超过 " + bound + " %";
}

std::int64_t offset_param(Ctx& c) {
  std::string v = c.param("offset");
  if (v.empty()) return 0;
  // Up to nine digits, so the value fits easily. A bad value is rejected here instead of being
  // passed to OFFSET.
  if (!std::regex_match(v, std::regex(R"(^\d{1,9}$)"))) throw ApiError(400, "offset must be a whole number");
  return std::stoll(v);
}
}  // namespace

// Registers every alert, API-key, webhook and audit-log route on the server. Each handler checks
// its scopes first, before reading the body or the database.
void register_ops_routes(httplib::Server& svr, App& app) {
  // ---- alerts ----
  route(svr, app, Method::Get, "/monetization/alerts/rules", [](Ctx& c) {
    c.require_any(kAlertReaders);
    json out = json::array();
    // Oldest first, with id breaking ties between rules created at the same instant. The limit
    // defaults to kRuleLimit and never exceeds kListCap.
    for (auto& r : c.db().query("SELECT * FROM alert_rules WHERE " + in_subtree("enterprise_id") + " ORDER BY created_at, id LIMIT ?",
                                {P(c.me().org_id), P(limit_param(c, kRuleLimit, kListCap))}))
      out.push_back(rule_json(r));
    return out;
  });

  route(svr, app, Method::Post, "/monetization/alerts/rules", [](Ctx& c) {
    c.require_any(kAlertWriters);
    RuleInput in = check_rule(c.body());
    // Only rules owned by the caller's own enterprise count toward the cap, not those of merchants
    // below it. The count runs before the insert.
    require_room(c.db().scalar_int("SELECT COUNT(*) FROM alert_rules WHERE enterprise_id = ?", {P(c.me().org_id)}),
                 c.app.cfg.caps.alert_rules, "alert rules per enterprise", "change or disable an existing rule instead");
    std::string id = new_id("ar"), now = now_iso();
    c.db().run("INSERT INTO alert_rules (id, enterprise_id, metric, op, threshold, window_spec, channels, enabled, created_at, updated_at, "
               "rule_kind, change_direction) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
               {P(id), P(c.me().org_id), P(in.metric), P(in.op), P(in.threshold), P(in.window), P(json(in.channels).dump()),
                P(in.enabled), P(now), P(now), P(in.kind), P(in.direction)});
    // The audit detail holds only the metric, threshold and kind, not the full rule.
    audit(c, "alert_rule.create", "mon_alert_rules", id, json{{"metric", in.metric}, {"threshold", in.threshold}, {"kind", in.kind}});
    c.status = 201;
    return rule_json(*c.db().query_one("SELECT * FROM alert_rules WHERE id = ?", {P(id)}));
  });

  route(svr, app, Method::Patch, "/monetization/alerts/rules/" + kId, [](Ctx& c) {
    c.require_any(kAlertWriters);
    // The body is validated before the ownership check. A malformed body therefore gets 400 even
    // for a rule the caller could not change.
    RuleInput in = check_rule(c.body());
    // Called only for its effect: it throws 404 or 403 before any update runs.
    own_rule(c, c.path_arg(1));
    c.db().run("UPDATE alert_rules SET metric = ?, op = ?, threshold = ?, window_spec = ?, channels = ?, enabled = ?, updated_at = ?, "
               "rule_kind = ?, change_direction = ? WHERE id = ?",
               {P(in.metric), P(in.op), P(in.threshold), P(in.window), P(json(in.channels).dump()), P(in.enabled), P(now_iso()),
                P(in.kind), P(in.direction), P(c.path_arg(1))});
    audit(c, "alert_rule.update", "mon_alert_rules", c.path_arg(1), json{{"metric", in.metric}, {"threshold", in.threshold}, {"kind", in.kind}});
    return rule_json(*c.db().query_one("SELECT * FROM alert_rules WHERE id = ?", {P(c.path_arg(1))}));
  });

  route(svr, app, Method::Post, "/monetization/alerts/rules/" + kId + "/enabled", [](Ctx& c) {
    c.require_any(kAlertWriters);
    // The body is read before ownership is checked, as in the PATCH route.
    bool enabled = req_bool(c.body(), "enabled");
    own_rule(c, c.path_arg(1));
    c.db().run("UPDATE alert_rules SET enabled = ?, updated_at = ? WHERE id = ?", {P(enabled), P(now_iso()), P(c.path_arg(1))});
    audit(c, enabled ? "alert_rule.enable" : "alert_rule.disable", "mon_alert_rules", c.path_arg(1));
    return rule_json(*c.db().query_one("SELECT * FROM alert_rules WHERE id = ?", {P(c.path_arg(1))}));
  });

  route(svr, app, Method::Get, "/monetization/alerts/channels", [](Ctx& c) {
    c.require_any(kAlertReaders);
    json out = json::array();
    // Lists only the caller's own enterprise routes, without the subtree. At most one row exists
    // per channel, because of the conflict target used by the PUT.
    for (auto& r : c.db().query("SELECT * FROM alert_channel_routes WHERE enterprise_id = ? ORDER BY channel", {P(c.me().org_id)}))
      out.push_back({{"id", r["id"]}, {"channel", r["channel"]}, {"target", r["target"]},
                     {"enabled", r["enabled"].get<std::int64_t>() != 0}, {"updatedAt", r["updated_at"]}});
    return out;
  });

  // Creates or replaces the route for one channel of the caller's enterprise. Only the "email" and
  // "webhook" channels have a target format check; other names accept any text up to 300
  // characters.
  route(svr, app, Method::Put, "/monetization/alerts/channels", [](Ctx& c) {
    c.require_any(kAlertWriters);
    const auto& b = c.body();
    std::string channel = req_string(b, "channel", 32), target = req_string(b, "target", 300);
    bool enabled = req_bool(b, "enabled");
    if (!std::regex_match(channel, std::regex("^[a-z][a-z0-9_-]{0,31}$"))) throw ApiError(400, "channel names hold lower-case letters, digits, '_' and '-'");
    if (channel == "email" && !std::regex_match(target, std::regex(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)")))
      throw ApiError(400, "target of the email channel must be an e-mail address");
    if (channel == "webhook" && !http_url(target)) throw ApiError(400, "target of the webhook channel must be an http(s) address");
    std::string now = now_iso();
    // On conflict the existing row keeps its id, and the freshly generated id is discarded.
    c.db().run("INSERT INTO alert_channel_routes (id, enterprise_id, channel, target, enabled, updated_at) VALUES (?,?,?,?,?,?) ON CONFLICT(enterprise_id, channel) DO UPDATE SET "
               "target = excluded.target, enabled = excluded.enabled, updated_at = excluded.updated_at",
               {P(new_id("rt")), P(c.me().org_id), P(channel), P(target), P(enabled), P(now)});
    // The row is read back so the audit entry and the response carry the id actually stored, even
    // after an update of an existing route.
    auto r = *c.db().query_one("SELECT * FROM alert_channel_routes WHERE enterprise_id = ? AND channel = ?", {P(c.me().org_id), P(channel)});
    audit(c, "alert_channel.upsert", "mon_alert_channel_routes", r["id"], json{{"channel", channel}});
    return json{{"id", r["id"]}, {"channel", channel}, {"target", target}, {"enabled", enabled}, {"updatedAt", now}};
  });

  route(svr, app, Method::Post, "/monetization/alerts/scan", [](Ctx& c) {
    c.require_any(kAlertWriters);
    // The platform watches the whole tree (each rule is judged on its own enterprise's figures and
    // tells that enterprise); anyone else fires only its own rules, not its merchants'.
    auto rules = c.db().query("SELECT r.*, e.kind FROM alert_rules r JOIN enterprises e ON e.id = r.enterprise_id WHERE " +
                                  (c.me().is_platform() ? in_subtree("r.enterprise_id") : std::string("r.enterprise_id = ?")) + " ORDER BY r.id",
                              {P(c.me().org_id)});
    // Skipped counts disabled rules, change rules without a valid direction, and rules whose
    // report gave no figure. Failed counts fired rules where at least one channel had no enabled
    // route.
    int scanned = 0, fired = 0, skipped = 0, failed = 0;
    json events = json::array();
    for (auto& r : rules) {
      if (r["enabled"].get<std::int64_t>() == 0) { ++skipped; continue; }
      std::string win = r["window_spec"];
      // Hour spans round up to whole days: "12h" gives 1 day, "36h" gives 2, and "7d" stays 7.
      int n = std::stoi(win.substr(0, win.size() - 1));
      int days = win.back() == 'h' ? (n + 23) / 24 : n;
      Principal owner;
      owner.org_id = r["enterprise_id"];
      owner.role = r["kind"];
      ReportQuery q;
      q.metrics = {r["metric"].get<std::string>()};
      // The window ends with yesterday, which is complete, and spans exactly `days` dates. For
      // "7d" it runs from seven days ago to yesterday, both ends included.
      q.to = add_days(today_utc(), -1);
      q.from = add_days(q.to, -(days - 1));
      // Threshold rules read the first row only, so a single summary row is all that is asked for.
      q.limit = 1;
      std::string metric = r["metric"];
      const bool change = is_change_rule(r);
      std::optional<ChangeDirection> direction;
      if (change) {
        direction = r["change_direction"].is_string() ? change_direction_of(r["change_direction"].get<std::string>()) : std::nullopt;
        if (!direction) { ++skipped; continue; }
      }
      // A change rule compares the window with the one of the same length just before it. The
      // totals sum every day of each window, so a day without figures adds nothing (counts as zero).
      q.compare = change;
      json rep = run_report(c.db(), owner, q);
      double value = 0;
      std::optional<double> previous, change_percent;
      bool hit = false;
      if (change) {
        const json& totals = rep["totals"];
        // No current or previous total for the metric means nothing to judge, so the rule is
        // skipped instead of fired.
        if (!totals.contains(metric) || !totals.contains(metric + "_prev")) { ++skipped; continue; }
        ++scanned;
        value = totals[metric].get<double>();
        previous = totals[metric + "_prev"].get<double>();
        // The stored threshold is the change percentage, and judge_change decides whether the move
        // passed it.
        ChangeVerdict verdict = judge_change(value, *previous, *direction, std::stod(r["threshold"].get<std::string>()));
        change_percent = verdict.percent;
        hit = verdict.fires;
      } else {
        // An empty report or a row without the metric is skipped and is not counted as scanned.
        if (rep["rows"].empty() || !rep["rows"][0].contains(metric)) { ++skipped; continue; }
        ++scanned;
        value = rep["rows"][0][metric].get<double>();
        double th = std::stod(r["threshold"].get<std::string>());
        std::string op = r["op"];
        // The stored op is matched in order, and any other value falls through to exact equality.
        // "eq" compares doubles exactly, so it fires only on an identical figure.
        hit = op == "gt" ? value > th : op == "gte" ? value >= th : op == "lt" ? value < th : op == "lte" ? value <= th : value == th;
      }
      if (!hit) continue;
      ++fired;
      bool any_failed = false;
      json delivered = json::array();
      // Channels are handled in their stored order. "inapp" always succeeds, while every other
      // name needs an enabled route of the rule's own enterprise.
      for (auto& ch : parse_json_text(r["channels"], json::array())) {
        std::string channel = ch;
        if (channel == "inapp") {
          const std::string name = alert_metric_words(metric);
          const double threshold_value = std::stod(r["threshold"].get<std::string>());
          const std::string body =
              change ? "近 " + alert_window_words(win) + name + "为 " + alert_figure_words(metric, value) + "，上一周期为 " +
                           alert_figure_words(metric, *previous) + "，" + alert_change_words(*direction, *change_percent, threshold_value)
                     : "近 " + alert_window_words(win) + name + "为 " + alert_figure_words(metric, value) + "，" +
                           alert_op_words(r["op"].get<std::string>()) + "阈值 " + alert_figure_words(metric, threshold_value);
          // The notice goes to the rule's enterprise, not to the caller, which matters when the
          // platform scans its tree.
          notify_enterprise(c, r["enterprise_id"], "预警：" + name, body, "monetization.alert", "alerts", "warning",
                            json{{"link", "/alerts"}, {"ruleId", r["id"]}, {"value", value}});
          delivered.push_back("inapp");
          continue;
        }
        auto route_row = c.db().query_one("SELECT target FROM alert_channel_routes WHERE enterprise_id = ? AND channel = ? AND enabled = 1",
                                          {P(r["enterprise_id"].get<std::string>()), P(channel)});
        // A missing or disabled route does not stop the other channels. It only marks this event
        // as partial.
        if (!route_row) any_failed = true;
        else delivered.push_back(channel);
      }
      if (any_failed) ++failed;
      std::string eid = new_id("ae");
      json detail = {{"metric", metric}, {"value", value}, {"delivered", delivered}};
      if (change) {
        detail["kind"] = "change";
        detail["previous"] = *previous;
        detail["changePercent"] = *change_percent;
      }
      // One event row per fired rule, with status "partial" when any channel lacked a route. The
      // detail keeps which channels were delivered.
      c.db().run("INSERT INTO alert_events (id, rule_id, fired_at, value, status, detail) VALUES (?,?,?,?,?,?)", {P(eid), P(r["id"].get<std::string>()), P(now_iso()), P(value),
                                                                    P(any_failed ? "partial" : "fired"), P(detail.dump())});
      json event = {{"id", eid}, {"ruleId", r["id"]}, {"value", value}, {"status", any_failed ? "partial" : "fired"}, {"delivered", delivered}};
      if (change) {
        event["previous"] = *previous;
        event["changePercent"] = *change_percent;
      }
      events.push_back(std::move(event));
    }
    // The scan is audited once, with counts only. The per-rule events are in alert_events and in
    // the response.
    audit(c, "alert.scan", "mon_alert_rules", "", json{{"scanned", scanned}, {"fired", fired}, {"skipped", skipped}, {"failed", failed}});
    return json{{"scanned", scanned}, {"fired", fired}, {"skipped", skipped}, {"failed", failed}, {"scannedAt", now_iso()}, {"events", events}};
  });

  // ---- open API keys ----
  route(svr, app, Method::Get, "/monetization/open/api-keys", [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    json out = json::array();
    // Newest first, across the caller's enterprise and those below it. Revoked and expired keys
    // are listed too, with their derived status.
    for (auto& r : c.db().query("SELECT * FROM open_api_keys WHERE " + in_subtree("enterprise_id") + " ORDER BY created_at DESC, id LIMIT ?",
                                {P(c.me().org_id), P(limit_param(c, kKeyLimit, kListCap))}))
      out.push_back(key_json(r));
    return out;
  });

  route(svr, app, Method::Post, "/monetization/open/api-keys", [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    const auto& p = c.me();
    const auto& b = c.body();
    std::string name = req_string(b, "name", 120);
    // At most 30 scopes. Each must have the shape monetization:x:y, and a non-platform caller may
    // only grant scopes it holds itself.
    auto scopes = req_string_list(b, "scopes", 30, false);
    static const std::regex sc("^monetization:[a-z-]+:[a-z-]+$");
    for (auto& s : scopes) {
      if (!std::regex_match(s, sc)) throw ApiError(400, "scope " + s + " is not a monetization scope");
      if (!p.is_platform() && !p.has(s)) throw ApiError(403, "a key cannot hold scope " + s + " that your account lacks");
    }
    auto expires = opt_string(b, "expiresAt", 40);
    std::optional<std::int64_t> expires_s;
    if (expires) {
      expires_s = iso_instant_s(*expires);
      if (!expires_s) throw ApiError(400, "expiresAt must be an ISO 8601 time");
      // The expiry is compared as an instant and stored after conversion by iso_from_s, so
      // key_expired later compares the same instant whatever offset the client sent.
      if (*expires_s <= now_s()) throw ApiError(400, "expiresAt must be in the future");
    }
    // Expired keys still count until revoked: otherwise short-lived keys could pile up without end.
    require_room(c.db().scalar_int("SELECT COUNT(*) FROM open_api_keys WHERE enterprise_id = ? AND revoked_at IS NULL", {P(p.org_id)}),
                 c.app.cfg.caps.api_keys, "unrevoked API keys per enterprise", "revoke one before creating another");
    // The key prefix is its first 12 characters, which is "lmk_" plus the first 8 random hex
    // characters. Only that prefix and the SHA-256 hash are stored.
    std::string secret = "lmk_" + crypto::random_hex(20);
    std::string id = new_id("key"), now = now_iso();
    c.db().run("INSERT INTO open_api_keys (id, enterprise_id, name, key_prefix, secret_hash, scopes, expires_at, created_at, revoked_at) VALUES (?,?,?,?,?,?,?,?,NULL)",
               {P(id), P(p.org_id), P(name), P(secret.substr(0, 12)), P(crypto::sha256_hex(secret)), P(json(scopes).dump()), expires_s ? P(iso_from_s(*expires_s)) : Pnull(), P(now)});
    audit(c, "api_key.create", "mon_open_api_keys", id, json{{"scopes", scopes}});
    c.status = 201;
    json out = key_json(*c.db().query_one("SELECT * FROM open_api_keys WHERE id = ?", {P(id)}));
    out["secret"] = secret;  // shown once; only its hash is kept
    return out;
  });

  route(svr, app, Method::Delete, "/monetization/open/api-keys/" + kId, [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    // Revoking is allowed anywhere in the caller's subtree, unlike alert rules, which only their
    // owner may change.
    auto r = c.db().query_one("SELECT * FROM open_api_keys WHERE id = ? AND " + in_subtree("enterprise_id"), {P(c.path_arg(1)), P(c.me().org_id)});
    if (!r) throw ApiError(404, "API key not found");
    // Revoking twice gives 409, so revoked_at keeps the time of the first revocation.
    if (!(*r)["revoked_at"].is_null()) throw ApiError(409, "API key is already revoked");
    c.db().run("UPDATE open_api_keys SET revoked_at = ? WHERE id = ?", {P(now_iso()), P(c.path_arg(1))});
    audit(c, "api_key.revoke", "mon_open_api_keys", c.path_arg(1));
    c.status = 204;
    return json();
  });

  // What an outside system holding a key may check: that its key is valid, and for whom and what.
  // The key travels as "Authorization: Bearer lmk_..."; only its hash is compared.
  route(svr, app, Method::Get, "/monetization/open/whoami", [](Ctx& c) {
    std::string auth = c.req.get_header_value("Authorization");
    // Text after "Bearer " is taken as it is, with nothing trimmed. A missing header yields an
    // empty key, which fails the "lmk_" test.
    std::string key = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
    // The length limit is checked before hashing, so very long header values are refused without
    // any work.
    if (key.rfind("lmk_", 0) != 0 || key.size() > 100) throw ApiError(401, "API key is not valid");
    auto r = c.db().query_one("SELECT * FROM open_api_keys WHERE secret_hash = ?", {P(crypto::sha256_hex(key))});
    // An unknown key and a revoked key get the same 401 message. Only an expired key gets its own
    // message.
    if (!r || !(*r)["revoked_at"].is_null()) throw ApiError(401, "API key is not valid");
    if (key_expired(*r)) throw ApiError(401, "API key has expired");
    return json{{"keyId", (*r)["id"]}, {"name", (*r)["name"]}, {"keyPrefix", (*r)["key_prefix"]},
                {"scopes", parse_json_text((*r)["scopes"], json::array())}, {"enterpriseId", (*r)["enterprise_id"]}};
  });

  // ---- webhooks ----
  route(svr, app, Method::Get, "/monetization/open/webhooks", [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    json out = json::array();
    for (auto& r : c.db().query("SELECT * FROM webhooks WHERE " + in_subtree("enterprise_id") + " ORDER BY created_at DESC, id LIMIT ?",
                                {P(c.me().org_id), P(limit_param(c, kWebhookLimit, kListCap))}))
      out.push_back(webhook_json(r));
    return out;
  });

  auto check_events = [](const json& b) {
    // At most 30 names. Each is "*" or at least two dot-separated parts of lower-case letters,
    // digits and '_', for example monetization.alert.
    auto events = req_string_list(b, "events", 30, false);
    static const std::regex ev(R"(^(\*|[a-z0-9_]+(\.[a-z0-9_]+)+)$)");
    for (auto& e : events)
      if (!std::regex_match(e, ev)) throw ApiError(400, "event " + e + " is not a dotted event name");
    return events;
  };

  route(svr, app, Method::Post, "/monetization/open/webhooks", [check_events](Ctx& c) {
    c.require_any(kOpenApiManagers);
    const auto& b = c.body();
    std::string url = req_string(b, "url", 1000);
    if (!http_url(url)) throw ApiError(400, "Webhook URL must start with http:// or https://");
    auto events = check_events(b);
    bool active = req_bool(b, "isActive");
    auto secret = opt_string(b, "secret", 256);
    // Counts only webhooks owned by the caller's own enterprise.
    require_room(c.db().scalar_int("SELECT COUNT(*) FROM webhooks WHERE enterprise_id = ?", {P(c.me().org_id)}),
                 c.app.cfg.caps.webhooks, "webhooks per enterprise", "delete one before creating another");
    std::string id = new_id("wh"), now = now_iso();
    c.db().run("INSERT INTO webhooks (id, enterprise_id, url, events, is_active, sealed_secret, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)",
               {P(id), P(c.me().org_id), P(url), P(json(events).dump()), P(active),
                secret ? P(crypto::seal(*secret, c.app.seal_key)) : Pnull(), P(now), P(now)});
    audit(c, "webhook.create", "mon_webhook_subscriptions", id, json{{"events", events}});
    c.status = 201;
    return webhook_json(*c.db().query_one("SELECT * FROM webhooks WHERE id = ?", {P(id)}));
  });

  // A partial update: each field keeps its stored value unless the body carries it, and a body
  // with none of them is rejected. The secret can be replaced here but not removed.
  route(svr, app, Method::Patch, "/monetization/open/webhooks/" + kId, [check_events](Ctx& c) {
    c.require_any(kOpenApiManagers);
    const auto& b = c.body();
    json w = visible_webhook(c, c.path_arg(1));
    bool changed = false;
    // events stays the stored JSON text unless replaced, so it is written back unchanged.
    std::string url = w["url"], events = w["events"];
    json sealed = w["sealed_secret"];
    bool active = w["is_active"].get<std::int64_t>() != 0;
    if (b.contains("url")) {
      url = req_string(b, "url", 1000);
      if (!http_url(url)) throw ApiError(400, "Webhook URL must start with http:// or https://");
      changed = true;
    }
    if (b.contains("events")) { events = json(check_events(b)).dump(); changed = true; }
    if (auto a = opt_bool(b, "isActive")) { active = *a; changed = true; }
    if (auto s = opt_string(b, "secret", 256)) { sealed = crypto::seal(*s, c.app.seal_key); changed = true; }
    if (!changed) throw ApiError(400, "nothing to change (url, events, isActive or secret)");
    c.db().run("UPDATE webhooks SET url = ?, events = ?, is_active = ?, sealed_secret = ?, updated_at = ? WHERE id = ?",
               {P(url), P(events), P(active), sealed.is_null() ? Pnull() : P(sealed.get<std::string>()), P(now_iso()), P(c.path_arg(1))});
    audit(c, "webhook.update", "mon_webhook_subscriptions", c.path_arg(1), json{{"isActive", active}});
    return webhook_json(*c.db().query_one("SELECT * FROM webhooks WHERE id = ?", {P(c.path_arg(1))}));
  });

  route(svr, app, Method::Delete, "/monetization/open/webhooks/" + kId, [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    visible_webhook(c, c.path_arg(1));
    // Deliveries are removed first, so no delivery rows are left pointing at a subscription that
    // no longer exists.
    c.db().run("DELETE FROM webhook_deliveries WHERE webhook_id = ?", {P(c.path_arg(1))});
    c.db().run("DELETE FROM webhooks WHERE id = ?", {P(c.path_arg(1))});
    audit(c, "webhook.delete", "mon_webhook_subscriptions", c.path_arg(1));
    c.status = 204;
    return json();
  });

  route(svr, app, Method::Get, "/monetization/open/webhooks/" + kId + "/deliveries", [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    visible_webhook(c, c.path_arg(1));
    json out = json::array();
    // Newest first. The limit defaults to 25 with a cap of 500, and the subscription is checked
    // for visibility before its deliveries are read.
    for (auto& r : c.db().query("SELECT * FROM webhook_deliveries WHERE webhook_id = ? ORDER BY created_at DESC, id DESC LIMIT ?",
                                {P(c.path_arg(1)), P(limit_param(c, 25, 500))}))
      out.push_back(delivery_json(r));
    return out;
  });

  // A test event for one subscription, whatever events it listens to, so a partner can check its receiver.
  route(svr, app, Method::Post, "/monetization/open/webhooks/" + kId + "/test", [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    json w = visible_webhook(c, c.path_arg(1));
    // An inactive subscription is refused with 409 instead of queueing a delivery.
    if (w["is_active"].get<std::int64_t>() == 0) throw ApiError(409, "a test event needs an active subscription");
    std::string event = "monetization.webhook.test";
    // The payload is fixed. It names the event, the subscription and the send time, and it carries
    // test true so the receiver can tell it apart from real events.
    json payload = {{"event", event}, {"webhookId", c.path_arg(1)}, {"test", true}, {"sentAt", now_iso()}};
    json d = queue_delivery(c, c.path_arg(1), event, payload.dump());
    audit(c, "webhook.test", "mon_webhook_subscriptions", c.path_arg(1), json{{"deliveryId", d["id"]}});
    c.status = 201;
    return d;
  });

  // A failed delivery is sent again as a new delivery of the same event and payload; the failed one stays as it was.
  route(svr, app, Method::Post, "/monetization/open/webhooks/" + kId + "/deliveries/" + kId + "/redeliver", [](Ctx& c) {
    c.require_any(kOpenApiManagers);
    json w = visible_webhook(c, c.path_arg(1));
    // Matching on webhook_id too means a delivery id from another subscription gives 404, even
    // when both are visible.
    auto d = c.db().query_one("SELECT * FROM webhook_deliveries WHERE id = ? AND webhook_id = ?", {P(c.path_arg(2)), P(c.path_arg(1))});
    if (!d) throw ApiError(404, "delivery " + c.path_arg(2) + " not found");
    if ((*d)["status"] != "failed") throw ApiError(409, "only a failed delivery can be sent again");
    if (w["is_active"].get<std::int64_t>() == 0) throw ApiError(409, "a redelivery needs an active subscription");
    // Queues a new row with the stored event and payload text. The failed row is left untouched,
    // and the audit entry links the two ids.
    json again = queue_delivery(c, c.path_arg(1), (*d)["event"], (*d)["payload"]);
    audit(c, "webhook.redeliver", "mon_webhook_subscriptions", c.path_arg(1), json{{"deliveryId", c.path_arg(2)}, {"newDeliveryId", again["id"]}});
    c.status = 201;
    return again;
  });

  // ---- unified audit log ----
  route(svr, app, Method::Get, "/audit-logs/unified", [](Ctx& c) {
    c.require_any(kAuditReaders);
    auto [where, ps] = audit_filter(c);
    // The total uses the same filter without limit or offset, so clients can page through all
    // matching entries.
    auto total = c.db().scalar_int("SELECT COUNT(*) FROM audit_logs a" + where, ps);
    auto limit = limit_param(c, 50, 1000);
    auto offset = offset_param(c);
    // The filter's parameters come first and limit and offset last, matching the order of the
    // placeholders in the query.
    Params lp = ps;
    lp.push_back(P(limit));
    lp.push_back(P(offset));
    json data = json::array();
    // The newest entries come first, and a.id breaks ties between entries with the same timestamp
    // so the pages stay stable.
    for (auto& r : c.db().query(kAuditSelect + where + " ORDER BY a.occurred_at DESC, a.id DESC LIMIT ? OFFSET ?", lp))
      data.push_back(audit_json(r));
    return json{{"data", data}, {"total", total}, {"limit", limit}, {"offset", offset}};
  });

  route(svr, app, Method::Get, "/audit-logs/unified/export", [](Ctx& c) {
    c.require_any(kAuditReaders);
    auto [where, ps] = audit_filter(c);
    Params lp = ps;
    // The export returns at most 10000 rows per request, which is also the default. offset lets a
    // client fetch the following rows.
    lp.push_back(P(limit_param(c, 10000, 10000)));
    lp.push_back(P(offset_param(c)));
    std::ostringstream out;
    out << "id,occurredAt,source,action,resourceType,resourceId,actorUserId,actorEmail,enterpriseId,detail\n";
    // This query has no joins, so its columns match the header. The detail cell is the stored JSON
    // text, which csv_field quotes because it holds commas and quotes.
    for (auto& r : c.db().query("SELECT * FROM audit_logs a" + where + " ORDER BY occurred_at DESC, id DESC LIMIT ? OFFSET ?", lp)) {
      out << r["id"].get<std::int64_t>();
      for (const char* k : {"occurred_at", "source", "action", "resource_type", "resource_id", "actor_user_id", "actor_email", "enterprise_id", "detail"})
        out << "," << csv_cell(r[k]);
      out << "\n";
    }
    c.res.set_content(out.str(), "text/csv; charset=utf-8");
    // The file name carries the current UTC date. The empty json returned afterwards leaves the
    // CSV body set here as the response.
    c.res.set_header("Content-Disposition", "attachment; filename=\"lumora-monetization-audit-" + today_utc() + ".csv\"");
    return json();
  });
}

}  // namespace lumora
