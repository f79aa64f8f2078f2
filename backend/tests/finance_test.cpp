// Payouts move money once: concurrent and repeated payments, and a rejection that gives the amount back once.
#include <algorithm>
#include <thread>
#include <vector>

#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {
json balance(TestServer& s, const std::string& tok) { return s.call("GET", "/api/v1/monetization/withdrawals/balances", nullptr, tok).data[0]; }
std::int64_t micros_of(const json& v) { return parse_micros(v.get<std::string>(), "test"); }
}  // namespace
// Money moves once: of several payments of one withdrawal sent at the same moment exactly
// one is accepted; paying or rejecting it afterwards is refused and changes no balance.
TEST(Finance, PayingTwiceMovesMoneyOnce) {
  TestServer s;
  std::string m = s.as("merchant"), p = s.as("platform");
  auto req = s.call("POST", "/api/v1/monetization/withdrawals", {{"amount", "40.125"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m);
  ASSERT_EQ(req.status, 201) << req.body;
  std::string id = req.data["id"];
  std::string base = "/api/v1/monetization/withdrawals/" + id;
  ASSERT_EQ(s.call("POST", base + "/decision", {{"status", "approved"}}, p).status, 200);
  json before = balance(s, m);

  std::vector<int> statuses(4, 0);
  std::vector<std::thread> payers;
  for (std::size_t i = 0; i < statuses.size(); ++i)
    payers.emplace_back([&, i] { statuses[i] = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_1"}}, p).status; });
  for (auto& t : payers) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 3);

  json paid = balance(s, m);
  EXPECT_EQ(paid["availableAmount"], before["availableAmount"]);
  EXPECT_EQ(micros_of(paid["pendingAmount"]), micros_of(before["pendingAmount"]) - 40125000);
  EXPECT_EQ(micros_of(paid["withdrawnTotal"]), micros_of(before["withdrawnTotal"]) + 40125000);

  auto again = s.call("POST", base + "/pay", {{"connectedAccountId", "acct_2"}}, p);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.data["message"], "only an approved withdrawal can be paid (now paid)");
  EXPECT_EQ(s.call("POST", base + "/decision", {{"status", "rejected"}}, p).status, 409);
  json after = balance(s, m);
  EXPECT_EQ(after["availableAmount"], paid["availableAmount"]);
  EXPECT_EQ(after["pendingAmount"], paid["pendingAmount"]);
  EXPECT_EQ(after["withdrawnTotal"], paid["withdrawnTotal"]);
  EXPECT_EQ(s.call("GET", "/api/v1/monetization/withdrawals?limit=50", nullptr, m).data[0]["payRef"], "PAY-" + id.substr(id.find('_') + 1));

  // A rejected request gives its amount back, once.
  auto r = s.call("POST", "/api/v1/monetization/withdrawals", {{"amount", "9.5"}, {"currency", "USD"}, {"payeeRole", "merchant"}}, m);
  std::string rbase = "/api/v1/monetization/withdrawals/" + r.data["id"].get<std::string>();
  ASSERT_EQ(s.call("POST", rbase + "/decision", {{"status", "rejected"}}, p).status, 200);
  EXPECT_EQ(s.call("POST", rbase + "/decision", {{"status", "rejected"}}, p).status, 409);
  json restored = balance(s, m);
  EXPECT_EQ(restored["availableAmount"], after["availableAmount"]);
  EXPECT_EQ(restored["pendingAmount"], after["pendingAmount"]);
}
