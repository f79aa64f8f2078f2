#pragma once
// The host's own commands, callable by the console through the command bridge, and
// the strict decoding of their arguments (a call with a missing or mistyped argument
// is rejected before the command runs).
//
// Adding a command: one line in the table in commands.cpp (name, handler, whether it
// touches the shared session) and its handler; the console names it in the command
// map of its host calls (a test holds the two lists equal).
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "lib/pending_queue.hpp"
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

// One host command. `run` decodes its own arguments strictly (an unknown key is
// ignored, a missing or mistyped one refused) before doing anything.
struct HostCommand {
    std::string_view name;  // snake_case, as the console calls it
    Result<nlohmann::ordered_json> (*run)(const HostQueues& queues, const nlohmann::json& args);
    // Reads or writes the shared session record: the session watcher re-reads the record
    // after the command, so what the console now knows is its baseline.
    bool touches_session;
};

// Every host command, in one table.
std::span<const HostCommand> host_commands();

// The table entry of `name`, or nothing for a name the host does not have.
const HostCommand* find_host_command(std::string_view name);

bool is_host_command(std::string_view name);
const std::vector<std::string>& host_command_names();

// Runs a host command by name (an unknown name is an error). The results' keys keep
// their documented order (read_session_credential's credential object).
Result<nlohmann::ordered_json> dispatch_host_command_ordered(const HostQueues& queues,
                                                             std::string_view name,
                                                             const nlohmann::json& args);
// The same, as plain JSON.
Result<nlohmann::json> dispatch_host_command(const HostQueues& queues, std::string_view name,
                                             const nlohmann::json& args);

// Runs one command so that nothing it throws can end the host: an exception becomes the
// command's error ("host command <name> failed: <what>").
Result<nlohmann::ordered_json> run_command_guarded(
    std::string_view name, const std::function<Result<nlohmann::ordered_json>()>& command);

}  // namespace lumora
