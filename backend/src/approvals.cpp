/*
 * Checks the separation-of-duties rules for a named approver. require_approver looks the person up
 * in the users table, require_other_than compares two ids, and require_named_decider compares the
 * caller's own id; each throws an ApiError on failure and otherwise returns nothing.
 */
#include "approvals.hpp"

#include <algorithm>

#include "validation.hpp"

namespace lumora {

void require_approver(Ctx& c, const std::string& approver, const std::string& field) {
  // Only the caller's own enterprise matches, not its subtree; an inactive account or one with
  // product access off yields no row and is refused.
  auto u = c.db().query_one("SELECT scopes FROM users WHERE id = ? AND enterprise_id = ? AND status = 'active' AND product_access = 1",
                            {P(approver), P(c.me().org_id)});
  bool may_approve = false;
  if (u) {
    json scopes = parse_json_text((*u)["scopes"].get<std::string>(), json::array());
    may_approve = scopes.is_array() && std::find(scopes.begin(), scopes.end(), std::string(scope::kPlatformApprove)) != scopes.end();
  }
  if (!may_approve)
    throw ApiError(400, "the approver must be a staff member of your enterprise who may approve (" + field + " " + approver + ")");
}

void require_other_than(const std::string& approver, const std::string& other, const std::string& role) {
  // An empty `other`, for an item with nobody recorded in that role, never conflicts.
  if (!other.empty() && approver == other) throw ApiError(409, "the approver must be someone other than the " + role + " (" + other + ")");
}

void require_named_decider(Ctx& c, const std::string& named_approver, const std::string& what) {
  if (c.me().user_id != named_approver)
    throw ApiError(403, "only the approver named on the " + what + " may decide it (" + named_approver + ")");
}

}  // namespace lumora
