// Direct-sold advertising: campaigns, ad groups, ads, creatives with review, prepaid balances, spend and fill.
#include <regex>

#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// Reading DSP lists and direct fill uses the shared reader scope list; creating or changing
// campaigns, ad groups, ads and spend needs one of these two write scopes.
const ScopeList& kDspRead = access::kDspReaders;
const ScopeList kDspWrite = {scope::kPlatformManage, scope::kCampaignCreate};
// Bounds that keep every prepaid sum far inside a 64-bit count of micros.
constexpr std::int64_t kMaxRechargeMicros = 1'000'000'000LL * 1'000'000;    // one thousand million per recharge
constexpr std::int64_t kMaxBalanceMicros = 1'000'000'000'000LL * 1'000'000;  // a million million held or spent
// Spend is recorded for today or for a few days late (delivery reports arrive after the fact), never ahead.
constexpr int kSpendDaysBack = 7;
// What a recharge answer says happened: the balance is credited, and no money was collected.
constexpr const char* kRechargeNote = "credited without payment: the reference backend has no payment channel";

// The id pattern is capture group 1 of each path it is appended to, read back with path_arg(1).
const std::string kId = R"(([A-Za-z0-9_.-]{1,64}))";

// A null money column stays null; any other value becomes micros_text.
json opt_money(const json& v) { return v.is_null() ? json(nullptr) : json(micros_text(v.get<std::int64_t>())); }

// The names list queries join in beside a parent's or an owner's id; a row read without them
// answers without the member.
void add_joined(json& j, const json& r, const char* column) {
  if (r.contains(column)) j[column] = r[column];
}

// Both selects join the advertiser's enterprise name, which the *_json helpers copy in when
// present.
const std::string kCampaignSelect = "SELECT m.*, e.name AS advertiser_name FROM campaigns m JOIN enterprises e ON e.id = m.advertiser_id";
const std::string kCreativeSelect = "SELECT cr.*, e.name AS advertiser_name FROM creatives cr JOIN enterprises e ON e.id = cr.advertiser_id";

// Adds two ledger sums for the campaign: spend on today's UTC date and spend over all dates. This
// costs two queries for each campaign in a list.
json campaign_json(Db& db, const json& r) {
  std::string id = r["id"];
  auto today = db.scalar_int("SELECT COALESCE(SUM(spend_micros),0) FROM spend_ledger WHERE campaign_id = ? AND date = ?", {P(id), P(today_utc())});
  auto total = db.scalar_int("SELECT COALESCE(SUM(spend_micros),0) FROM spend_ledger WHERE campaign_id = ?", {P(id)});
  json j{{"id", id}, {"name", r["name"]}, {"status", r["status"]}, {"advertiser_id", r["advertiser_id"]},
              {"bid", micros_text(r["bid_micros"].get<std::int64_t>())}, {"daily_budget", opt_money(r["daily_budget_micros"])},
              {"total_budget", opt_money(r["total_budget_micros"])}, {"today_spend", micros_text(today)},
              {"total_spend", micros_text(total)}, {"currency", r["currency"]}, {"created_at", r["created_at"]},
              {"updated_at", r["updated_at"]}};
  add_joined(j, r, "advertiser_name");
  return j;
}
// A null bid means the group uses its campaign's bid (direct-fill takes COALESCE of the two).
json ad_group_json(const json& r) {
  json j{{"id", r["id"]}, {"name", r["name"]}, {"campaign_id", r["campaign_id"]}, {"bid", opt_money(r["bid_micros"])},
         {"status", r["status"]}, {"created_at", r["created_at"]}};
  add_joined(j, r, "campaign_name");
  return j;
}
json ad_json(const json& r) {
  json j{{"id", r["id"]}, {"ad_group_id", r["ad_group_id"]}, {"creative_id", r["creative_id"]},
         {"landing_url", r["landing_url"]}, {"status", r["status"]}, {"created_at", r["created_at"]}};
  add_joined(j, r, "ad_group_name");
  add_joined(j, r, "campaign_name");
  return j;
}
json creative_json(const json& r) {
  json j{{"id", r["id"]}, {"type", r["type"]}, {"material_ref", r["material_ref"]}, {"audit_status", r["audit_status"]},
         {"advertiser_id", r["advertiser_id"]}, {"created_at", r["created_at"]}, {"updated_at", r["updated_at"]}};
  add_joined(j, r, "advertiser_name");
  return j;
}
json balance_json(const json& r) {
  json j{{"advertiser_id", r["advertiser_id"]}, {"currency", r["currency"]},
         {"available_amount", micros_text(r["available_micros"].get<std::int64_t>())},
         {"spent_total", micros_text(r["spent_micros"].get<std::int64_t>())}, {"updated_at", r["updated_at"]}};
  add_joined(j, r, "advertiser_name");
  return j;
}

// Finds a campaign only within the caller's enterprise subtree. One outside it answers 404, the
// same as a missing id.
json visible_campaign(Ctx& c, const std::string& id) {
  auto r = c.db().query_one("SELECT * FROM campaigns WHERE id = ? AND " + in_subtree("advertiser_id"), {P(id), P(c.me().org_id)});
  if (!r) throw ApiError(404, "campaign " + id + " not found");
  return *r;
}
// An ad group is visible through its campaign's advertiser. The advertiser_id is added to the row
// so callers can match creatives against it.
json visible_ad_group(Ctx& c, const std::string& id) {
  auto r = c.db().query_one("SELECT g.*, m.advertiser_id FROM ad_groups g JOIN campaigns m ON m.id = g.campaign_id WHERE g.id = ? AND " +
                                in_subtree("m.advertiser_id"),
                            {P(id), P(c.me().org_id)});
  if (!r) throw ApiError(404, "ad group " + id + " not found");
  return *r;
}
// Accepts http or https, a host of letters, digits, dots and hyphens, an optional port, and an
// optional path without whitespace. A URL with a space or an underscore in the host fails.
bool http_url(const std::string& u) {
  static const std::regex re(R"(^https?://[A-Za-z0-9.-]+(:\d+)?(/\S*)?$)");
  return std::regex_match(u, re);
}
// Money must arrive as decimal text, never as a JSON number. With `positive` set, zero and
// negative values are refused.
std::int64_t money_field(const json& b, const std::string& k, bool positive) {
  if (!b.contains(k) || !b[k].is_string()) throw ApiError(400, k + " must be a decimal text");
  auto v = parse_micros(b[k].get<std::string>(), k);
  if (positive && v <= 0) throw ApiError(400, k + " must be above 0");
  return v;
}
// Absent, null and "" all mean not given. Otherwise the value is parsed with no sign check here,
// so callers check it themselves.
std::optional<std::int64_t> opt_money_field(const json& b, const std::string& k) {
  if (!b.contains(k) || b[k].is_null() || (b[k].is_string() && b[k].get<std::string>().empty())) return std::nullopt;
  return money_field(b, k, false);
}
}  // namespace

void register_dsp_routes(httplib::Server& svr, App& app) {
  route(svr, app, Method::Get, "/monetization/dsp/campaigns", [](Ctx& c) {
    c.require_any(kDspRead);
    json out = json::array();
    // The query to list, the owner column for the subtree filter, the column ordering newest
    // first, and a default limit of 20.
    for (auto& r : newest_in_subtree(c, {kCampaignSelect, "m.advertiser_id", "m.created_at", 20}))
      out.push_back(campaign_json(c.db(), r));
    return out;
  });

  route(svr, app, Method::Post, "/monetization/dsp/campaigns", [](Ctx& c) {
    c.require_any(kDspWrite);
    const auto& b = c.body();
    std::string name = req_string(b, "name", 120);
    std::int64_t bid = money_field(b, "bid", true);
    std::string status = req_string(b, "status", 16);
    if (status != "draft" && status != "active" && status != "paused") throw ApiError(400, "status must be draft, active or paused");
    auto daily = opt_money_field(b, "dailyBudget"), total = opt_money_field(b, "totalBudget");
    // The budget order is compared only when both budgets are given.
    if (daily && total && *daily > *total) throw ApiError(400, "dailyBudget must not exceed totalBudget");
    std::string owner = c.me().org_id;
    // The platform may create a campaign for any advertiser; anyone else only for their own
    // enterprise. The target must be an enterprise of kind advertiser.
    if (auto adv = opt_string(b, "advertiserId", 64)) {
      if (!c.me().is_platform() && *adv != owner) throw ApiError(403, "campaigns can only be created for your own account");
      if (c.db().scalar_int("SELECT COUNT(*) FROM enterprises WHERE id = ? AND kind = 'advertiser'", {P(*adv)}) == 0)
        throw ApiError(404, "advertiser not found");
      owner = *adv;
    }
    std::string id = new_id("cmp"), now = now_iso();
    // Every campaign is created in USD, so its spend is charged to the advertiser's USD balance.
    c.db().run("INSERT INTO campaigns (id, advertiser_id, name, status, bid_micros, daily_budget_micros, total_budget_micros, currency, created_at, updated_at) VALUES (?,?,?,?,?,?,?,'USD',?,?)",
               {P(id), P(owner), P(name), P(status), P(bid), P(daily), P(total), P(now), P(now)});
    audit(c, "campaign.create", "mon_dsp_campaigns", id, json{{"bid", micros_text(bid)}});
    c.status = 201;
    // Read back through kCampaignSelect so the answer includes advertiser_name.
    return campaign_json(c.db(), *c.db().query_one(kCampaignSelect + " WHERE m.id = ?", {P(id)}));
  });

  // Launching and pausing: a draft or paused campaign goes live, a live one pauses; nothing else moves.
  route(svr, app, Method::Post, "/monetization/dsp/campaigns/" + kId + "/status", [](Ctx& c) {
    c.require_any(kDspWrite);
    std::string status = req_string(c.body(), "status", 16);
    if (status != "active" && status != "paused") throw ApiError(400, "status must be active or paused");
    std::string id = c.path_arg(1);
    json campaign = visible_campaign(c, id);
    std::string from = campaign["status"];
    // Allowed moves: draft to active, paused to active, active to paused. For example, draft to
    // paused, or any move out of a state not listed, answers 409.
    bool allowed = status == "active" ? (from == "draft" || from == "paused") : from == "active";
    if (!allowed) throw ApiError(409, "a " + from + " campaign cannot become " + status);
    c.db().run("UPDATE campaigns SET status = ?, updated_at = ? WHERE id = ?", {P(status), P(now_iso()), P(id)});
    // The audit is recorded against the campaign's advertiser.
    audit_owned(c, campaign["advertiser_id"].get<std::string>(), "campaign.status", "mon_dsp_campaigns", id,
                json{{"from", from}, {"to", status}});
    return campaign_json(c.db(), *c.db().query_one(kCampaignSelect + " WHERE m.id = ?", {P(id)}));
  });

  route(svr, app, Method::Get, "/monetization/dsp/ad-groups", [](Ctx& c) {
    c.require_any(kDspRead);
    json out = json::array();
    // The campaign_id query parameter optionally narrows the list to one campaign.
    for (auto& r : newest_in_subtree(c, {"SELECT g.*, m.name AS campaign_name FROM ad_groups g JOIN campaigns m ON m.id = g.campaign_id",
                                         "m.advertiser_id", "g.created_at", 20, {{"g.campaign_id", c.param("campaign_id")}}}))
      out.push_back(ad_group_json(r));
    return out;
  });

  route(svr, app, Method::Post, "/monetization/dsp/ad-groups", [](Ctx& c) {
    c.require_any(kDspWrite);
    const auto& b = c.body();
    std::string cid = req_string(b, "campaignId", 64);
    std::string name = req_string(b, "name", 120);
    auto bid = opt_money_field(b, "bid");
    // A zero or negative bid is refused; leaving it out makes the group use the campaign's bid.
    if (bid && *bid <= 0) throw ApiError(400, "bid must be above 0");
    std::string status = req_string(b, "status", 16);
    if (status != "active" && status != "paused") throw ApiError(400, "status must be active or paused");
    // Called only for its 404 when the campaign is not visible to the caller.
    visible_campaign(c, cid);
    std::string id = new_id("ag");
    c.db().run("INSERT INTO ad_groups (id, campaign_id, name, bid_micros, status, created_at) VALUES (?,?,?,?,?,?)", {P(id), P(cid), P(name), P(bid), P(status), P(now_iso())});
    audit(c, "ad_group.create", "mon_dsp_ad_groups", id, json{{"campaignId", cid}});
    c.status = 201;
    // Read without the join, so the create answer has no campaign_name.
    return ad_group_json(*c.db().query_one("SELECT * FROM ad_groups WHERE id = ?", {P(id)}));
  });

  route(svr, app, Method::Get, "/monetization/dsp/ads", [](Ctx& c) {
    c.require_any(kDspRead);
    json out = json::array();
    for (auto& r : newest_in_subtree(
             c, {"SELECT a.*, g.name AS ad_group_name, m.name AS campaign_name FROM direct_ads a "
                 "JOIN ad_groups g ON g.id = a.ad_group_id JOIN campaigns m ON m.id = g.campaign_id",
                 "m.advertiser_id", "a.created_at", 20, {{"a.ad_group_id", c.param("ad_group_id")}}}))
      out.push_back(ad_json(r));
    return out;
  });

  route(svr, app, Method::Post, "/monetization/dsp/ads", [](Ctx& c) {
    c.require_any(kDspWrite);
    const auto& b = c.body();
    std::string gid = req_string(b, "adGroupId", 64), crid = req_string(b, "creativeId", 64);
    std::string url = req_string(b, "landingUrl", 1000), status = req_string(b, "status", 16);
    if (!http_url(url)) throw ApiError(400, "Landing URL must start with http:// or https://");
    if (status != "active" && status != "paused") throw ApiError(400, "status must be active or paused");
    json g = visible_ad_group(c, gid);
    // The creative must belong to the same advertiser as the ad group's campaign, not merely be
    // visible to the caller.
    auto cr = c.db().query_one("SELECT * FROM creatives WHERE id = ? AND advertiser_id = ?", {P(crid), P(g["advertiser_id"].get<std::string>())});
    if (!cr) throw ApiError(404, "creative " + crid + " not found for this advertiser");
    // Only an approved creative can be attached; the error names its current review state.
    if ((*cr)["audit_status"] != "approved") throw ApiError(409, "creative " + crid + " is not approved (" + (*cr)["audit_status"].get<std::string>() + ")");
    std::string id = new_id("ad");
    c.db().run("INSERT INTO direct_ads (id, ad_group_id, creative_id, landing_url, status, created_at) VALUES (?,?,?,?,?,?)", {P(id), P(gid), P(crid), P(url), P(status), P(now_iso())});
    audit(c, "ad.create", "mon_dsp_ads", id, json{{"adGroupId", gid}, {"creativeId", crid}});
    c.status = 201;
    return ad_json(*c.db().query_one("SELECT * FROM direct_ads WHERE id = ?", {P(id)}));
  });

  route(svr, app, Method::Get, "/monetization/dsp/creatives", [](Ctx& c) {
    c.require_any(kDspRead);
    json out = json::array();
    for (auto& r : newest_in_subtree(c, {kCreativeSelect, "cr.advertiser_id", "cr.created_at", 40}))
      out.push_back(creative_json(r));
    return out;
  });

  route(svr, app, Method::Post, "/monetization/dsp/creatives", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kCreativeCreate});
    const auto& b = c.body();
    std::string type = req_string(b, "type", 32);
    std::string ref = req_string(b, "materialRef", 1000);
    static const std::vector<std::string> types = {"image", "video", "html", "native", "text"};
    if (std::find(types.begin(), types.end(), type) == types.end()) throw ApiError(400, "type must be image, video, html, native or text");
    // A creative that does not say otherwise starts as draft.
    std::string status = opt_string(b, "auditStatus", 32).value_or("draft");
    // Only reviewers move a creative past review; a new one starts as draft or straight in review.
    if (status != "draft" && status != "pending") throw ApiError(400, "auditStatus of a new creative must be draft or pending");
    std::string id = new_id("cr"), now = now_iso();
    // The creative always belongs to the caller's own enterprise.
    c.db().run("INSERT INTO creatives (id, advertiser_id, type, material_ref, audit_status, created_at, updated_at) VALUES (?,?,?,?,?,?,?)", {P(id), P(c.me().org_id), P(type), P(ref), P(status), P(now), P(now)});
    audit(c, "creative.create", "mon_dsp_creatives", id);
    c.status = 201;
    return creative_json(*c.db().query_one("SELECT * FROM creatives WHERE id = ?", {P(id)}));
  });

  route(svr, app, Method::Post, "/monetization/dsp/creatives/" + kId + "/review", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kCreativeCreate});
    auto r = c.db().query_one("SELECT * FROM creatives WHERE id = ? AND " + in_subtree("advertiser_id"), {P(c.path_arg(1)), P(c.me().org_id)});
    if (!r) throw ApiError(404, "creative " + c.path_arg(1) + " not found");
    std::string st = (*r)["audit_status"];
    // Submitting is allowed from draft, rejected or changes_requested, and always leads to
    // pending.
    if (st != "draft" && st != "rejected" && st != "changes_requested")
      throw ApiError(409, "a creative in state " + st + " cannot be submitted for review");
    c.db().run("UPDATE creatives SET audit_status = 'pending', updated_at = ? WHERE id = ?", {P(now_iso()), P(c.path_arg(1))});
    audit(c, "creative.submit_review", "mon_dsp_creatives", c.path_arg(1), json{{"from", st}});
    return creative_json(*c.db().query_one("SELECT * FROM creatives WHERE id = ?", {P(c.path_arg(1))}));
  });

  // Reviewer decision (platform staff); not part of the console, used by operators and tests.
  route(svr, app, Method::Post, "/monetization/dsp/creatives/" + kId + "/decision", [](Ctx& c) {
    // Platform-only, and unlike submission it is not limited to the caller's subtree.
    c.require_any({scope::kPlatformManage});
    std::string status = req_string(c.body(), "status", 32);
    if (status != "approved" && status != "rejected" && status != "changes_requested")
      throw ApiError(400, "status must be approved, rejected or changes_requested");
    auto r = c.db().query_one("SELECT * FROM creatives WHERE id = ?", {P(c.path_arg(1))});
    if (!r) throw ApiError(404, "creative " + c.path_arg(1) + " not found");
    // Only a pending creative can be decided, so a decision cannot be applied twice.
    if ((*r)["audit_status"] != "pending") throw ApiError(409, "only a creative in review can be decided");
    c.db().run("UPDATE creatives SET audit_status = ?, updated_at = ? WHERE id = ?", {P(status), P(now_iso()), P(c.path_arg(1))});
    audit(c, "creative.review_" + status, "mon_dsp_creatives", c.path_arg(1));
    // The advertiser is notified: an info message for approval and a warning for the other two
    // outcomes.
    notify_enterprise(c, (*r)["advertiser_id"], status == "approved" ? "素材审核通过" : "素材需修改", "素材 " + c.path_arg(1) + " · " + status,
                      "advertiser.creative", "advertiser", status == "approved" ? "info" : "warning", json{{"link", "/creatives"}});
    return creative_json(*c.db().query_one("SELECT * FROM creatives WHERE id = ?", {P(c.path_arg(1))}));
  });

  route(svr, app, Method::Get, "/monetization/dsp/balances", [](Ctx& c) {
    c.require_any(kDspRead);
    const auto& p = c.me();
    json out = json::array();
    // The caller's own balances come first, then other advertisers in the subtree by id and
    // currency. org_id is bound twice: once for the subtree filter and once for the ordering. The
    // limit defaults to 20, with 500 as the most.
    for (auto& r : c.db().query("SELECT b.*, e.name AS advertiser_name FROM advertiser_balances b JOIN enterprises e ON e.id = b.advertiser_id WHERE " +
                                    in_subtree("b.advertiser_id") + " ORDER BY (b.advertiser_id = ?) DESC, b.advertiser_id, b.currency LIMIT ?",
                                {P(p.org_id), P(p.org_id), P(limit_param(c, 20, 500))}))
      out.push_back(balance_json(r));
    return out;
  });

  // A recharge credits the prepaid balance at once: this service has no payment channel to
  // collect through, and its answer says so (status stays "succeeded" for existing callers).
  route(svr, app, Method::Post, "/monetization/dsp/recharges", [](Ctx& c) {
    // A recharge always credits the caller's own enterprise.
    c.require_any({scope::kPlatformManage, scope::kRechargeCreate});
    const auto& b = c.body();
    std::int64_t amount = money_field(b, "amount", true);
    if (amount > kMaxRechargeMicros) throw ApiError(400, "amount must be at most " + micros_text(kMaxRechargeMicros) + " per recharge");
    std::string currency = req_string(b, "currency", 8);
    if (!std::regex_match(currency, std::regex("^[A-Z]{3}$"))) throw ApiError(400, "currency must be a three-letter code");
    const auto& p = c.me();
    std::int64_t available = c.db().scalar_int("SELECT available_micros FROM advertiser_balances WHERE advertiser_id = ? AND currency = ?",
                                               {P(p.org_id), P(currency)});
    // Written as a subtraction so the comparison itself cannot overflow. For example, with the
    // balance at the cap minus 1 unit, a recharge of 2 units is refused.
    if (available > kMaxBalanceMicros - amount)
      throw ApiError(400, "the available balance may hold at most " + micros_text(kMaxBalanceMicros) + " " + currency + "; it holds " +
                              micros_text(available));
    std::string now = now_iso(), id = new_id("rc");
    // Creates the balance row on first use, or adds to an existing row for the same advertiser and
    // currency.
    c.db().run("INSERT INTO advertiser_balances (advertiser_id, currency, available_micros, spent_micros, updated_at) VALUES (?,?,?,0,?) ON CONFLICT(advertiser_id, currency) DO UPDATE SET "
               "available_micros = available_micros + excluded.available_micros, updated_at = excluded.updated_at",
               {P(p.org_id), P(currency), P(amount), P(now)});
    c.db().run("INSERT INTO recharges (id, advertiser_id, amount_micros, currency, status, created_at) VALUES (?,?,?,?,'succeeded',?)", {P(id), P(p.org_id), P(amount), P(currency), P(now)});
    audit(c, "recharge.create", "mon_dsp_recharges", id, json{{"amount", micros_text(amount)}, {"currency", currency}});
    auto bal = *c.db().query_one("SELECT * FROM advertiser_balances WHERE advertiser_id = ? AND currency = ?", {P(p.org_id), P(currency)});
    c.status = 201;
    return json{{"id", id}, {"status", "succeeded"}, {"amount", micros_text(amount)}, {"currency", currency},
                {"available_amount", micros_text(bal["available_micros"].get<std::int64_t>())}, {"created_at", now},
                {"paymentChannel", "none"}, {"note", kRechargeNote}};
  });

  route(svr, app, Method::Post, "/monetization/dsp/spend/deduct", [](Ctx& c) {
    c.require_any(kDspWrite);
    const auto& b = c.body();
    std::string cid = req_string(b, "campaignId", 64), gid = req_string(b, "adGroupId", 64), aid = req_string(b, "adId", 64);
    std::int64_t spend = money_field(b, "spend", true);
    std::string date = req_string(b, "date", 10);
    if (!valid_date(date)) throw ApiError(400, "date must be written YYYY-MM-DD");
    json cmp = visible_campaign(c, cid);
    json g = visible_ad_group(c, gid);
    if (g["campaign_id"] != cid) throw ApiError(409, "ad group " + gid + " does not belong to campaign " + cid);
    auto ad = c.db().query_one("SELECT status FROM direct_ads WHERE id = ? AND ad_group_id = ?", {P(aid), P(gid)});
    if (!ad) throw ApiError(404, "ad " + aid + " not found in ad group " + gid);
    std::string today = today_utc();
    // Age in days of the spend date. For example, two days ago gives 2 (accepted), tomorrow gives
    // -1 and eight days ago gives 8 (both refused).
    int age = days_between(date, today);
    if (age < 0 || age > kSpendDaysBack)
      throw ApiError(400, "date must be today or one of the " + std::to_string(kSpendDaysBack) + " days before it (UTC; today is " + today + ")");
    // Only what is live spends: a draft, paused or stopped campaign, ad group or ad does not.
    if (cmp["status"] != "active") throw ApiError(409, "only an active campaign spends (" + cid + ": " + cmp["status"].get<std::string>() + ")");
    if (g["status"] != "active") throw ApiError(409, "only an active ad group spends (" + gid + ": " + g["status"].get<std::string>() + ")");
    std::string ad_status = (*ad)["status"];
    if (ad_status != "active") throw ApiError(409, "only an active ad spends (" + aid + ": " + ad_status + ")");
    // Spend is charged in the campaign's currency to that advertiser's balance.
    std::string adv = cmp["advertiser_id"], cur = cmp["currency"];
    auto bal = c.db().query_one("SELECT * FROM advertiser_balances WHERE advertiser_id = ? AND currency = ?", {P(adv), P(cur)});
    if (!bal || (*bal)["available_micros"].get<std::int64_t>() < spend) throw ApiError(409, "insufficient prepaid balance");
    // Keeps spent_micros within the same cap as balances, again checked as a subtraction.
    if ((*bal)["spent_micros"].get<std::int64_t>() > kMaxBalanceMicros - spend)
      throw ApiError(409, "the spent total may reach at most " + micros_text(kMaxBalanceMicros) + " " + cur);
    // The daily budget is checked against the ledger for the spend's date, not for today.
    if (!cmp["daily_budget_micros"].is_null()) {
      auto day = c.db().scalar_int("SELECT COALESCE(SUM(spend_micros),0) FROM spend_ledger WHERE campaign_id = ? AND date = ?", {P(cid), P(date)});
      if (day + spend > cmp["daily_budget_micros"].get<std::int64_t>()) throw ApiError(409, "spend would exceed the daily budget");
    }
    if (!cmp["total_budget_micros"].is_null()) {
      auto all = c.db().scalar_int("SELECT COALESCE(SUM(spend_micros),0) FROM spend_ledger WHERE campaign_id = ?", {P(cid)});
      if (all + spend > cmp["total_budget_micros"].get<std::int64_t>()) throw ApiError(409, "spend would exceed the total budget");
    }
    std::string id = new_id("sp"), now = now_iso();
    // The ledger row and the balance update happen together in this handler; campaign_json then
    // reads the new sums from the ledger.
    c.db().run("INSERT INTO spend_ledger (id, campaign_id, ad_group_id, ad_id, date, spend_micros, created_at) VALUES (?,?,?,?,?,?,?)", {P(id), P(cid), P(gid), P(aid), P(date), P(spend), P(now)});
    c.db().run("UPDATE advertiser_balances SET available_micros = available_micros - ?, spent_micros = spent_micros + ?, updated_at = ? "
               "WHERE advertiser_id = ? AND currency = ?",
               {P(spend), P(spend), P(now), P(adv), P(cur)});
    audit(c, "spend.deduct", "mon_dsp_spend", id, json{{"campaignId", cid}, {"spend", micros_text(spend)}});
    auto after = *c.db().query_one("SELECT * FROM advertiser_balances WHERE advertiser_id = ? AND currency = ?", {P(adv), P(cur)});
    c.status = 201;
    return json{{"id", id}, {"status", "deducted"}, {"campaign", campaign_json(c.db(), *c.db().query_one(kCampaignSelect + " WHERE m.id = ?", {P(cid)}))},
                {"balance", balance_json(after)}};
  });

  route(svr, app, Method::Post, "/monetization/dsp/direct-fill", [](Ctx& c) {
    c.require_any(kDspRead);
    const auto& b = c.body();
    std::string unit = req_string(b, "adUnitId", 64);
    auto country = opt_string(b, "country", 8);
    std::string ts = req_string(b, "ts", 40);
    if (!valid_iso_instant(ts)) throw ApiError(400, "ts must be an ISO 8601 time");
    // The country is optional, but when given it must be two uppercase letters. It is not used in
    // the selection below.
    if (country && !std::regex_match(*country, std::regex("^[A-Z]{2}$"))) throw ApiError(400, "country must be a two-letter code");
    auto placement = opt_string(b, "placementType", 32);
    // A unit of the caller's own subtree, or one open to direct demand (live and approved): an
    // advertiser learns nothing about units that are not on sale.
    auto u = c.db().query_one("SELECT id, ad_format FROM ad_units WHERE id = ? AND (" + in_subtree("enterprise_id") +
                                  " OR (enabled = 1 AND audit_status = 'approved'))",
                              {P(unit), P(c.me().org_id)});
    if (!u) throw ApiError(404, "ad unit " + unit + " not found");
    // A placement mismatch is an ordinary no_fill answer rather than an error.
    if (placement && *placement != (*u)["ad_format"]) return json{{"status", "no_fill"}, {"id", nullptr}, {"reason", "placement type does not match the ad unit"}};
    // The date part of ts, taken as written, picks the day whose spend counts against the daily
    // budget.
    std::string day = ts.substr(0, 10);
    // Candidates are live ads with approved creatives from advertisers in the caller's subtree.
    // The effective bid is the group's bid, else the campaign's. They are ordered by highest bid,
    // with the ad id breaking ties.
    auto cands = c.db().query(
        "SELECT a.id AS ad_id, a.landing_url, a.creative_id, g.id AS group_id, m.id AS campaign_id, m.advertiser_id, m.currency, "
        "COALESCE(g.bid_micros, m.bid_micros) AS bid, m.daily_budget_micros, "
        "(SELECT COALESCE(SUM(spend_micros),0) FROM spend_ledger s WHERE s.campaign_id = m.id AND s.date = ?) AS day_spend, "
        "(SELECT available_micros FROM advertiser_balances ab WHERE ab.advertiser_id = m.advertiser_id AND ab.currency = m.currency) AS available "
        "FROM direct_ads a JOIN ad_groups g ON g.id = a.ad_group_id JOIN campaigns m ON m.id = g.campaign_id "
        "JOIN creatives cr ON cr.id = a.creative_id WHERE a.status = 'active' AND g.status = 'active' AND m.status = 'active' "
        "AND cr.audit_status = 'approved' AND " + in_subtree("m.advertiser_id") + " ORDER BY bid DESC, a.id",
        {P(day), P(c.me().org_id)});
    for (auto& k : cands) {
      std::int64_t bid = k["bid"];
      // The bid is a price per thousand impressions, and the division truncates. For example, a
      // bid of 2.5 (2,500,000 micros) costs 2,500 micros per impression.
      std::int64_t cost = bid / 1000;  // one impression at the bid CPM
      // Skips advertisers with no balance row in that currency, or too little to pay for one
      // impression.
      if (k["available"].is_null() || k["available"].get<std::int64_t>() < cost) continue;
      if (!k["daily_budget_micros"].is_null() && k["day_spend"].get<std::int64_t>() + cost > k["daily_budget_micros"].get<std::int64_t>()) continue;
      // The first candidate that passes wins. Filling charges nothing; spend is recorded
      // separately through spend/deduct.
      return json{{"status", "filled"}, {"id", k["ad_id"]}, {"adId", k["ad_id"]}, {"adGroupId", k["group_id"]},
                  {"campaignId", k["campaign_id"]}, {"creativeId", k["creative_id"]}, {"landingUrl", k["landing_url"]},
                  {"bid", micros_text(bid)}, {"currency", k["currency"]}, {"adUnitId", unit}};
    }
    return json{{"status", "no_fill"}, {"id", nullptr}, {"reason", "no eligible direct ad"}};
  });
}

}  // namespace lumora
