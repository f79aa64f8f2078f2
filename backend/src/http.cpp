/*
 * Request plumbing for the API: the Hub fan-out, principals loaded from signed tokens, the
 * per-request Ctx, route wrapping, date and money helpers, body field checks, and the audit,
 * notification, webhook and setting writers. route wraps every handler. A GET runs under the
 * database mutex, and any other method runs in a Tx that is committed only if the handler returns.
 * The after_commit callbacks run after that, and thrown errors become JSON error bodies. Ctx
 * memoises the principal and the parsed body, so handlers may call me() and body() repeatedly.
 * Dates are YYYY-MM-DD text converted through a day count from 1970-01-01, and money is whole
 * micros.
 */
#include "http.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <regex>

#include "crypto.hpp"

namespace lumora {

using json = nlohmann::json;

// ---------------- Hub ----------------
std::shared_ptr<Hub::Sub> Hub::subscribe(const std::string& user_id) {
  auto s = std::make_shared<Sub>();
  std::lock_guard lk(mu_);
  // Subscribing during shutdown yields an already closed subscription.
  if (closing_) s->closed = true;
  subs_.emplace(user_id, s);
  return s;
}

void Hub::unsubscribe(const std::string& user_id, const std::shared_ptr<Sub>& s) {
  std::lock_guard lk(mu_);
  auto [a, b] = subs_.equal_range(user_id);
  for (auto it = a; it != b; ++it)
    if (it->second == s) {
      subs_.erase(it);
      break;
    }
}

void Hub::publish(const std::string& user_id, const std::string& event_data) {
  std::lock_guard lk(mu_);
  auto [a, b] = subs_.equal_range(user_id);
  for (auto it = a; it != b; ++it) {
    std::lock_guard sl(it->second->mu);
    // Each subscriber's queue is capped at 500, and events beyond that are dropped for that
    // subscriber only.
    if (it->second->queue.size() < 500) it->second->queue.push_back(event_data);
    it->second->cv.notify_all();
  }
}

void Hub::close_all() {
  std::lock_guard lk(mu_);
  // Set under mu_, so no subscribe can slip in unclosed between this flag and the loop.
  closing_ = true;
  for (auto& [k, s] : subs_) {
    std::lock_guard sl(s->mu);
    s->closed = true;
    s->cv.notify_all();
  }
}

// ---------------- Principal ----------------
bool Principal::has(const std::string& s) const { return std::find(scopes.begin(), scopes.end(), s) != scopes.end(); }
// Answers true on the first scope held; an empty list answers false.
bool Principal::has_any(std::initializer_list<const char*> list) const {
  for (auto s : list)
    if (has(s)) return true;
  return false;
}

// Answers the user only when the user and its enterprise are both active and the user still
// belongs to org_id. A user moved to another enterprise gets 401 with an older token.
Principal load_principal(App& app, const std::string& user_id, const std::string& org_id) {
  auto row = app.db->query_one(
      "SELECT u.id, u.username, u.email, u.display_name, u.scopes, u.enterprise_id, e.kind FROM users u "
      "JOIN enterprises e ON e.id = u.enterprise_id WHERE u.id = ? AND u.status = 'active' AND e.status = 'active'",
      {P(user_id)});
  if (!row || (*row)["enterprise_id"].get<std::string>() != org_id) throw ApiError(401, "account is not active");
  Principal p;
  p.user_id = user_id;
  p.org_id = org_id;
  p.username = (*row)["username"].get<std::string>();
  p.email = (*row)["email"].is_string() ? (*row)["email"].get<std::string>() : "";
  // A null display name falls back to the username.
  p.display_name = (*row)["display_name"].is_string() ? (*row)["display_name"].get<std::string>() : p.username;
  // The role is the enterprise's kind, not a per-user field.
  p.role = (*row)["kind"].get<std::string>();
  // A scopes column that is unparsable or not an array gives no scopes, and non-string entries are
  // skipped.
  auto scopes = json::parse((*row)["scopes"].get<std::string>(), nullptr, false);
  if (scopes.is_array())
    for (auto& s : scopes)
      if (s.is_string()) p.scopes.push_back(s.get<std::string>());
  return p;
}

std::optional<Principal> principal_from_token(App& app, const std::string& token) {
  auto claims = crypto::jwt_verify(token, app.jwt_key, now_s());
  // Tokens lacking string sub and org_id claims are refused before any database read.
  if (!claims || !(*claims)["sub"].is_string() || !(*claims)["org_id"].is_string()) return std::nullopt;
  try {
    Principal p = load_principal(app, (*claims)["sub"], (*claims)["org_id"]);
    // The token's scopes are what was granted at sign-in; never more than the account holds now.
    std::vector<std::string> granted;
    if ((*claims)["scopes"].is_array())
      for (auto& s : (*claims)["scopes"])
        if (s.is_string() && p.has(s.get<std::string>())) granted.push_back(s.get<std::string>());
    // The result is the intersection: token ["a","b"] with account scopes ["b","c"] gives ["b"].
    p.scopes = granted;
    return p;
  } catch (const ApiError&) {
    return std::nullopt;
  }
}

// ---------------- Ctx ----------------
const Principal& Ctx::me() {
  // Resolved once per request; later calls reuse the stored principal.
  if (principal) return *principal;
  std::string auth = req.get_header_value("Authorization");
  std::string token;
  // Only the exact prefix "Bearer " is recognised; any other form leaves the token empty and gives
  // 401.
  if (auth.rfind("Bearer ", 0) == 0) token = auth.substr(7);
  if (token.empty()) throw ApiError(401, "authentication required");
  auto p = principal_from_token(app, token);
  if (!p) throw ApiError(401, "access token is invalid or expired");
  principal = std::move(*p);
  return *principal;
}

void Ctx::require_any(std::initializer_list<const char*> scopes) {
  const auto& p = me();
  if (!p.has_any(scopes)) {
    std::string need;
    // The needed scopes are joined with commas, so {"a","b"} gives "a, b".
    for (auto s : scopes) need += (need.empty() ? "" : ", ") + std::string(s);
    throw ApiError(403, "this account lacks the scope for this request (needs one of: " + need + ")");
  }
}

const json& Ctx::body() {
  if (body_) return *body_;
  auto ct = req.get_header_value("Content-Type");
  // A missing Content-Type is accepted; only a present, non-JSON one is refused.
  if (!ct.empty() && ct.find("application/json") == std::string::npos)
    throw ApiError(415, "request body must be JSON (Content-Type application/json)");
  if (req.body.empty()) throw ApiError(400, "request body is required");
  // Parsing without exceptions marks bad input as discarded, which is turned into a 400 below.
  auto j = json::parse(req.body, nullptr, false);
  if (j.is_discarded()) throw ApiError(400, "request body is not valid JSON");
  if (!j.is_object()) throw ApiError(400, "request body must be a JSON object");
  body_ = std::move(j);
  return *body_;
}

std::string Ctx::param(const std::string& name) const {
  return req.has_param(name.c_str()) ? req.get_param_value(name.c_str()) : "";
}

std::string Ctx::path_arg(std::size_t i) const {
  // Index 0 is the whole path match and captures start at 1; an index past them answers "".
  if (i >= req.matches.size()) return "";
  return req.matches[i].str();
}

// ---------------- routing ----------------
namespace {
void write_error(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json{{"message", message}}.dump(), "application/json");
}
}  // namespace

void route(httplib::Server& svr, App& app, Method m, const std::string& pattern, Handler h) {
  // Every route lives under /api/v1, so patterns are given without that prefix.
  const std::string full = "/api/v1" + pattern;
  auto fn = [&app, h, m](const httplib::Request& req, httplib::Response& res) {
    Ctx c(app, req, res);
    try {
      json out;
      if (m == Method::Get) {
        // A GET only holds the database mutex for the handler's duration, with no transaction.
        std::lock_guard lk(app.db->mutex());
        out = h(c);
      } else {
        Tx tx(*app.db);
        out = h(c);
        // Commit is reached only when the handler returns without throwing.
        tx.commit();
      }
      // These callbacks run after the lock or transaction scope has ended, so Hub publishing never
      // holds the database lock.
      for (auto& f : c.after_commit) f();
      // A handler that wrote the body itself keeps it, and its JSON return value is ignored.
      if (!res.body.empty()) {
        res.status = c.status;
        return;
      }
      res.status = c.status;
      // 204 answers carry no body.
      if (c.status == 204) return;
      res.set_content(out.dump(), "application/json");
    } catch (const ApiError& e) {
      // Any partial body the handler set before throwing is discarded so only the error is sent.
      res.body.clear();
      write_error(res, e.status, e.what());
    } catch (const json::exception& e) {
      res.body.clear();
      write_error(res, 400, std::string("invalid request: ") + e.what());
    } catch (const std::exception& e) {
      // Details go to the log with method and path; the client only sees "internal error".
      std::cerr << "[backend] " << req.method << " " << req.path << " failed: " << e.what() << "\n";
      res.body.clear();
      write_error(res, 500, "internal error");
    }
  };
  switch (m) {
    case Method::Get: svr.Get(full, fn); break;
    case Method::Post: svr.Post(full, fn); break;
    case Method::Put: svr.Put(full, fn); break;
    case Method::Patch: svr.Patch(full, fn); break;
    case Method::Delete: svr.Delete(full, fn); break;
  }
}

// ---------------- time & ids ----------------
std::int64_t now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
std::string iso_from_s(std::int64_t s) {
  std::time_t t = static_cast<std::time_t>(s);
  std::tm tm{};
  // gmtime_r converts in UTC, so 0 gives "1970-01-01T00:00:00Z".
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}
std::string now_iso() { return iso_from_s(now_s()); }
// The first ten characters of the instant are the UTC date, YYYY-MM-DD.
std::string today_utc() { return now_iso().substr(0, 10); }
// The id is the prefix, an underscore, then random_hex(6).
std::string new_id(const std::string& prefix) { return prefix + "_" + crypto::random_hex(6); }

namespace {
bool civil_from_text(const std::string& d, int& y, int& m, int& day) {
  static const std::regex re(R"(^(\d{4})-(\d{2})-(\d{2})$)");
  std::smatch mm;
  if (!std::regex_match(d, mm, re)) return false;
  y = std::stoi(mm[1]);
  m = std::stoi(mm[2]);
  day = std::stoi(mm[3]);
  // Month and day lower bound are checked here; the day upper bound follows from the month table.
  if (m < 1 || m > 12 || day < 1) return false;
  static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February gets 29 days in leap years: 2024 and 2000 are leap years, 1900 is not.
  int max = dim[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  return day <= max;
}
// Counts days from 1970-01-01 on the proleptic Gregorian calendar, with years starting in March so
// the leap day falls last. For example, 2000-03-01 gives era 5 and doe 0, so 730485 - 719468 =
// 11017.
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

bool valid_date(const std::string& d) {
  int y, m, day;
  return civil_from_text(d, y, m, day);
}

std::string add_days(const std::string& d, int days) {
  int y, m, day;
  if (!civil_from_text(d, y, m, day)) throw ApiError(400, "invalid date " + d);
  std::int64_t n = days_from_civil(y, m, day) + days;
  // The day count is turned back into text through seconds, so add_days("2024-02-28", 1) gives
  // "2024-02-29". Negative days move backwards.
  return iso_from_s(n * 86400).substr(0, 10);
}

int days_between(const std::string& from, const std::string& to) {
  int y1, m1, d1, y2, m2, d2;
  if (!civil_from_text(from, y1, m1, d1) || !civil_from_text(to, y2, m2, d2)) throw ApiError(400, "invalid date");
  // The result is to minus from, negative when to is earlier: 2024-01-31 to 2024-03-01 gives 30.
  return static_cast<int>(days_from_civil(y2, m2, d2) - days_from_civil(y1, m1, d1));
}

bool valid_iso_instant(const std::string& s) {
  // Accepts a bare date, or a date with hours and minutes plus optional seconds, up to nine
  // fraction digits and a zone; the calendar check covers the date part.
  static const std::regex re(R"(^(\d{4}-\d{2}-\d{2})(T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})?)?$)");
  std::smatch m;
  return std::regex_match(s, m, re) && valid_date(m[1]);
}

// ---------------- money ----------------
std::int64_t parse_micros(const std::string& text, const std::string& field) {
  // Up to twelve whole digits and six decimals, with no sign: "12.5" pads its fraction to "500000"
  // and gives 12500000.
  static const std::regex re(R"(^(\d{1,12})(\.(\d{1,6}))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, re))
    throw ApiError(400, field + " must be a decimal text with at most 6 decimals (for example 12.5)");
  std::int64_t whole = std::stoll(m[1]);
  std::string frac = m[3].matched ? m[3].str() : "";
  while (frac.size() < 6) frac.push_back('0');
  return whole * 1000000 + std::stoll(frac);
}

std::string micros_text(std::int64_t micros) {
  bool neg = micros < 0;
  // The sign is printed separately from the magnitude, so -1500000 gives "-1.500000".
  std::uint64_t v = neg ? static_cast<std::uint64_t>(-micros) : static_cast<std::uint64_t>(micros);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%06llu", neg ? "-" : "", static_cast<unsigned long long>(v / 1000000),
                static_cast<unsigned long long>(v % 1000000));
  return buf;
}
double micros_to_double(std::int64_t micros) { return static_cast<double>(micros) / 1e6; }

// ---------------- body checks ----------------
std::string req_string(const json& b, const std::string& k, std::size_t max_len) {
  if (!b.contains(k) || b[k].is_null()) throw ApiError(400, k + " is required");
  if (!b[k].is_string()) throw ApiError(400, k + " must be a string");
  std::string v = b[k].get<std::string>();
  // Spaces, tabs, CR and LF are trimmed at both ends, and an all-whitespace value counts as
  // missing. The length limit applies to the trimmed text in bytes.
  auto first = v.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) throw ApiError(400, k + " is required");
  v = v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
  if (v.size() > max_len) throw ApiError(400, k + " is too long (at most " + std::to_string(max_len) + " characters)");
  return v;
}

std::optional<std::string> opt_string(const json& b, const std::string& k, std::size_t max_len) {
  if (!b.contains(k) || b[k].is_null()) return std::nullopt;
  if (!b[k].is_string()) throw ApiError(400, k + " must be a string");
  std::string v = b[k].get<std::string>();
  auto first = v.find_first_not_of(" \t\r\n");
  // Unlike req_string, whitespace-only text is treated as absent rather than refused.
  if (first == std::string::npos) return std::nullopt;
  v = v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
  if (v.size() > max_len) throw ApiError(400, k + " is too long (at most " + std::to_string(max_len) + " characters)");
  return v;
}

bool req_bool(const json& b, const std::string& k) {
  // An explicit null is present but not boolean, so it gets "must be a boolean".
  if (!b.contains(k)) throw ApiError(400, k + " is required");
  if (!b[k].is_boolean()) throw ApiError(400, k + " must be a boolean");
  return b[k].get<bool>();
}

std::optional<bool> opt_bool(const json& b, const std::string& k) {
  if (!b.contains(k) || b[k].is_null()) return std::nullopt;
  if (!b[k].is_boolean()) throw ApiError(400, k + " must be a boolean");
  return b[k].get<bool>();
}

std::vector<std::string> req_string_list(const json& b, const std::string& k, std::size_t max_items, bool allow_empty) {
  if (!b.contains(k) || b[k].is_null()) throw ApiError(400, k + " is required");
  if (!b[k].is_array()) throw ApiError(400, k + " must be an array of strings");
  // The entry limit applies to the raw array, before duplicates are dropped.
  if (b[k].size() > max_items) throw ApiError(400, k + " has too many entries");
  std::vector<std::string> out;
  for (auto& e : b[k]) {
    if (!e.is_string()) throw ApiError(400, k + " must be an array of strings");
    std::string s = e.get<std::string>();
    if (s.empty() || s.size() > 200) throw ApiError(400, k + " holds an empty or too long entry");
    // Duplicates are dropped, keeping the first occurrence and the original order.
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  if (!allow_empty && out.empty()) throw ApiError(400, k + " must not be empty");
  return out;
}

std::int64_t req_int(const json& b, const std::string& k, std::int64_t lo, std::int64_t hi) {
  if (!b.contains(k)) throw ApiError(400, k + " is required");
  std::int64_t v = 0;
  if (b[k].is_number_unsigned()) {
    auto u = b[k].get<std::uint64_t>();
    // An unsigned value above hi is mapped to hi + 1, so the range check rejects it without an
    // overflowing cast.
    v = u > static_cast<std::uint64_t>(hi) ? hi + 1 : static_cast<std::int64_t>(u);
  } else if (b[k].is_number_integer()) {
    v = b[k].get<std::int64_t>();
  } else if (b[k].is_number_float()) {
    double d = b[k].get<double>();
    // Whole values written as 20.0 are accepted; anything else (fractions, huge values) is not.
    if (!(d >= -9e15 && d <= 9e15) || d != std::floor(d)) throw ApiError(400, k + " must be a whole number");
    v = static_cast<std::int64_t>(d);
  } else {
    throw ApiError(400, k + " must be a whole number");
  }
  if (v < lo || v > hi) throw ApiError(400, k + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
  return v;
}

std::int64_t limit_param(Ctx& c, std::int64_t def, std::int64_t max) {
  std::string v = c.param("limit");
  if (v.empty()) return def;
  static const std::regex re(R"(^\d{1,18}$)");
  if (!std::regex_match(v, re)) throw ApiError(400, "limit must be a positive whole number");
  std::int64_t n = std::stoll(v);
  // The regex admits no sign, so only "0" lands here, and it gets the default.
  if (n <= 0) return def;
  return std::min<std::int64_t>(n, max);
}

json parse_json_text(const std::string& text, json fallback) {
  auto j = json::parse(text, nullptr, false);
  // Invalid text answers the caller's fallback instead of throwing.
  return j.is_discarded() ? fallback : j;
}

// Answers a SQL fragment that still needs one bound parameter, the ancestor enterprise id.
std::string in_subtree(const std::string& column) {
  return column + " IN (SELECT descendant FROM enterprise_closure WHERE ancestor = ?)";
}

// ---------------- audit, notifications, webhooks ----------------
void audit(Ctx& c, const std::string& action, const std::string& resource_type, const std::string& resource_id,
           const json& detail, const std::string& source) {
  std::string uid, email, org;
  if (c.principal) {
    uid = c.principal->user_id;
    email = c.principal->email;
    org = c.principal->org_id;
  }
  // Without a principal the actor columns are stored as NULL; this insert has no
  // owner_enterprise_id column.
  c.db().run(
      "INSERT INTO audit_logs (source, action, resource_type, resource_id, actor_user_id, actor_email, enterprise_id, "
      "detail, occurred_at) VALUES (?,?,?,?,?,?,?,?,?)",
      {P(source), P(action), P(resource_type), P(resource_id), uid.empty() ? Pnull() : P(uid),
       email.empty() ? Pnull() : P(email), org.empty() ? Pnull() : P(org), P(detail.dump()), P(now_iso())});
}

json notification_json(const json& r) {
  return json{{"id", r["id"]},
              {"title", r["title"]},
              {"body", r["body"]},
              {"type", r["type"]},
              {"category", r["category"]},
              {"severity", r["severity"]},
              {"isRead", r["is_read"].get<std::int64_t>() != 0},
              {"createdAt", r["created_at"]},
              {"data", parse_json_text(r["data"].get<std::string>(), json::object())}};
}

void notify_enterprise(Ctx& c, const std::string& enterprise_id, const std::string& title, const std::string& body,
                       const std::string& type, const std::string& category, const std::string& severity,
                       const json& data) {
  // One notification is stored per active user; an enterprise with no active users gets none.
  auto users = c.db().query("SELECT id FROM users WHERE enterprise_id = ? AND status = 'active'", {P(enterprise_id)});
  for (auto& u : users) {
    std::string uid = u["id"];
    std::string id = new_id("ntf");
    c.db().run(
        "INSERT INTO notifications (id, user_id, title, body, type, category, severity, is_read, data, created_at) "
        "VALUES (?,?,?,?,?,?,?,0,?,?)",
        {P(id), P(uid), P(title), P(body), P(type), P(category), P(severity), P(data.dump()), P(now_iso())});
    auto row = *c.db().query_one("SELECT * FROM notifications WHERE id = ?", {P(id)});
    json n = notification_json(row);
    // The count includes the row just inserted, since it is read inside the same transaction.
    auto unread = c.db().scalar_int("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {P(uid)});
    App* app = &c.app;
    c.after_commit.push_back([app, uid, n, unread] {
      app->hub.publish(uid, json{{"kind", "notification"}, {"payload", n}}.dump());
      app->hub.publish(uid, json{{"kind", "unread"}, {"payload", {{"count", unread}}}}.dump());
    });
  }
}

void queue_webhook_event(Ctx& c, const std::string& event, const json& payload) {
  // This reads every active hook, with no filter by enterprise.
  auto hooks = c.db().query("SELECT id, events FROM webhooks WHERE is_active = 1");
  for (auto& h : hooks) {
    auto events = parse_json_text(h["events"].get<std::string>(), json::array());
    bool match = false;
    for (auto& e : events)
      if (e.is_string() && (e.get<std::string>() == event || e.get<std::string>() == "*")) match = true;
    // A malformed events column reads as an empty list, so no delivery is queued for that hook.
    if (!match) continue;
    // Outbound delivery is not performed by the reference service; the attempt is queued for a sender.
    c.db().run(
        "INSERT INTO webhook_deliveries (id, webhook_id, event, status, attempts, status_code, payload, created_at) "
        "VALUES (?,?,?,'queued',0,NULL,?,?)",
        {P(new_id("dlv")), P(h["id"].get<std::string>()), P(event), P(payload.dump()), P(now_iso())});
  }
}

std::string setting(Db& db, const std::string& key, const std::string& fallback) {
  auto r = db.query_one("SELECT value FROM settings WHERE key = ?", {P(key)});
  // A missing key answers the fallback.
  return r ? (*r)["value"].get<std::string>() : fallback;
}

void set_setting(Db& db, const std::string& key, const std::string& value) {
  // Inserts the key or overwrites an existing value in one statement.
  db.run("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         {P(key), P(value)});
}

}  // namespace lumora
