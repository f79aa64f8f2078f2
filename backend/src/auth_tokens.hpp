#pragma once
#include <string>

#include "context.hpp"

namespace lumora {
// Issues an access token and a stored (hashed) refresh token; answers the sign-in body.
// Both belong to `session_id` (a refresh keeps its sign-in's); empty starts a new sign-in.
nlohmann::json issue_tokens(App& app, const std::string& user_id, const std::string& org_id, std::string session_id = "");
// A one-time ticket ("sso" or "handoff"); only its hash is stored.
std::string issue_ticket(Db& db, const std::string& kind, const std::string& user_id, std::int64_t ttl_s);
// Finds a user by id, or by user name (a name shared by several accounts needs the company).
std::optional<nlohmann::json> find_user_for_cli(Db& db, const std::string& name, const std::string& company);
}  // namespace lumora
