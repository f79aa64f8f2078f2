// Money leaves once and only through two people: concurrent and repeated payments, a rejection
// that gives the amount back once, approvals decided by the one staff member they name, payments
// only to the payee's registered account, and AI proposals decided by someone other than their author.
#include <algorithm>
#include <thread>
#include <vector>

#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
// Takes the first row of the caller's withdrawal balances; every balance check in these tests
// compares availableAmount, pendingAmount and withdrawnTotal between two such snapshots.
json balance(TestServer& s, const std::string& tok) { return s.call("GET", "/api/v1/monetization/withdrawals/balances", nullptr, tok).data[0]; }
// Turns a decimal amount string into integer micros so amounts can be added and subtracted
// exactly; at one unit per 1,000,000 micros, "40.125" becomes the 40125000 used below.
std::int64_t micros_of(const json& v) { return parse_micros(v.get<std::string>(), "test"); }
// Base path of the withdrawal API; the tests append "/<id>/approval", "/<id>/decision" and
// "/<id>/pay" to it.
const std::string kW = "/api/v1/monetization/withdrawals";
// A merchant's new request, with an approval by the admin naming the finance approver.
std::string submitted(TestServer& s, const std::string& m, const std::string& p, const std::string& amount) {
  // EXPECT rather than ASSERT is used here because gtest's ASSERT macros return void and cannot
  // appear in a function returning a string, so a failed step still hands back an id, possibly
  // empty.
  auto req = s.call("POST", kW, {{"amount", amount}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m);
  EXPECT_EQ(req.status, 201) << req.body;
  std::string id = req.data["id"];
  // The platform token creates the approval and names usr_finance, so only the finance token can
  // decide it afterwards.
  auto ap = s.call("POST", kW + "/" + id + "/approval", {{"approverEmployeeId", "usr_finance"}}, p);
  EXPECT_EQ(ap.status, 201) << ap.body;
  return id;
}
}  // namespace
// Money moves once: of several payments of one withdrawal sent at the same moment exactly
// one is accepted; paying or rejecting it afterwards is refused and changes no balance.
TEST(Finance, PayingTwiceMovesMoneyOnce) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform"), f = s.as("finance");
  std::string id = submitted(s, m, p, "40.125");
  std::string base = kW + "/" + id;
  // Payment is accepted only once the withdrawal is approved, so the named finance approver
  // decides it first.
  ASSERT_EQ(s.call("POST", base + "/decision", {{"status", "approved"}}, f).status, 200);
  json before = balance(s, m);

  // Slots start at 0, so a thread that never stored a status counts as neither 200 nor 409.
  std::vector<int> statuses(4, 0);
  std::vector<std::thread> payers;
  // Each thread writes only its own slot, taking i by value, so the threads share the server but
  // never the same element of the vector.
  for (std::size_t i = 0; i < statuses.size(); ++i)
    payers.emplace_back([&, i] { statuses[i] = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, f).status; });
  for (auto& t : payers) t.join();
  // Of the four simultaneous payments exactly one succeeds and the other three are refused as
  // conflicts.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 3);

  json paid = balance(s, m);
  // The amount already sat in pending from the request onward, so paying moves 40.125 from pending
  // into withdrawnTotal and leaves available unchanged.
  EXPECT_EQ(paid["availableAmount"], before["availableAmount"]);
  EXPECT_EQ(micros_of(paid["pendingAmount"]), micros_of(before["pendingAmount"]) - 40125000);
  EXPECT_EQ(micros_of(paid["withdrawnTotal"]), micros_of(before["withdrawnTotal"]) + 40125000);

  // A fifth payment after the race is refused, and the message reports the current status, paid.
  auto again = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, f);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.data["message"], "only an approved withdrawal can be paid (now paid)");
  // Rejecting an already paid withdrawal is refused as well, so a rejection can never hand back
  // money that has already left.
  EXPECT_EQ(s.call("POST", base + "/decision", {{"status", "rejected"}}, f).status, 409);
  json after = balance(s, m);
  EXPECT_EQ(after["availableAmount"], paid["availableAmount"]);
  EXPECT_EQ(after["pendingAmount"], paid["pendingAmount"]);
  EXPECT_EQ(after["withdrawnTotal"], paid["withdrawnTotal"]);
  // The pay reference is "PAY-" plus everything after the first underscore of the id, so an id
  // "wd_7" gives "PAY-7"; data[0] is expected to be this withdrawal.
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/withdrawals?limit=50", nullptr, m).data[0]["payRef"], "PAY-" + id.substr(id.find('_') + 1));

  // A rejected request gives its amount back, once.
  std::string rbase = kW + "/" + submitted(s, m, p, "9.5");
  // The second rejection of the same request must fail, so the 9.5 is returned only once.
  ASSERT_EQ(s.call("POST", rbase + "/decision", {{"status", "rejected"}}, f).status, 200);
  EXPECT_EQ(s.call("POST", rbase + "/decision", {{"status", "rejected"}}, f).status, 409);
  json restored = balance(s, m);
  // The comparison is against the balances before this request, because submitting moved 9.5 into
  // pending and the rejection must move it back exactly.
  EXPECT_EQ(restored["availableAmount"], after["availableAmount"]);
  EXPECT_EQ(restored["pendingAmount"], after["pendingAmount"]);
}


// One platform token cannot move money alone: it names another staff member, who alone decides.
TEST(Finance, AnApprovalIsDecidedOnlyByTheOtherPersonItNames) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform"), f = s.as("finance");
  auto req = s.call("POST", kW, {{"amount", "20"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m);
  ASSERT_EQ(req.status, 201) << req.body;
  std::string base = kW + "/" + req.data["id"].get<std::string>();
  json before = balance(s, m);

  // Each refused case names its caller, path and body, together with the exact status and message
  // it must produce.
  struct Case { const char* what; std::string token; std::string path; json body; int status; std::string message; };
  const Case refused[] = {
      {"decide with no approval", f, "/decision", {{"status", "approved"}}, 409, "a withdrawal is approved or rejected through its approval: create one first"},
      {"reject with no approval", f, "/decision", {{"status", "rejected"}}, 409, "a withdrawal is approved or rejected through its approval: create one first"},
      {"no approver", p, "/approval", {{"approverEmployeeId", ""}}, 400, "an approval needs an approver: name the staff member who decides this withdrawal"},
      {"self as approver", p, "/approval", {{"approverEmployeeId", "usr_admin"}}, 409, "the approver must be someone other than the submitter (usr_admin)"},
      {"someone forged as submitter", p, "/approval", {{"submitterEmployeeId", "usr_finance"}, {"approverEmployeeId", "usr_finance"}}, 403,
       "the submitter must be yourself or left empty (usr_admin)"},
      {"a made-up approver", p, "/approval", {{"approverEmployeeId", "emp-cfo-1"}}, 400,
       "the approver must be a staff member of your enterprise who may approve (approverEmployeeId emp-cfo-1)"},
      {"the payee's own user", p, "/approval", {{"approverEmployeeId", "usr_merchant_bluebird"}}, 400,
       "the approver must be a staff member of your enterprise who may approve (approverEmployeeId usr_merchant_bluebird)"},
  };
  // All cases run against the same withdrawal before any approval exists; the check that follows
  // the loop shows that none of them stored anything.
  for (const auto& c : refused) {
    auto r = s.call("POST", base + c.path, c.body, c.token);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.data["message"], c.message) << c.what;
  }
  EXPECT_EQ(s.call("GET", kW + "?limit=1", nullptr, p).data[0]["approval"], nullptr);  // nothing was created

  // The submitter may be named explicitly when it is the caller itself, unlike the forged case
  // above.
  auto created = s.call("POST", base + "/approval", {{"submitterEmployeeId", "usr_admin"}, {"approverEmployeeId", "usr_finance"}}, p);
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(created.data["approval"]["status"], "pending");
  EXPECT_EQ(created.data["approval"]["submitterEmployeeId"], "usr_admin");
  EXPECT_EQ(created.data["approval"]["approverEmployeeId"], "usr_finance");
  // The platform token that created the approval is refused both ways, because it is not the
  // approver named on it.
  for (const char* decision : {"approved", "rejected"}) {
    auto r = s.call("POST", base + "/decision", {{"status", decision}}, p);
    EXPECT_EQ(r.status, 403) << decision;
    EXPECT_EQ(r.data["message"], "only the approver named on the approval may decide it (usr_finance)");
  }
  EXPECT_EQ(s.call("POST", base + "/decision", {{"status", "approved"}}, m).status, 403);  // not staff at all
  // The refused decisions must leave the merchant's balances exactly as they were before.
  json held = balance(s, m);
  EXPECT_EQ(held["availableAmount"], before["availableAmount"]);
  EXPECT_EQ(held["pendingAmount"], before["pendingAmount"]);

  auto ok = s.call("POST", base + "/decision", {{"status", "approved"}}, f);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.data["status"], "approved");
  EXPECT_EQ(ok.data["approval"]["status"], "approved");
  // A repeated approval is refused, and the message is built from the current and the requested
  // status.
  auto twice = s.call("POST", base + "/decision", {{"status", "approved"}}, f);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.data["message"], "a approved withdrawal cannot become approved");
  auto paid = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, f);
  ASSERT_EQ(paid.status, 200) << paid.body;
  EXPECT_EQ(paid.data["status"], "paid");
}

// The platform's own request: its requester can neither be named to approve it nor pay it out.
TEST(Finance, TheRequesterNeitherApprovesNorPays) {
  TestServer s;
  std::string p = s.as("platform"), f = s.as("finance");
  // Here the platform requests a withdrawal for itself, so usr_admin is the requester.
  auto req = s.call("POST", kW, {{"amount", "100"}, {"currency", "USD"}, {"payeeRole", "platform"}}, p);
  ASSERT_EQ(req.status, 201) << req.body;
  std::string base = kW + "/" + req.data["id"].get<std::string>();
  // Even the finance token cannot name the requester as approver; this message says requester,
  // where the merchant case above says submitter.
  auto named_requester = s.call("POST", base + "/approval", {{"approverEmployeeId", "usr_admin"}}, f);
  EXPECT_EQ(named_requester.status, 409);
  EXPECT_EQ(named_requester.data["message"], "the approver must be someone other than the requester (usr_admin)");

  ASSERT_EQ(s.call("POST", base + "/approval", {{"approverEmployeeId", "usr_finance"}}, p).status, 201);
  ASSERT_EQ(s.call("POST", base + "/decision", {{"status", "approved"}}, f).status, 200);
  // An approved withdrawal is still refused to its requester at payment time, so approval and
  // payment need two people.
  auto self_pay = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_platform_bank"}}, p);
  EXPECT_EQ(self_pay.status, 403);
  EXPECT_EQ(self_pay.data["message"], "a withdrawal is paid by someone other than its requester");
  EXPECT_EQ(s.call("POST", base + "/pay", {{"connectedAccountId", "acct_platform_bank"}}, f).status, 200);
}

// A payment goes only to an account registered for the payee; a refused one moves nothing.
TEST(Finance, PaymentsGoOnlyToTheRegisteredAccountOfThePayee) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform"), f = s.as("finance");
  std::string base = kW + "/" + submitted(s, m, p, "15");
  ASSERT_EQ(s.call("POST", base + "/decision", {{"status", "approved"}}, f).status, 200);
  json before = balance(s, m);
  // The refusal message lists the accounts that are registered for the payee, so a caller can see
  // which account would be accepted.
  for (const char* account : {"acct_anything", "acct_coral_bank"}) {  // made up; another payee's
    auto r = s.call("POST", base + "/pay", {{"connectedAccountId", account}}, f);
    EXPECT_EQ(r.status, 409) << account;
    EXPECT_EQ(r.data["message"], std::string("the payout account is not registered for the payee (") + account +
                                     " for ent_merchant_bluebird; registered: acct_bluebird_bank)");
  }
  // Once its row is closed, the account no longer counts as registered, and the message reports
  // none registered.
  s.app().db->run("UPDATE payout_accounts SET status = 'closed' WHERE id = 'acct_bluebird_bank'");
  auto closed = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_bluebird_bank"}}, f);
  EXPECT_EQ(closed.status, 409);
  EXPECT_EQ(closed.data["message"], "the payout account is not registered for the payee (acct_bluebird_bank for ent_merchant_bluebird; none registered)");
  // None of the refused payments moves money, and the withdrawal stays approved.
  json after = balance(s, m);
  EXPECT_EQ(after["pendingAmount"], before["pendingAmount"]);
  EXPECT_EQ(after["withdrawnTotal"], before["withdrawnTotal"]);
  EXPECT_EQ(s.call("GET", kW + "?limit=1", nullptr, p).data[0]["status"], "approved");
}

// A real optimization run names someone other than its author, and only that person decides.
TEST(Approvals, AProposalIsDecidedByItsNamedApproverNotItsAuthor) {
  TestServer s;
  std::string p = s.as("platform"), f = s.as("finance");
  const std::string proposals = "/api/v1/monetization/ai-skill/placement-proposals";
  // A real run over the thirty days ending yesterday for a single ad unit.
  json run = {{"ad_unit_ids", {"unit_7"}}, {"from", add_days(today_utc(), -30)}, {"to", add_days(today_utc(), -1)}, {"dry_run", false}};
  long long stored = s.count("placement_proposals");
  // The author itself is refused with 409, an unknown id and another enterprise's user with 400.
  for (auto [approver, status] : std::vector<std::pair<std::string, int>>{{"usr_admin", 409}, {"platform-approval", 400}, {"usr_merchant_coral", 400}}) {
    run["approver_employee_id"] = approver;
    EXPECT_EQ(s.call("POST", proposals + "/run", run, p).status, status) << approver;
  }
  // Refused runs store no proposal.
  EXPECT_EQ(s.count("placement_proposals"), stored);
  run["approver_employee_id"] = "platform-approval";
  run["dry_run"] = true;
  // A dry run accepts an approver that a real run refuses, since nothing is stored for it to
  // decide.
  EXPECT_EQ(s.call("POST", proposals + "/run", run, p).status, 200);  // a dry run names no one for real

  run["approver_employee_id"] = "usr_finance";
  run["dry_run"] = false;
  auto real = s.call("POST", proposals + "/run", run, p);
  ASSERT_EQ(real.status, 200) << real.body;
  ASSERT_EQ(real.data["created"], 1);
  std::string id = real.data["proposals"][0]["id"];
  // The platform token that ran the optimization is refused, even though it authored the proposal.
  auto by_author = s.call("POST", proposals + "/" + id + "/decision", {{"status", "approved"}}, p);
  EXPECT_EQ(by_author.status, 403);
  EXPECT_EQ(by_author.data["message"], "only the approver named on the proposal may decide it (usr_finance)");
  auto listed = s.call("GET", proposals + "?limit=50", nullptr, f);  // the approver reads what it decides
  ASSERT_EQ(listed.status, 200);
  EXPECT_EQ(listed.data[0]["approverEmployeeId"], "usr_finance");
  auto ok = s.call("POST", proposals + "/" + id + "/decision", {{"status", "approved"}}, f);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.data["status"], "approved");

  // A stored proposal whose author is also its named approver cannot be decided by them.
  s.app().db->run("UPDATE placement_proposals SET created_by = 'usr_finance' WHERE id = 'pp_1'");
  // The check on the author applies to rejecting as well as approving.
  auto own = s.call("POST", proposals + "/pp_1/decision", {{"status", "rejected"}}, f);
  EXPECT_EQ(own.status, 409);
  EXPECT_EQ(own.data["message"], "the approver must be someone other than the run's author (usr_finance)");
}

// The list names the payee and the approval's people beside their ids, and the platform's notice of
// a new request gives the amount as people read it.
TEST(Finance, WithdrawalListNamesPayeeAndApprovalPeople) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform");
  // 1234.5 is chosen so the notice has to show a thousands separator and two decimals.
  std::string id = submitted(s, m, p, "1234.5");
  json row;
  // The row is found by id rather than by position.
  for (auto& r : s.call("GET", kW + "?limit=50", nullptr, p).data)
    if (r["id"] == id) row = r;
  ASSERT_FALSE(row.is_null());
  EXPECT_EQ(row["payeeEnterpriseId"], "ent_merchant_bluebird");
  EXPECT_EQ(row["payeeName"], "Bluebird Games");
  EXPECT_EQ(row["approval"]["submitterEmployeeId"], "usr_admin");
  EXPECT_EQ(row["approval"]["submitterName"], "Platform Admin");
  EXPECT_EQ(row["approval"]["approverName"], "Platform Finance");
  // The notice is matched by its title and by the withdrawal id appearing as a quoted string in
  // its data, so an id that is only a prefix of another id cannot match.
  auto told = s.app().db->query("SELECT n.body FROM notifications n JOIN users u ON u.id = n.user_id "
                                "WHERE u.enterprise_id = 'ent_platform' AND n.title = '提现待审批' AND n.data LIKE ? LIMIT 1",
                                {P("%\"" + id + "\"%")});
  ASSERT_EQ(told.size(), 1u);
  // The amount is written for people: grouped thousands and two decimals.
  EXPECT_EQ(told[0]["body"], "新的提现申请 1,234.50 USD");
}
