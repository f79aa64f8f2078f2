#pragma once
// Separation of duties for decisions on money and on AI proposals: the person named to decide
// is a staff member of the caller's enterprise with the approve right, is never the person who
// asked for the thing or submitted it, and is the only one who may decide it.
//
// A staff member's employee id is their user id (as in the audit trail's actor).
#include <string>

#include "context.hpp"

namespace lumora {

// 400 unless `approver` names an active user of the caller's enterprise who holds the approve
// right; `field` is the request field the id came from, for the message.
void require_approver(Ctx& c, const std::string& approver, const std::string& field);

// 409 when the named approver is also `other` (the requester, submitter or author), described by `role`.
void require_other_than(const std::string& approver, const std::string& other, const std::string& role);

// 403 unless the caller is the approver named on the item being decided.
void require_named_decider(Ctx& c, const std::string& named_approver, const std::string& what);

}  // namespace lumora
