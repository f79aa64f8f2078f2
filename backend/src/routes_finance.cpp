// Payee balances and the withdrawal state machine. Money leaves only through two people: the
// submitter of an approval names another staff member, who alone decides it, and a payment goes
// to an account registered for the payee.
#include "approvals.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// Wrapped in a capture group so each withdrawal route can read the id back as path argument 1; it
// allows 1 to 64 letters, digits, underscores, dots or hyphens, so no slash can end up in the id.
const std::string kId = R"(([A-Za-z0-9_.-]{1,64}))";

// Builds the API view of one withdrawal row. It runs two more queries per row: one for the newest
// approval and one for the payee's name. When several approvals exist, only the latest by
// created_at is shown, with id breaking ties. The LEFT JOINs keep an approval whose users are
// gone, with null names.
json withdrawal_json(Db& db, const json& r) {
  // The approval's people and the payee are named for the people reading the list; the ids stay for machines.
  auto approval = db.query_one(
      "SELECT a.*, s.display_name AS submitter_name, d.display_name AS approver_name FROM withdrawal_approvals a "
      "LEFT JOIN users s ON s.id = a.submitter_employee_id LEFT JOIN users d ON d.id = a.approver_employee_id "
      "WHERE a.withdrawal_id = ? ORDER BY a.created_at DESC, a.id DESC LIMIT 1",
      {P(r["id"].get<std::string>())});
  // A missing enterprise row gives a null payeeName rather than an error.
  auto payee = db.query_one("SELECT name FROM enterprises WHERE id = ?", {P(r["enterprise_id"].get<std::string>())});
  // Amounts leave as exact decimal text from micros_text, not as raw integer micros, so clients
  // never see the internal unit.
  json j = {{"id", r["id"]}, {"amount", micros_text(r["amount_micros"].get<std::int64_t>())}, {"currency", r["currency"]},
            {"payeeEnterpriseId", r["enterprise_id"]}, {"payeeName", payee ? (*payee)["name"] : json(nullptr)},
            {"payeeRole", r["payee_role"]}, {"status", r["status"]},
            {"requestedAt", r["requested_at"]}, {"approvedAt", r["approved_at"]}, {"decidedAt", r["decided_at"]},
            {"paidAt", r["paid_at"]}, {"payChannel", r["pay_channel"]}, {"payRef", r["pay_ref"]}, {"approval", nullptr}};
  // "approval" stays null when no approval was ever created for this withdrawal.
  if (approval)
    j["approval"] = {{"id", (*approval)["id"]}, {"status", (*approval)["status"]},
                     {"submitterEmployeeId", (*approval)["submitter_employee_id"]},
                     {"submitterName", (*approval)["submitter_name"]}, {"approverEmployeeId", (*approval)["approver_employee_id"]},
                     {"approverName", (*approval)["approver_name"]}, {"createdAt", (*approval)["created_at"]}};
  return j;
}

// The subtree filter bound to the caller's org means a withdrawal outside it gets the same 404 as
// one that does not exist. Every state-changing route below loads through here.
json load_withdrawal(Ctx& c, const std::string& id) {
  auto r = c.db().query_one("SELECT * FROM withdrawals WHERE id = ? AND " + in_subtree("enterprise_id"), {P(id), P(c.me().org_id)});
  if (!r) throw ApiError(404, "withdrawal " + id + " not found");
  return *r;
}

// Any status without its own title, such as "requested", falls back to the generic title.
std::string status_title(const std::string& s) {
  if (s == "approved") return "提现已通过";
  if (s == "rejected") return "提现已拒绝";
  if (s == "cancelled") return "提现已取消";
  if (s == "paid") return "提现已付款";
  return "提现状态已更新";
}

// An amount as people read it in a notification: rounded to cents, thousands grouped, then the
// currency code ("1,130.13 USD"). The exact decimal text stays in the data and the audit detail.
std::string amount_words(std::int64_t micros, const std::string& currency) {
  const bool negative = micros < 0;
  // Negating micros + 1 and then adding 1 gives the magnitude without signed overflow, even for
  // the most negative int64.
  std::uint64_t v = negative ? static_cast<std::uint64_t>(-(micros + 1)) + 1 : static_cast<std::uint64_t>(micros);
  // A cent is 10000 micros, and adding 5000 rounds half up: 4999 micros gives 0 cents, 5000 gives
  // 1 cent, 1130125000 gives 113013.
  const std::uint64_t cents = (v + 5000) / 10000;
  std::string whole = std::to_string(cents / 100);
  // Commas go in from the right so earlier positions stay valid: "1234567" gets one at index 4 and
  // then at index 1, giving "1,234,567".
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const unsigned fraction = static_cast<unsigned>(cents % 100);
  // The minus sign is dropped when the rounded value is zero, so -4000 micros reads "0.00" rather
  // than "-0.00".
  return (negative && cents > 0 ? "-" : "") + whole + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction) + " " + currency;
}

// w is the row as loaded before the update, so its status is the old one; the new status is passed
// separately. A rejection is sent with warning level and every other status with info.
void tell_payee(Ctx& c, const json& w, const std::string& status) {
  std::string amount = amount_words(w["amount_micros"].get<std::int64_t>(), w["currency"].get<std::string>());
  notify_enterprise(c, w["enterprise_id"], status_title(status), "提现 " + w["id"].get<std::string>() + " · " + amount,
                    "finance.withdrawal", "finance", status == "rejected" ? "warning" : "info",
                    json{{"link", "/withdrawal"}, {"withdrawalId", w["id"]}, {"status", status}});
}
}  // namespace

void register_finance_routes(httplib::Server& svr, App& app) {
  // Any of these read or create scopes may list balances.
  route(svr, app, Method::Get, "/monetization/withdrawals/balances", [](Ctx& c) {
    c.require_any({scope::kPlatformRead, scope::kPlatformManage, scope::kPlatformApprove,
                   scope::kWithdrawalRead, scope::kWithdrawalCreate, scope::kSettlementRead});
    const auto& p = c.me();
    // The caller's own balance comes first; agents and the platform then see their subtree.
    auto rows = c.db().query("SELECT b.*, e.name FROM balances b JOIN enterprises e ON e.id = b.enterprise_id WHERE " +
                                 in_subtree("b.enterprise_id") + " ORDER BY (b.enterprise_id = ?) DESC, b.enterprise_id, b.currency LIMIT ?",
                             {P(p.org_id), P(p.org_id), P(limit_param(c, 20, 500))});
    json out = json::array();
    for (auto& r : rows)
      out.push_back({{"enterpriseId", r["enterprise_id"]}, {"enterpriseName", r["name"]}, {"currency", r["currency"]},
                     {"availableAmount", micros_text(r["available_micros"].get<std::int64_t>())},
                     {"pendingAmount", micros_text(r["pending_micros"].get<std::int64_t>())},
                     {"withdrawnTotal", micros_text(r["withdrawn_micros"].get<std::int64_t>())}, {"updatedAt", r["updated_at"]}});
    return out;
  });

  route(svr, app, Method::Get, "/monetization/withdrawals", [](Ctx& c) {
    c.require_any(access::kWithdrawalReaders);
    // Newest first by requested_at within the caller's subtree, with 20 as the default count.
    auto rows = newest_in_subtree(c, {"SELECT * FROM withdrawals", "enterprise_id", "requested_at", 20});
    json out = json::array();
    for (auto& r : rows) out.push_back(withdrawal_json(c.db(), r));
    return out;
  });

  // A request moves money from available to pending at once. For example, available 100 and amount
  // 30 leaves available 70 and pending 30. The money then stays pending until a decision refunds
  // it or a payment moves it to withdrawn.
  route(svr, app, Method::Post, "/monetization/withdrawals", [](Ctx& c) {
    c.require_any({scope::kPlatformManage, scope::kWithdrawalCreate});
    const auto& p = c.me();
    const auto& b = c.body();
    // The amount must arrive as a JSON string so parse_micros reads the exact decimal rather than
    // a float.
    if (!b.contains("amount") || !b["amount"].is_string()) throw ApiError(400, "amount must be a decimal text");
    std::int64_t amount = parse_micros(b["amount"].get<std::string>(), "amount");
    if (amount <= 0) throw ApiError(400, "amount must be above 0");
    std::string currency = req_string(b, "currency", 8);
    std::string role = req_string(b, "payeeRole", 16);
    // The payee role is not free: it must equal the caller's own role.
    if (role != p.role) throw ApiError(403, "payeeRole must be your own role (" + p.role + ")");
    auto bal = c.db().query_one("SELECT * FROM balances WHERE enterprise_id = ? AND currency = ?", {P(p.org_id), P(currency)});
    if (!bal) throw ApiError(404, "no " + currency + " balance for this enterprise");
    // Requesting the whole available amount is allowed; only a larger amount is refused.
    if ((*bal)["available_micros"].get<std::int64_t>() < amount) throw ApiError(409, "Amount exceeds available balance");
    std::string id = new_id("wd"), now = now_iso();
    c.db().run("UPDATE balances SET available_micros = available_micros - ?, pending_micros = pending_micros + ?, updated_at = ? "
               "WHERE enterprise_id = ? AND currency = ?",
               {P(amount), P(amount), P(now), P(p.org_id), P(currency)});
    c.db().run("INSERT INTO withdrawals (id, enterprise_id, payee_role, amount_micros, currency, status, requested_by, requested_at) "
               "VALUES (?,?,?,?,?,'requested',?,?)",
               {P(id), P(p.org_id), P(role), P(amount), P(currency), P(p.user_id), P(now)});
    audit(c, "withdrawal.request", "mon_withdrawals", id, json{{"amount", micros_text(amount)}, {"currency", currency}});
    // The platform enterprise is told so that its staff can start the approval.
    notify_enterprise(c, "ent_platform", "提现待审批", "新的提现申请 " + amount_words(amount, currency), "finance.withdrawal", "finance",
                      "warning", json{{"link", "/withdrawal"}, {"withdrawalId", id}});
    c.status = 201;
    // The row is read back so the reply has the same shape as the list.
    return withdrawal_json(c.db(), *c.db().query_one("SELECT * FROM withdrawals WHERE id = ?", {P(id)}));
  });

  // Creates the approval that must exist before a withdrawal can be approved or rejected. Each
  // check fails with its own status code before anything is written.
  route(svr, app, Method::Post, "/monetization/withdrawals/" + kId + "/approval", [](Ctx& c) {
    c.require_any({scope::kPlatformApprove, scope::kPlatformManage});
    const auto& b = c.body();
    const std::string& me = c.me().user_id;
    json w = load_withdrawal(c, c.path_arg(1));
    auto submitter = opt_string(b, "submitterEmployeeId", 64);
    auto approver = opt_string(b, "approverEmployeeId", 64);
    // Approvals belong only to withdrawals still waiting. At most one may be pending per
    // withdrawal.
    if (w["status"] != "requested") throw ApiError(409, "an approval can only be created for a requested withdrawal (now " + w["status"].get<std::string>() + ")");
    if (c.db().scalar_int("SELECT COUNT(*) FROM withdrawal_approvals WHERE withdrawal_id = ? AND status = 'pending'", {P(c.path_arg(1))}) > 0)
      throw ApiError(409, "this withdrawal already has a pending approval");
    // The submitter is whoever sends this; naming someone else would forge their part.
    if (submitter && *submitter != me)
      throw ApiError(403, "the submitter must be yourself or left empty (" + me + ")");
    // The approver is the only mandatory name; the submitter is always stored as the caller.
    if (!approver) throw ApiError(400, "an approval needs an approver: name the staff member who decides this withdrawal");
    require_approver(c, *approver, "approverEmployeeId");
    // The approver must differ from both the caller and the original requester. A null requester
    // is compared as an empty string.
    require_other_than(*approver, me, "submitter");
    require_other_than(*approver, w["requested_by"].is_string() ? w["requested_by"].get<std::string>() : "", "requester");
    std::string id = new_id("wap");
    c.db().run("INSERT INTO withdrawal_approvals (id, withdrawal_id, submitter_employee_id, approver_employee_id, status, created_at, decided_at) VALUES (?,?,?,?,'pending',?,NULL)",
               {P(id), P(c.path_arg(1)), P(me), P(*approver), P(now_iso())});
    audit(c, "withdrawal.approval_create", "mon_withdrawals", c.path_arg(1), json{{"approvalId", id}, {"approverEmployeeId", *approver}});
    c.status = 201;
    return withdrawal_json(c.db(), *c.db().query_one("SELECT * FROM withdrawals WHERE id = ?", {P(c.path_arg(1))}));
  });

  // Allowed moves are requested to approved, rejected or cancelled, and approved to cancelled
  // only. A rejected, cancelled or paid withdrawal gets 409.
  route(svr, app, Method::Post, "/monetization/withdrawals/" + kId + "/decision", [](Ctx& c) {
    c.require_any({scope::kPlatformApprove, scope::kPlatformManage});
    const auto& b = c.body();
    std::string status = req_string(b, "status", 16);
    if (status != "approved" && status != "rejected" && status != "cancelled")
      throw ApiError(400, "status must be approved, rejected or cancelled");
    json w = load_withdrawal(c, c.path_arg(1));
    std::string from = w["status"];
    bool ok = (from == "requested") || (from == "approved" && status == "cancelled");
    if (!ok) throw ApiError(409, "a " + from + " withdrawal cannot become " + status);
    // Approving or rejecting is the approver's part; cancelling only gives the amount back.
    if (status != "cancelled") {
      // Only a pending approval counts. An approval already decided cannot be used to decide
      // again.
      auto pending = c.db().query_one("SELECT approver_employee_id FROM withdrawal_approvals WHERE withdrawal_id = ? AND status = 'pending'",
                                      {P(c.path_arg(1))});
      if (!pending) throw ApiError(409, "a withdrawal is approved or rejected through its approval: create one first");
      std::string named = (*pending)["approver_employee_id"].is_string() ? (*pending)["approver_employee_id"].get<std::string>() : "";
      // The caller is checked against the approver named in the pending approval. That approver is
      // checked again against the requester in case the approval predates that rule.
      require_named_decider(c, named, "approval");
      require_other_than(named, w["requested_by"].is_string() ? w["requested_by"].get<std::string>() : "", "requester");
    }
    std::string now = now_iso();
    std::int64_t amount = w["amount_micros"];
    // Rejecting or cancelling returns the amount from pending to available. Approving leaves it
    // pending until payment. Cancelling an approved withdrawal also refunds, since it was never
    // paid.
    if (status == "rejected" || status == "cancelled")
      c.db().run("UPDATE balances SET available_micros = available_micros + ?, pending_micros = pending_micros - ?, updated_at = ? "
                 "WHERE enterprise_id = ? AND currency = ?",
                 {P(amount), P(amount), P(now), P(w["enterprise_id"].get<std::string>()), P(w["currency"].get<std::string>())});
    // approved_at is set only on approval. The CASE keeps the earlier time when an approved
    // withdrawal is later cancelled.
    c.db().run("UPDATE withdrawals SET status = ?, decided_at = ?, approved_at = CASE WHEN ? = 'approved' THEN ? ELSE approved_at END WHERE id = ?",
               {P(status), P(now), P(status), P(now), P(c.path_arg(1))});
    // This closes the pending approval with the same outcome. When an approved withdrawal is
    // cancelled there is no pending approval left, and no row changes.
    c.db().run("UPDATE withdrawal_approvals SET status = ?, decided_at = ? WHERE withdrawal_id = ? AND status = 'pending'",
               {P(status), P(now), P(c.path_arg(1))});
    audit(c, status == "approved" ? "withdrawal.approve" : status == "rejected" ? "withdrawal.reject" : "withdrawal.cancel",
          "mon_withdrawals", c.path_arg(1), json{{"from", from}, {"to", status}});
    tell_payee(c, w, status);
    return withdrawal_json(c.db(), *c.db().query_one("SELECT * FROM withdrawals WHERE id = ?", {P(c.path_arg(1))}));
  });

  // Payment is the last step and needs an approved withdrawal, a payer who is not the requester,
  // an approval decided as approved, and an active payout account owned by the payee.
  route(svr, app, Method::Post, "/monetization/withdrawals/" + kId + "/pay", [](Ctx& c) {
    c.require_any({scope::kPlatformApprove, scope::kPlatformManage});
    const auto& b = c.body();
    // The type check gives a clear 400 for a missing or non-string value. The next check covers
    // opt_string returning no value.
    if (!b.contains("connectedAccountId") || !b["connectedAccountId"].is_string())
      throw ApiError(400, "connectedAccountId must be a string");
    auto account = opt_string(b, "connectedAccountId", 128);
    if (!account) throw ApiError(400, "connectedAccountId is required: set the payout account first");
    json w = load_withdrawal(c, c.path_arg(1));
    if (w["status"] != "approved") throw ApiError(409, "only an approved withdrawal can be paid (now " + w["status"].get<std::string>() + ")");
    if (w["requested_by"].is_string() && w["requested_by"] == c.me().user_id)
      throw ApiError(403, "a withdrawal is paid by someone other than its requester");
    if (c.db().scalar_int("SELECT COUNT(*) FROM withdrawal_approvals WHERE withdrawal_id = ? AND status = 'approved'", {P(c.path_arg(1))}) == 0)
      throw ApiError(409, "this withdrawal has no decided approval on record; it cannot be paid");
    std::string payee = w["enterprise_id"];
    // The account must belong to the payee enterprise, not to the caller. The error lists the
    // payee's active account ids, or "none registered", so the caller can pick a valid one.
    if (c.db().scalar_int("SELECT COUNT(*) FROM payout_accounts WHERE id = ? AND enterprise_id = ? AND status = 'active'", {P(*account), P(payee)}) == 0) {
      auto known = c.db().query("SELECT id FROM payout_accounts WHERE enterprise_id = ? AND status = 'active' ORDER BY id", {P(payee)});
      std::string list;
      for (auto& k : known) list += (list.empty() ? "" : ", ") + k["id"].get<std::string>();
      throw ApiError(409, "the payout account is not registered for the payee (" + *account + " for " + payee + "; " +
                              (list.empty() ? std::string("none registered") : "registered: " + list) + ")");
    }
    std::string now = now_iso();
    std::int64_t amount = w["amount_micros"];
    // The reference is the withdrawal id after its first underscore, so "wd_abc" gives "PAY-abc".
    // With no underscore, find returns npos, npos + 1 wraps to 0, and the whole id is kept.
    std::string ref = "PAY-" + c.path_arg(1).substr(c.path_arg(1).find('_') + 1);
    // Paying moves the amount from pending to withdrawn; available was already reduced at request
    // time.
    c.db().run("UPDATE balances SET pending_micros = pending_micros - ?, withdrawn_micros = withdrawn_micros + ?, updated_at = ? "
               "WHERE enterprise_id = ? AND currency = ?",
               {P(amount), P(amount), P(now), P(w["enterprise_id"].get<std::string>()), P(w["currency"].get<std::string>())});
    c.db().run("UPDATE withdrawals SET status = 'paid', paid_at = ?, pay_channel = 'connected_account', pay_ref = ?, connected_account_id = ? WHERE id = ?",
               {P(now), P(ref), P(*account), P(c.path_arg(1))});
    audit(c, "withdrawal.pay", "mon_withdrawals", c.path_arg(1), json{{"payRef", ref}});
    tell_payee(c, w, "paid");
    // Besides the in-app notice, the payee enterprise gets a webhook event carrying the exact
    // amount and the payment reference.
    queue_webhook_event(c, w["enterprise_id"].get<std::string>(), "monetization.withdrawal.paid",
                        json{{"withdrawalId", c.path_arg(1)}, {"amount", micros_text(amount)}, {"currency", w["currency"]}, {"payRef", ref}});
    return withdrawal_json(c.db(), *c.db().query_one("SELECT * FROM withdrawals WHERE id = ?", {P(c.path_arg(1))}));
  });
}

}  // namespace lumora
