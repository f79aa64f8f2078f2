// Networks, accounts, media apps, ad spaces, ad units, integration settings, mediation, placement proposals.
#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "approvals.hpp"
#include "crypto.hpp"
#include "report_engine.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
using access::kSupplyReaders;
// Scopes that may add inventory or change it. Creating media apps, ad units and ad spaces,
// switching a unit on or off, and issuing store install links all require one of them.
const ScopeList kInventoryWriters = {scope::kPlatformManage, scope::kAdUnitCreate};

// One path segment of 1 to 64 letters, digits, '_', '.' or '-', wrapped in a capture group. The
// routes below read the captured id with c.path_arg(1), so a segment holding '/' or any other
// character never reaches a handler.
const std::string kId = R"(([A-Za-z0-9_.-]{1,64}))";

// True when the network id names a row in networks. The link, ad-unit, setting and mediation
// routes call it, and an unknown id becomes a 404 before anything is written.
bool network_exists(Db& db, const std::string& n) { return db.scalar_int("SELECT COUNT(*) FROM networks WHERE id = ?", {P(n)}) > 0; }

// The names list queries join in beside an owner's or a parent's id (the selects below); a row
// read without them answers without the member.
void add_joined(json& j, const json& r, const char* column, const char* member) {
  // A row read with a bare SELECT * has no enterprise_name or app_name column, so the member is
  // left out rather than set to null.
  if (r.contains(column)) j[member] = r[column];
}

// The list and read-back query for accounts. An inner join, so an account whose enterprise row is
// missing is not returned.
const std::string kAccountSelect = "SELECT a.*, e.name AS enterprise_name FROM accounts a JOIN enterprises e ON e.id = a.enterprise_id";
const std::string kAdUnitSelect = "SELECT u.*, e.name AS enterprise_name FROM ad_units u JOIN enterprises e ON e.id = u.enterprise_id";
const std::string kMediaAppSelect = "SELECT m.*, e.name AS enterprise_name FROM media_apps m JOIN enterprises e ON e.id = m.enterprise_id";
// A LEFT JOIN, so an ad space whose app_id matches no media app is still listed; its appName is
// then null.
const std::string kAdSpaceSelect = "SELECT s.*, m.name AS app_name FROM ad_spaces s LEFT JOIN media_apps m ON m.id = s.app_id";
// A LEFT JOIN, so a setting with no matching enterprise row still reads back; its enterpriseName
// is then null.
const std::string kSettingSelect =
    "SELECT s.*, e.name AS enterprise_name FROM integration_settings s LEFT JOIN enterprises e ON e.id = s.enterprise_id";
// The proposal has to join its ad unit, because the unit's enterprise is what bounds the proposal
// list and decisions. The approver is joined optionally, so a proposal with no approver row still
// appears.
const std::string kProposalSelect =
    "SELECT p.*, u.name AS ad_unit_name, ap.display_name AS approver_name FROM placement_proposals p "
    "JOIN ad_units u ON u.id = p.ad_unit_id LEFT JOIN users ap ON ap.id = p.approver_employee_id";

// The placement, currency and credential-schema columns hold JSON text. Each is parsed, and
// unreadable text falls back to an empty array.
json network_json(const json& r) {
  return json{{"network", r["id"]},
              {"authType", r["auth_type"]},
              {"supportedPlacements", parse_json_text(r["placements"], json::array())},
              {"supportedCurrencies", parse_json_text(r["currencies"], json::array())},
              {"credentialSchema", parse_json_text(r["credential_schema"], json::array())},
              {"revenueGranularity", r["revenue_granularity"]}};
}

json account_json(const json& r) {
  json j{{"id", r["id"]}, {"network", r["network"]}, {"externalAccountId", r["external_account_id"]},
              {"enterpriseId", r["enterprise_id"]}, {"vaultCredentialId", r["vault_credential_id"]},
              {"status", r["status"]}, {"createdAt", r["created_at"]}};
  add_joined(j, r, "enterprise_name", "enterpriseName");
  return j;
}

json ad_unit_json(const json& r) {
  // SQLite keeps enabled as an integer, so it is turned into a JSON boolean here: any non-zero
  // value reads as true.
  json j = {{"id", r["id"]}, {"name", r["name"]}, {"network", r["network"]}, {"accountId", r["account_id"]},
            {"enterpriseId", r["enterprise_id"]}, {"adFormat", r["ad_format"]}, {"typeOs", r["type_os"]},
            {"appBundle", r["app_bundle"]}, {"siteDomain", r["site_domain"]}, {"siteId", r["site_id"]},
            {"auditStatus", r["audit_status"]}, {"enabled", r["enabled"].get<std::int64_t>() != 0}, {"createdAt", r["created_at"]}};
  // server_verify is set only for rewarded units, and the create route leaves it NULL for every
  // other format. Only rewarded units therefore carry serverVerify and rewardCount.
  if (!r["server_verify"].is_null()) {
    j["serverVerify"] = r["server_verify"].get<std::int64_t>() != 0;
    j["rewardCount"] = r["reward_count"];
  }
  add_joined(j, r, "enterprise_name", "enterpriseName");
  return j;
}

json media_app_json(Db& db, const json& r) {
  // adSpaceCount runs one COUNT query per app. A list of N apps therefore costs N extra queries.
  json j{{"id", r["id"]}, {"name", r["name"]}, {"platform", r["platform"]}, {"packageName", r["package_name"]},
              {"appKey", r["app_key"]}, {"status", r["status"]}, {"enterpriseId", r["enterprise_id"]},
              {"allowedOrigins", parse_json_text(r["allowed_origins"], json::array())}, {"sdkVersion", r["sdk_version"]},
              {"adSpaceCount", db.scalar_int("SELECT COUNT(*) FROM ad_spaces WHERE app_id = ?", {P(r["id"].get<std::string>())})},
              {"createdAt", r["created_at"]}, {"updatedAt", r["updated_at"]}};
  add_joined(j, r, "enterprise_name", "enterpriseName");
  return j;
}

json ad_space_json(const json& r) {
  json j{{"id", r["id"]}, {"appId", r["app_id"]}, {"name", r["name"]}, {"adFormat", r["ad_format"]},
              {"area", r["area"]}, {"countries", parse_json_text(r["countries"], json::array())},
              {"frequencyDaily", r["frequency_daily"]}, {"enabled", r["enabled"].get<std::int64_t>() != 0},
              {"status", r["status"]}, {"enterpriseId", r["enterprise_id"]}, {"createdAt", r["created_at"]}};
  add_joined(j, r, "app_name", "appName");
  return j;
}

json setting_json(const json& r) {
  json j{{"id", r["id"]}, {"ownerType", r["owner_type"]}, {"enterpriseId", r["enterprise_id"]}, {"network", r["network"]},
              {"credentialRef", r["credential_ref"]}, {"provider", r["provider"]}, {"mode", r["mode"]},
              {"credType", r["cred_type"]}, {"externalAccountId", r["external_account_id"]}, {"apiVersion", r["api_version"]},
              {"enabled", r["enabled"].get<std::int64_t>() != 0}, {"metadata", parse_json_text(r["metadata"], json::object())},
              {"createdAt", r["created_at"]}};
  add_joined(j, r, "enterprise_name", "enterpriseName");
  return j;
}

json proposal_json(const json& r) {
  json j{{"id", r["id"]}, {"title", r["title"]}, {"createdAt", r["created_at"]}, {"status", r["status"]},
              {"adUnitId", r["ad_unit_id"]}, {"fromNetwork", r["from_network"]}, {"toNetwork", r["to_network"]},
              {"expectedLiftPct", r["expected_lift_pct"]}, {"comment", r["comment"]}, {"decidedAt", r["decided_at"]},
              {"updatedAt", r["updated_at"]}, {"approverEmployeeId", r["approver_employee_id"]}};
  add_joined(j, r, "ad_unit_name", "adUnitName");
  add_joined(j, r, "approver_name", "approverName");
  return j;
}

// The owner of new inventory: the caller's enterprise; the platform may name a merchant.
std::string inventory_owner(Ctx& c, const json& b) {
  // Resolves the owner in three cases. With no enterpriseId, or the caller's own, the caller's
  // enterprise is used. A non-platform caller naming any other id gets 403. The platform naming an
  // id that is not a merchant enterprise gets 404.
  const auto& p = c.me();
  auto e = opt_string(b, "enterpriseId", 64);
  if (!e || *e == p.org_id) return p.org_id;
  if (!p.is_platform()) throw ApiError(403, "inventory can only be created for your own enterprise");
  if (c.db().scalar_int("SELECT COUNT(*) FROM enterprises WHERE id = ? AND kind = 'merchant'", {P(*e)}) == 0)
    throw ApiError(404, "merchant enterprise not found");
  return *e;
}

// scheme://host[:port] with an optional trailing "/", lower-cased, the scheme's default port dropped.
// The host is a name or a bracketed IPv6 address (as a browser writes an origin such as http://[::1]:8080).
std::optional<std::string> normalize_origin(const std::string& text) {
  // Accepts http or https only, in any letter case. The host is a name of letters, digits, '.' and
  // '-', or a bracketed run of hex digits, ':' and '.'. An optional port of at most five digits
  // may follow, then an optional single trailing '/'. Any path, query or user part fails the
  // match.
  static const std::regex re(R"(^(https?)://([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]{2,45}\])(:(\d{1,5}))?/?$)", std::regex::icase);
  std::smatch m;
  if (!std::regex_match(text, m, re)) return std::nullopt;
  std::string scheme = ascii_lower(m[1]), host = ascii_lower(m[2]);
  // The bracket pattern only limits which characters may appear. inet_pton then checks that the
  // inner text really is an IPv6 address, so "[:::]" is rejected.
  if (host.front() == '[') {
    in6_addr address{};
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) != 1) return std::nullopt;
  }
  std::string out = scheme + "://" + host;
  if (m[4].matched) {
    int port = std::stoi(m[4]);
    if (port < 1 || port > 65535) return std::nullopt;
    if (!((scheme == "http" && port == 80) || (scheme == "https" && port == 443))) out += ":" + std::to_string(port);
  }
  return out;
}

json visible_ad_unit(Ctx& c, const std::string& id) {
  // A unit outside the caller's subtree gets the same 404 as one that does not exist.
  auto u = c.db().query_one("SELECT * FROM ad_units WHERE id = ? AND " + in_subtree("enterprise_id"), {P(id), P(c.me().org_id)});
  if (!u) throw ApiError(404, "ad unit " + id + " not found");
  return *u;
}

// Per-network performance over comparable inventory (same ad format) in a date range, summed over
// the caller's own enterprise subtree only (the platform's subtree is everyone).
json network_performance(Ctx& c, const json& unit, const std::string& from, const std::string& to, const std::string& country,
                         bool same_format = true) {
  // The format test passes every row when same_format is false, because "? = 0" is then true. The
  // mediation ranking uses this to compare networks over all formats, while the placement run
  // keeps the default of the same format.
  std::string sql =
      "SELECT r.network, SUM(r.requests) AS req, SUM(r.fills) AS fill, SUM(r.impressions) AS show, SUM(r.net) AS net "
      "FROM report_rows r JOIN ad_units u ON u.id = r.ad_unit_id WHERE (u.ad_format = ? OR ? = 0) AND r.date BETWEEN ? AND ? AND " +
      in_subtree("r.enterprise_id");
  // The parameters follow the placeholders in order: the format, the flag, the two dates, the
  // caller's enterprise for the subtree bound, and the optional country last. Adding a placeholder
  // earlier in the SQL means inserting its parameter at the same position.
  Params ps{P(unit["ad_format"].get<std::string>()), P(same_format), P(from), P(to), P(c.me().org_id)};
  if (!country.empty()) {
    sql += " AND r.country = ?";
    ps.push_back(P(country));
  }
  sql += " GROUP BY r.network";
  return c.db().query(sql, ps);
}

// Formats a number with exactly six decimals, so 2.5 becomes "2.500000". The rates and revenue
// figures in responses use it, so they keep a fixed form.
std::string fixed6(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}
}  // namespace

void register_supply_routes(httplib::Server& svr, App& app) {
  route(svr, app, Method::Get, "/monetization/networks", [](Ctx& c) {
    c.require_any(kSupplyReaders);
    json out = json::array();
    for (auto& r : c.db().query("SELECT * FROM networks ORDER BY sort")) out.push_back(network_json(r));
    return out;
  });

  // The network itself is global, but both counts are bounded to the caller's subtree. Two
  // merchants reading the same network therefore see different linkedAccounts and adUnits.
  route(svr, app, Method::Get, "/monetization/networks/" + kId + "/meta", [](Ctx& c) {
    c.require_any(kSupplyReaders);
    auto r = c.db().query_one("SELECT * FROM networks WHERE id = ?", {P(c.path_arg(1))});
    if (!r) throw ApiError(404, "network " + c.path_arg(1) + " not found");
    json j = network_json(*r);
    j["linkedAccounts"] = c.db().scalar_int("SELECT COUNT(*) FROM accounts WHERE network = ? AND " + in_subtree("enterprise_id"),
                                            {P(c.path_arg(1)), P(c.me().org_id)});
    j["adUnits"] = c.db().scalar_int("SELECT COUNT(*) FROM ad_units WHERE network = ? AND " + in_subtree("enterprise_id"),
                                     {P(c.path_arg(1)), P(c.me().org_id)});
    // Repeats the supported placements and currencies under placementConfig in the shape the
    // configuration side reads.
    j["placementConfig"] = {{"formats", j["supportedPlacements"]}, {"currencies", j["supportedCurrencies"]}};
    return j;
  });

  route(svr, app, Method::Get, "/monetization/accounts", [](Ctx& c) {
    c.require_any({scope::kPlatformRead, scope::kPlatformManage, scope::kAccountManage, scope::kAdUnitRead});
    auto rows = newest_in_subtree(c, {kAccountSelect, "a.enterprise_id", "a.created_at"});
    json out = json::array();
    for (auto& r : rows) out.push_back(account_json(r));
    return out;
  });

  // Links an external network account to an enterprise through a stored credential. Checks run in
  // order: the caller's scope, the required fields, the owner, the network, the credential, and
  // finally uniqueness.
  route(svr, app, Method::Post, "/monetization/accounts/link", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kAccountManage});
    const auto& b = c.body();
    std::string network = req_string(b, "network", 64);
    std::string vault = req_string(b, "vaultCredentialId", 128);
    auto external = opt_string(b, "externalAccountId", 128);
    std::string owner = inventory_owner(c, b);
    if (!network_exists(c.db(), network)) throw ApiError(404, "network " + network + " not found");
    // A credential is usable only when it belongs to the new account's owner or to the platform
    // enterprise. Another tenant's credential gets the same 404 as a missing one.
    auto cred = c.db().query_one(
        "SELECT network FROM vault_credentials WHERE id = ? AND (owner_enterprise_id = ? OR owner_enterprise_id = 'ent_platform')",
        {P(vault), P(owner)});
    if (!cred) throw ApiError(404, "stored credential " + vault + " not found");
    if ((*cred)["network"] != network) throw ApiError(409, "stored credential " + vault + " belongs to another network");
    // An external account id may be linked once per network across every enterprise. A link with
    // no external id skips this test, so any number of such links can exist.
    if (external && c.db().scalar_int("SELECT COUNT(*) FROM accounts WHERE network = ? AND external_account_id = ?", {P(network), P(*external)}) > 0)
      throw ApiError(409, "this external account is already linked");
    std::string id = new_id("acc");
    c.db().run("INSERT INTO accounts (id, enterprise_id, network, external_account_id, vault_credential_id, status, created_at) VALUES (?,?,?,?,?,'linked',?)", {P(id), P(owner), P(network), P(external), P(vault), P(now_iso())});
    audit_owned(c, owner, "account.link", "mon_accounts", id, json{{"network", network}});
    c.status = 201;
    // The new row is read back through the joined select, so the response carries enterpriseName
    // just like the list does.
    return account_json(*c.db().query_one(kAccountSelect + " WHERE a.id = ?", {P(id)}));
  });

  route(svr, app, Method::Get, "/monetization/ad-units", [](Ctx& c) {
    c.require_any(kSupplyReaders);
    auto rows = newest_in_subtree(c, {kAdUnitSelect, "u.enterprise_id", "u.created_at"});
    json out = json::array();
    for (auto& r : rows) out.push_back(ad_unit_json(r));
    return out;
  });

  // Creates an ad unit under an existing visible account. The owning enterprise comes from that
  // account and not from the body, so a caller cannot file a unit under another enterprise by
  // naming it.
  route(svr, app, Method::Post, "/monetization/ad-units", [](Ctx& c) {
    c.require_any(kInventoryWriters);
    const auto& b = c.body();
    std::string account_id = req_string(b, "accountId", 64);
    std::string network = req_string(b, "network", 64);
    std::string name = req_string(b, "name", 120);
    std::string fmt = req_string(b, "adFormat", 32);
    std::string os = req_string(b, "typeOs", 16);
    auto bundle = opt_string(b, "appBundle", 200), domain = opt_string(b, "siteDomain", 200), site = opt_string(b, "siteId", 64);
    static const std::vector<std::string> fmts = {"banner", "feed", "interstitial", "rewarded", "splash"};
    if (std::find(fmts.begin(), fmts.end(), fmt) == fmts.end()) throw ApiError(400, "adFormat must be banner, feed, interstitial, rewarded or splash");
    if (os != "web" && os != "android" && os != "ios") throw ApiError(400, "typeOs must be web, android or ios");
    std::optional<std::int64_t> verify, rewards;
    // Only rewarded units store verification settings. serverVerify defaults to true. rewardCount
    // defaults to 1 and must lie between 1 and 1000 when it is given. Every other format stores
    // NULL in both columns.
    if (fmt == "rewarded") {
      verify = opt_bool(b, "serverVerify").value_or(true) ? 1 : 0;
      rewards = b.contains("rewardCount") ? req_int(b, "rewardCount", 1, 1000) : 1;
    }
    auto acc = c.db().query_one("SELECT * FROM accounts WHERE id = ? AND " + in_subtree("enterprise_id"), {P(account_id), P(c.me().org_id)});
    if (!acc) throw ApiError(404, "account " + account_id + " not found");
    // The body's network must equal the account's network. Otherwise the unit would point at an
    // account on a different network, and the route answers 409.
    if ((*acc)["network"] != network) throw ApiError(409, "the account belongs to network " + (*acc)["network"].get<std::string>());
    std::string id = new_id("unit");
    // A new unit starts with audit status 'pending' and is enabled (1).
    c.db().run("INSERT INTO ad_units (id, enterprise_id, account_id, network, name, ad_format, type_os, app_bundle, site_domain, site_id, server_verify, reward_count, audit_status, enabled, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'pending',1,?)",
               {P(id), P((*acc)["enterprise_id"].get<std::string>()), P(account_id), P(network), P(name), P(fmt), P(os), P(bundle),
                P(domain), P(site), P(verify), P(rewards), P(now_iso())});
    audit_owned(c, (*acc)["enterprise_id"].get<std::string>(), "ad_unit.create", "mon_ad_units", id,
                json{{"network", network}, {"adFormat", fmt}});
    c.status = 201;
    return ad_unit_json(*c.db().query_one(kAdUnitSelect + " WHERE u.id = ?", {P(id)}));
  });

  // Taking a unit out of serving (or back) moves its revenue, so a real change is audited; setting
  // the state it already has changes nothing and leaves no entry.
  route(svr, app, Method::Post, "/monetization/ad-units/" + kId + "/enabled", [](Ctx& c) {
    c.require_any(kInventoryWriters);
    bool enabled = req_bool(c.body(), "enabled");
    json u = visible_ad_unit(c, c.path_arg(1));
    // was is read from the row before the update, so the audit entry records the true earlier
    // state together with the new one.
    bool was = u["enabled"].get<std::int64_t>() != 0;
    if (was != enabled) {
      c.db().run("UPDATE ad_units SET enabled = ? WHERE id = ?", {P(enabled ? 1 : 0), P(c.path_arg(1))});
      audit_owned(c, u["enterprise_id"].get<std::string>(),
                  enabled ? "ad_unit.enable" : "ad_unit.disable", "mon_ad_units", c.path_arg(1),
                  json{{"from", was}, {"to", enabled}, {"network", u["network"]}});
    }
    return ad_unit_json(*c.db().query_one(kAdUnitSelect + " WHERE u.id = ?", {P(c.path_arg(1))}));
  });

  route(svr, app, Method::Get, "/monetization/media-apps", [](Ctx& c) {
    c.require_any(kSupplyReaders);
    auto rows = newest_in_subtree(c, {kMediaAppSelect, "m.enterprise_id", "m.created_at"});
    json out = json::array();
    for (auto& r : rows) out.push_back(media_app_json(c.db(), r));
    return out;
  });

  // Creates a media app after checking the platform list, the package-name characters, the status
  // values and the owner, in that order.
  route(svr, app, Method::Post, "/monetization/media-apps", [](Ctx& c) {
    c.require_any(kInventoryWriters);
    const auto& b = c.body();
    std::string name = req_string(b, "name", 120);
    std::string platform = req_string(b, "platform", 32);
    std::string pkg = req_string(b, "packageName", 200);
    std::string status = req_string(b, "status", 32);
    static const std::vector<std::string> platforms = {"android", "ios", "web", "miniprogram", "shopify", "shoplazza"};
    if (std::find(platforms.begin(), platforms.end(), platform) == platforms.end())
      throw ApiError(400, "platform must be android, ios, web, miniprogram, shopify or shoplazza");
    static const std::regex pkg_ok(R"(^[A-Za-z0-9._-]{1,200}$)");
    if (!std::regex_match(pkg, pkg_ok)) throw ApiError(400, "packageName may hold letters, digits, '.', '_' and '-' only");
    if (status != "pending" && status != "enabled" && status != "disabled") throw ApiError(400, "status must be pending, enabled or disabled");
    std::string owner = inventory_owner(c, b);
    // Package names are unique within one owning enterprise only. Two different merchants may each
    // register the same package.
    if (c.db().scalar_int("SELECT COUNT(*) FROM media_apps WHERE enterprise_id = ? AND package_name = ?", {P(owner), P(pkg)}) > 0)
      throw ApiError(409, "an app with this package name already exists");
    std::string id = new_id("app"), now = now_iso();
    // Each app gets an app key of "lk_" followed by random hex. It starts with no allowed origins
    // ('[]') and a NULL SDK version.
    c.db().run("INSERT INTO media_apps (id, enterprise_id, name, platform, package_name, app_key, status, allowed_origins, sdk_version, created_at, updated_at) VALUES (?,?,?,?,?,?,?,'[]',NULL,?,?)",
               {P(id), P(owner), P(name), P(platform), P(pkg), P("lk_" + crypto::random_hex(8)), P(status), P(now), P(now)});
    audit(c, "media_app.create", "mon_media_apps", id);
    c.status = 201;
    return media_app_json(c.db(), *c.db().query_one(kMediaAppSelect + " WHERE m.id = ?", {P(id)}));
  });

  // Edits allowedOrigins, name or status, or any mix of them. The whole row is read first, so the
  // UPDATE below writes every column, and fields the body leaves out keep their stored values.
  route(svr, app, Method::Patch, "/monetization/media-apps/" + kId, [](Ctx& c) {
    c.require_any(kInventoryWriters);
    const auto& b = c.body();
    auto r = c.db().query_one("SELECT * FROM media_apps WHERE id = ? AND " + in_subtree("enterprise_id"), {P(c.path_arg(1)), P(c.me().org_id)});
    if (!r) throw ApiError(404, "media app not found");
    json row = *r;
    bool changed = false;
    if (b.contains("allowedOrigins")) {
      auto list = req_string_list(b, "allowedOrigins", 50);
      json origins = json::array();
      for (auto& o : list) {
        auto n = normalize_origin(o);
        if (!n) throw ApiError(400, "not an origin (scheme://host[:port]): " + o);
        if (std::find(origins.begin(), origins.end(), *n) == origins.end()) origins.push_back(*n);
      }
      row["allowed_origins"] = origins.dump();
      changed = true;
    }
    if (auto n = opt_string(b, "name", 120)) { row["name"] = *n; changed = true; }
    if (auto s = opt_string(b, "status", 32)) {
      if (*s != "pending" && *s != "enabled" && *s != "disabled") throw ApiError(400, "status must be pending, enabled or disabled");
      row["status"] = *s;
      changed = true;
    }
    // A body that touches none of the three fields is refused, so no empty update or audit entry
    // is ever written.
    if (!changed) throw ApiError(400, "nothing to change (allowedOrigins, name or status)");
    c.db().run("UPDATE media_apps SET allowed_origins = ?, name = ?, status = ?, updated_at = ? WHERE id = ?",
               {P(row["allowed_origins"].get<std::string>()), P(row["name"].get<std::string>()), P(row["status"].get<std::string>()),
                P(now_iso()), P(c.path_arg(1))});
    audit(c, "media_app.update", "mon_media_apps", c.path_arg(1));
    return media_app_json(c.db(), *c.db().query_one(kMediaAppSelect + " WHERE m.id = ?", {P(c.path_arg(1))}));
  });

  // Builds a store authorisation link for Shopify or Shoplazza and records the attempt. The
  // lowercase-letters path pattern admits other words, so the platform is checked again by hand.
  route(svr, app, Method::Get, R"(/monetization/apps/([a-z]+)/install)", [](Ctx& c) {
    c.require_any(kInventoryWriters);
    std::string platform = c.path_arg(1);
    if (platform != "shopify" && platform != "shoplazza") throw ApiError(404, "unknown store platform " + platform);
    std::string shop = ascii_lower(c.param("shop"));
    // A host name of at least two dot-separated labels, each 1 to 63 letters, digits or inner
    // hyphens. With the 253-character limit, shop can hold only such characters before it is
    // pasted into the URL.
    static const std::regex host(R"(^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)+$)");
    if (shop.empty() || shop.size() > 253 || !std::regex_match(shop, host)) throw ApiError(400, "shop must be a store domain such as demo.myshopify.com");
    // A fresh random state is stored with the shop, the platform and the caller's enterprise in
    // app_installs, and is also sent in the link, so the returned state can be matched to this
    // row.
    std::string state = crypto::random_hex(16);
    std::string id = new_id("inst");
    c.db().run("INSERT INTO app_installs (id, platform, shop, state, enterprise_id, created_at) VALUES (?,?,?,?,?,?)", {P(id), P(platform), P(shop), P(state), P(c.me().org_id), P(now_iso())});
    std::string client = setting(c.db(), "apps.install_client_id", "lumora-monetization-store-app");
    std::string url = "https://" + shop + "/admin/oauth/authorize?client_id=" + client + "&scope=read_themes,write_script_tags&state=" + state;
    audit(c, "store_app.install_link", "mon_app_installs", id, json{{"platform", platform}, {"shop", shop}});
    return json{{"url", url}, {"platform", platform}, {"shop", shop}};
  });

  route(svr, app, Method::Get, "/monetization/ad-spaces", [](Ctx& c) {
    c.require_any(kSupplyReaders);
    auto rows = newest_in_subtree(c, {kAdSpaceSelect, "s.enterprise_id", "s.created_at"});
    json out = json::array();
    for (auto& r : rows) out.push_back(ad_space_json(r));
    return out;
  });

  // Creates an ad space under a visible media app. As with ad units, the owning enterprise is
  // copied from the parent app, not taken from the body.
  route(svr, app, Method::Post, "/monetization/ad-spaces", [](Ctx& c) {
    c.require_any(kInventoryWriters);
    const auto& b = c.body();
    std::string app_id = req_string(b, "appId", 64);
    std::string name = req_string(b, "name", 120);
    std::string fmt = req_string(b, "adFormat", 32);
    std::string area = req_string(b, "area", 16);
    auto countries = req_string_list(b, "countries", 250, false);
    auto freq = req_int(b, "frequencyDaily", 0, 10000);
    static const std::vector<std::string> fmts = {"banner", "feed", "interstitial", "rewarded", "splash"};
    if (std::find(fmts.begin(), fmts.end(), fmt) == fmts.end()) throw ApiError(400, "adFormat must be banner, feed, interstitial, rewarded or splash");
    if (area != "overseas" && area != "domestic" && area != "global") throw ApiError(400, "area must be overseas, domestic or global");
    // Each country entry must be a two-letter upper-case code or the word ALL. Lower-case codes
    // such as "us" are refused, not converted.
    static const std::regex cc("^([A-Z]{2}|ALL)$");
    for (auto& cty : countries)
      if (!std::regex_match(cty, cc)) throw ApiError(400, "countries must hold two-letter codes or ALL");
    auto appr = c.db().query_one("SELECT * FROM media_apps WHERE id = ? AND " + in_subtree("enterprise_id"), {P(app_id), P(c.me().org_id)});
    if (!appr) throw ApiError(404, "media app " + app_id + " not found");
    std::string id = new_id("as");
    c.db().run("INSERT INTO ad_spaces (id, app_id, enterprise_id, name, ad_format, area, countries, frequency_daily, enabled, status, created_at) VALUES (?,?,?,?,?,?,?,?,1,'pending',?)",
               {P(id), P(app_id), P((*appr)["enterprise_id"].get<std::string>()), P(name), P(fmt), P(area), P(json(countries).dump()),
                P(freq), P(now_iso())});
    audit(c, "ad_space.create", "mon_ad_spaces", id);
    c.status = 201;
    return ad_space_json(*c.db().query_one(kAdSpaceSelect + " WHERE s.id = ?", {P(id)}));
  });

  route(svr, app, Method::Get, "/monetization/dictionaries", [](Ctx& c) {
    // Called only for its check of the caller; the value is unused. No scope is required, so any
    // caller who passes it reads the dictionaries.
    c.me();
    json out = json::object();
    for (auto& r : c.db().query("SELECT kind, code, label FROM dictionaries ORDER BY sort"))
      out[r["kind"].get<std::string>()].push_back({{"code", r["code"]}, {"label", r["label"]}});
    // Any "network" kind in the dictionaries table is replaced here by the ids of the networks
    // table, with each id used as its own label.
    out["network"] = json::array();
    for (auto& r : c.db().query("SELECT id FROM networks ORDER BY sort")) out["network"].push_back({{"code", r["id"]}, {"label", r["id"]}});
    return out;
  });

  // ---- integration settings (platform) ----
  route(svr, app, Method::Get, "/monetization/integration-settings", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kPlatformRead});
    json out = json::array();
    // The subtree bound takes the caller's enterprise first, then the limit, which defaults to 100
    // and is capped at 500. Rows come oldest first, with ties broken by id.
    for (auto& r : c.db().query(kSettingSelect + " WHERE " + in_subtree("s.enterprise_id") + " ORDER BY s.created_at, s.id LIMIT ?",
                                {P(c.me().org_id), P(limit_param(c, 100, 500))}))
      out.push_back(setting_json(r));
    return out;
  });

  // Enterprises the caller may name as an owner: its own and those below it, with their names.
  route(svr, app, Method::Get, "/monetization/enterprises", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kPlatformRead, scope::kDownlineRead, scope::kAgentRead});
    std::string kind = c.param("kind");
    if (!kind.empty() && kind != "platform" && kind != "agent" && kind != "merchant" && kind != "advertiser")
      throw ApiError(400, "kind must be platform, agent, merchant or advertiser");
    json out = json::array();
    // "? = ''" turns off the kind filter when kind is empty, so one statement serves both the
    // filtered and the unfiltered list. The same kind value is bound twice for that reason.
    for (auto& r : c.db().query("SELECT id, name, kind, parent_id FROM enterprises WHERE " + in_subtree("id") +
                                    " AND (? = '' OR kind = ?) ORDER BY name, id LIMIT ?",
                                {P(c.me().org_id), P(kind), P(kind), P(limit_param(c, 200, 500))}))
      out.push_back({{"id", r["id"]}, {"name", r["name"]}, {"kind", r["kind"]}, {"parentId", r["parent_id"]}});
    return out;
  });

  // Who a new setting or credential belongs to. A platform default is the platform's own; a
  // merchant's own credential names that merchant. The platform names any merchant below it (it
  // must name one: filing under the platform would make its own credential look like a
  // merchant's); anyone else may own only its own enterprise.
  auto owner_of = [](Ctx& c, const json& b) {
    // ownerType must be "platform" or "enterprise". Every other value is refused before the caller
    // is even checked.
    std::string owner_type = req_string(b, "ownerType", 16);
    if (owner_type != "platform" && owner_type != "enterprise") throw ApiError(400, "ownerType must be platform or enterprise");
    const auto& me = c.me();
    auto named = opt_string(b, "enterpriseId", 64);
    if (owner_type == "platform") {
      if (!me.is_platform()) throw ApiError(403, "only the platform can set a platform default");
      if (named && *named != me.org_id) throw ApiError(400, "a platform default names no enterprise");
      // A platform default is always filed under the platform's own enterprise id. It may repeat
      // that id as enterpriseId, but may not name any other.
      return std::make_pair(owner_type, me.org_id);
    }
    if (!me.is_platform()) {
      if (named && *named != me.org_id) throw ApiError(403, "a credential can only be given to your own enterprise");
      return std::make_pair(owner_type, me.org_id);
    }
    if (!named) throw ApiError(400, "enterpriseId is required: name the merchant this credential is for");
    // The named merchant must lie in the platform's subtree. A missing id gets 404, and an agent
    // or advertiser gets 400.
    auto ent = c.db().query_one("SELECT kind FROM enterprises WHERE id = ? AND " + in_subtree("id"), {P(*named), P(me.org_id)});
    if (!ent) throw ApiError(404, "enterprise " + *named + " not found");
    if ((*ent)["kind"] != "merchant") throw ApiError(400, "enterprise " + *named + " is not a merchant");
    return std::make_pair(owner_type, *named);
  };
  // Settings are never removed, so the cap bounds what one enterprise can ever be given.
  auto require_setting_room = [](Ctx& c, const std::string& ent) {
    // The count covers every setting of the enterprise, whether created here or by the credentials
    // route. Both routes therefore share one cap.
    require_room(c.db().scalar_int("SELECT COUNT(*) FROM integration_settings WHERE enterprise_id = ?", {P(ent)}),
                 c.app.cfg.caps.integration_settings, "integration settings per enterprise", "no more can be added for " + ent);
  };

  // Files a setting that points at an already stored credential. The checks run in order: owner,
  // fields, network, credential, then room, so a full enterprise is told about the cap only after
  // its input has passed.
  route(svr, app, Method::Post, "/monetization/integration-settings", [owner_of, require_setting_room](Ctx& c) {
    c.require_any({scope::kPlatformManage});
    const auto& b = c.body();
    auto [owner_type, ent] = owner_of(c, b);
    std::string network = req_string(b, "network", 64);
    std::string ref = req_string(b, "credentialRef", 128);
    bool enabled = req_bool(b, "enabled");
    if (!network_exists(c.db(), network)) throw ApiError(404, "network " + network + " not found");
    // A setting may only bind a credential of its own enterprise or the platform's; another
    // tenant's credential is answered as absent, as on account linking.
    auto cred = c.db().query_one(
        "SELECT network FROM vault_credentials WHERE id = ? AND (owner_enterprise_id = ? OR owner_enterprise_id = 'ent_platform')",
        {P(ref), P(ent)});
    if (!cred) throw ApiError(404, "stored credential " + ref + " not found");
    if ((*cred)["network"] != network) throw ApiError(409, "stored credential " + ref + " belongs to another network");
    // Checked just before the insert, so a request refused for lack of room writes nothing.
    require_setting_room(c, ent);
    std::string id = new_id("is");
    c.db().run("INSERT INTO integration_settings (id, owner_type, enterprise_id, network, credential_ref, provider, mode, cred_type, external_account_id, api_version, enabled, metadata, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,'{}',?)",
               {P(id), P(owner_type), P(ent), P(network), P(ref), P(opt_string(b, "provider", 64)), P(opt_string(b, "mode", 32)),
                P(opt_string(b, "credType", 32)), P(opt_string(b, "externalAccountId", 128)), P(opt_string(b, "apiVersion", 32)),
                P(enabled), P(now_iso())});
    audit(c, "integration_setting.create", "mon_integration_settings", id, json{{"network", network}, {"ownerType", owner_type}});
    c.status = 201;
    return setting_json(*c.db().query_one(kSettingSelect + " WHERE s.id = ?", {P(id)}));
  });

  // Stores a new API key credential and a setting that uses it, in one request. The key and
  // optional secret are sealed into vault_credentials, and the setting refers to the new
  // credential id.
  route(svr, app, Method::Post, "/monetization/integration-settings/credentials", [owner_of, require_setting_room](Ctx& c) {
    c.require_any({scope::kPlatformManage});
    const auto& b = c.body();
    auto [owner_type, ent] = owner_of(c, b);
    std::string network = req_string(b, "network", 64);
    std::string key = req_string(b, "apiKey", 512);
    auto secret = opt_string(b, "apiSecret", 512);
    bool enabled = req_bool(b, "enabled");
    if (!b.contains("metadata") || !b["metadata"].is_object()) throw ApiError(400, "metadata with reportEndpoint is required");
    std::string endpoint = req_string(b["metadata"], "reportEndpoint", 500);
    // The report endpoint must be an https URL with a plain host, an optional port and an optional
    // path. The scheme may be written in any letter case.
    static const std::regex https(R"(^[Hh][Tt][Tt][Pp][Ss]://[A-Za-z0-9.-]+(:\d+)?(/\S*)?$)");
    if (!std::regex_match(endpoint, https)) throw ApiError(400, "HTTPS report endpoint is required");
    // The names of the key and secret headers default to X-API-Key and X-API-Secret. Each must be
    // 1 to 64 letters, digits or '-'.
    std::string auth_header = opt_string(b["metadata"], "authHeaderName", 64).value_or("X-API-Key");
    std::string secret_header = opt_string(b["metadata"], "secretHeaderName", 64).value_or("X-API-Secret");
    static const std::regex hdr("^[A-Za-z0-9-]{1,64}$");
    if (!std::regex_match(auth_header, hdr) || !std::regex_match(secret_header, hdr)) throw ApiError(400, "header names may hold letters, digits and '-' only");
    if (!network_exists(c.db(), network)) throw ApiError(404, "network " + network + " not found");
    // Room is checked before the credential is written. A full enterprise therefore gets neither
    // the credential row nor the setting.
    require_setting_room(c, ent);
    std::string vc = new_id("vc");
    // Only the sealed text holds the key and secret. The setting's metadata records only whether a
    // secret was given (hasSecret), so reading the setting back never shows either.
    json sealed_body = {{"apiKey", key}};
    if (secret) sealed_body["apiSecret"] = *secret;
    c.db().run("INSERT INTO vault_credentials (id, owner_enterprise_id, network, kind, sealed_secret, created_at) VALUES (?,?,?,'api_key',?,?)",
               {P(vc), P(ent), P(network), P(crypto::seal(sealed_body.dump(), c.app.seal_key)), P(now_iso())});
    std::string id = new_id("is");
    json metadata = {{"reportEndpoint", endpoint}, {"authHeaderName", auth_header}, {"secretHeaderName", secret_header}, {"hasSecret", secret.has_value()}};
    c.db().run("INSERT INTO integration_settings (id, owner_type, enterprise_id, network, credential_ref, provider, mode, cred_type, external_account_id, api_version, enabled, metadata, created_at) VALUES (?,?,?,?,?,'aggregator','api_key','api_key',?,?,?,?,?)",
               {P(id), P(owner_type), P(ent), P(network), P(vc), P(opt_string(b, "externalAccountId", 128)),
                P(opt_string(b, "apiVersion", 32)), P(enabled), P(metadata.dump()), P(now_iso())});
    audit(c, "integration_credential.create", "mon_integration_settings", id, json{{"network", network}, {"credentialRef", vc}});
    c.status = 201;
    json out = setting_json(*c.db().query_one(kSettingSelect + " WHERE s.id = ?", {P(id)}));
    // The response adds the new credential id, which is also the setting's credentialRef, so the
    // caller can reuse it when linking an account.
    out["credentialId"] = vc;
    return out;
  });

  // ---- mediation ----
  route(svr, app, Method::Get, "/monetization/mediation/rules", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kPlatformRead, scope::kPlacementRead});
    std::string unit = c.param("ad_unit_id");
    if (unit.empty()) throw ApiError(400, "ad_unit_id is required");
    // Called only for its 404: a rule is shown for a unit the caller can see, and for no other.
    visible_ad_unit(c, unit);
    auto r = c.db().query_one("SELECT * FROM mediation_rules WHERE ad_unit_id = ?", {P(unit)});
    // A unit with no saved rule answers JSON null, not an empty object.
    if (!r) return json(nullptr);
    return json{{"adUnitId", unit}, {"enabledNetworks", parse_json_text((*r)["enabled_networks"], json::array())},
                {"floorEcpm", (*r)["floor_ecpm"]}, {"updatedAt", (*r)["updated_at"]}, {"updatedBy", (*r)["updated_by"]}};
  });

  route(svr, app, Method::Post, "/monetization/mediation/rules", [](Ctx& c) {
    c.require_any({scope::kPlatformManage});
    const auto& b = c.body();
    std::string unit = req_string(b, "adUnitId", 64);
    // Every listed network must exist. The check runs before the unit's visibility, so an unknown
    // network gives 404 even for a unit the caller cannot see.
    auto nets = req_string_list(b, "enabledNetworks", 20, false);
    for (auto& n : nets)
      if (!network_exists(c.db(), n)) throw ApiError(404, "network " + n + " not found");
    std::optional<std::string> floor;
    // floorEcpm must be present. null clears the floor, and a decimal text is parsed to micros and
    // written back as text. A missing key or a number value is refused.
    if (!b.contains("floorEcpm")) throw ApiError(400, "floorEcpm is required (a decimal text or null)");
    if (!b["floorEcpm"].is_null()) {
      if (!b["floorEcpm"].is_string()) throw ApiError(400, "floorEcpm must be a decimal text or null");
      floor = micros_text(parse_micros(b["floorEcpm"].get<std::string>(), "floorEcpm"));
    }
    json owner_unit = visible_ad_unit(c, unit);
    // One rule per ad unit. A second save overwrites the networks, floor and editor of the first
    // instead of adding a row.
    c.db().run("INSERT INTO mediation_rules (ad_unit_id, enabled_networks, floor_ecpm, updated_at, updated_by) VALUES (?,?,?,?,?) ON CONFLICT(ad_unit_id) DO UPDATE SET enabled_networks = excluded.enabled_networks, "
               "floor_ecpm = excluded.floor_ecpm, updated_at = excluded.updated_at, updated_by = excluded.updated_by",
               {P(unit), P(json(nets).dump()), P(floor), P(now_iso()), P(c.me().user_id)});
    audit_owned(c, owner_unit["enterprise_id"].get<std::string>(), "mediation_rule.save", "mon_mediation_rules", unit, json{{"enabledNetworks", nets}, {"floorEcpm", floor ? json(*floor) : json(nullptr)}});
    return json{{"adUnitId", unit}, {"enabledNetworks", nets}, {"floorEcpm", floor ? json(*floor) : json(nullptr)}, {"updatedAt", now_iso()}};
  });

  route(svr, app, Method::Get, "/monetization/mediation/ranking", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kPlatformRead, scope::kPlacementRead});
    // Ranks networks for a unit by eCPM times fill rate over a date range, with an optional
    // two-letter country filter. from must not be after to.
    std::string unit = c.param("ad_unit_id"), country = c.param("country"), from = c.param("from"), to = c.param("to");
    if (unit.empty()) throw ApiError(400, "ad_unit_id is required");
    if (!valid_date(from) || !valid_date(to) || days_between(from, to) < 0) throw ApiError(400, "from and to must be dates YYYY-MM-DD, from not after to");
    if (!country.empty() && !std::regex_match(country, std::regex("^[A-Z]{2}$"))) throw ApiError(400, "country must be a two-letter code");
    json u = visible_ad_unit(c, unit);
    auto rule = c.db().query_one("SELECT enabled_networks, floor_ecpm FROM mediation_rules WHERE ad_unit_id = ?", {P(unit)});
    json enabled = rule ? parse_json_text((*rule)["enabled_networks"], json::array()) : json::array();
    // The floor is the stored decimal text read as a double. With no rule or no floor it is 0, and
    // then belowFloor is true only for a negative eCPM.
    double floor = rule && (*rule)["floor_ecpm"].is_string() ? std::stod((*rule)["floor_ecpm"].get<std::string>()) : 0.0;
    json perf = network_performance(c, u, from, to, country, false);
    struct Row { std::string net; double ecpm, fill, score; std::int64_t req, show; };
    std::vector<Row> rows;
    for (auto& r : perf) {
      std::string net = r["network"];
      // An empty enabled list, or no rule at all, keeps every network that has rows. Otherwise
      // only listed networks are ranked.
      if (!enabled.empty() && std::find(enabled.begin(), enabled.end(), net) == enabled.end()) continue;
      double req = r["req"].get<double>(), fill = r["fill"].get<double>(), show = r["show"].get<double>(), rev = r["net"].get<double>();
      // eCPM is revenue per thousand impressions, and the fill rate is fills over requests. A zero
      // denominator gives 0. For example, revenue 3 over 1500 impressions is an eCPM of 2.
      double ecpm = show > 0 ? rev / show * 1000 : 0, fr = req > 0 ? fill / req : 0;
      rows.push_back({net, ecpm, fr, 0, static_cast<std::int64_t>(req), static_cast<std::int64_t>(show)});
    }
    double best = 0;
    for (auto& r : rows) best = std::max(best, r.ecpm * r.fill);
    // The score is each network's eCPM times fill, divided by the best such product and rounded to
    // two decimals. With A at 2 × 0.5 = 1 and B at 4 × 0.5 = 2, A scores 0.5 and B scores 1. When
    // every product is 0, every score is 0.
    for (auto& r : rows) r.score = best > 0 ? std::round(r.ecpm * r.fill / best * 100) / 100 : 0;
    // Higher scores come first, and equal scores fall back to the network name in ascending order,
    // so the order is stable between calls.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score != b.score ? a.score > b.score : a.net < b.net; });
    json out = json::array();
    for (auto& r : rows)
      out.push_back({{"network", r.net}, {"ecpm", fixed6(r.ecpm)}, {"fillRate", fixed6(r.fill)}, {"score", r.score},
                     {"belowFloor", r.ecpm < floor}, {"requests", r.req}, {"impressions", r.show}});
    return out;
  });

  // ---- placement proposals ----
  route(svr, app, Method::Get, "/monetization/ai-skill/placement-proposals", [](Ctx& c) {
    // Approvers read what they are asked to decide.
    c.require_any({scope::kPlatformManage, scope::kAiSkillAct, scope::kPlatformApprove});
    json out = json::array();
    // Proposals are bounded by the enterprise of their ad unit, through the unit join in
    // kProposalSelect, and listed newest first by creation time.
    for (auto& r : newest_in_subtree(
             c, {kProposalSelect, "u.enterprise_id", "p.created_at"}))
      out.push_back(proposal_json(r));
    return out;
  });

  // Approval of a proposal by the staff member the run named, who did not start the run.
  route(svr, app, Method::Post, "/monetization/ai-skill/placement-proposals/" + kId + "/decision", [](Ctx& c) {
    c.require_any({scope::kPlatformApprove, scope::kPlatformManage});
    const auto& b = c.body();
    std::string status = req_string(b, "status", 16);
    if (status != "approved" && status != "rejected") throw ApiError(400, "status must be approved or rejected");
    auto comment = opt_string(b, "comment", 500);
    // The unit's owner is read along with the proposal. That owner bounds which proposals the
    // caller may decide, and the audit entry is filed under it.
    auto r = c.db().query_one("SELECT p.*, u.enterprise_id AS unit_owner FROM placement_proposals p JOIN ad_units u ON u.id = p.ad_unit_id WHERE p.id = ? AND " +
                                  in_subtree("u.enterprise_id"),
                              {P(c.path_arg(1)), P(c.me().org_id)});
    if (!r) throw ApiError(404, "proposal " + c.path_arg(1) + " not found");
    // Only a pending proposal can be decided, so a second decision on the same proposal gets 409,
    // not an overwrite.
    if ((*r)["status"] != "pending_approval") throw ApiError(409, "only a proposal pending approval can be decided (now " + (*r)["status"].get<std::string>() + ")");
    std::string named = (*r)["approver_employee_id"].is_string() ? (*r)["approver_employee_id"].get<std::string>() : "";
    require_named_decider(c, named, "proposal");
    require_other_than(named, (*r)["created_by"].is_string() ? (*r)["created_by"].get<std::string>() : "", "run's author");
    std::string now = now_iso();
    // COALESCE keeps the proposal's generated comment when the decision gives none, and a given
    // comment replaces it.
    c.db().run("UPDATE placement_proposals SET status = ?, comment = COALESCE(?, comment), decided_at = ?, updated_at = ? WHERE id = ?",
               {P(status), P(comment), P(now), P(now), P(c.path_arg(1))});
    audit_owned(c, (*r)["unit_owner"].get<std::string>(), "mon.placement.optimize", "mon_placement_proposals", c.path_arg(1),
                json{{"decision", status}}, "openclaw-runtime");
    return proposal_json(*c.db().query_one(kProposalSelect + " WHERE p.id = ?", {P(c.path_arg(1))}));
  });

  route(svr, app, Method::Post, "/monetization/ai-skill/placement-proposals/run", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kAiSkillAct});
    const auto& b = c.body();
    // The body names up to 50 ad units and a date range. An id the caller cannot see ends the run
    // with 404 at that unit.
    auto units = req_string_list(b, "ad_unit_ids", 50, false);
    std::string from = req_string(b, "from", 10), to = req_string(b, "to", 10);
    if (!valid_date(from) || !valid_date(to) || days_between(from, to) < 0) throw ApiError(400, "from and to must be dates YYYY-MM-DD, from not after to");
    std::string approver = req_string(b, "approver_employee_id", 64);
    bool dry = req_bool(b, "dry_run");
    // A real run leaves proposals for someone else to decide; a dry run stores nothing.
    if (!dry) {
      // Only a real run needs an approver who is valid and differs from the caller. A dry run
      // accepts any approver id, because nothing is stored.
      require_approver(c, approver, "approver_employee_id");
      require_other_than(approver, c.me().user_id, "run's author");
    }
    json proposals = json::array();
    int created = 0;
    for (auto& id : units) {
      json u = visible_ad_unit(c, id);
      json perf = network_performance(c, u, from, to, "");
      std::string current = u["network"];
      double cur_ecpm = 0, best_ecpm = 0;
      std::string best_net;
      for (auto& r : perf) {
        double show = r["show"].get<double>(), req = r["req"].get<double>();
        // The value is revenue per thousand requests, not per impression. A network becomes best
        // only with at least one impression and a strictly higher value, so on a tie the network
        // seen first keeps the place.
        double value = req > 0 ? r["net"].get<double>() / req * 1000 : 0;  // revenue per thousand requests
        if (r["network"] == current) cur_ecpm = value;
        if (value > best_ecpm && show > 0) { best_ecpm = value; best_net = r["network"]; }
      }
      // No proposal is made when no network served, when the best is the current network, or when
      // the current network earned nothing. The last case also keeps the lift below from dividing
      // by zero.
      if (best_net.empty() || best_net == current || cur_ecpm <= 0) continue;
      // The lift is a percent with two decimals. For a current value of 2.0 and a best of 2.5, it
      // is round(0.5 / 2.0 × 10000) / 100 = 25.
      double lift = std::round((best_ecpm - cur_ecpm) / cur_ecpm * 10000) / 100;
      std::string pid = new_id("pp"), now = now_iso();
      // A dry run's proposals exist only in the response, with status "draft". A real run stores
      // them as pending_approval with the named approver and the caller as author.
      json p = {{"id", pid}, {"title", "Move " + u["name"].get<std::string>() + " to " + best_net}, {"createdAt", now},
                {"status", dry ? "draft" : "pending_approval"}, {"adUnitId", id}, {"adUnitName", u["name"]}, {"fromNetwork", current}, {"toNetwork", best_net},
                {"expectedLiftPct", lift}, {"comment", "Revenue per thousand requests " + fixed6(cur_ecpm) + " -> " + fixed6(best_ecpm)},
                {"decidedAt", nullptr}, {"updatedAt", now}};
      if (!dry) {
        c.db().run("INSERT INTO placement_proposals (id, title, ad_unit_id, from_network, to_network, expected_lift_pct, status, comment, approver_employee_id, created_by, created_at, decided_at, updated_at) VALUES (?,?,?,?,?,?,'pending_approval',?,?,?,?,NULL,?)",
                   {P(pid), P(p["title"].get<std::string>()), P(id), P(current), P(best_net), P(lift), P(p["comment"].get<std::string>()),
                    P(approver), P(c.me().user_id), P(now), P(now)});
        ++created;
      }
      proposals.push_back(p);
    }
    // One audit entry covers the whole run. Its object id is the unit when exactly one was named,
    // and empty otherwise.
    audit(c, "mon.placement.optimize", "mon_placement_proposals", units.size() == 1 ? units[0] : "",
          json{{"dryRun", dry}, {"adUnitIds", units}, {"proposals", proposals.size()}}, "openclaw-runtime");
    return json{{"status", dry ? "dry_run" : "submitted"}, {"created", created}, {"proposals", proposals},
                {"dateRange", {{"from", from}, {"to", to}}}};
  });
}

}  // namespace lumora
