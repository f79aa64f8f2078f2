#pragma once
// The host's own commands, callable by the console through the command bridge, and
// the strict decoding of their arguments (a call with a missing or mistyped argument
// is rejected before the command runs).
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/host_api.hpp"
#include "base/result.hpp"
#include "lib/session_store.hpp"

namespace lumora {

inline constexpr const char* kWriteSessionCredential = "write_session_credential";
inline constexpr const char* kReadSessionCredential = "read_session_credential";
inline constexpr const char* kClearSessionCredential = "clear_session_credential";
inline constexpr const char* kTakePendingSsoResults = "take_pending_sso_results";
inline constexpr const char* kTakePendingLauncherHandoffs = "take_pending_launcher_handoffs";

struct WriteCredentialArgs {
    SessionFields fields;
    std::optional<SessionWriteGuard> expected_session;  // none: unguarded write
};

// Decodes the argument object of write_session_credential. The error text names the
// command and the offending key.
Result<WriteCredentialArgs> decode_write_credential_args(const nlohmann::json& args);

// The answer of read_session_credential for a stored record (key order fixed).
nlohmann::ordered_json session_credential_json(const Session& session);

// The answer when no record is stored but the user signed out explicitly.
nlohmann::ordered_json logout_placeholder_json();

// read_session_credential against the store: null, a credential or the placeholder;
// an error when the store cannot be read safely (see load_session).
Result<nlohmann::ordered_json> read_session_credential();

// Runs one command so that nothing it throws can end the host: an exception becomes the
// command's error ("host command <name> failed: <what>").
Result<nlohmann::ordered_json> run_command_guarded(
    std::string_view name, const std::function<Result<nlohmann::ordered_json>()>& command);

}  // namespace lumora
