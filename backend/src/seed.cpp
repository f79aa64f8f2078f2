/*
 * Fills an empty database with a small, linked demo world, and separately creates the token
 * signing key and the vault sealing key when they are missing. seed_demo_data works in one
 * transaction and inserts in dependency order: enterprises and their closure rows, users,
 * networks, credentials, accounts and ad units, then generated report rows, which the settlement
 * section reads back and sums. After that come balances, withdrawals, apps, the advertiser side,
 * alerts, keys, webhooks, templates, notifications, audit entries, dictionaries and settings.
 * Timestamps are counted back from the today argument, and a fixed-seed generator makes the
 * figures identical on every run for the same today.
 */
#include "seed.hpp"

#include <cmath>
#include <cstdlib>
#include <map>

#include "crypto.hpp"
#include "commission.hpp"
#include "config.hpp"
#include "scopes.hpp"
#include "time_money.hpp"

namespace lumora {

using json = nlohmann::json;

// Each row is one demo sign-in: a role label, the enterprise name, the username and its listed
// password. When LUMORA_DEMO_PASSWORD is set, the stored hashes come from that value instead. The
// two refusal rows point at users that exist to be turned away: one lacks the launcher read scope,
// and the other has product_access 0. Several rows share a username, and the users table allows
// this because usernames are unique only within an enterprise.
const DemoAccount kDemoAccounts[] = {
    {"platform", "Lumora Platform", "admin", "Platform#2026"},
    {"finance", "Lumora Platform", "finance", "Finance#2026"},
    {"agent", "North Star Agency", "agent", "Agent#2026"},
    {"merchant", "Bluebird Games", "merchant", "Merchant#2026"},
    {"advertiser", "Brightwave Ads", "advertiser", "Advertiser#2026"},
    {"refusal: no launcher read scope", "Bluebird Games", "nolauncher", "Merchant#2026"},
    {"refusal: product access 403", "Bluebird Games", "blocked", "Merchant#2026"},
};
// Must equal the number of rows in kDemoAccounts, which is seven today. Nothing derives it from
// the array, so adding or removing a row means changing this by hand.
const int kDemoAccountCount = 7;

namespace {

// A xorshift generator with a fixed starting state, so every seed run draws the same sequence. One
// instance serves both the report rows and the spend ledger, so adding, removing or reordering any
// draw shifts every value drawn after it.
struct Rng {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  double next() {  // [0,1)
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // s % 1000000 yields 0 to 999999, so the result lies in [0, 1) in steps of one millionth.
    // Callers scale it to a band: for example, 0.9 + 0.2 * next() lies in [0.9, 1.1).
    return static_cast<double>(s % 1000000) / 1000000.0;
  }
};

// More than three months of history: a 30-day range and the 30 days before it are both real data,
// even when the database was seeded weeks before it is used.
constexpr int kReportDays = 100;

// Rounds to six decimal places, the precision of micros, so that for example 4.4800004 is stored
// as 4.48. Amounts are rounded before they are stored and before they feed further amounts.
double round6(double v) { return std::round(v * 1e6) / 1e6; }

// Copies scope views into owned strings, so a set can be dumped as the JSON scopes array of a user
// row.
std::vector<std::string> scope_names(const ScopeList& list) { return {list.begin(), list.end()}; }

// Platform staff: everything the platform runs, alerts and the advertiser side included, so
// every page of the platform view is in their rail.
const std::vector<std::string> kPlatformScopes = scope_names({
    scope::kPlatformAdmin, scope::kLauncherRead, scope::kPlatformRead, scope::kPlatformManage,
    scope::kPlatformApprove, scope::kAlertRead, scope::kAlertConfigure, scope::kCampaignRead,
    scope::kCampaignCreate, scope::kCreativeCreate, scope::kRechargeCreate});
// The finance approver: reads the platform's data, decides approvals named to it and pays.
const std::vector<std::string> kFinanceScopes = scope_names({
    scope::kLauncherRead, scope::kPlatformRead, scope::kPlatformApprove});
// Agent users may read revenue, their downline, agent data and settlements, request withdrawals
// and configure alerts. They hold no account, ad unit or advertiser scopes.
const std::vector<std::string> kAgentScopes = scope_names({
    scope::kLauncherRead, scope::kRevenueRead, scope::kDownlineRead,
    scope::kAgentRead, scope::kSettlementRead, scope::kWithdrawalRead,
    scope::kWithdrawalCreate, scope::kAlertRead, scope::kAlertConfigure});
// Merchant users manage network accounts and ad units, read placements, settlements and
// reconciliation, request withdrawals and configure alerts. This set is also the base of both
// refusal users.
const std::vector<std::string> kMerchantScopes = scope_names({
    scope::kLauncherRead, scope::kRevenueRead, scope::kNetworkRead,
    scope::kAccountManage, scope::kAdUnitRead, scope::kAdUnitCreate,
    scope::kPlacementRead, scope::kSettlementRead, scope::kWithdrawalRead,
    scope::kWithdrawalCreate, scope::kReconcileRead, scope::kAlertRead,
    scope::kAlertConfigure});
// Advertiser users hold launcher read plus the campaign, creative and recharge scopes, and nothing
// on the monetization supply side.
const std::vector<std::string> kAdvertiserScopes = scope_names({
    scope::kLauncherRead, scope::kCampaignRead, scope::kCampaignCreate,
    scope::kCreativeCreate, scope::kRechargeCreate});

// Returns a copy of v with every occurrence of s removed. v is taken by value, so the shared scope
// set it came from stays unchanged.
std::vector<std::string> without(std::vector<std::string> v, const std::string& s) {
  std::erase(v, s);
  return v;
}

// Builds a UTC timestamp days_back days before today: the shifted date, then "T", the given time
// and "Z". For example, 3 and "09:30:00" give the date three days back at T09:30:00Z.
std::string at(const std::string& today, int days_back, const char* time) {
  return add_days(today, -days_back) + "T" + time + "Z";
}

}  // namespace

// Each key is written only when its setting is empty, so a restart keeps the existing keys, and
// with them the tokens signed and the secrets sealed before. New keys come from
// crypto::random_hex.
void ensure_secrets(Db& db) {
  if (setting(db, "auth.jwt_signing_key").empty()) set_setting(db, "auth.jwt_signing_key", crypto::random_hex(32));
  if (setting(db, "vault.sealing_key").empty()) set_setting(db, "vault.sealing_key", crypto::random_hex(32));
}

// Expects the schema in place and the tables empty: the rows use fixed primary keys, so a second
// run would hit existing ids. today must be a YYYY-MM-DD date, because the settlement section cuts
// it by character position. iterations is passed on to password hashing and sets its cost.
void seed_demo_data(Db& db, const std::string& today, int iterations) {
  // Every insert below shares this transaction. The commit at the end is reached only after every
  // statement above it has succeeded.
  Tx tx(db);
  const char* override_pw = std::getenv("LUMORA_DEMO_PASSWORD");
  // When the variable is set and non-empty, every seeded user gets that one password in place of
  // its listed one. Each of the fourteen user rows costs one hash at the given iterations.
  auto pw = [&](const char* p) { return crypto::hash_password(override_pw && *override_pw ? override_pw : p, iterations); };

  // ---- enterprises and their closure (every enterprise is in the platform's subtree) ----
  struct Ent { const char* id; const char* name; const char* kind; const char* parent; int sso; };
  // Parents must come before their children: the closure walk below finds an ancestor's own parent
  // only if that ancestor was inserted earlier. Exactly one enterprise has sso_enforced 1 and gets
  // a provider; the others leave sso_provider NULL.
  const Ent ents[] = {
      {"ent_platform", "Lumora Platform", "platform", nullptr, 0},
      {"ent_agent_north", "North Star Agency", "agent", "ent_platform", 0},
      {"ent_agent_north_east", "North Star East", "agent", "ent_agent_north", 0},
      {"ent_agent_south", "South Gate Agency", "agent", "ent_platform", 0},
      {"ent_merchant_bluebird", "Bluebird Games", "merchant", "ent_agent_north", 0},
      {"ent_merchant_coral", "Coral Reader", "merchant", "ent_agent_north_east", 0},
      {"ent_merchant_dune", "Dune Weather", "merchant", "ent_agent_south", 0},
      {"ent_merchant_ember", "Ember News", "merchant", "ent_platform", 0},
      {"ent_merchant_harbor", "Harbor Media", "merchant", "ent_platform", 1},
      {"ent_adv_brightwave", "Brightwave Ads", "advertiser", "ent_platform", 0},
      {"ent_adv_kite", "Kite Retail", "advertiser", "ent_platform", 0},
  };
  // Maps a child enterprise id to its parent id. It is filled as enterprises are inserted, and
  // later reused to walk agent chains for settlement overrides.
  std::map<std::string, std::string> parent;
  for (auto& e : ents) {
    db.run("INSERT INTO enterprises (id, name, kind, parent_id, sso_enforced, sso_provider) VALUES (?,?,?,?,?,?)",
           {P(e.id), P(e.name), P(e.kind), e.parent ? P(e.parent) : Pnull(), P(e.sso), e.sso ? P("feishu") : Pnull()});
    if (e.parent) parent[e.id] = e.parent;
    std::string cur = e.id;
    int depth = 0;
    // Writes one closure row per ancestor, with the enterprise itself at depth 0. For
    // ent_merchant_coral the rows are: itself at 0, ent_agent_north_east at 1, ent_agent_north at
    // 2 and ent_platform at 3. The walk ends at ent_platform because it has no entry in parent.
    for (;;) {
      db.run("INSERT INTO enterprise_closure (ancestor, descendant, depth) VALUES (?,?,?)", {P(cur), P(e.id), P(depth)});
      auto it = parent.find(cur);
      if (it == parent.end()) break;
      cur = it->second;
      ++depth;
    }
  }

  // ---- users ----
  struct U { const char* id; const char* ent; const char* user; const char* pass; const char* name; const char* email;
             std::vector<std::string> scopes; int access; };
  // The two refusal users belong to the same merchant as its regular user. They differ from that
  // user only in one missing scope or in product_access 0.
  const U users[] = {
      {"usr_admin", "ent_platform", "admin", "Platform#2026", "Platform Admin", "admin@lumora.example", kPlatformScopes, 1},
      {"usr_finance", "ent_platform", "finance", "Finance#2026", "Platform Finance", "finance@lumora.example", kFinanceScopes, 1},
      {"usr_agent_north", "ent_agent_north", "agent", "Agent#2026", "North Star Agent", "ops@northstar.example", kAgentScopes, 1},
      {"usr_agent_north_east", "ent_agent_north_east", "agent", "Agent#2026", "North Star East", "east@northstar.example", kAgentScopes, 1},
      {"usr_agent_south", "ent_agent_south", "agent", "Agent#2026", "South Gate Agent", "ops@southgate.example", kAgentScopes, 1},
      {"usr_merchant_bluebird", "ent_merchant_bluebird", "merchant", "Merchant#2026", "Bluebird Finance", "finance@bluebird.example", kMerchantScopes, 1},
      {"usr_nolauncher", "ent_merchant_bluebird", "nolauncher", "Merchant#2026", "Bluebird Intern", "intern@bluebird.example",
       without(kMerchantScopes, std::string(scope::kLauncherRead)), 1},
      {"usr_blocked", "ent_merchant_bluebird", "blocked", "Merchant#2026", "Bluebird Contractor", "contractor@bluebird.example", kMerchantScopes, 0},
      {"usr_merchant_coral", "ent_merchant_coral", "merchant", "Merchant#2026", "Coral Finance", "finance@coral.example", kMerchantScopes, 1},
      {"usr_merchant_dune", "ent_merchant_dune", "merchant", "Merchant#2026", "Dune Finance", "finance@dune.example", kMerchantScopes, 1},
      {"usr_merchant_ember", "ent_merchant_ember", "merchant", "Merchant#2026", "Ember Finance", "finance@ember.example", kMerchantScopes, 1},
      {"usr_harbor", "ent_merchant_harbor", "harbor.ops", "Harbor#2026", "Harbor Ops", "ops@harbor.example", kMerchantScopes, 1},
      {"usr_advertiser", "ent_adv_brightwave", "advertiser", "Advertiser#2026", "Brightwave Buyer", "buyer@brightwave.example", kAdvertiserScopes, 1},
      {"usr_adv_kite", "ent_adv_kite", "advertiser", "Advertiser#2026", "Kite Buyer", "buyer@kite.example", kAdvertiserScopes, 1},
  };
  // Scopes are stored as a JSON array string, and each password only as its hash.
  for (auto& u : users)
    db.run("INSERT INTO users (id, enterprise_id, username, display_name, email, password_hash, scopes, product_access) "
           "VALUES (?,?,?,?,?,?,?,?)",
           {P(u.id), P(u.ent), P(u.user), P(u.name), P(u.email), P(pw(u.pass)), P(json(u.scopes).dump()), P(u.access)});

  // ---- networks ----
  auto field = [](const char* code, const char* label, const char* type, bool req, const char* help) {
    // One field of a network's credential form. The credential_schema column holds a JSON array of
    // these objects.
    return json{{"fieldCode", code}, {"label", label}, {"type", type}, {"required", req}, {"helpText", help}};
  };
  struct N { const char* id; const char* auth; json placements; json currencies; json schema; const char* gran; };
  // A network's position in this array becomes its sort value, starting at 0. The entry whose
  // granularity is nullptr gets NULL in revenue_granularity.
  const N nets[] = {
      {"admob", "oauth", {"banner", "interstitial", "rewarded", "native"}, {"USD"},
       {field("publisherId", "Publisher ID", "text", true, "pub-xxxxxxxxxxxxxxxx"), field("oauth", "Google account", "oauth", true, "")}, "account-daily"},
      {"adsense", "oauth", {"banner", "feed"}, {"USD", "EUR"},
       {field("clientId", "AdSense client", "text", true, "ca-pub-..."), field("oauth", "Google account", "oauth", true, "")}, "site-daily"},
      {"applovin", "api_key", {"banner", "interstitial", "rewarded"}, {"USD"},
       {field("reportKey", "Report key", "password", true, "Stored in the vault"), field("sdkKey", "SDK key", "text", false, "")}, "ad-unit-daily"},
      {"unity", "api_key", {"interstitial", "rewarded", "banner"}, {"USD"},
       {field("organizationId", "Organization", "text", true, ""), field("apiKey", "API key", "password", true, "")}, "ad-unit-daily"},
      {"pangle", "api_key", {"splash", "feed", "interstitial", "rewarded"}, {"USD", "CNY"},
       {field("userId", "User ID", "text", true, ""), field("securityKey", "Security key", "password", true, "")}, "account-daily"},
      {"aggregator_x", "partner-id", {"banner", "feed"}, {"USD"},
       {field("partnerId", "Partner ID", "text", true, ""), field("reportEndpoint", "Report endpoint", "url", true, "HTTPS only")}, nullptr},
  };
  int sort = 0;
  for (auto& n : nets)
    db.run("INSERT INTO networks (id, auth_type, placements, currencies, credential_schema, revenue_granularity, sort) "
           "VALUES (?,?,?,?,?,?,?)",
           {P(n.id), P(n.auth), P(n.placements.dump()), P(n.currencies.dump()), P(n.schema.dump()),
            n.gran ? P(n.gran) : Pnull(), P(sort++)});

  // ---- vault credentials, accounts, ad units ----
  std::string created = at(today, kReportDays + 10, "08:00:00");
  // created lies kReportDays + 10 days back, so it is earlier than the oldest report row. It
  // serves as the creation time of every seeded object that has no timestamp of its own. Each unit
  // carries its own traffic model: base daily requests for a country of weight 1.0, a fill rate
  // and an eCPM.
  struct Unit { const char* id; const char* ent; const char* net; const char* name; const char* fmt; const char* os;
                const char* site; double base; double fill; double ecpm; };
  const Unit units[] = {
      {"unit_1", "ent_merchant_bluebird", "admob", "Bluebird Home Banner", "banner", "android", "com.bluebird.puzzle", 5200, 0.93, 1.6},
      {"unit_2", "ent_merchant_bluebird", "applovin", "Bluebird Rewarded", "rewarded", "android", "com.bluebird.puzzle", 1800, 0.88, 9.5},
      {"unit_3", "ent_merchant_coral", "adsense", "Coral Reader Feed", "feed", "web", "coral-reader.example", 4100, 0.81, 2.2},
      {"unit_4", "ent_merchant_coral", "unity", "Coral Interstitial", "interstitial", "ios", "com.coral.reader", 1300, 0.9, 6.4},
      {"unit_5", "ent_merchant_dune", "admob", "Dune Splash", "splash", "android", "com.dune.weather", 2600, 0.72, 3.1},
      {"unit_6", "ent_merchant_dune", "pangle", "Dune Feed", "feed", "ios", "com.dune.weather", 2200, 0.86, 2.8},
      {"unit_7", "ent_merchant_ember", "adsense", "Ember Article", "banner", "web", "ember-news.example", 3900, 0.95, 1.4},
      {"unit_8", "ent_merchant_ember", "unity", "Ember Rewarded", "rewarded", "ios", "com.ember.news", 900, 0.91, 11.2},
  };
  // Gives one vault credential and one linked account per enterprise and network pair, keyed
  // "enterprise/network". A second unit on a pair already seen would reuse that account instead of
  // creating another.
  std::map<std::string, std::string> account_of;
  for (auto& u : units) {
    std::string key = std::string(u.ent) + "/" + u.net;
    if (!account_of.count(key)) {
      // The part after the last underscore, so "ent_merchant_dune" gives "dune", and then
      // acc_dune_<network> and vc_dune_<network>. These ids stay distinct only while those
      // suffixes differ between enterprises.
      std::string short_ent = std::string(u.ent).substr(std::string(u.ent).rfind('_') + 1);
      std::string acc = "acc_" + short_ent + "_" + u.net;
      std::string vc = "vc_" + short_ent + "_" + u.net;
      // These are "reference" credentials with no sealed secret, so seeded accounts point at a
      // vault entry that holds no secret value.
      db.run("INSERT INTO vault_credentials (id, owner_enterprise_id, network, kind, sealed_secret, created_at) VALUES (?,?,?,?,NULL,?)",
             {P(vc), P(u.ent), P(u.net), P("reference"), P(created)});
      db.run("INSERT INTO accounts (id, enterprise_id, network, external_account_id, vault_credential_id, status, created_at) "
             "VALUES (?,?,?,?,?,'linked',?)",
             {P(acc), P(u.ent), P(u.net), P(std::string("ext-") + short_ent + "-" + u.net), P(vc), P(created)});
      account_of[key] = acc;
    }
    // Web units store their site in site_domain and the others in app_bundle. Rewarded units get
    // server_verify 1 and reward_count 1, while all other units leave both NULL.
    bool web = std::string(u.os) == "web";
    bool rewarded = std::string(u.fmt) == "rewarded";
    db.run("INSERT INTO ad_units (id, enterprise_id, account_id, network, name, ad_format, type_os, app_bundle, site_domain, "
           "site_id, server_verify, reward_count, audit_status, enabled, created_at) VALUES (?,?,?,?,?,?,?,?,?,NULL,?,?,'approved',1,?)",
           {P(u.id), P(u.ent), P(account_of[key]), P(u.net), P(u.name), P(u.fmt), P(u.os), web ? Pnull() : P(u.site),
            web ? P(u.site) : Pnull(), rewarded ? P(1) : Pnull(), rewarded ? P(1) : Pnull(), P(created)});
  }
  // Three platform-owned credentials. The platform's integration_settings rows further down refer
  // to two of them by id.
  for (const char* net : {"admob", "adsense", "applovin"})
    db.run("INSERT INTO vault_credentials (id, owner_enterprise_id, network, kind, sealed_secret, created_at) VALUES (?,?,?,?,NULL,?)",
           {P(std::string("vc_platform_") + net), P("ent_platform"), P(net), P("reference"), P(created)});

  // ---- report rows: kReportDays days x 8 units x 3 countries ----
  Rng rng;
  struct Country { const char* code; double traffic; double price; };
  // traffic scales requests and price scales revenue, both relative to the first country at 1.0;
  // for example, DE gets 45% of the requests at 70% of the price.
  const Country countries[] = {{"US", 1.0, 1.0}, {"JP", 0.6, 0.85}, {"DE", 0.45, 0.7}};
  // Days run from kReportDays back down to yesterday, so today itself has no rows. season moves
  // between 0.88 and 1.12 over the days. Each unit and country pair draws five values per day, in
  // a fixed order.
  for (int d = kReportDays; d >= 1; --d) {
    std::string date = add_days(today, -d);
    double season = 1.0 + 0.12 * std::sin(d / 4.0);
    for (auto& u : units)
      for (auto& c : countries) {
        double jitter = 0.9 + 0.2 * rng.next();
        auto requests = static_cast<std::int64_t>(u.base * c.traffic * season * jitter);
        auto fills = static_cast<std::int64_t>(requests * u.fill * (0.97 + 0.06 * rng.next()));
        // Keeps fills at or below requests even when the upward jitter would take the product past
        // it.
        if (fills > requests) fills = requests;
        auto impressions = static_cast<std::int64_t>(fills * (0.86 + 0.1 * rng.next()));
        auto clicks = static_cast<std::int64_t>(impressions * (0.008 + 0.012 * rng.next()));
        // Worked example for a unit with base 5200, fill 0.93 and eCPM 1.6 in a country of weight
        // 1.0, with every jitter at its middle. Requests come to 5200 and fills to 4836.
        // Impressions come to 4836 × 0.91 = 4400. Gross is 4.4 × 1.6 = 7.04, net is 4.928 and
        // margin is 2.112.
        double gross = round6(impressions / 1000.0 * u.ecpm * c.price * (0.9 + 0.2 * rng.next()));
        double net = round6(gross * 0.7);
        double margin = round6(gross - net);
        // Only rows more than three days old get settled amounts. The three newest days keep
        // settled_gross and settled_net at 0, and so add nothing to settlement sums.
        bool settled = d > 3;
        double sg = settled ? round6(gross * (0.96 + 0.06 * rng.next())) : 0.0;
        double sn = settled ? round6(sg * 0.7) : 0.0;
        db.run("INSERT INTO report_rows (date, network, ad_unit_id, country, enterprise_id, site, requests, fills, impressions, clicks, gross, net, margin, settled_gross, settled_net) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {P(date), P(u.net), P(u.id), P(c.code), P(u.ent), P(u.site), P(requests), P(fills), P(impressions),
                P(clicks), P(gross), P(net), P(margin), P(sg), P(sn)});
      }
  }

  // ---- settlement lines for the previous calendar month (settled basis) ----
  std::string month_start = today.substr(0, 8) + "01";
  // For a today in some month, month_start is the first of that month, prev_end is the last day of
  // the month before, and period is that earlier month's "YYYY-MM". With kReportDays at 100, the
  // whole previous month always has report rows.
  std::string prev_end = add_days(month_start, -1);
  std::string period = prev_end.substr(0, 7);
  // Sums the previous month's settled amounts per merchant and network. The ORDER BY fixes the
  // order in which stl_ ids are handed out.
  auto agg = db.query(
      "SELECT enterprise_id, network, SUM(settled_gross) AS g, SUM(settled_net) AS n FROM report_rows "
      "WHERE substr(date,1,7) = ? GROUP BY enterprise_id, network ORDER BY enterprise_id, network",
      {P(period)});
  // A single counter for agent and merchant lines, so every stl_ id is unique.
  int line = 1;
  for (auto& a : agg) {
    std::string merchant = a["enterprise_id"], net = a["network"];
    double g = a["g"].get<double>(), n = a["n"].get<double>();
    double overrides = 0;
    std::string cur = merchant;
    int level = 0;
    // Climbs from the merchant through its agents, paying each one agent_commission_rate(level) of
    // the settled gross. For a merchant under two agents, the first parent is paid at rate 1 and
    // its parent at rate 2. The walk stops at the platform, at an enterprise without a parent, or
    // at the first level whose rate is not positive.
    while (parent.count(cur) && parent[cur] != "ent_platform" && agent_commission_rate(level + 1) > 0) {
      std::string ag = parent[cur];
      double amt = round6(g * agent_commission_rate(level + 1));
      overrides += amt;
      // An agent line carries its commission as fee_received, amount_local and
      // own_override_amount, with gross_revenue and platform_margin at 0.
      db.run("INSERT INTO settlement_lines (id, period, report_date, issued_date, payee_enterprise_id, payee_role, source_enterprise_id, network, currency, gross_revenue, fee_received, platform_margin, amount_local, own_override_amount, pay_status) VALUES (?,?,?,?,?,'agent',?,?,'USD',0,?,0,?,?,'pending')",
             {P("stl_" + std::to_string(line++)), P(period), P(prev_end), P(month_start), P(ag), P(merchant), P(net),
              P(amt), P(amt), P(amt)});
      cur = ag;
      ++level;
    }
    // The merchant line keeps the gross and the net, and the platform margin is what is left after
    // the overrides. With g 100, n 70 and overrides of 5, the margin is 25 and the merchant's
    // amount_local is 70.
    db.run("INSERT INTO settlement_lines (id, period, report_date, issued_date, payee_enterprise_id, payee_role, source_enterprise_id, network, currency, gross_revenue, fee_received, platform_margin, amount_local, own_override_amount, pay_status) VALUES (?,?,?,?,?,'merchant',?,?,'USD',?,?,?,?,0,'pending')",
           {P("stl_" + std::to_string(line++)), P(period), P(prev_end), P(month_start), P(merchant), P(merchant), P(net),
            P(round6(g)), P(round6(n)), P(round6(g - n - overrides)), P(round6(n))});
  }

  // ---- payee balances and withdrawals ----
  struct Bal { const char* ent; const char* avail; };
  // Amounts are decimal strings turned into integer micros by parse_micros. Every balance starts
  // with pending and withdrawn at 0, and the withdrawal loop below then adjusts them.
  const Bal bals[] = {{"ent_platform", "25000"}, {"ent_agent_north", "3200.5"}, {"ent_agent_north_east", "900"},
                      {"ent_agent_south", "1500"}, {"ent_merchant_bluebird", "1850.25"}, {"ent_merchant_coral", "640"},
                      {"ent_merchant_dune", "720"}, {"ent_merchant_ember", "410"}, {"ent_merchant_harbor", "0"}};
  for (auto& b : bals)
    db.run("INSERT INTO balances (enterprise_id, currency, available_micros, pending_micros, withdrawn_micros, updated_at) VALUES (?, 'USD', ?, 0, 0, ?)", {P(b.ent), P(parse_micros(b.avail, "seed")), P(created)});
  struct Wd { const char* id; const char* ent; const char* role; const char* amount; const char* status; int age; };
  // age is how many days back the request was made. A decision follows one day later and a payment
  // two days later.
  const Wd wds[] = {{"wd_1001", "ent_merchant_bluebird", "merchant", "300", "requested", 2},
                    {"wd_1002", "ent_merchant_bluebird", "merchant", "500", "paid", 20},
                    {"wd_1003", "ent_agent_north", "agent", "800", "approved", 5},
                    {"wd_1004", "ent_merchant_coral", "merchant", "120", "rejected", 12},
                    {"wd_1005", "ent_merchant_dune", "merchant", "200", "requested", 1},
                    {"wd_1006", "ent_agent_north_east", "agent", "150", "requested", 3}};
  for (auto& w : wds) {
    std::int64_t amt = parse_micros(w.amount, "seed");
    std::string st = w.status;
    std::string req_at = at(today, w.age, "09:30:00");
    // Timestamps follow the status. approved_at is set for approved and paid, decided_at for every
    // status except requested, and paid_at only for paid. For age 20: requested 20 days back,
    // decided 19, paid 18.
    json approved = (st == "approved" || st == "paid") ? json(at(today, w.age - 1, "10:00:00")) : json(nullptr);
    json decided = st == "requested" ? json(nullptr) : json(at(today, w.age - 1, "10:00:00"));
    json paid = st == "paid" ? json(at(today, w.age - 2, "16:00:00")) : json(nullptr);
    // Only the paid withdrawal gets a pay channel, a payment reference and a connected account,
    // which is a payout account id inserted further down.
    db.run("INSERT INTO withdrawals (id, enterprise_id, payee_role, amount_micros, currency, status, requested_by, requested_at, "
           "approved_at, decided_at, paid_at, pay_channel, pay_ref, connected_account_id) VALUES (?,?,?,?,'USD',?,NULL,?,?,?,?,?,?,?)",
           {P(w.id), P(w.ent), P(w.role), P(amt), P(st), P(req_at),
            approved.is_null() ? Pnull() : P(approved.get<std::string>()), decided.is_null() ? Pnull() : P(decided.get<std::string>()),
            paid.is_null() ? Pnull() : P(paid.get<std::string>()), st == "paid" ? P("connected_account") : Pnull(),
            st == "paid" ? P("PAY-20261001") : Pnull(), st == "paid" ? P("acct_bluebird_bank") : Pnull()});
    // The approval id is "wap_" plus the withdrawal id without its "wd_" prefix, so wd_1002 gives
    // wap_1002. A paid withdrawal's approval is recorded as approved.
    if (st != "requested")  // decided ones went through an approval: the admin submitted, finance decided
      db.run("INSERT INTO withdrawal_approvals (id, withdrawal_id, submitter_employee_id, approver_employee_id, status, created_at, decided_at) "
             "VALUES (?,?,'usr_admin','usr_finance',?,?,?)",
             {P("wap_" + std::string(w.id).substr(3)), P(w.id), P(st == "paid" ? std::string("approved") : st), P(at(today, w.age, "15:00:00")),
              P(decided.get<std::string>())});
    // Requested and approved amounts are counted as pending, and paid amounts as withdrawn. A
    // rejected withdrawal leaves the balance as seeded.
    if (st == "requested" || st == "approved")
      db.run("UPDATE balances SET pending_micros = pending_micros + ? WHERE enterprise_id = ?", {P(amt), P(w.ent)});
    if (st == "paid")
      db.run("UPDATE balances SET withdrawn_micros = withdrawn_micros + ? WHERE enterprise_id = ?", {P(amt), P(w.ent)});
  }

  // Where each payee's withdrawals may be paid to.
  for (auto [acct, ent, label] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"acct_platform_bank", "ent_platform", "Lumora Platform operating account"},
           {"acct_north_bank", "ent_agent_north", "North Star Agency bank account"},
           {"acct_north_east_bank", "ent_agent_north_east", "North Star East bank account"},
           {"acct_south_bank", "ent_agent_south", "South Gate Agency bank account"},
           {"acct_bluebird_bank", "ent_merchant_bluebird", "Bluebird Games bank account"},
           {"acct_coral_bank", "ent_merchant_coral", "Coral Reader bank account"},
           {"acct_dune_bank", "ent_merchant_dune", "Dune Weather bank account"},
           {"acct_ember_bank", "ent_merchant_ember", "Ember News bank account"},
           {"acct_harbor_bank", "ent_merchant_harbor", "Harbor Media bank account"}})
    db.run("INSERT INTO payout_accounts (id, enterprise_id, label, status, created_at) VALUES (?,?,?,'active',?)", {P(acct), P(ent), P(label), P(created)});

  // ---- media apps and ad spaces ----
  struct App { const char* id; const char* ent; const char* name; const char* plat; const char* pkg; const char* key; const char* status; const char* sdk; };
  const App apps[] = {
      {"app_1", "ent_merchant_bluebird", "Bluebird Puzzle", "android", "com.bluebird.puzzle", "lk_7f3a91c2d4e5b6a8", "enabled", "3.2.1"},
      {"app_2", "ent_merchant_coral", "Coral Reader Web", "web", "coral-reader.example", "lk_1b2c3d4e5f6a7b8c", "enabled", "3.2.1"},
      {"app_3", "ent_merchant_dune", "Dune Weather", "android", "com.dune.weather", nullptr, "pending", "3.1.0"},
      {"app_4", "ent_merchant_ember", "Ember News", "web", "ember-news.example", "lk_9e8d7c6b5a4f3e2d", "enabled", "2.9.4"},
  };
  for (auto& a : apps)
    db.run("INSERT INTO media_apps (id, enterprise_id, name, platform, package_name, app_key, status, allowed_origins, sdk_version, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
           {P(a.id), P(a.ent), P(a.name), P(a.plat), P(a.pkg), a.key ? P(a.key) : Pnull(), P(a.status),
            P(std::string(a.plat) == "web" ? json{std::string("https://") + a.pkg}.dump() : "[]"), P(a.sdk), P(created), P(created)});
  // countries is a JSON array of dictionary country codes. The third ad space is stored disabled
  // and pending.
  db.run("INSERT INTO ad_spaces (id, app_id, enterprise_id, name, ad_format, area, countries, frequency_daily, enabled, status, created_at) VALUES ('as_1','app_1','ent_merchant_bluebird','Home feed','feed','overseas','[\"US\",\"JP\"]',20,1,'enabled',?)", {P(created)});
  db.run("INSERT INTO ad_spaces (id, app_id, enterprise_id, name, ad_format, area, countries, frequency_daily, enabled, status, created_at) VALUES ('as_2','app_2','ent_merchant_coral','Article footer','banner','global','[\"ALL\"]',30,1,'enabled',?)", {P(created)});
  db.run("INSERT INTO ad_spaces (id, app_id, enterprise_id, name, ad_format, area, countries, frequency_daily, enabled, status, created_at) VALUES ('as_3','app_3','ent_merchant_dune','Launch splash','splash','domestic','[\"CN\"]',5,0,'pending',?)", {P(created)});

  // ---- integration settings ----
  db.run("INSERT INTO integration_settings (id, owner_type, enterprise_id, network, credential_ref, provider, mode, cred_type, external_account_id, api_version, enabled, metadata, created_at) VALUES ('is_1','platform','ent_platform','adsense','vc_platform_adsense','google','oauth','oauth2',NULL,'v2',1,'{}',?)", {P(created)});
  // credential_ref names vault credential ids created above. The enterprise-owned row refers to
  // the merchant account's credential through the same vc_<enterprise>_<network> pattern.
  db.run("INSERT INTO integration_settings (id, owner_type, enterprise_id, network, credential_ref, provider, mode, cred_type, external_account_id, api_version, enabled, metadata, created_at) VALUES ('is_2','platform','ent_platform','admob','vc_platform_admob','google','oauth','oauth2',NULL,'v1',1,'{}',?)", {P(created)});
  db.run("INSERT INTO integration_settings (id, owner_type, enterprise_id, network, credential_ref, provider, mode, cred_type, external_account_id, api_version, enabled, metadata, created_at) VALUES ('is_3','enterprise','ent_merchant_bluebird','applovin','vc_bluebird_applovin','applovin','api_key','api_key','ext-bluebird-applovin',NULL,1,'{}',?)", {P(created)});

  // ---- advertiser side ----
  db.run("INSERT INTO campaigns (id, advertiser_id, name, status, bid_micros, daily_budget_micros, total_budget_micros, currency, created_at, updated_at) VALUES ('cmp_1','ent_adv_brightwave','Q3 sponsored traffic','active',2500000,200000000,5000000000,'USD',?,?)", {P(created), P(created)});
  db.run("INSERT INTO campaigns (id, advertiser_id, name, status, bid_micros, daily_budget_micros, total_budget_micros, currency, created_at, updated_at) VALUES ('cmp_2','ent_adv_brightwave','Holiday launch','draft',1800000,NULL,NULL,'USD',?,?)", {P(created), P(created)});
  db.run("INSERT INTO campaigns (id, advertiser_id, name, status, bid_micros, daily_budget_micros, total_budget_micros, currency, created_at, updated_at) VALUES ('cmp_3','ent_adv_kite','Kite spring sale','active',3100000,100000000,NULL,'USD',?,?)", {P(created), P(created)});
  db.run("INSERT INTO ad_groups (id, campaign_id, name, bid_micros, status, created_at) VALUES ('ag_1','cmp_1','US Android',NULL,'active',?)", {P(created)});
  db.run("INSERT INTO ad_groups (id, campaign_id, name, bid_micros, status, created_at) VALUES ('ag_2','cmp_3','Retail web',3300000,'active',?)", {P(created)});
  db.run("INSERT INTO creatives (id, advertiser_id, type, material_ref, audit_status, created_at, updated_at) VALUES ('cr_1','ent_adv_brightwave','image','https://cdn.brightwave.example/banner-728x90.png','approved',?,?)", {P(created), P(created)});
  db.run("INSERT INTO creatives (id, advertiser_id, type, material_ref, audit_status, created_at, updated_at) VALUES ('cr_2','ent_adv_brightwave','image','https://cdn.brightwave.example/square-300.png','pending',?,?)", {P(created), P(created)});
  db.run("INSERT INTO creatives (id, advertiser_id, type, material_ref, audit_status, created_at, updated_at) VALUES ('cr_3','ent_adv_brightwave','video','MAT-20261101-07','draft',?,?)", {P(created), P(created)});
  db.run("INSERT INTO creatives (id, advertiser_id, type, material_ref, audit_status, created_at, updated_at) VALUES ('cr_4','ent_adv_kite','image','https://cdn.kite.example/spring.png','approved',?,?)", {P(created), P(created)});
  db.run("INSERT INTO direct_ads (id, ad_group_id, creative_id, landing_url, status, created_at) VALUES ('ad_1','ag_1','cr_1','https://brightwave.example/landing','active',?)", {P(created)});
  db.run("INSERT INTO direct_ads (id, ad_group_id, creative_id, landing_url, status, created_at) VALUES ('ad_2','ag_2','cr_4','https://kite.example/spring','active',?)", {P(created)});
  // Sums each advertiser's ledger spend, so that advertiser_balances.spent_micros matches the
  // spend_ledger rows.
  std::map<std::string, std::int64_t> spent;
  // Twenty days of spend for two ads, one row per ad and day. The ledger id joins the ad id and
  // the day count, so each id is unique.
  for (int d = 20; d >= 1; --d) {
    std::string date = add_days(today, -d);
    struct S { const char* cmp; const char* ag; const char* ad; const char* adv; double base; double bid; const char* unit; };
    for (S s : {S{"cmp_1", "ag_1", "ad_1", "ent_adv_brightwave", 55, 2.5, "unit_1"}, S{"cmp_3", "ag_2", "ad_2", "ent_adv_kite", 9, 3.3, "unit_5"}}) {
      // Spend is rounded to whole cents and then expressed in micros. A base of 55 with a middle
      // draw gives round(5500) × 10000 = 55000000 micros.
      auto micros = static_cast<std::int64_t>(std::round((s.base * (0.8 + 0.4 * rng.next())) * 100)) * 10000;
      db.run("INSERT INTO spend_ledger (id, campaign_id, ad_group_id, ad_id, date, spend_micros, created_at) VALUES (?,?,?,?,?,?,?)",
             {P("sp_" + std::string(s.ad) + "_" + std::to_string(d)), P(s.cmp), P(s.ag), P(s.ad), P(date), P(micros),
              P(date + "T23:00:00Z")});
      spent[s.adv] += micros;
      // Impressions are spend divided by the bid per thousand: 55 / 2.5 × 1000 = 22000. Clicks are
      // then 22000 × 12 / 1000 = 264, in integer division.
      auto impressions = static_cast<std::int64_t>(micros_to_double(micros) / s.bid * 1000);
      db.run("INSERT INTO delivery_rows (date, advertiser_id, campaign_id, ad_unit_id, country, impressions, clicks, spend) VALUES (?,?,?,?,'US',?,?,?)",
             {P(date), P(s.adv), P(s.cmp), P(s.unit), P(impressions), P(impressions * 12 / 1000), P(micros_to_double(micros))});
    }
  }
  // spent_micros is taken from the ledger totals gathered above, so this section has to stay after
  // the spend loop.
  db.run("INSERT INTO advertiser_balances (advertiser_id, currency, available_micros, spent_micros, updated_at) VALUES ('ent_adv_brightwave','USD',5000000000,?,?)", {P(spent["ent_adv_brightwave"]), P(created)});
  db.run("INSERT INTO advertiser_balances (advertiser_id, currency, available_micros, spent_micros, updated_at) VALUES ('ent_adv_kite','USD',800000000,?,?)", {P(spent["ent_adv_kite"]), P(created)});
  // Recorded as a succeeded recharge, with no change to the balance amounts set above.
  db.run("INSERT INTO recharges (id, advertiser_id, amount_micros, currency, status, created_at) VALUES ('rc_1','ent_adv_brightwave',6000000000,'USD','succeeded',?)", {P(created)});

  // ---- mediation and proposals ----
  db.run("INSERT INTO mediation_rules (ad_unit_id, enabled_networks, floor_ecpm, updated_at, updated_by) VALUES ('unit_1','[\"admob\",\"applovin\",\"unity\"]','0.80',?,'usr_admin')", {P(at(today, 6, "11:00:00"))});
  // Each proposal names one user as creator and another as approver, so the creator never decides
  // their own proposal. The rejected proposal carries a negative expected lift.
  db.run("INSERT INTO placement_proposals (id, title, ad_unit_id, from_network, to_network, expected_lift_pct, status, comment, approver_employee_id, created_by, created_at, decided_at, updated_at) VALUES ('pp_1','Move Dune Splash to pangle','unit_5','admob','pangle',6.5,'pending_approval',"
         "'Awaiting finance review','usr_finance','usr_admin',?,NULL,?)", {P(at(today, 3, "08:00:00")), P(at(today, 3, "08:00:00"))});
  db.run("INSERT INTO placement_proposals (id, title, ad_unit_id, from_network, to_network, expected_lift_pct, status, comment, approver_employee_id, created_by, created_at, decided_at, updated_at) VALUES ('pp_2','Shift Coral Reader Feed to admob','unit_3','adsense','admob',4.2,'approved',"
         "'Approved after a 7-day test','usr_finance','usr_admin',?,?,?)", {P(at(today, 10, "08:00:00")), P(at(today, 8, "12:00:00")), P(at(today, 8, "12:00:00"))});
  db.run("INSERT INTO placement_proposals (id, title, ad_unit_id, from_network, to_network, expected_lift_pct, status, comment, approver_employee_id, created_by, created_at, decided_at, updated_at) VALUES ('pp_3','Route Ember Rewarded to applovin','unit_8','unity','applovin',-1.5,'rejected',"
         "'Lower fill in JP','usr_finance','usr_admin',?,?,?)", {P(at(today, 15, "08:00:00")), P(at(today, 14, "09:00:00")), P(at(today, 14, "09:00:00"))});

  // ---- alerts ----
  db.run("INSERT INTO alert_rules (id, enterprise_id, metric, op, threshold, window_spec, channels, enabled, created_at, updated_at) VALUES ('ar_1','ent_platform','fee_received','lt','100','1d','[\"inapp\"]',1,?,?)", {P(created), P(created)});
  // Thresholds are stored as text, next to an op (lt or gt), a window and a JSON channel list. The
  // fifth rule is stored disabled.
  db.run("INSERT INTO alert_rules (id, enterprise_id, metric, op, threshold, window_spec, channels, enabled, created_at, updated_at) VALUES ('ar_2','ent_platform','rate_fill','lt','0.5','7d','[\"inapp\",\"email\"]',1,?,?)", {P(created), P(created)});
  db.run("INSERT INTO alert_rules (id, enterprise_id, metric, op, threshold, window_spec, channels, enabled, created_at, updated_at) VALUES ('ar_3','ent_merchant_bluebird','fee_received','lt','10','1d','[\"inapp\"]',1,?,?)", {P(created), P(created)});
  db.run("INSERT INTO alert_rules (id, enterprise_id, metric, op, threshold, window_spec, channels, enabled, created_at, updated_at) VALUES ('ar_4','ent_agent_north','quantity_request','gt','1000','1d','[\"inapp\"]',1,?,?)", {P(created), P(created)});
  db.run("INSERT INTO alert_rules (id, enterprise_id, metric, op, threshold, window_spec, channels, enabled, created_at, updated_at) VALUES ('ar_5','ent_merchant_bluebird','rate_fill','lt','0.2','1d','[\"inapp\"]',0,?,?)", {P(created), P(created)});
  // At most one route per enterprise and channel, as the table's UNIQUE constraint enforces.
  db.run("INSERT INTO alert_channel_routes (id, enterprise_id, channel, target, enabled, updated_at) VALUES ('rt_1','ent_platform','email','finance@lumora.example',1,?)", {P(created)});
  db.run("INSERT INTO alert_channel_routes (id, enterprise_id, channel, target, enabled, updated_at) VALUES ('rt_2','ent_merchant_bluebird','email','finance@bluebird.example',1,?)", {P(created)});

  // ---- open API keys, webhooks, deliveries ----
  db.run("INSERT INTO open_api_keys (id, enterprise_id, name, key_prefix, secret_hash, scopes, expires_at, created_at, revoked_at) VALUES ('key_1','ent_platform','Reporting key','lmk_3f9a2c1d',?,'[\"monetization:revenue:read\"]',NULL,?,NULL)",
         {P(crypto::sha256_hex(crypto::random_hex(20))), P(created)});
  // secret_hash is the SHA-256 of a random value that is never kept, so no caller holds the
  // matching secret. The second key carries a revoked_at nine days back.
  db.run("INSERT INTO open_api_keys (id, enterprise_id, name, key_prefix, secret_hash, scopes, expires_at, created_at, revoked_at) VALUES ('key_2','ent_platform','Legacy export','lmk_77b0e4aa',?,'[\"monetization:revenue:read\",\"monetization:settlement:read\"]',NULL,?,?)",
         {P(crypto::sha256_hex(crypto::random_hex(20))), P(created), P(at(today, 9, "10:00:00"))});
  // Neither webhook has a sealed signing secret, and the second one is inactive.
  db.run("INSERT INTO webhooks (id, enterprise_id, url, events, is_active, sealed_secret, created_at, updated_at) VALUES ('wh_1','ent_platform','https://hooks.partner.example/lumora','[\"monetization.revenue.available\",\"monetization.withdrawal.paid\"]',1,NULL,?,?)", {P(created), P(created)});
  db.run("INSERT INTO webhooks (id, enterprise_id, url, events, is_active, sealed_secret, created_at, updated_at) VALUES ('wh_2','ent_platform','https://old.partner.example/hook','[\"monetization.withdrawal.paid\"]',0,NULL,?,?)", {P(created), P(created)});
  for (int i = 1; i <= 6; ++i) {
    // Deliveries 3 and 5 fail, with 3 attempts and status 503, while the others succeed on their
    // first attempt with 200. Odd numbers carry the revenue event and even numbers the withdrawal
    // event. They are dated 6 days back down to 1 day back.
    bool ok = i != 3 && i != 5;
    db.run("INSERT INTO webhook_deliveries (id, webhook_id, event, status, attempts, status_code, payload, created_at) VALUES (?,?,?,?,?,?,'{}',?)",
           {P("dlv_" + std::to_string(i)), P("wh_1"), P(i % 2 ? "monetization.revenue.available" : "monetization.withdrawal.paid"),
            P(ok ? "success" : "failed"), P(ok ? 1 : 3), P(ok ? 200 : 503), P(at(today, 7 - i, "06:00:00"))});
  }

  // ---- templates ----
  db.run("INSERT INTO report_templates (id, user_id, page_code, name, filters, created_at, updated_at) VALUES ('rtp_1','usr_admin','revenue_detail','Daily revenue',?,?,?)",
         {P(json{{"groupByList", {"date", "network"}}, {"metrics", {"gross_revenue", "fee_received", "cpm"}}, {"revenueBasis", "estimated"}}.dump()), P(created), P(created)});
  // filters is a JSON object of groupings, metrics and revenue basis, stored as text.
  db.run("INSERT INTO report_templates (id, user_id, page_code, name, filters, created_at, updated_at) VALUES ('rtp_2','usr_merchant_bluebird','revenue_detail','Network revenue',?,?,?)",
         {P(json{{"groupByList", {"network"}}, {"metrics", {"fee_received", "cpm"}}, {"revenueBasis", "estimated"}}.dump()), P(created), P(created)});
  // The columns are a JSON array of keys, each with its display order starting at 1.
  db.run("INSERT INTO column_templates (id, user_id, page_code, columns, created_at, updated_at) VALUES ('ctp_1','usr_admin','revenue_detail',?,?,?)",
         {P(json::array({{{"key", "date"}, {"order", 1}}, {{"key", "network"}, {"order", 2}}, {{"key", "gross_revenue"}, {"order", 3}}, {{"key", "fee_received"}, {"order", 4}}}).dump()), P(created), P(created)});

  // ---- notifications ----
  struct Nt { const char* user; const char* title; const char* body; const char* type; const char* sev; int read; int age; };
  // read fills is_read, and age sets how many days back the notification is dated. Each one gets a
  // data object with a link of "/".
  const Nt nts[] = {
      {"usr_admin", "提现待审批", "Bluebird Games 申请提现 300.00 USD", "finance.withdrawal", "warning", 0, 2},
      {"usr_admin", "收益已同步", "昨日收益数据已更新", "monetization.revenue", "info", 1, 1},
      {"usr_agent_north", "结算单已出账", "上月结算单已生成", "finance.settlement", "info", 0, 4},
      {"usr_merchant_bluebird", "提现已付款", "500.00 USD 已转入收款账户", "finance.withdrawal", "info", 1, 18},
      {"usr_merchant_bluebird", "填充率偏低", "Bluebird Rewarded 近 7 天填充率低于目标", "monetization.alert", "warning", 0, 1},
      {"usr_advertiser", "素材审核中", "素材 cr_2 已提交审核", "advertiser.creative", "info", 0, 2},
  };
  // Numbered ids, prefixed so they cannot collide with ids made at run time in another form.
  int nid = 1;
  for (auto& n : nts)
    db.run("INSERT INTO notifications (id, user_id, title, body, type, category, severity, is_read, data, created_at) VALUES (?,?,?,?,?,NULL,?,?,?,?)",
           {P("ntf_seed_" + std::to_string(nid++)), P(n.user), P(n.title), P(n.body), P(n.type), P(n.sev), P(n.read),
            P(json{{"link", "/"}}.dump()), P(at(today, n.age, "07:45:00"))});

  // ---- audit ----
  struct Au { const char* source; const char* action; const char* rtype; const char* rid; const char* actor; const char* email; int age; };
  const Au aus[] = {
      {"enterprise", "withdrawal.request", "mon_withdrawals", "wd_1002", "usr_merchant_bluebird", "finance@bluebird.example", 20},
      {"enterprise", "withdrawal.approval_create", "mon_withdrawals", "wd_1002", "usr_admin", "admin@lumora.example", 20},
      {"enterprise", "withdrawal.approve", "mon_withdrawals", "wd_1002", "usr_finance", "finance@lumora.example", 19},
      {"enterprise", "withdrawal.pay", "mon_withdrawals", "wd_1002", "usr_finance", "finance@lumora.example", 18},
      {"enterprise", "ad_unit.create", "mon_ad_units", "unit_8", "usr_merchant_ember", "finance@ember.example", 16},
      {"openclaw-runtime", "mon.placement.optimize", "mon_placement_proposals", "pp_3", "usr_admin", "admin@lumora.example", 15},
      {"enterprise", "api_key.revoke", "mon_open_api_keys", "key_2", "usr_admin", "admin@lumora.example", 9},
      {"logto", "user.sign_in", "users", "usr_admin", "usr_admin", "admin@lumora.example", 2},
      {"enterprise", "withdrawal.request", "mon_withdrawals", "wd_1001", "usr_merchant_bluebird", "finance@bluebird.example", 2},
  };
  // enterprise_id and owner_enterprise_id are left NULL on every seeded entry, and detail is an
  // empty object.
  for (auto& a : aus)
    db.run("INSERT INTO audit_logs (source, action, resource_type, resource_id, actor_user_id, actor_email, enterprise_id, detail, occurred_at) "
           "VALUES (?,?,?,?,?,?,NULL,'{}',?)",
           {P(a.source), P(a.action), P(a.rtype), P(a.rid), P(a.actor), P(a.email), P(at(today, a.age, "12:00:00"))});

  // ---- dictionaries, release train, client ids ----
  int s = 0;
  // s is one counter across all kinds, so sort values keep rising from one kind to the next, and
  // within a kind they follow this list order.
  for (auto [kind, code, label] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"adFormat", "banner", "横幅"}, {"adFormat", "feed", "信息流"}, {"adFormat", "interstitial", "插屏"},
           {"adFormat", "rewarded", "激励视频"}, {"adFormat", "splash", "开屏"}, {"typeOs", "web", "Web"},
           {"typeOs", "android", "Android"}, {"typeOs", "ios", "iOS"}, {"area", "overseas", "国外"},
           {"area", "domestic", "国内"}, {"area", "global", "全球"}, {"country", "US", "美国"}, {"country", "JP", "日本"},
           {"country", "DE", "德国"}, {"country", "CN", "中国"}, {"country", "ALL", "全部"}, {"currency", "USD", "美元"},
           {"currency", "CNY", "人民币"}, {"currency", "EUR", "欧元"}})
    db.run("INSERT INTO dictionaries (kind, code, label, sort) VALUES (?,?,?,?)", {P(kind), P(code), P(label), P(s++)});
  // Both release trains are stored as JSON text under one setting key each.
  set_setting(db, "release_train.stable",
              json{{"train", "stable-2026.12"},
                   {"components", {{{"component", "monetization"}, {"componentType", "desktop"}, {"version", "0.1.1"},
                                    {"minVersion", "0.1.0"}, {"enforcement", "recommended"}},
                                   {{"component", "lumora-backend"}, {"componentType", "service"}, {"version", "0.1.1"}}}}}
                  .dump());
  set_setting(db, "release_train.beta",
              json{{"train", "beta-2026.12"},
                   {"components", {{{"component", "monetization"}, {"componentType", "desktop"}, {"version", "0.2.0"},
                                    {"enforcement", "optional"}}}}}
                  .dump());
  set_setting(db, "apps.install_client_id", "lumora-monetization-store-app");
  // Records the today the whole seed was counted from, so the seeded timestamps can be related
  // back to it.
  set_setting(db, "seed.date", today);
  // The only commit: nothing above it is committed unless every insert has succeeded.
  tx.commit();
}

}  // namespace lumora
