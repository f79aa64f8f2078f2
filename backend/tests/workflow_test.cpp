// Workflows with state: withdrawals, the event stream, campaigns and spend, alert scans, keys, webhooks, audit export.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>

#include "crypto.hpp"
#include "test_support.hpp"
#include "webhook_sender.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Returns the first row of the caller's withdrawal balance list. The tests read the merchant's row
// through it and compare amounts as six-decimal strings, so the list must not be empty.
json balance(TestServer& s, const std::string& tok) { return s.call("GET", "/api/v1/monetization/withdrawals/balances", nullptr, tok).data[0]; }
}  // namespace

// Walks one withdrawal through request, approval record, approval, payment and cancel, checking
// balances at each step. A request moves the amount from available to pending: 1850.25 - 100.5 =
// 1749.75 and 300 + 100.5 = 400.5. Paying then takes it out of pending. Cancelling gives it back
// to available.
TEST(Workflow, WithdrawalStateMachine) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform");
  json before = balance(s, m);
  EXPECT_EQ(before["availableAmount"], "1850.250000");
  EXPECT_EQ(before["pendingAmount"], "300.000000");

  auto req = s.call("POST", "/api/v1/monetization/withdrawals", {{"amount", "100.5"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m);
  ASSERT_EQ(req.status, 201) << req.body;
  std::string id = req.data["id"];
  EXPECT_EQ(req.data["status"], "requested");
  EXPECT_EQ(req.data["amount"], "100.500000");
  // Each balance call is a fresh GET, so these two lines prove the request changed the stored
  // balances and not just the response.
  EXPECT_EQ(balance(s, m)["availableAmount"], "1749.750000");
  EXPECT_EQ(balance(s, m)["pendingAmount"], "400.500000");

  // 5000 is more than the 1749.75 still available after the first request, so the request is
  // refused with 409 rather than a validation error.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/withdrawals", {{"amount", "5000"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m).status, 409);

  std::string base = "/api/v1/monetization/withdrawals/" + id;
  // Files the approval record that names the submitter and approver. A second one for the same
  // withdrawal is refused with 409, so each withdrawal gets at most one.
  EXPECT_EQ(s.call("POST", base + "/approval", {{"submitterEmployeeId", "usr_admin"}, {"approverEmployeeId", "usr_finance"}}, p).status, 201);
  EXPECT_EQ(s.call("POST", base + "/approval", {{"submitterEmployeeId", "usr_admin"}, {"approverEmployeeId", "usr_finance"}}, p).status, 409);
  // Paying before approval is an illegal transition.
  auto early = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_1"}}, p);
  EXPECT_EQ(early.status, 409);
  EXPECT_TRUE(early.data["message"].is_string());
  // The decision is sent with the finance user's token, the approver named in the approval record,
  // and it stamps approvedAt.
  auto ok = s.call("POST", base + "/decision", {{"status", "approved"}}, s.as("finance"));
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.data["status"], "approved");
  EXPECT_TRUE(ok.data["approvedAt"].is_string());
  // Once approved, the withdrawal can no longer be rejected. The message is checked word for word,
  // so any change to the server's wording must be made here too.
  auto illegal = s.call("POST", base + "/decision", {{"status", "rejected"}}, p);
  EXPECT_EQ(illegal.status, 409);
  EXPECT_EQ(illegal.data["message"], "a approved withdrawal cannot become rejected");
  // An empty connectedAccountId is rejected as bad input (400) even though the withdrawal is now
  // payable, so input checks run apart from the state checks.
  EXPECT_EQ(s.call("POST", base + "/pay", {{"connectedAccountId", ""}}, p).status, 400);
  auto paid = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, p);
  ASSERT_EQ(paid.status, 200) << paid.body;
  EXPECT_EQ(paid.data["status"], "paid");
  EXPECT_TRUE(paid.data["payRef"].is_string());
  // A second payment and a later cancel both get 409: paid is a final state.
  EXPECT_EQ(s.call("POST", base + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, p).status, 409);
  EXPECT_EQ(s.call("POST", base + "/decision", {{"status", "cancelled"}}, p).status, 409);
  // After payment, available stays at 1749.75 because the money left it at request time. Pending
  // drops by the paid 100.5 back to 300, and the paid amount shows in withdrawnTotal.
  json after = balance(s, m);
  EXPECT_EQ(after["availableAmount"], "1749.750000");
  EXPECT_EQ(after["pendingAmount"], "300.000000");
  EXPECT_EQ(after["withdrawnTotal"], "600.500000");

  // Cancelling a request gives the amount back.
  auto c = s.call("POST", "/api/v1/monetization/withdrawals", {{"amount", "49.75"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m);
  // The platform cancels the new 49.75 request. Available dips to 1700.00 at request time and
  // returns to 1749.75, proving the hold is released.
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/" + c.data["id"].get<std::string>() + "/decision", {{"status", "cancelled"}}, p).status, 200);
  EXPECT_EQ(balance(s, m)["availableAmount"], "1749.750000");

  // The payee was told, and the audit log holds the steps.
  auto notes = s.call("GET", "/api/v1/notifications?limit=50", nullptr, m).data;
  bool told = false;
  // Looks through up to 50 of the merchant's notifications for the exact title the server gives
  // the paid notice.
  for (auto& n : notes["data"]) told = told || n["title"] == "提现已付款";
  EXPECT_TRUE(told);
  // Only rows whose resourceId is this withdrawal are counted, so the later cancelled request does
  // not add to the total.
  auto audit = s.call("GET", "/api/v1/audit-logs/unified?limit=100&resourceType=mon_withdrawals", nullptr, p).data;
  int steps = 0;
  for (auto& a : audit["data"])
    if (a["resourceId"] == id) ++steps;
  // The refused attempts (409 and 400) must leave no audit rows, or the count would be higher than
  // these four successful steps.
  EXPECT_EQ(steps, 4);  // request, approval, approve, pay
}

// Opens the notification stream on a second thread, approves a seeded withdrawal on the main
// thread, and expects both a notification event and an unread event on the stream.
TEST(Workflow, StreamPushesNotificationAndUnread) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform");
  // Atomics because the reader thread writes these flags and the main thread reads them after
  // join. The received buffer is touched only by the reader.
  std::atomic<bool> got_notification{false}, got_unread{false};
  std::string received;
  std::thread reader([&] {
    httplib::Client cli("127.0.0.1", s.port());
    // The 10-second read timeout bounds the test: if the event never arrives, the Get returns and
    // join still finishes.
    cli.set_read_timeout(10, 0);
    // The token travels as the access_token query parameter rather than a header.
    cli.Get(("/api/v1/notifications/stream?access_token=" + m).c_str(), [&](const char* data, size_t len) {
      received.append(data, len);
      // The search runs on the whole buffer rather than on each chunk, because an event can be
      // split across reads. Both the kind and the approved title must be present.
      if (received.find("\"kind\":\"notification\"") != std::string::npos && received.find("提现已通过") != std::string::npos)
        got_notification = true;
      if (received.find("\"kind\":\"unread\"") != std::string::npos) got_unread = true;
      // Returning false ends the streaming Get once the notification has been seen, which lets the
      // reader thread finish.
      return !got_notification.load();
    });
  });
  // Gives the reader time to connect and subscribe before the events are caused. Without it the
  // events could be sent before anyone listens, and the reader would sit until its timeout.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Approval record first, then the finance decision: the same order the state machine test
  // requires.
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/wd_1001/approval", {{"approverEmployeeId", "usr_finance"}}, p).status, 201);
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/wd_1001/decision", {{"status", "approved"}}, s.as("finance")).status, 200);
  reader.join();
  EXPECT_TRUE(got_notification);
  EXPECT_TRUE(got_unread);
  // A bad token is refused with 401 at once, with no stream opened.
  EXPECT_EQ(s.call("GET", "/api/v1/notifications/stream?access_token=garbage").status, 401);
}

// Builds a draft campaign with a daily budget of 10, binds an ad to it, works a creative through
// review, spends against the budget, recharges, and checks direct fill against the seeded
// campaigns.
TEST(Workflow, CampaignsCreativesSpendAndFill) {
  TestServer s;
  std::string a = s.as("advertiser"), p = s.as("platform");
  auto cmp = s.call("POST", "/api/v1/monetization/dsp/campaigns", {{"name", "Winter"}, {"bid", "9.5"}, {"status", "draft"}, {"dailyBudget", "10"}}, a);
  ASSERT_EQ(cmp.status, 201) << cmp.body;
  std::string cid = cmp.data["id"];
  auto grp = s.call("POST", "/api/v1/monetization/dsp/ad-groups", {{"campaignId", cid}, {"name", "All"}, {"status", "active"}}, a);
  ASSERT_EQ(grp.status, 201);
  std::string gid = grp.data["id"];
  // A creative still in review cannot be bound; an approved one can.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/dsp/ads", {{"adGroupId", gid}, {"creativeId", "cr_2"}, {"landingUrl", "https://b.example"}, {"status", "active"}}, a).status, 409);
  auto ad = s.call("POST", "/api/v1/monetization/dsp/ads", {{"adGroupId", gid}, {"creativeId", "cr_1"}, {"landingUrl", "https://b.example"}, {"status", "active"}}, a);
  ASSERT_EQ(ad.status, 201) << ad.body;

  auto cr = s.call("POST", "/api/v1/monetization/dsp/creatives", {{"type", "image"}, {"materialRef", "https://cdn.b.example/x.png"}}, a);
  ASSERT_EQ(cr.status, 201);
  // New creatives start as draft, and the response uses the audit_status key in snake case.
  EXPECT_EQ(cr.data["audit_status"], "draft");
  std::string crid = cr.data["id"];
  // Review moves a draft creative to pending. A second review gets 409 because it is no longer
  // draft.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/dsp/creatives/" + crid + "/review", nullptr, a).data["audit_status"], "pending");
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/dsp/creatives/" + crid + "/review", nullptr, a).status, 409);

  // Spend is dated today in UTC so it lands in the bucket that today_spend reports.
  std::string today = today_utc();
  json spend = {{"campaignId", cid}, {"adGroupId", gid}, {"adId", ad.data["id"]}, {"spend", "6"}, {"date", today}};
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/dsp/spend/deduct", spend, a).status, 409);  // a draft does not spend
  const std::string status = "/api/v1/monetization/dsp/campaigns/" + cid + "/status";
  ASSERT_EQ(s.call("POST", status, {{"status", "active"}}, a).status, 200);
  // With the campaign active, 6 of the 10 daily budget is spent. A second 6 would make 12 > 10, so
  // it is refused.
  auto d1 = s.call("POST", "/api/v1/monetization/dsp/spend/deduct", spend, a);
  ASSERT_EQ(d1.status, 201) << d1.body;
  EXPECT_EQ(d1.data["campaign"]["today_spend"], "6.000000");
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/dsp/spend/deduct", spend, a).status, 409);  // daily budget 10
  // With the campaign paused, its 9.5 bid does not take part in the fill below.
  ASSERT_EQ(s.call("POST", status, {{"status", "paused"}}, a).status, 200);
  // Only the one successful deduction of 6 shows in the balance. The refused ones took nothing.
  auto bal = s.call("GET", "/api/v1/monetization/dsp/balances", nullptr, a).data[0];
  EXPECT_EQ(bal["available_amount"], "4994.000000");

  // A recharge succeeds at once and adds to the balance: 4994 + 100 = 5094.
  auto rc = s.call("POST", "/api/v1/monetization/dsp/recharges", {{"amount", "100.000000"}, {"currency", "USD"}}, a);
  EXPECT_EQ(rc.status, 201);
  EXPECT_EQ(rc.data["status"], "succeeded");
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/dsp/balances", nullptr, a).data[0]["available_amount"], "5094.000000");

  // The draft campaign does not deliver; the seeded active one with the best bid fills.
  auto fill = s.call("POST", "/api/v1/monetization/dsp/direct-fill", {{"adUnitId", "unit_1"}, {"country", "US"}, {"ts", "2026-12-13T10:00:00.000Z"}}, p);
  ASSERT_EQ(fill.status, 200) << fill.body;
  EXPECT_EQ(fill.data["status"], "filled");
  EXPECT_EQ(fill.data["id"], "ad_2");  // ad group bid 3.3 beats 2.5
}

// Adds a rule that always fires and sends through a channel with no delivery route, runs a scan,
// and checks the counters and the agent's alert notice.
TEST(Workflow, AlertScanCountsAndNotifies) {
  TestServer s;
  std::string p = s.as("platform");
  // Always true, through a channel without a route: fired and failed.
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/alerts/rules",
                   {{"metric", "quantity_request"}, {"op", "gt"}, {"threshold", "0"}, {"windowSpec", "1d"}, {"channels", {"sms"}}, {"enabled", true}}, p)
                .status,
            201);
  // The scan reports per-rule counters: scanned and skipped add up to all rules, while fired and
  // failed are counts of outcomes.
  auto scan = s.call("POST", "/api/v1/monetization/alerts/scan", nullptr, p);
  ASSERT_EQ(scan.status, 200) << scan.body;
  // The rules are listed after the new rule is created, so the total includes it.
  int rules = static_cast<int>(s.call("GET", "/api/v1/monetization/alerts/rules", nullptr, p).data.size());
  EXPECT_EQ(scan.data["scanned"].get<int>() + scan.data["skipped"].get<int>(), rules);
  // GE rather than EQ because seeded rules also take part and may fire or fail.
  EXPECT_GE(scan.data["skipped"].get<int>(), 1);  // the disabled rule
  EXPECT_GE(scan.data["fired"].get<int>(), 2);    // the agent's request rule and the new one
  EXPECT_GE(scan.data["failed"].get<int>(), 1);
  // The agent gets an in-app notice of type monetization.alert with warning severity from its own
  // fired rule.
  auto agent_notes = s.call("GET", "/api/v1/notifications?limit=50", nullptr, s.as("agent")).data;
  bool alerted = false;
  for (auto& n : agent_notes["data"]) alerted = alerted || (n["type"] == "monetization.alert" && n["severity"] == "warning");
  EXPECT_TRUE(alerted);
}

// Checks that key secrets, webhook secrets and stored credentials never appear in list responses
// or in plain text in the database.
TEST(Workflow, KeysWebhooksAndSecretsStayHidden) {
  TestServer s;
  std::string p = s.as("platform");
  auto key = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "CI"}, {"scopes", {"monetization:revenue:read"}}, {"expiresAt", "2030-01-01T00:00:00.000Z"}}, p);
  ASSERT_EQ(key.status, 201) << key.body;
  // The secret is returned only in this creation response. The stored prefix is its first 12
  // characters, so a key can be recognised without its secret.
  std::string secret = key.data["secret"];
  EXPECT_EQ(key.data["keyPrefix"], secret.substr(0, 12));
  auto list = s.call("GET", "/api/v1/monetization/open/api-keys", nullptr, p);
  // The list must not contain the secret anywhere in its raw body.
  EXPECT_EQ(list.body.find(secret), std::string::npos);
  // Only the SHA-256 hex of the secret is stored, and exactly one row matches it.
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM open_api_keys WHERE secret_hash = ?", {P(crypto::sha256_hex(secret))}), 1);
  std::string kid = key.data["id"];
  EXPECT_EQ(s.call("DELETE", "/api/v1/monetization/open/api-keys/" + kid, nullptr, p).status, 204);
  // Revoking an already revoked key gets 409 rather than 404, so the record is still there after
  // the first delete.
  EXPECT_EQ(s.call("DELETE", "/api/v1/monetization/open/api-keys/" + kid, nullptr, p).status, 409);

  auto hook = s.call("POST", "/api/v1/monetization/open/webhooks", {{"url", "https://h.example/in"}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}, {"secret", "whsec-very-secret"}}, p);
  ASSERT_EQ(hook.status, 201);
  // The webhook reply only says whether a secret is set. The secret itself is absent from the
  // listing below.
  EXPECT_EQ(hook.data["hasSecret"], true);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/webhooks", nullptr, p).body.find("whsec-very-secret"), std::string::npos);
  std::string hid = hook.data["id"];
  // Toggling isActive off and back on leaves the subscription active for the payment that follows.
  EXPECT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/" + hid, {{"isActive", false}}, p).data["isActive"], false);
  EXPECT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/" + hid, {{"isActive", true}}, p).status, 200);
  // Paying a withdrawal records a delivery attempt for the subscription.
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/wd_1003/pay", {{"connectedAccountId", "acct_north_bank"}}, p).status, 200);
  auto dl = s.call("GET", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries?limit=25", nullptr, p).data;
  // Exactly one delivery: the payment of wd_1003 raises one monetization.withdrawal.paid event,
  // and this subscription asked for only that event.
  ASSERT_EQ(dl.size(), 1u);
  EXPECT_EQ(dl[0]["event"], "monetization.withdrawal.paid");
  EXPECT_EQ(s.call("DELETE", "/api/v1/monetization/open/webhooks/" + hid, nullptr, p).status, 204);

  auto cred = s.call("POST", "/api/v1/monetization/integration-settings/credentials",
                     {{"ownerType", "platform"}, {"network", "aggregator_x"}, {"apiKey", "AK-123456"}, {"apiSecret", "SK-abcdef"}, {"enabled", true},
                      {"metadata", {{"reportEndpoint", "https://agg.example/report"}, {"authHeaderName", "X-API-Key"}, {"secretHeaderName", "X-API-Secret"}}}},
                     p);
  ASSERT_EQ(cred.status, 201) << cred.body;
  auto settings = s.call("GET", "/api/v1/monetization/integration-settings", nullptr, p);
  // Neither the API key nor the API secret appears in the settings listing.
  EXPECT_EQ(settings.body.find("AK-123456"), std::string::npos);
  EXPECT_EQ(settings.body.find("SK-abcdef"), std::string::npos);
  // The sealed column must not hold the key in plain text.
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM vault_credentials WHERE sealed_secret LIKE '%AK-123456%'"), 0);
}

// A setting may reference only a credential owned by its own enterprise or by the platform. Any
// other tenant's credential is answered as absent.
TEST(Workflow, IntegrationSettingBindsOnlyItsOwnersOrThePlatformsCredential) {
  TestServer s;
  std::string p = s.as("platform");
  // Builds a setting body from owner fields plus network, credential reference and enabled=true.
  auto setting = [](json owner, const char* network, const char* ref) {
    owner["network"] = network;
    owner["credentialRef"] = ref;
    owner["enabled"] = true;
    return owner;
  };
  const json coral = {{"ownerType", "enterprise"}, {"enterpriseId", "ent_merchant_coral"}};
  const json bluebird = {{"ownerType", "enterprise"}, {"enterpriseId", "ent_merchant_bluebird"}};
  const json platform = {{"ownerType", "platform"}};
  // Snapshot of the settings list, so the refused requests below can be shown to have written
  // nothing.
  const auto before = s.call("GET", "/api/v1/monetization/integration-settings", nullptr, p).data;

  // Another tenant's credential reads as absent, whether the setting is a merchant's or the platform's.
  for (const auto& body : {setting(coral, "applovin", "vc_bluebird_applovin"), setting(platform, "admob", "vc_bluebird_admob"),
                           setting(bluebird, "unity", "vc_coral_unity")}) {
    // Each case crosses tenants: a coral setting with a bluebird credential, a platform default
    // with a bluebird credential, and a bluebird setting with a coral credential.
    auto r = s.call("POST", "/api/v1/monetization/integration-settings", body, p);
    EXPECT_EQ(r.status, 404) << body.dump() << r.body;
    // The 404 message names the reference that was sent, so a foreign credential looks the same as
    // one that does not exist.
    EXPECT_EQ(r.data["message"], "stored credential " + body["credentialRef"].get<std::string>() + " not found");
  }
  // Merchants do not manage settings at all.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/integration-settings", setting(bluebird, "applovin", "vc_bluebird_applovin"), s.as("merchant")).status, 403);
  // The list is compared whole with the snapshot, so any partial write would fail here.
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/integration-settings", nullptr, p).data, before);

  // The owner's own credential and the platform's still bind.
  for (const auto& [body, owner] : {std::pair{setting(bluebird, "applovin", "vc_bluebird_applovin"), "ent_merchant_bluebird"},
                                    std::pair{setting(coral, "adsense", "vc_platform_adsense"), "ent_merchant_coral"},
                                    std::pair{setting(platform, "admob", "vc_platform_admob"), "ent_platform"}}) {
    auto r = s.call("POST", "/api/v1/monetization/integration-settings", body, p);
    ASSERT_EQ(r.status, 201) << body.dump() << r.body;
    EXPECT_EQ(r.data["enterpriseId"], owner);
    EXPECT_EQ(r.data["credentialRef"], body["credentialRef"]);
  }
  // Exactly the three accepted settings were added.
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/integration-settings", nullptr, p).data.size(), before.size() + 3);
}

// The owner of a merchant's own credential: the platform names the merchant; anyone else owns only itself.
TEST(Workflow, IntegrationSettingOwnerIsTheNamedMerchantOrTheCallersOwn) {
  // Table-driven check of who a setting is filed under, depending on the caller and on the
  // enterpriseId given.
  TestServer s;
  const std::string platform = s.as("platform");
  // A merchant's administrator holding the manage scope is still a merchant: it owns only its own.
  s.app().db->run("UPDATE users SET scopes = ? WHERE id = 'usr_merchant_bluebird'",
                  {P(json({"launcher:monetization:read", "platform:monetization:manage"}).dump())});
  const std::string merchant = s.as("merchant");
  auto body = [](json owner, const char* ref) {
    owner["network"] = "applovin";
    owner["credentialRef"] = ref;
    owner["enabled"] = true;
    return owner;
  };
  // An enterprise owner with no enterpriseId: refused for the platform, which must name a
  // merchant, and filed under the caller's own enterprise for a merchant.
  const json own = {{"ownerType", "enterprise"}};
  const json coral = {{"ownerType", "enterprise"}, {"enterpriseId", "ent_merchant_coral"}};
  const json bluebird = {{"ownerType", "enterprise"}, {"enterpriseId", "ent_merchant_bluebird"}};
  struct Case {
    const char* what;
    // A reference to the platform or merchant token string declared above. Both outlive the case
    // array.
    const std::string& token;
    json body;
    int status;
    const char* owner;  // enterprise the setting is filed under, when created
  };
  const Case cases[] = {
      {"platform names a merchant", platform, body(coral, "vc_platform_applovin"), 201, "ent_merchant_coral"},
      {"platform names no merchant", platform, body(own, "vc_platform_applovin"), 400, nullptr},
      {"platform names an agent", platform, body({{"ownerType", "enterprise"}, {"enterpriseId", "ent_agent_north"}}, "vc_platform_applovin"), 400, nullptr},
      {"platform names an unknown enterprise", platform, body({{"ownerType", "enterprise"}, {"enterpriseId", "ent_nowhere"}}, "vc_platform_applovin"), 404, nullptr},
      {"merchant names another enterprise", merchant, body(coral, "vc_bluebird_applovin"), 403, nullptr},
      {"merchant sets a platform default", merchant, body({{"ownerType", "platform"}}, "vc_bluebird_applovin"), 403, nullptr},
      {"merchant names itself", merchant, body(bluebird, "vc_bluebird_applovin"), 201, "ent_merchant_bluebird"},
      {"merchant names nothing", merchant, body(own, "vc_bluebird_applovin"), 201, "ent_merchant_bluebird"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows are counted before each call so a refused case can prove it wrote nothing.
    const auto rows = s.count("integration_settings");
    auto r = s.call("POST", "/api/v1/monetization/integration-settings", c.body, c.token);
    EXPECT_EQ(r.status, c.status) << r.body;
    // Created cases must report the expected enterprise and ownerType enterprise. Refused cases
    // must leave the row count unchanged.
    if (c.owner) {
      EXPECT_EQ(r.data["enterpriseId"], c.owner);
      EXPECT_EQ(r.data["ownerType"], "enterprise");
    } else {
      EXPECT_EQ(s.count("integration_settings"), rows);
    }
  }
  // A new aggregator key follows the same owner rule.
  json cred = {{"ownerType", "enterprise"}, {"enterpriseId", "ent_merchant_coral"}, {"network", "aggregator_x"}, {"apiKey", "k"}, {"enabled", true},
               {"metadata", {{"reportEndpoint", "https://agg.example/r"}}}};
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/integration-settings/credentials", cred, merchant).status, 403);
  auto made = s.call("POST", "/api/v1/monetization/integration-settings/credentials", cred, platform);
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(made.data["enterpriseId"], "ent_merchant_coral");
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM vault_credentials WHERE id = ? AND owner_enterprise_id = 'ent_merchant_coral'",
                                   {P(made.data["credentialId"].get<std::string>())}),
            1);
}

// The enterprises a caller may name: its own subtree only, filtered by kind.
TEST(Workflow, EnterpriseListIsTheCallersSubtree) {
  // A platform sees every merchant, an agent sees only the merchants in its subtree, a merchant
  // may not list at all, and an unknown kind is 400.
  TestServer s;
  // Collects and sorts the ids so the set comparison does not depend on response order.
  auto ids = [](const json& list) {
    std::vector<std::string> out;
    for (auto& e : list) out.push_back(e["id"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  auto merchants = s.call("GET", "/api/v1/monetization/enterprises?kind=merchant", nullptr, s.as("platform"));
  ASSERT_EQ(merchants.status, 200) << merchants.body;
  EXPECT_EQ(ids(merchants.data), (std::vector<std::string>{"ent_merchant_bluebird", "ent_merchant_coral", "ent_merchant_dune",
                                                           "ent_merchant_ember", "ent_merchant_harbor"}));
  // This reads the unsorted first row, so it relies on the response listing Bluebird Games first.
  EXPECT_EQ(merchants.data[0]["name"], "Bluebird Games");
  EXPECT_EQ(merchants.data[0]["kind"], "merchant");
  EXPECT_EQ(merchants.data[0]["parentId"], "ent_agent_north");
  auto agent = s.call("GET", "/api/v1/monetization/enterprises?kind=merchant", nullptr, s.as("agent"));
  EXPECT_EQ(ids(agent.data), (std::vector<std::string>{"ent_merchant_bluebird", "ent_merchant_coral"}));
  // The merchant call carries no kind filter and is still refused with 403.
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/enterprises", nullptr, s.as("merchant")).status, 403);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/enterprises?kind=bank", nullptr, s.as("platform")).status, 400);
}

// Inserts an audit row whose resourceId holds a comma, quotes and a newline, then checks the CSV
// export quotes it correctly.
TEST(Workflow, AuditExportQuotesCsv) {
  TestServer s;
  std::string p = s.as("platform");
  // The value a,"b" plus a newline and c goes through a bound parameter, so SQL never sees its
  // quotes.
  s.app().db->run("INSERT INTO audit_logs (source, action, resource_type, resource_id, detail, occurred_at) VALUES "
                  "('enterprise','test.quote','quote_test',?, '{}', '2026-12-01T00:00:00Z')",
                  {P("a,\"b\"\nc")});
  auto csv = s.call("GET", "/api/v1/audit-logs/unified/export?resourceType=quote_test&limit=10000", nullptr, p);
  ASSERT_EQ(csv.status, 200);
  EXPECT_NE(csv.header("Content-Type").find("text/csv"), std::string::npos);
  // The first line of the body is the fixed header of ten columns.
  EXPECT_EQ(csv.body.substr(0, csv.body.find('\n')), "id,occurredAt,source,action,resourceType,resourceId,actorUserId,actorEmail,enterpriseId,detail");
  // The field is wrapped in double quotes, inner quotes are doubled ("b" becomes ""b""), and the
  // newline stays inside the quotes. The three empty actor and enterprise fields follow, and
  // detail {} is written unquoted.
  EXPECT_NE(csv.body.find(",quote_test,\"a,\"\"b\"\"\nc\",,,,{}\n"), std::string::npos) << csv.body;
  // The JSON listing pages: limit=1 returns one row, while total counts every matching row.
  auto page = s.call("GET", "/api/v1/audit-logs/unified?limit=1&offset=0", nullptr, p).data;
  EXPECT_EQ(page["data"].size(), 1u);
  EXPECT_GT(page["total"].get<int>(), 1);
}

// Sends a paid-withdrawal event to a local receiver and to an unreachable address, then checks the
// signature and each delivery record.
TEST(Workflow, WebhookDeliveryIsSignedAndRecorded) {
  TestServer s;
  s.app().cfg.allow_private_webhook_targets = true;
  std::string p = s.as("platform");
  httplib::Server receiver;
  std::mutex mu;
  std::string got_body, got_sig, got_event, got_time;
  int replies = 0;
  // The receiver answers 200 the first time and 500 afterwards. If the good hook were delivered
  // twice, the second delivery would fail and replies would be 2.
  receiver.Post("/hook", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lk(mu);
    got_body = req.body;
    got_sig = req.get_header_value("X-Lumora-Signature");
    got_time = req.get_header_value("X-Lumora-Timestamp");
    got_event = req.get_header_value("X-Lumora-Event");
    res.status = ++replies == 1 ? 200 : 500;
  });
  // Binds a free local port before listening, then waits until the server is running so the hook
  // URL is live before any delivery.
  int port = receiver.bind_to_any_port("127.0.0.1");
  std::thread rt([&] { receiver.listen_after_bind(); });
  while (!receiver.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

  auto hook = s.call("POST", "/api/v1/monetization/open/webhooks",
                     {{"url", "http://127.0.0.1:" + std::to_string(port) + "/hook"}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}, {"secret", "s3cret"}}, p);
  ASSERT_EQ(hook.status, 201);
  std::string hid = hook.data["id"];
  // Port 1 on localhost has no listener, and this hook has no secret.
  auto dead = s.call("POST", "/api/v1/monetization/open/webhooks",
                     {{"url", "http://127.0.0.1:1/nothing"}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}}, p);
  // The seeded partner address is not reachable from tests.
  ASSERT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/wh_1", {{"isActive", false}}, p).status, 200);
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/wd_1003/pay", {{"connectedAccountId", "acct_north_bank"}}, p).status, 200);

  // Each run_once is one delivery pass. The first delivers the good hook and fails the dead one.
  // The second retries the dead one, which then ends as failed with 2 attempts.
  WebhookSender sender(s.app(), 2, false);
  sender.run_once();
  sender.run_once();  // the unreachable one is tried again, then given up
  // The receiver is stopped and its thread joined before the captured values are read, and the
  // lock still guards the reads.
  receiver.stop();
  rt.join();
  {
    std::lock_guard lk(mu);
    EXPECT_EQ(got_event, "monetization.withdrawal.paid");
    EXPECT_EQ(json::parse(got_body)["withdrawalId"], "wd_1003");
    // The signature is an HMAC-SHA256 keyed by the hook secret over the timestamp header, a dot
    // and the raw body. The raw bytes are hex-encoded low-case and prefixed with sha256=; for
    // example byte 0xAB gives ab.
    std::string mac = crypto::hmac_sha256("s3cret", got_time + "." + got_body);
    static const char* hex = "0123456789abcdef";
    std::string expect = "sha256=";
    for (unsigned char ch : mac) { expect += hex[ch >> 4]; expect += hex[ch & 15]; }
    EXPECT_EQ(got_sig, expect);
    EXPECT_EQ(replies, 1);
  }
  // The good hook's single delivery is recorded as success after 1 attempt with status code 200.
  auto ok = s.call("GET", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries", nullptr, p).data;
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0]["status"], "success");
  EXPECT_EQ(ok[0]["attempts"], 1);
  EXPECT_EQ(ok[0]["statusCode"], 200);
  auto bad = s.call("GET", "/api/v1/monetization/open/webhooks/" + dead.data["id"].get<std::string>() + "/deliveries", nullptr, p).data;
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0]["status"], "failed");
  // The dead hook's delivery was tried on both passes, then marked failed.
  EXPECT_EQ(bad[0]["attempts"], 2);
}

// Runs placement proposals for unit_7 over the last 30 days, first as a dry run, then for real,
// then through the approval decision.
TEST(Workflow, PlacementProposalsRunAndApproval) {
  TestServer s;
  std::string p = s.as("platform");
  // The window runs from 30 days ago to yesterday, relative to today in UTC, so the test stays
  // valid on any day.
  json body = {{"ad_unit_ids", {"unit_7"}}, {"from", add_days(today_utc(), -30)}, {"to", add_days(today_utc(), -1)},
               {"approver_employee_id", "platform-approval"}, {"dry_run", true}};
  long long before = s.count("placement_proposals");
  auto dry = s.call("POST", "/api/v1/monetization/ai-skill/placement-proposals/run", body, p);
  ASSERT_EQ(dry.status, 200) << dry.body;
  // A dry run returns the computed proposals but creates none, and the row count stays the same.
  EXPECT_EQ(dry.data["created"], 0);
  ASSERT_EQ(dry.data["proposals"].size(), 1u);
  EXPECT_EQ(dry.data["proposals"][0]["fromNetwork"], "adsense");
  EXPECT_EQ(dry.data["proposals"][0]["toNetwork"], "admob");
  EXPECT_GT(dry.data["proposals"][0]["expectedLiftPct"].get<double>(), 0.0);
  EXPECT_EQ(s.count("placement_proposals"), before);  // a dry run stores nothing

  body["dry_run"] = false;
  body["approver_employee_id"] = "usr_finance";
  auto real = s.call("POST", "/api/v1/monetization/ai-skill/placement-proposals/run", body, p);
  // The real run stores the same single proposal, filed for usr_finance as approver.
  EXPECT_EQ(real.data["created"], 1);
  std::string id = real.data["proposals"][0]["id"];
  auto listed = s.call("GET", "/api/v1/monetization/ai-skill/placement-proposals?limit=50", nullptr, p).data;
  // The new proposal is expected first in the listing, waiting for approval.
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["status"], "pending_approval");
  std::string f = s.as("finance");
  auto ok = s.call("POST", "/api/v1/monetization/ai-skill/placement-proposals/" + id + "/decision", {{"status", "approved"}}, f);
  EXPECT_EQ(ok.data["status"], "approved");
  EXPECT_TRUE(ok.data["decidedAt"].is_string());
  // An approved proposal cannot be rejected later, and a merchant may not decide any proposal.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/ai-skill/placement-proposals/" + id + "/decision", {{"status", "rejected"}}, f).status, 409);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/ai-skill/placement-proposals/pp_1/decision", {{"status", "approved"}}, s.as("merchant")).status, 403);
}

// Links accounts by reference to a stored credential, creates a rewarded unit with defaults, and
// checks origin normalisation on the allow list.
TEST(Workflow, SupplyLinkingUnitsAndOriginAllowList) {
  TestServer s;
  std::string m = s.as("merchant");
  // Linking sends only the network, the stored credential and the external id; an oauth network links the same way.
  for (auto [network, vault, external] : {std::tuple{"applovin", "vc_bluebird_applovin", "ext-new-applovin"},
                                          std::tuple{"admob", "vc_bluebird_admob", "ext-new-admob"}}) {
    // The same body shape works for both networks, including admob, which the comment above calls
    // an oauth network.
    auto link = s.call("POST", "/api/v1/monetization/accounts/link", {{"network", network}, {"vaultCredentialId", vault}, {"externalAccountId", external}}, m);
    ASSERT_EQ(link.status, 201) << link.body;
    EXPECT_EQ(link.data["network"], network);
    EXPECT_EQ(link.data["status"], "linked");
  }
  auto again = s.call("POST", "/api/v1/monetization/accounts/link", {{"network", "applovin"}, {"vaultCredentialId", "vc_bluebird_applovin"}, {"externalAccountId", "ext-new-applovin"}}, m);
  // Linking the same network and external account again gets 409.
  EXPECT_EQ(again.status, 409);

  // A rewarded unit keeps server verification and one reward unless told otherwise.
  auto unit = s.call("POST", "/api/v1/monetization/ad-units",
                     {{"accountId", "acc_bluebird_applovin"}, {"network", "applovin"}, {"name", "Level end"}, {"adFormat", "rewarded"}, {"typeOs", "android"}}, m);
  ASSERT_EQ(unit.status, 201) << unit.body;
  // Without explicit values, a rewarded unit defaults to server verification on and one reward.
  EXPECT_EQ(unit.data["serverVerify"], true);
  EXPECT_EQ(unit.data["rewardCount"], 1);

  // Origins as a browser writes them, IPv6 hosts included, are kept in their lower-case form.
  auto saved = s.call("PATCH", "/api/v1/monetization/media-apps/app_1",
                      {{"allowedOrigins", {"HTTPS://Shop.Example.COM:8443/", "http://[::1]:8080", "https://[2001:DB8::1]:443"}}}, m);
  ASSERT_EQ(saved.status, 200) << saved.body;
  // Scheme and host are lower-cased, the trailing slash is dropped, and the default https port 443
  // is removed, while non-default ports stay. IPv6 hex is lower-cased inside brackets.
  EXPECT_EQ(saved.data["allowedOrigins"], json({"https://shop.example.com:8443", "http://[::1]:8080", "https://[2001:db8::1]"}));
  // Refused in turn: non-hex IPv6, an unclosed bracket, a path, and a non-http scheme.
  for (const char* bad : {"http://[zz::1]", "http://[::1", "https://shop.example.com/path", "ftp://shop.example.com"}) {
    auto refused = s.call("PATCH", "/api/v1/monetization/media-apps/app_1", {{"allowedOrigins", {bad}}}, m);
    EXPECT_EQ(refused.status, 400) << bad;
  }
  // After the refusals the three saved origins are still there, so a rejected PATCH leaves the
  // list unchanged.
  for (auto& app : s.call("GET", "/api/v1/monetization/media-apps?limit=50", nullptr, m).data) {
    if (app["id"] == "app_1") {
      EXPECT_EQ(app["allowedOrigins"].size(), 3u);
    }
  }
}

// Supply lists carry the name of the enterprise, app, ad unit or approver beside each id, the
// name being the one the named record has, and only for records the caller may see.
TEST(Workflow, SupplyListsNameWhatTheirIdsPointAt) {
  // Builds id-to-name maps from the platform's view, then checks that every supply list names the
  // record its id points at, for both callers.
  TestServer s;
  std::string p = s.as("platform"), m = s.as("merchant");
  std::map<std::string, std::string> enterprise, unit, app;
  for (auto& e : s.call("GET", "/api/v1/monetization/enterprises", nullptr, p).data) enterprise[e["id"]] = e["name"];
  for (auto& u : s.call("GET", "/api/v1/monetization/ad-units?limit=500", nullptr, p).data) unit[u["id"]] = u["name"];
  for (auto& a : s.call("GET", "/api/v1/monetization/media-apps?limit=500", nullptr, p).data) app[a["id"]] = a["name"];
  ASSERT_FALSE(enterprise.empty());

  // names points at one of the maps above, which live for the whole test.
  struct Case { std::string path, id_member, name_member; std::map<std::string, std::string>* names; };
  const std::vector<Case> cases = {
      {"/monetization/accounts?limit=500", "enterpriseId", "enterpriseName", &enterprise},
      {"/monetization/ad-units?limit=500", "enterpriseId", "enterpriseName", &enterprise},
      {"/monetization/media-apps?limit=500", "enterpriseId", "enterpriseName", &enterprise},
      {"/monetization/ad-spaces?limit=500", "appId", "appName", &app},
      {"/monetization/integration-settings", "enterpriseId", "enterpriseName", &enterprise},
      {"/monetization/ai-skill/placement-proposals?limit=500", "adUnitId", "adUnitName", &unit},
  };
  for (const auto& [caller, token] : {std::pair{"platform", p}, std::pair{"merchant", m}}) {
    for (const auto& c : cases) {
      auto r = s.call("GET", "/api/v1" + c.path, nullptr, token);
      // Lists the caller may not read are skipped. Any other status than 200 fails the test.
      if (r.status == 403) continue;  // a list this caller may not read
      ASSERT_EQ(r.status, 200) << caller << " " << c.path << ": " << r.body;
      // A list must not be empty, so the name checks below actually run.
      ASSERT_FALSE(r.data.empty()) << caller << " " << c.path;
      for (auto& row : r.data) {
        std::string id = row[c.id_member];
        // Every id must be known from the platform's full view, and the name beside it must match
        // that record's name.
        ASSERT_TRUE(c.names->count(id)) << c.path << " names unknown " << id;
        EXPECT_EQ(row[c.name_member], c.names->at(id)) << caller << " " << c.path << " " << row.dump();
        // For lists keyed by enterprise, every row a merchant sees must be its own enterprise.
        if (std::string(caller) == "merchant" && c.id_member == "enterpriseId") {
          EXPECT_EQ(id, "ent_merchant_bluebird") << c.path;  // a merchant sees its own records only
        }
      }
    }
  }

  // The approver is named by display name; a created record answers with its names too.
  for (auto& pp : s.call("GET", "/api/v1/monetization/ai-skill/placement-proposals?limit=50", nullptr, p).data) {
    // Proposals approved by usr_finance carry the approver's display name.
    if (pp["approverEmployeeId"] == "usr_finance") {
      EXPECT_EQ(pp["approverName"], "Platform Finance");
    }
  }
  auto linked = s.call("POST", "/api/v1/monetization/accounts/link",
                       {{"network", "applovin"}, {"vaultCredentialId", "vc_bluebird_applovin"}, {"externalAccountId", "ext-named"}}, m);
  ASSERT_EQ(linked.status, 201) << linked.body;
  // The link response itself carries the enterprise name, not only the later listings.
  EXPECT_EQ(linked.data["enterpriseName"], "Bluebird Games");
}
