// Every operation of the console's monetization client, called as the role whose page calls it,
// checking the response fields the pages read. Other console requests are covered alongside.
#include <set>

#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Names of operations that op has been called with. A set is used so that an operation called
// twice under one name, as listDownline and getMediationRule are, counts once. The final check of
// the first test compares its size with 74.
std::set<std::string> covered;

// ASSERT_TRUE inside a void helper returns only from this helper, so a non-object skips the field
// checks while the test goes on. Each missing field is a separate EXPECT, so one run reports every
// absent field at once.
void has(const json& obj, std::initializer_list<const char*> fields, const std::string& op) {
  ASSERT_TRUE(obj.is_object()) << op << ": " << obj.dump();
  for (auto f : fields) EXPECT_TRUE(obj.contains(f)) << op << " lacks " << f << ": " << obj.dump();
}

// Records the operation name, prefixes /api/v1 and compares the status with expect, which defaults
// to 200. On a status mismatch it still returns a value, so later checks on that value may fail
// too. A 204 or a literal "null" body comes back as JSON null; getMediationRule for unit_2 relies
// on this.
json op(TestServer& s, const std::string& name, const std::string& method, const std::string& path, const json& body,
        const std::string& tok, int expect = 200) {
  covered.insert(name);
  auto r = s.call(method, "/api/v1" + path, body, tok);
  EXPECT_EQ(r.status, expect) << name << " " << method << " " << path << ": " << r.body;
  if (r.status == 204 || r.body == "null") return json();
  // When the parsed data is null but the body has text, the raw body is wrapped as a JSON string.
  // The CSV export needs this: its text has no parsed data, so it reaches the test as a string
  // starting "id,occurredAt,".
  return r.data.is_null() && !r.body.empty() ? json(r.body) : r.data;
}

// Gives the first row of a non-empty array. Otherwise it gives an empty object, so the following
// `has` reports each field as missing instead of indexing into nothing.
json list_of(const json& j, const std::string& op) {
  EXPECT_TRUE(j.is_array()) << op << ": " << j.dump();
  EXPECT_FALSE(j.empty()) << op << " returned no rows";
  return j.is_array() && !j.empty() ? j[0] : json::object();
}

// Date range from 30 days before today (UTC) to today. It is recomputed on every call and is used
// both as a report dateRange object and as separate from/to query values.
json range30() { return {{"from", add_days(today_utc(), -30)}, {"to", today_utc()}}; }
}  // namespace

// Runs through the console's operations by area, each under the role whose page calls it. Order
// matters: ids created here (withdrawal, campaign, ad group, ad, creative, webhook, alert rule,
// templates) feed the calls that follow them.
TEST(Contract, EveryOperationAnswersTheFieldsThePagesRead) {
  TestServer s;
  // One token per role from s.as, used as the caller of each op. P_ is platform, F finance, A
  // agent, M merchant, D advertiser.
  const std::string P_ = s.as("platform"), F = s.as("finance"), A = s.as("agent"), M = s.as("merchant"), D = s.as("advertiser");

  // ---- supply ----
  has(list_of(op(s, "listNetworks", "GET", "/monetization/networks", nullptr, P_), "listNetworks"),
      {"network", "authType", "supportedPlacements", "supportedCurrencies", "credentialSchema", "revenueGranularity"}, "listNetworks");
  // Meta for a single network is addressed by the network name in the path.
  has(op(s, "getNetworkMeta", "GET", "/monetization/networks/admob/meta", nullptr, P_), {"network", "credentialSchema"}, "getNetworkMeta");
  // Asks for yesterday's revenue: add_days with -1 from today's UTC date.
  has(op(s, "listRevenue", "GET", "/monetization/revenue?date=" + add_days(today_utc(), -1), nullptr, M), {"rows", "projection", "query"}, "listRevenue");
  // The agent's view is checked only for its envelope. The platform call below checks the full row
  // fields; both record one name.
  has(op(s, "listDownline", "GET", "/monetization/downline", nullptr, A), {"rows", "query"}, "listDownline");
  has(list_of(op(s, "listDownline", "GET", "/monetization/downline", nullptr, P_)["rows"], "listDownline"),
      {"id", "payee_enterprise_id", "source_enterprise_id", "enterprise_id", "network", "currency", "gross_revenue", "fee_received", "net",
       "platform_margin", "amount_local", "own_override_amount", "payee_role", "pay_status", "report_date", "issued_date"},
      "listDownline");
  has(list_of(op(s, "listAccounts", "GET", "/monetization/accounts?limit=50", nullptr, M), "listAccounts"),
      {"id", "externalAccountId", "network", "enterpriseId", "status"}, "listAccounts");
  // Linking an account must answer 201 Created, with the new id and its status.
  has(op(s, "linkAccount", "POST", "/monetization/accounts/link", {{"network", "applovin"}, {"vaultCredentialId", "vc_bluebird_applovin"}, {"externalAccountId", "ext-new"}}, M, 201),
      {"id", "network", "status"}, "linkAccount");
  has(list_of(op(s, "listAdUnits", "GET", "/monetization/ad-units?limit=50", nullptr, M), "listAdUnits"),
      {"id", "name", "network", "adFormat", "typeOs", "auditStatus", "enabled"}, "listAdUnits");
  // Creates a rewarded ad unit with server verification on. The response must echo serverVerify as
  // the boolean true, checked next.
  json unit = op(s, "createAdUnit", "POST", "/monetization/ad-units",
                 {{"accountId", "acc_bluebird_admob"}, {"network", "admob"}, {"name", "Reward 2"}, {"adFormat", "rewarded"}, {"typeOs", "android"},
                  {"appBundle", "com.bluebird.puzzle"}, {"serverVerify", true}, {"rewardCount", 1}},
                 M, 201);
  EXPECT_EQ(unit["serverVerify"], true);
  has(list_of(op(s, "listMediaApps", "GET", "/monetization/media-apps?limit=50", nullptr, M), "listMediaApps"),
      {"id", "name", "platform", "appKey", "adSpaceCount", "status", "allowedOrigins"}, "listMediaApps");
  // A new media app must come back with a generated appKey string.
  json app = op(s, "createMediaApp", "POST", "/monetization/media-apps", {{"name", "Puzzle 2"}, {"platform", "android"}, {"packageName", "com.bluebird.p2"}, {"status", "pending"}}, M, 201);
  EXPECT_TRUE(app["appKey"].is_string());
  json upd = op(s, "updateMediaApp", "PATCH", "/monetization/media-apps/" + app["id"].get<std::string>(),
                {{"allowedOrigins", {"https://Shop.Example.com:443/", "http://localhost:3000"}}}, M);
  EXPECT_EQ(upd["allowedOrigins"], json({"https://shop.example.com", "http://localhost:3000"}));
  // The install URL must point at the shop host given in the query.
  json install = op(s, "getPlatformInstallUrl", "GET", "/monetization/apps/shopify/install?shop=demo.myshopify.com", nullptr, M);
  EXPECT_EQ(install["url"].get<std::string>().rfind("https://demo.myshopify.com/", 0), 0u);
  has(list_of(op(s, "listAdSpaces", "GET", "/monetization/ad-spaces?limit=50", nullptr, M), "listAdSpaces"),
      {"id", "name", "adFormat", "area", "enabled", "status"}, "listAdSpaces");
  // Only the 201 status is checked; the created ad space is not inspected.
  op(s, "createAdSpace", "POST", "/monetization/ad-spaces",
     {{"appId", "app_1"}, {"name", "Feed 2"}, {"adFormat", "feed"}, {"area", "overseas"}, {"countries", {"ALL"}}, {"frequencyDaily", 20}}, M, 201);
  EXPECT_TRUE(op(s, "listDictionaries", "GET", "/monetization/dictionaries", nullptr, M)["adFormat"].is_array());
  // The funnel must have exactly four stages.
  EXPECT_EQ(op(s, "getReportFunnel", "GET", "/monetization/reports/funnel", nullptr, M)["stages"].size(), 4u);
  has(list_of(op(s, "getSdkVersions", "GET", "/monetization/reports/sdk-versions", nullptr, P_), "getSdkVersions"), {"sdkVersion", "appCount"}, "getSdkVersions");
  has(op(s, "getReportDrilldown", "GET", "/monetization/reports/drilldown", nullptr, P_), {"rows", "projection", "query"}, "getReportDrilldown");
  // The monthly settlement board is read as the agent role.
  has(list_of(op(s, "listMonthlySettlementBoard", "GET", "/monetization/settlements/monthly-board", nullptr, A), "listMonthlySettlementBoard"),
      {"period", "payeeEnterpriseId", "net", "status"}, "listMonthlySettlementBoard");

  // ---- finance ----
  has(list_of(op(s, "listBalances", "GET", "/monetization/withdrawals/balances?limit=10", nullptr, M), "listBalances"),
      {"currency", "availableAmount", "pendingAmount", "withdrawnTotal"}, "listBalances");
  has(list_of(op(s, "listWithdrawals", "GET", "/monetization/withdrawals?limit=20", nullptr, P_), "listWithdrawals"),
      {"id", "amount", "currency", "payeeEnterpriseId", "requestedAt", "approvedAt", "paidAt", "payChannel", "payRef", "status"}, "listWithdrawals");
  // Withdrawal lifecycle: the merchant requests 12.5 USD, with the amount sent as a string. Its id
  // drives the approval, decision and payment that follow in that order.
  json wd = op(s, "requestWithdrawal", "POST", "/monetization/withdrawals", {{"amount", "12.5"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, M, 201);
  std::string wid = wd["id"];
  // The platform opens an approval naming usr_finance as approver, which lets the finance token
  // decide next.
  op(s, "createWithdrawalApproval", "POST", "/monetization/withdrawals/" + wid + "/approval", {{"submitterEmployeeId", ""}, {"approverEmployeeId", "usr_finance"}}, P_, 201);
  // Finance approves; only after that does the payment call below move the status to paid.
  EXPECT_EQ(op(s, "decideWithdrawal", "POST", "/monetization/withdrawals/" + wid + "/decision", {{"status", "approved"}}, F)["status"], "approved");
  EXPECT_EQ(op(s, "payWithdrawal", "POST", "/monetization/withdrawals/" + wid + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, F)["status"], "paid");

  // ---- yield ----
  has(list_of(op(s, "listEnterprises", "GET", "/monetization/enterprises?kind=merchant", nullptr, P_), "listEnterprises"),
      {"id", "name", "kind", "parentId"}, "listEnterprises");
  has(list_of(op(s, "listIntegrationSettings", "GET", "/monetization/integration-settings", nullptr, P_), "listIntegrationSettings"),
      {"id", "ownerType", "network", "credentialRef", "provider", "mode", "credType", "enabled"}, "listIntegrationSettings");
  op(s, "createIntegrationSetting", "POST", "/monetization/integration-settings",
     {{"ownerType", "platform"}, {"network", "admob"}, {"credentialRef", "vc_platform_admob"}, {"provider", "google"}, {"mode", "oauth"}, {"credType", "oauth2"}, {"enabled", true}}, P_, 201);
  // Creates an enterprise credential with an API key and report-endpoint metadata.
  json cred = op(s, "createIntegrationCredential", "POST", "/monetization/integration-settings/credentials",
                 {{"ownerType", "enterprise"}, {"enterpriseId", "ent_merchant_bluebird"}, {"network", "aggregator_x"}, {"apiKey", "k"}, {"enabled", true},
                  {"metadata", {{"reportEndpoint", "https://agg.example/r"}, {"authHeaderName", "X-API-Key"}, {"secretHeaderName", "X-API-Secret"}}}},
                 P_, 201);
  // The response must not echo the apiKey back.
  EXPECT_FALSE(cred.contains("apiKey"));
  has(list_of(op(s, "listPlacementProposals", "GET", "/monetization/ai-skill/placement-proposals?limit=50", nullptr, P_), "listPlacementProposals"),
      {"id", "title", "createdAt", "status", "adUnitId", "fromNetwork", "toNetwork", "expectedLiftPct", "comment", "decidedAt", "updatedAt"}, "listPlacementProposals");
  // A dry run over the last 30 days for unit_5.
  json run = op(s, "runPlacementOptimization", "POST", "/monetization/ai-skill/placement-proposals/run",
                {{"ad_unit_ids", {"unit_5"}}, {"from", range30()["from"]}, {"to", range30()["to"]}, {"approver_employee_id", "platform-approval"}, {"dry_run", true}}, P_);
  has(run, {"status", "created", "proposals"}, "runPlacementOptimization");
  // Being a dry run, it must report zero proposals created.
  EXPECT_EQ(run["created"], 0);
  // unit_1 has a stored rule, so its fields are checked.
  json mr = op(s, "getMediationRule", "GET", "/monetization/mediation/rules?ad_unit_id=unit_1", nullptr, P_);
  has(mr, {"enabledNetworks", "floorEcpm", "updatedAt"}, "getMediationRule");
  // unit_2 has no rule yet, so the response must be null. Note that op maps a 204 or a "null" body
  // to null.
  EXPECT_TRUE(op(s, "getMediationRule", "GET", "/monetization/mediation/rules?ad_unit_id=unit_2", nullptr, P_).is_null());
  // Saves a rule for unit_2 with a null floor. The ranking call below then queries that unit.
  op(s, "saveMediationRule", "POST", "/monetization/mediation/rules", {{"adUnitId", "unit_2"}, {"enabledNetworks", {"applovin", "unity"}}, {"floorEcpm", nullptr}}, P_);
  json rank = op(s, "rankMediationNetworks", "GET",
                 "/monetization/mediation/ranking?ad_unit_id=unit_2&country=US&from=" + range30()["from"].get<std::string>() + "&to=" + range30()["to"].get<std::string>(),
                 nullptr, P_);
  json top = list_of(rank, "rankMediationNetworks");
  has(top, {"network", "ecpm", "fillRate", "score"}, "rankMediationNetworks");
  // eCPM is carried as a string, not a JSON number.
  EXPECT_TRUE(top["ecpm"].is_string());

  // ---- audit ----
  json logs = op(s, "listAuditLogs", "GET", "/audit-logs/unified?limit=50", nullptr, P_);
  // The unified log wraps rows in data, with a numeric total beside them.
  has(list_of(logs["data"], "listAuditLogs"), {"id", "source", "action", "resourceType", "resourceId", "actorEmail", "actorUserId", "occurredAt"}, "listAuditLogs");
  EXPECT_TRUE(logs["total"].is_number());
  json csv = op(s, "exportUnifiedAuditCsv", "GET", "/audit-logs/unified/export?limit=10000", nullptr, P_);
  // Relies on op turning the non-JSON CSV body into a JSON string.
  ASSERT_TRUE(csv.is_string());
  // The CSV must start with its header row beginning id,occurredAt.
  EXPECT_EQ(csv.get<std::string>().rfind("id,occurredAt,", 0), 0u);

  // ---- advertiser ----
  has(list_of(op(s, "listCampaigns", "GET", "/monetization/dsp/campaigns?limit=20", nullptr, D), "listCampaigns"),
      {"id", "name", "status", "bid", "today_spend", "total_spend", "daily_budget"}, "listCampaigns");
  // Creates a draft campaign. Bid and budget are decimal strings.
  json cmp = op(s, "createCampaign", "POST", "/monetization/dsp/campaigns", {{"name", "New"}, {"bid", "1.000000"}, {"status", "draft"}, {"totalBudget", "500"}}, D, 201);
  std::string cid = cmp["id"];
  has(list_of(op(s, "listAdGroups", "GET", "/monetization/dsp/ad-groups?campaign_id=cmp_1&limit=20", nullptr, D), "listAdGroups"),
      {"id", "name", "campaign_id", "status"}, "listAdGroups");
  // The new ad group hangs off the campaign just created.
  json ag = op(s, "createAdGroup", "POST", "/monetization/dsp/ad-groups", {{"campaignId", cid}, {"name", "G"}, {"bid", "1.2"}, {"status", "active"}}, D, 201);
  has(list_of(op(s, "listCreatives", "GET", "/monetization/dsp/creatives?limit=40", nullptr, D), "listCreatives"),
      {"id", "type", "material_ref", "audit_status"}, "listCreatives");
  // The creative created here is the one sent for review below.
  json cr = op(s, "createCreative", "POST", "/monetization/dsp/creatives", {{"type", "image"}, {"materialRef", "MAT-1"}}, D, 201);
  EXPECT_TRUE(cr["id"].is_string());
  has(list_of(op(s, "listDirectAds", "GET", "/monetization/dsp/ads?ad_group_id=ag_1&limit=20", nullptr, D), "listDirectAds"),
      {"id", "creative_id", "landing_url", "status"}, "listDirectAds");
  // The ad uses the new ad group and an existing creative, cr_1.
  json ad = op(s, "createAd", "POST", "/monetization/dsp/ads", {{"adGroupId", ag["id"]}, {"creativeId", "cr_1"}, {"landingUrl", "https://x.example"}, {"status", "active"}}, D, 201);
  // Submitting for review moves the new creative's audit_status to pending.
  EXPECT_EQ(op(s, "submitCreativeReview", "POST", "/monetization/dsp/creatives/" + cr["id"].get<std::string>() + "/review", nullptr, D)["audit_status"], "pending");
  has(list_of(op(s, "listAdvertiserBalances", "GET", "/monetization/dsp/balances?limit=20", nullptr, D), "listAdvertiserBalances"),
      {"currency", "available_amount", "spent_total", "updated_at"}, "listAdvertiserBalances");
  // The recharge must succeed at once, funding the spend deducted below.
  EXPECT_EQ(op(s, "rechargeAdvertiser", "POST", "/monetization/dsp/recharges", {{"amount", "100.000000"}, {"currency", "USD"}}, D, 201)["status"], "succeeded");
  // Called directly rather than through op, so this status change is not counted among the covered
  // operations.
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/dsp/campaigns/" + cid + "/status", {{"status", "active"}}, D).status, 200);  // only live campaigns spend
  // Deducts 0.5 for today against the campaign, ad group and ad created above. The campaign must
  // already be active.
  op(s, "deductDirectSpend", "POST", "/monetization/dsp/spend/deduct",
     {{"campaignId", cid}, {"adGroupId", ag["id"]}, {"adId", ad["id"]}, {"spend", "0.500000"}, {"date", today_utc()}}, D, 201);
  json fill = op(s, "selectDirectFill", "POST", "/monetization/dsp/direct-fill", {{"adUnitId", "unit_1"}, {"country", "US"}, {"ts", now_iso()}}, D);
  // Only the type of status is asserted; whether a direct ad was actually chosen is not.
  EXPECT_TRUE(fill["status"].is_string());

  // ---- open API ----
  has(list_of(op(s, "listOpenApiKeys", "GET", "/monetization/open/api-keys", nullptr, P_), "listOpenApiKeys"),
      {"id", "name", "keyPrefix", "scopes", "status", "expiresAt", "createdAt"}, "listOpenApiKeys");
  // The key created here is revoked at once. A 204 makes op return null.
  json key = op(s, "createOpenApiKey", "POST", "/monetization/open/api-keys", {{"name", "Reporting key"}, {"scopes", {"monetization:revenue:read"}}}, P_, 201);
  op(s, "revokeOpenApiKey", "DELETE", "/monetization/open/api-keys/" + key["id"].get<std::string>(), nullptr, P_, 204);
  has(list_of(op(s, "listWebhookSubscriptions", "GET", "/monetization/open/webhooks", nullptr, P_), "listWebhookSubscriptions"),
      {"id", "url", "events", "isActive", "createdAt", "updatedAt"}, "listWebhookSubscriptions");
  // Created with an http URL, then updated to https, then deleted with a 204 below.
  json wh = op(s, "createWebhookSubscription", "POST", "/monetization/open/webhooks", {{"url", "http://h.example"}, {"events", {"monetization.revenue.available"}}, {"isActive", true}}, P_, 201);
  std::string whid = wh["id"];
  op(s, "updateWebhookSubscription", "PATCH", "/monetization/open/webhooks/" + whid, {{"url", "https://h.example"}, {"events", {"monetization.revenue.available"}}, {"isActive", true}}, P_);
  // Deliveries are read for wh_1, not for the subscription just created.
  has(list_of(op(s, "listWebhookDeliveries", "GET", "/monetization/open/webhooks/wh_1/deliveries?limit=25", nullptr, P_), "listWebhookDeliveries"),
      {"id", "event", "status", "attempts", "statusCode", "createdAt"}, "listWebhookDeliveries");
  op(s, "deleteWebhookSubscription", "DELETE", "/monetization/open/webhooks/" + whid, nullptr, P_, 204);

  // ---- alerts (merchant view) ----
  has(list_of(op(s, "listAlertRules", "GET", "/monetization/alerts/rules", nullptr, M), "listAlertRules"),
      {"id", "metric", "op", "threshold", "windowSpec", "channels", "enabled", "updatedAt"}, "listAlertRules");
  has(list_of(op(s, "listAlertChannelRoutes", "GET", "/monetization/alerts/channels", nullptr, M), "listAlertChannelRoutes"), {"id", "channel", "target"}, "listAlertChannelRoutes");
  // PUT upserts the email route for the merchant.
  op(s, "upsertAlertChannelRoute", "PUT", "/monetization/alerts/channels", {{"channel", "email"}, {"target", "ops@bluebird.example"}, {"enabled", true}}, M);
  // The rule's id feeds the full update and the enabled toggle below.
  json rule = op(s, "createAlertRule", "POST", "/monetization/alerts/rules",
                 {{"metric", "fee_received"}, {"op", "gt"}, {"threshold", "100"}, {"windowSpec", "1d"}, {"channels", {"inapp"}}, {"enabled", true}}, M, 201);
  std::string rid = rule["id"];
  op(s, "updateAlertRule", "PATCH", "/monetization/alerts/rules/" + rid,
     {{"metric", "fee_received"}, {"op", "lt"}, {"threshold", "5"}, {"windowSpec", "7d"}, {"channels", {"inapp", "email"}}, {"enabled", true}}, M);
  // Disabling must echo enabled as false.
  EXPECT_EQ(op(s, "setAlertRuleEnabled", "POST", "/monetization/alerts/rules/" + rid + "/enabled", {{"enabled", false}}, M)["enabled"], false);
  // A scan reports its counts as scanned, fired, skipped and failed.
  has(op(s, "scanAlerts", "POST", "/monetization/alerts/scan", nullptr, M), {"scanned", "fired", "skipped", "failed"}, "scanAlerts");

  // ---- reports and templates ----
  json rep = op(s, "queryReport", "POST", "/monetization/reports/query",
                {{"groupByList", {"date", "network"}}, {"metrics", {"fee_received", "cpm"}}, {"dateRange", range30()}, {"dateCompare", "prev_period"},
                 {"revenueBasis", "estimated"}, {"limit", 50}},
                M);
  has(rep, {"enterpriseId", "projection", "rows", "query"}, "queryReport");
  // The response echoes the effective query, including revenueBasis and dateCompare.
  has(rep["query"], {"groupByList", "metrics", "dateRange", "revenueBasis", "dateCompare"}, "queryReport");
  has(list_of(rep["rows"], "queryReport"), {"date", "network", "fee_received", "fee_received_prev", "fee_received_delta_rate", "cpm"}, "queryReport");
  // Column template round trip: create, list by page code, replace the columns, delete.
  json ct = op(s, "createColumnTemplate", "POST", "/monetization/column-templates", {{"pageCode", "revenue_detail"}, {"columns", {{{"key", "date"}, {"order", 1}}, {{"key", "fee_received"}, {"order", 2}}}}}, M, 201);
  has(list_of(op(s, "listColumnTemplates", "GET", "/monetization/column-templates?page_code=revenue_detail", nullptr, M), "listColumnTemplates"),
      {"id", "pageCode", "columns", "updatedAt"}, "listColumnTemplates");
  std::string ctid = ct["id"];
  // PATCH replaces the column list: after sending only cpm, the first column is cpm.
  EXPECT_EQ(op(s, "updateColumnTemplate", "PATCH", "/monetization/column-templates/" + ctid, {{"columns", {{{"key", "cpm"}, {"order", 1}}}}}, M)["columns"][0]["key"], "cpm");
  op(s, "deleteColumnTemplate", "DELETE", "/monetization/column-templates/" + ctid, nullptr, M, 204);
  // Report template round trip: create, list, get, rename, delete.
  json rt = op(s, "createReportTemplate", "POST", "/monetization/report-templates",
               {{"name", "Daily revenue"}, {"pageCode", "revenue_detail"}, {"filters", {{"groupByList", {"date"}}, {"metrics", {"fee_received"}}, {"revenueBasis", "estimated"}}}}, M, 201);
  std::string rtid = rt["id"];
  has(list_of(op(s, "listReportTemplates", "GET", "/monetization/report-templates?page_code=revenue_detail", nullptr, M), "listReportTemplates"),
      {"id", "name", "pageCode", "filters", "updatedAt"}, "listReportTemplates");
  EXPECT_EQ(op(s, "getReportTemplate", "GET", "/monetization/report-templates/" + rtid, nullptr, M)["name"], "Daily revenue");
  EXPECT_EQ(op(s, "updateReportTemplate", "PATCH", "/monetization/report-templates/" + rtid, {{"name", "Renamed"}}, M)["name"], "Renamed");
  op(s, "deleteReportTemplate", "DELETE", "/monetization/report-templates/" + rtid, nullptr, M, 204);

  // Counts distinct operation names. Adding an op under a new name requires raising 74 here.
  EXPECT_EQ(covered.size(), 74u) << "operations covered: " << covered.size();
}

// Checks the requests the console shell makes outside the monetization client: profile, avatar,
// notifications and the release train.
TEST(Contract, ShellRequestsAndReleaseTrain) {
  TestServer s;
  std::string m = s.as("merchant");
  auto me = s.call("GET", "/api/v1/users/me", nullptr, m);
  ASSERT_EQ(me.status, 200);
  for (auto f : {"displayName", "email", "avatarUrl"}) EXPECT_TRUE(me.data.contains(f)) << f;
  // A preset avatar URL is stored and echoed back as avatarUrl.
  auto preset = s.call("POST", "/api/v1/users/me/avatar/preset", {{"presetUrl", "https://api.dicebear.com/9.x/notionists/png?seed=Sara"}}, m);
  EXPECT_EQ(preset.data["avatarUrl"], "https://api.dicebear.com/9.x/notionists/png?seed=Sara");
  // A javascript: scheme preset is refused with 400.
  EXPECT_EQ(s.call("POST", "/api/v1/users/me/avatar/preset", {{"presetUrl", "javascript:alert(1)"}}, m).status, 400);

  // Upload: a PNG passes; text pretending to be an image does not; more than 2 MB is refused.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');
  // Posts a multipart file through an httplib client on the test server's port with the merchant
  // bearer token. The file is always named avatar.png and declared image/png, so acceptance
  // depends on the bytes.
  auto upload = [&](const std::string& content) {
    httplib::Client cli("127.0.0.1", s.port());
    httplib::MultipartFormDataItems items = {{"file", content, "avatar.png", "image/png"}};
    return cli.Post("/api/v1/users/me/avatar", {{"Authorization", "Bearer " + m}}, items);
  };
  auto ok = upload(png);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;
  std::string url = json::parse(ok->body)["avatarUrl"];
  // Fetches the stored avatar by the part of its URL from /api/v1/ onward, with no token passed.
  auto pic = s.call("GET", url.substr(url.find("/api/v1/")));
  EXPECT_EQ(pic.status, 200);
  // The stored avatar is served as image/png.
  EXPECT_EQ(pic.header("Content-Type"), "image/png");
  // Plain text declared as image/png is refused with 415.
  EXPECT_EQ(upload("hello, not an image")->status, 415);
  // The PNG plus 2 MiB of padding exceeds the limit and gets 413.
  EXPECT_EQ(upload(png + std::string(2 * 1024 * 1024, 'x'))->status, 413);

  auto list = s.call("GET", "/api/v1/notifications?limit=20", nullptr, m);
  for (auto f : {"data", "total", "unread"}) EXPECT_TRUE(list.data.contains(f)) << f;
  ASSERT_FALSE(list.data["data"].empty());
  for (auto f : {"id", "title", "body", "type", "isRead", "createdAt"}) EXPECT_TRUE(list.data["data"][0].contains(f)) << f;
  // The merchant starts with exactly one unread notification.
  int unread = s.call("GET", "/api/v1/notifications/unread-count", nullptr, m).data["count"];
  EXPECT_EQ(unread, 1);
  std::string nid = list.data["data"][0]["id"];
  // Marks one notification read, then all. Both answer 204 and leave the unread count at 0.
  EXPECT_EQ(s.call("PATCH", "/api/v1/notifications/" + nid + "/read", nullptr, m).status, 204);
  EXPECT_EQ(s.call("POST", "/api/v1/notifications/read-all", nullptr, m).status, 204);
  EXPECT_EQ(s.call("GET", "/api/v1/notifications/unread-count", nullptr, m).data["count"], 0);
  EXPECT_EQ(s.call("DELETE", "/api/v1/notifications/" + nid, nullptr, m).status, 204);
  // A second delete of the same id answers 404.
  EXPECT_EQ(s.call("DELETE", "/api/v1/notifications/" + nid, nullptr, m).status, 404);
  // Clearing read notifications leaves the total at 0.
  EXPECT_EQ(s.call("DELETE", "/api/v1/notifications/clear?onlyRead=true", nullptr, m).status, 204);
  EXPECT_EQ(s.call("GET", "/api/v1/notifications", nullptr, m).data["total"], 0);

  // The stable channel has a current train whose first component is monetization.
  auto train = s.call("GET", "/api/v1/platform/release-train/current?channel=stable", nullptr, m);
  ASSERT_EQ(train.status, 200);
  EXPECT_TRUE(train.data["train"].is_string());
  EXPECT_EQ(train.data["components"][0]["component"], "monetization");
  // The nightly channel has no current train, so the answer is 404.
  EXPECT_EQ(s.call("GET", "/api/v1/platform/release-train/current?channel=nightly", nullptr, m).status, 404);
}

// CORS: a listed origin gets credentialed access; other origins get no allow header, and their
// preflight is refused.
TEST(Contract, CorsAllowsConsoleOriginsOnly) {
  TestServer s;
  auto pre = s.call("OPTIONS", "/api/v1/auth/refresh", nullptr, "", {{"Origin", "lumora://app"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(pre.status, 204);
  EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "lumora://app");
  EXPECT_EQ(pre.header("Access-Control-Allow-Credentials"), "true");
  // A development server's origin is trusted only when the server was started with it (--cors-origin).
  auto dev = [&] { return s.call("GET", "/api/v1/auth/sso/enforce-status?company=x", nullptr, "", {{"Origin", "http://127.0.0.1:5173"}}); };
  EXPECT_EQ(dev().header("Access-Control-Allow-Origin"), "");
  // Appending to cfg.cors_origins on the running app takes effect on the next request, as the
  // check after it shows.
  s.app().cfg.cors_origins.push_back("http://127.0.0.1:5173");
  EXPECT_EQ(dev().header("Access-Control-Allow-Origin"), "http://127.0.0.1:5173");
  // An unlisted origin gets no Access-Control-Allow-Origin header on a plain GET.
  auto evil = s.call("GET", "/api/v1/auth/sso/enforce-status?company=x", nullptr, "", {{"Origin", "https://evil.example"}});
  EXPECT_EQ(evil.header("Access-Control-Allow-Origin"), "");
  // Its preflight is refused outright with 403.
  EXPECT_EQ(s.call("OPTIONS", "/api/v1/auth/refresh", nullptr, "", {{"Origin", "https://evil.example"}}).status, 403);
}
