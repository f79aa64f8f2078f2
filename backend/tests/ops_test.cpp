// Operations: webhook test events and redelivery, which tenants hear of an event, internal addresses
// refused at delivery, reserved example hosts, the audit export's formula guard, the database file's
// access, the seeded data giving the placement dry run something to propose, API-key expiry judged on
// instants, and alert rules that only their own enterprise may change.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "test_support.hpp"
#include "webhook_sender.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// A loopback receiver answering 503 until told otherwise; records the event and path of every request.
struct Receiver {
  httplib::Server svr;
  std::thread thread;
  std::mutex mu;
  int status = 503;
  std::vector<std::string> events, paths;
  int port = 0;
  Receiver() {
    svr.Post(R"(/hook.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lk(mu);
      events.push_back(req.get_header_value("X-Lumora-Event"));
      paths.push_back(req.path);
      res.status = status;
    });
    port = svr.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~Receiver() {
    svr.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/hook"; }
};

long long audits(TestServer& s, const std::string& action, const std::string& resource_id) {
  return s.app().db->scalar_int("SELECT COUNT(*) FROM audit_logs WHERE action = ? AND resource_id = ?", {P(action), P(resource_id)});
}
}  // namespace

TEST(Ops, WebhookTestAndRedeliveryAreQueuedAuditedAndSent) {
  TestServer s;
  s.app().cfg.allow_private_webhook_targets = true;
  std::string p = s.as("platform");
  Receiver receiver;
  // Only the new subscription may receive anything in this test.
  ASSERT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/wh_1", {{"isActive", false}}, p).status, 200);
  auto hook = s.call("POST", "/api/v1/monetization/open/webhooks", {{"url", receiver.url()}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}}, p);
  ASSERT_EQ(hook.status, 201);
  std::string hid = hook.data["id"];

  auto test = s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/test", nullptr, p);
  ASSERT_EQ(test.status, 201) << test.body;
  EXPECT_EQ(test.data["event"], "monetization.webhook.test");
  EXPECT_EQ(test.data["status"], "queued");
  EXPECT_EQ(audits(s, "webhook.test", hid), 1);

  WebhookSender sender(s.app(), 1, false);
  sender.run_once();
  std::string failed_id = test.data["id"];
  auto listed = s.call("GET", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries", nullptr, p).data;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["status"], "failed");
  EXPECT_EQ(listed[0]["statusCode"], 503);

  // Only a failed delivery of this subscription can be sent again; refusals change nothing.
  long long before = s.count("webhook_deliveries");
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/wh_1/deliveries/" + failed_id + "/redeliver", nullptr, p).status, 404);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries/dlv_nope/redeliver", nullptr, p).status, 404);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries/" + failed_id + "/redeliver", nullptr, s.as("merchant")).status, 403);
  EXPECT_EQ(s.count("webhook_deliveries"), before);

  {
    std::lock_guard lk(receiver.mu);
    receiver.status = 200;
  }
  auto again = s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries/" + failed_id + "/redeliver", nullptr, p);
  ASSERT_EQ(again.status, 201) << again.body;
  EXPECT_NE(again.data["id"], failed_id);
  EXPECT_EQ(audits(s, "webhook.redeliver", hid), 1);
  sender.run_once();
  listed = s.call("GET", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries", nullptr, p).data;
  ASSERT_EQ(listed.size(), 2u);
  // Both may carry the same second; find each by its id.
  auto status_of = [&](const json& id) {
    for (auto& d : listed)
      if (d["id"] == id) return d["status"].get<std::string>();
    return std::string("missing");
  };
  EXPECT_EQ(status_of(again.data["id"]), "success");
  EXPECT_EQ(status_of(json(failed_id)), "failed");  // the failed one stays as evidence
  // A delivery that succeeded is not sent again.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries/" + again.data["id"].get<std::string>() + "/redeliver", nullptr, p).status, 409);
  {
    std::lock_guard lk(receiver.mu);
    EXPECT_EQ(receiver.events, (std::vector<std::string>{"monetization.webhook.test", "monetization.webhook.test"}));
  }

  // An inactive subscription gets no test and no redelivery.
  ASSERT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/" + hid, {{"isActive", false}}, p).status, 200);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/test", nullptr, p).status, 409);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/" + hid + "/deliveries/" + failed_id + "/redeliver", nullptr, p).status, 409);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/wh_nope/test", nullptr, p).status, 404);
}

// A paid withdrawal is told to the payee's own subscriptions and its ancestors' (here the platform),
// never to a sibling tenant or to an enterprise below the payee.
TEST(Ops, WebhookEventsReachOnlyTheEnterpriseAndItsAncestors) {
  TestServer s;
  s.app().cfg.allow_private_webhook_targets = true;
  std::string p = s.as("platform");
  Receiver receiver;
  receiver.status = 200;
  ASSERT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/wh_1", {{"isActive", false}}, p).status, 200);
  for (const char* ent : {"ent_platform", "ent_agent_north", "ent_agent_south", "ent_merchant_bluebird", "ent_merchant_dune"})
    s.app().db->run("INSERT INTO webhooks (id, enterprise_id, url, events, is_active, sealed_secret, created_at, updated_at) "
                    "VALUES (?,?,?,'[\"*\"]',1,NULL,'2026-12-01T00:00:00Z','2026-12-01T00:00:00Z')",
                    {P(std::string("wh_t_") + ent), P(ent), P(receiver.url() + "/" + ent)});
  // wd_1003 is the agent North Star's.
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/withdrawals/wd_1003/pay", {{"connectedAccountId", "acct_north_bank"}}, p).status, 200);
  WebhookSender sender(s.app(), 1, false);
  sender.run_once();
  std::lock_guard lk(receiver.mu);
  std::sort(receiver.paths.begin(), receiver.paths.end());
  EXPECT_EQ(receiver.paths, (std::vector<std::string>{"/hook/ent_agent_north", "/hook/ent_platform"}));
  EXPECT_EQ(s.app().db->scalar_int("SELECT COUNT(*) FROM webhook_deliveries WHERE webhook_id LIKE 'wh_t_%'"), 2);
}

// Without the test switch, a target that is (or resolves to) an internal address gets no request;
// the delivery says why instead of showing what answered there.
TEST(Ops, WebhooksToInternalAddressesAreRefusedAtDelivery) {
  TestServer s;
  std::string p = s.as("platform");
  Receiver receiver;
  receiver.status = 200;
  std::string port = std::to_string(receiver.port);
  ASSERT_EQ(s.call("PATCH", "/api/v1/monetization/open/webhooks/wh_1", {{"isActive", false}}, p).status, 200);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1:" + port + "/hook", "refused: target address is loopback (127.0.0.1)"},
      {"http://localhost:" + port + "/hook", "refused: target address is loopback ("},
      {"http://[::1]:" + port + "/hook", "refused: target address is loopback (::1)"},
      {"http://10.0.0.5:" + port + "/hook", "refused: target address is private (10.0.0.5)"},
      {"http://169.254.169.254/latest/meta-data", "refused: target address is a cloud metadata service (169.254.169.254)"},
      {"http://0.0.0.0:" + port + "/hook", "refused: target address is unspecified (0.0.0.0)"},
  };
  std::vector<std::string> hooks;
  for (auto& [url, _] : cases) {
    auto hook = s.call("POST", "/api/v1/monetization/open/webhooks", {{"url", url}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true}}, p);
    ASSERT_EQ(hook.status, 201) << url << " " << hook.body;
    hooks.push_back(hook.data["id"]);
    ASSERT_EQ(s.call("POST", "/api/v1/monetization/open/webhooks/" + hooks.back() + "/test", nullptr, p).status, 201);
  }
  WebhookSender sender(s.app(), 3, false);
  sender.run_once();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto listed = s.call("GET", "/api/v1/monetization/open/webhooks/" + hooks[i] + "/deliveries", nullptr, p).data;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["status"], "failed") << cases[i].first;  // refused once and for all, not retried
    EXPECT_TRUE(listed[0]["statusCode"].is_null()) << cases[i].first;
    EXPECT_EQ(listed[0]["error"].get<std::string>().rfind(cases[i].second, 0), 0u) << listed[0]["error"];
  }
  std::lock_guard lk(receiver.mu);
  EXPECT_TRUE(receiver.paths.empty());
}

TEST(Ops, InternalAddressKinds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.0.1", "loopback"},     {"127.9.9.9", "loopback"},        {"::1", "loopback"},
      {"10.1.2.3", "private"},       {"172.16.0.1", "private"},        {"172.31.255.255", "private"},
      {"192.168.1.1", "private"},    {"100.64.0.1", "private"},        {"fd12::1", "private"},
      {"169.254.1.1", "link-local"}, {"fe80::1", "link-local"},        {"169.254.169.254", "metadata"},
      {"fd00:ec2::254", "metadata"}, {"0.0.0.0", "unspecified"},       {"::", "unspecified"},
      {"224.0.0.1", "multicast"},    {"ff02::1", "multicast"},         {"255.255.255.255", "reserved"},
      {"::ffff:127.0.0.1", "loopback"}, {"::ffff:10.0.0.1", "private"}, {"64:ff9b::a9fe:a9fe", "metadata"},
      {"2002:c0a8:0101::1", "private"}, {"8.8.8.8", ""},                {"172.32.0.1", ""},
      {"2606:4700::1111", ""},       {"::ffff:93.184.216.34", ""},     {"localhost", "invalid"},
      {"64:ff9b::808:808", ""},      {"64:ff9b:1::7f00:1", "loopback"}, {"64:ff9b:1::a00:1", "private"},
      {"64:ff9b:1::a9fe:a9fe", "metadata"}, {"64:ff9b:1::808:808", ""}, {"64:ff9b:1:7f00:1::", "reserved"},
      {"2001:0:4136:e378:8000:63bf:3fff:fdd2", "reserved"}, {"2001::ffff:fffe", "reserved"}, {"2001:4860:4860::8888", ""},
  };
  for (auto& [ip, kind] : cases) EXPECT_EQ(internal_address_kind(ip), kind) << ip;
}

TEST(Ops, ANewKeyAuthenticatesUntilRevoked) {
  TestServer s;
  std::string p = s.as("platform");
  auto key = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "Partner"}, {"scopes", {"monetization:revenue:read"}}}, p);
  ASSERT_EQ(key.status, 201);
  std::string secret = key.data["secret"];
  auto who = s.call("GET", "/api/v1/monetization/open/whoami", nullptr, secret);
  ASSERT_EQ(who.status, 200) << who.body;
  EXPECT_EQ(who.data["keyId"], key.data["id"]);
  EXPECT_EQ(who.data["enterpriseId"], "ent_platform");
  EXPECT_EQ(who.data["scopes"], json::array({"monetization:revenue:read"}));
  EXPECT_EQ(who.body.find(secret), std::string::npos);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/whoami", nullptr, secret + "0").status, 401);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/whoami", nullptr, p).status, 401);  // a user token is no key
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/whoami").status, 401);
  ASSERT_EQ(s.call("DELETE", "/api/v1/monetization/open/api-keys/" + key.data["id"].get<std::string>(), nullptr, p).status, 204);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/whoami", nullptr, secret).status, 401);

  auto old = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "Old"}, {"scopes", {"monetization:revenue:read"}}, {"expiresAt", "2030-01-01T00:00:00Z"}}, p);
  s.app().db->run("UPDATE open_api_keys SET expires_at = '2020-01-01T00:00:00Z' WHERE id = ?", {P(old.data["id"].get<std::string>())});
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/whoami", nullptr, old.data["secret"].get<std::string>()).status, 401);
}

TEST(Ops, ReservedExampleHostsAreNeverContacted) {
  for (const char* host : {"hooks.partner.example", "EXAMPLE", "x.invalid", "a.test", "example.com", "hooks.example.org"})
    EXPECT_TRUE(reserved_example_host(host)) << host;
  for (const char* host : {"127.0.0.1", "localhost", "notexample.com", "example.company", "partner.example.co"})
    EXPECT_FALSE(reserved_example_host(host)) << host;

  TestServer s;
  std::string p = s.as("platform");
  auto test = s.call("POST", "/api/v1/monetization/open/webhooks/wh_1/test", nullptr, p);
  ASSERT_EQ(test.status, 201);
  WebhookSender sender(s.app(), 1, false);
  sender.run_once();
  auto listed = s.call("GET", "/api/v1/monetization/open/webhooks/wh_1/deliveries?limit=1", nullptr, p).data;
  EXPECT_EQ(listed[0]["id"], test.data["id"]);
  EXPECT_EQ(listed[0]["status"], "failed");
  EXPECT_TRUE(listed[0]["statusCode"].is_null());
}

TEST(Ops, AuditExportGuardsFormulaCells) {
  TestServer s;
  std::string p = s.as("platform");
  for (const char* id : {"=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", "\tx", "plain"})
    s.app().db->run("INSERT INTO audit_logs (source, action, resource_type, resource_id, detail, occurred_at) VALUES "
                    "('enterprise','test.formula','formula_test',?, '{}', '2026-12-01T00:00:00Z')",
                    {P(id)});
  auto csv = s.call("GET", "/api/v1/audit-logs/unified/export?resourceType=formula_test", nullptr, p);
  ASSERT_EQ(csv.status, 200);
  for (const char* cell : {",\"'=HYPERLINK(\"\"x\"\")\",", ",'+1,", ",'-2,", ",'@SUM(A1),", ",'\tx,", ",plain,"})
    EXPECT_NE(csv.body.find(cell), std::string::npos) << cell << "\n" << csv.body;
  // The numeric id column is a number, not guarded text.
  std::string line = csv.body.substr(csv.body.find('\n') + 1);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
}

TEST(Ops, SeededReportGivesTheDryRunAProposalForItsFirstUnit) {
  TestServer s;
  std::string p = s.as("platform");
  std::string to = today_utc(), from = add_days(to, -30);
  auto report = s.call("POST", "/api/v1/monetization/reports/query",
                       {{"groupByList", {"ad_unit_id", "network"}}, {"metrics", {"fee_received", "rate_fill", "cpm"}},
                        {"dateRange", {{"from", from}, {"to", to}}}, {"revenueBasis", "estimated"}, {"limit", 20}},
                       p);
  ASSERT_EQ(report.status, 200) << report.body;
  ASSERT_FALSE(report.data["rows"].empty());
  std::string unit = report.data["rows"][0]["ad_unit_id"];
  auto dry = s.call("POST", "/api/v1/monetization/ai-skill/placement-proposals/run",
                    {{"ad_unit_ids", {unit}}, {"from", from}, {"to", to}, {"approver_employee_id", "platform-approval"}, {"dry_run", true}}, p);
  ASSERT_EQ(dry.status, 200) << dry.body;
  EXPECT_GE(dry.data["proposals"].size(), 1u) << dry.body;
}

// The database holds the signing and sealing keys: a new one and its missing folders are for the
// owner only, and an existing file open to others is closed to them.
TEST(Ops, DatabaseFileIsPrivateToItsOwner) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("lumora-db-mode-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  mode_t old = ::umask(022);
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  {
    Db db((root / "a" / "b" / "new.db").string());
    db.exec_script("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    EXPECT_EQ(mode(root / "a"), fs::perms::owner_all);
    EXPECT_EQ(mode(root / "a" / "b"), fs::perms::owner_all);
    EXPECT_EQ(mode(root / "a" / "b" / "new.db"), fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::path shared = root / "shared.db";
  { std::ofstream(shared).flush(); }
  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  { Db db(shared.string()); }
  EXPECT_EQ(mode(shared), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode(root), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);  // an existing folder is left alone
  ::umask(old);
  fs::remove_all(root);
}

TEST(Time, IsoInstantToEpochSeconds) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"2030-01-01T00:00:00Z", 1893456000},
      {"2030-01-01", 1893456000},                    // a date is its midnight, UTC
      {"2030-01-01T00:00", 1893456000},              // no offset: UTC
      {"2030-01-01T14:00:00+14:00", 1893456000},
      {"2029-12-31T14:00:00-10:00", 1893456000},
      {"2030-01-01T05:30:00+0530", 1893456000},
      {"2030-01-01T00:00:00.999Z", 1893456000},      // fractions dropped
      {"2024-02-29T12:00:00Z", 1709208000},
      {"2023-02-29T12:00:00Z", std::nullopt},
      {"2030-01-01T24:00:00Z", std::nullopt},
      {"2030-01-01T10:60:00Z", std::nullopt},
      {"2030-01-01T00:00:00+24:00", std::nullopt},
      {"2030-01-01 00:00:00Z", std::nullopt},
      {"2030-01-01T00:00:00+14", std::nullopt},
      {"next spring", std::nullopt},
      {"", std::nullopt},
  };
  for (auto& [text, want] : cases) EXPECT_EQ(iso_instant_s(text), want) << text;
  EXPECT_EQ(iso_instant_s(iso_from_s(1893456123)), 1893456123);
}

// An expiry written with a far-east or far-west offset is judged by the instant it names: in the key
// list, at whoami, at creation (a lapsed time is refused, a future one is kept in UTC) and for rows
// that were stored with their offset before.
TEST(Ops, KeyExpiryIsJudgedOnTheInstant) {
  TestServer s;
  std::string p = s.as("platform");
  // The instant `delta` seconds from now, as the wall clock `offset_h` hours from UTC reads it.
  auto local_text = [](std::int64_t at, int offset_h) {
    std::string t = iso_from_s(at + offset_h * 3600);
    char off[16];
    std::snprintf(off, sizeof off, "%c%02d:00", offset_h < 0 ? '-' : '+', offset_h < 0 ? -offset_h : offset_h);
    return t.substr(0, t.size() - 1) + off;
  };
  auto status_in_list = [&](const std::string& id) {
    for (auto& k : s.call("GET", "/api/v1/monetization/open/api-keys", nullptr, p).data)
      if (k["id"] == id) return k["status"].get<std::string>();
    return std::string("missing");
  };
  struct Case { int offset_h; std::int64_t delta; bool lapsed; };
  const std::vector<Case> cases = {{14, -3600, true}, {14, 3600, false}, {-10, -3600, true}, {-10, 3600, false}};
  for (const auto& k : cases) {
    std::int64_t at = now_s() + k.delta;
    std::string text = local_text(at, k.offset_h);
    SCOPED_TRACE(text);

    // A row stored earlier, offset and all.
    auto old = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "Old"}, {"scopes", {"monetization:revenue:read"}}}, p);
    ASSERT_EQ(old.status, 201);
    std::string old_id = old.data["id"];
    s.app().db->run("UPDATE open_api_keys SET expires_at = ? WHERE id = ?", {P(text), P(old_id)});
    EXPECT_EQ(status_in_list(old_id), k.lapsed ? "expired" : "active");
    auto who = s.call("GET", "/api/v1/monetization/open/whoami", nullptr, old.data["secret"].get<std::string>());
    EXPECT_EQ(who.status, k.lapsed ? 401 : 200) << who.body;
    if (k.lapsed) {
      EXPECT_EQ(who.data["message"], "API key has expired");
    }

    // The same time sent now.
    long long before = s.count("open_api_keys");
    auto key = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "New"}, {"scopes", {"monetization:revenue:read"}}, {"expiresAt", text}}, p);
    if (k.lapsed) {
      EXPECT_EQ(key.status, 400);
      EXPECT_EQ(key.data["message"], "expiresAt must be in the future");
      EXPECT_EQ(s.count("open_api_keys"), before);
      continue;
    }
    ASSERT_EQ(key.status, 201) << key.body;
    EXPECT_EQ(key.data["expiresAt"], iso_from_s(at));
    EXPECT_EQ(key.data["status"], "active");
    EXPECT_EQ(s.call("GET", "/api/v1/monetization/open/whoami", nullptr, key.data["secret"].get<std::string>()).status, 200);
  }
  auto bad = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "Bad"}, {"scopes", {"monetization:revenue:read"}}, {"expiresAt", "2030-01-01T25:00:00Z"}}, p);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.data["message"], "expiresAt must be an ISO 8601 time");
}

// An agent follows its merchants' rules but cannot change or fire them; the merchant still can.
TEST(Ops, AgentsReadButDoNotChangeOrScanTheirMerchantsAlertRules) {
  TestServer s;
  std::string agent = s.as("agent"), merchant = s.as("merchant");
  auto rule_of = [&](const std::string& token, const std::string& id) {
    for (auto& r : s.call("GET", "/api/v1/monetization/alerts/rules", nullptr, token).data)
      if (r["id"] == id) return r;
    return json();
  };
  // ar_3 is Bluebird's (a merchant under North Star); ar_4 is North Star's own.
  json seen = rule_of(agent, "ar_3");
  ASSERT_FALSE(seen.is_null());
  ASSERT_EQ(seen["enterpriseId"], "ent_merchant_bluebird");
  ASSERT_EQ(seen["enabled"], true);

  json edit = {{"metric", "ctr"}, {"op", "gt"}, {"threshold", "99"}, {"windowSpec", "7d"}, {"channels", {"inapp"}}, {"enabled", false}};
  auto patch = s.call("PATCH", "/api/v1/monetization/alerts/rules/ar_3", edit, agent);
  EXPECT_EQ(patch.status, 403);
  EXPECT_EQ(patch.data["message"], "alert rules of another enterprise are read-only");
  auto off = s.call("POST", "/api/v1/monetization/alerts/rules/ar_3/enabled", {{"enabled", false}}, agent);
  EXPECT_EQ(off.status, 403);
  EXPECT_EQ(off.data["message"], "alert rules of another enterprise are read-only");
  EXPECT_EQ(rule_of(agent, "ar_3"), seen);
  // The platform, too, changes only its own rules (it still scans the whole tree).
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/alerts/rules/ar_4/enabled", {{"enabled", false}}, s.as("platform")).status, 403);
  EXPECT_EQ(rule_of(agent, "ar_4")["enabled"], true);
  // A rule outside the caller's tree stays unknown.
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/alerts/rules/ar_1/enabled", {{"enabled", false}}, agent).status, 404);
  EXPECT_EQ(s.call("PATCH", "/api/v1/monetization/alerts/rules/ar_1", edit, agent).status, 404);

  // The agent's scan judges its own rule (ar_4) only; Bluebird's ar_3 and disabled ar_5 are not its to count.
  long long events_before = s.count("alert_events");
  auto scan = s.call("POST", "/api/v1/monetization/alerts/scan", nullptr, agent);
  ASSERT_EQ(scan.status, 200) << scan.body;
  EXPECT_EQ(scan.data["scanned"].get<int>() + scan.data["skipped"].get<int>(), 1) << scan.body;
  EXPECT_EQ(scan.data["skipped"], 0);
  for (auto& e : scan.data["events"]) EXPECT_EQ(e["ruleId"], "ar_4");
  EXPECT_EQ(s.count("alert_events") - events_before, static_cast<long long>(scan.data["events"].size()));

  // The merchant edits and disables its own rule.
  auto mine = s.call("PATCH", "/api/v1/monetization/alerts/rules/ar_3", edit, merchant);
  ASSERT_EQ(mine.status, 200) << mine.body;
  EXPECT_EQ(mine.data["threshold"], "99");
  EXPECT_EQ(mine.data["enabled"], false);
  EXPECT_EQ(s.call("POST", "/api/v1/monetization/alerts/rules/ar_3/enabled", {{"enabled", true}}, merchant).data["enabled"], true);
}

// The audit list names the actor and the enterprise beside their ids; an alert tells people the
// metric's name, the comparison and the figures rounded, not codes and six-decimal numbers.
TEST(Ops, AuditListAndAlertNoticesNameThingsForPeople) {
  TestServer s;
  std::string p = s.as("platform");
  json rule = {{"metric", "rate_fill"}, {"op", "gte"}, {"threshold", "0"}, {"windowSpec", "7d"}, {"channels", {"inapp"}}, {"enabled", true}};
  ASSERT_EQ(s.call("POST", "/api/v1/monetization/alerts/rules", rule, p).status, 201);

  auto log = s.call("GET", "/api/v1/audit-logs/unified?actorUserId=usr_admin&resourceType=mon_alert_rules&limit=5", nullptr, p);
  ASSERT_EQ(log.status, 200) << log.body;
  ASSERT_EQ(log.data["data"].size(), 1u) << log.body;
  EXPECT_EQ(log.data["total"], 1);
  EXPECT_EQ(log.data["data"][0]["action"], "alert_rule.create");
  EXPECT_EQ(log.data["data"][0]["actorUserId"], "usr_admin");
  EXPECT_EQ(log.data["data"][0]["actorName"], "Platform Admin");
  EXPECT_EQ(log.data["data"][0]["enterpriseName"], "Lumora Platform");

  // One entry by its id (a chart marker links to it); a malformed id is refused, not ignored.
  const std::string id = log.data["data"][0]["id"];
  auto one = s.call("GET", "/api/v1/audit-logs/unified?id=" + id, nullptr, p);
  ASSERT_EQ(one.status, 200) << one.body << " id=" << id;
  ASSERT_EQ(one.data["data"].size(), 1u) << one.body;
  EXPECT_EQ(one.data["data"][0]["id"], id);
  for (const char* bad : {"7x", "-1", "abc", "1234567890123456789"})
    EXPECT_EQ(s.call("GET", std::string("/api/v1/audit-logs/unified?id=") + bad, nullptr, p).status, 400) << bad;

  auto scan = s.call("POST", "/api/v1/monetization/alerts/scan", nullptr, p);
  ASSERT_EQ(scan.status, 200) << scan.body;
  auto told = s.app().db->query("SELECT n.title, n.body FROM notifications n JOIN users u ON u.id = n.user_id "
                                "WHERE u.id = 'usr_admin' AND n.type = 'monetization.alert' AND n.title = '预警：填充率'");
  ASSERT_FALSE(told.empty()) << scan.body;
  const std::string body = told[0]["body"];
  EXPECT_TRUE(std::regex_match(body, std::regex("^近 7 天填充率为 \\d{1,3}\\.\\d{2} %，不低于阈值 0\\.00 %$"))) << body;
}
