/*
 * Decodes, runs and lists the host's commands. A fixed table pairs each name with its handler;
 * dispatch finds the entry by a linear search and runs the handler inside run_command_guarded, so
 * an exception becomes an ordinary error. Handlers check their arguments with Decoder, whose
 * errors all start with "invalid arguments for <command>:", before touching the session store or
 * the pending queues. Credential reads answer with ordered JSON in a fixed key order: a stored
 * session, a logged-out placeholder or null.
 */
#include "lib/commands.hpp"

#include <exception>
#include <limits>
#include <string>

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The key is wrapped as is, with no escaping of quotes inside it.
std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Decoding context: every error names the command.
class Decoder {
public:
    explicit Decoder(std::string_view command) : command_(command) {}

    Error error(const std::string& what) const {
        return fail("invalid arguments for " + std::string(command_) + ": " + what);
    }

    Result<std::string> required_string(const json& object, const char* key,
                                        std::string_view label) const {
        auto it = object.find(key);
        // The label can differ from the key: nested keys are reported by their full path, such as
        // "expectedSession.accessToken".
        if (it == object.end()) return error("missing required key " + quoted(label));
        if (!it->is_string()) return error(quoted(label) + " must be a string");
        return it->get<std::string>();
    }

    Result<std::optional<std::string>> optional_string(const json& object, const char* key,
                                                       std::string_view label) const {
        auto it = object.find(key);
        // A missing key and an explicit null both decode as an empty optional.
        if (it == object.end() || it->is_null()) return std::optional<std::string>{};
        if (!it->is_string()) return error(quoted(label) + " must be a string or null");
        return std::optional<std::string>(it->get<std::string>());
    }

    // A signed 64-bit integer; a number with a fraction (or written as one) is refused.
    Result<std::int64_t> integer(const json& value, std::string_view label,
                                 bool null_allowed) const {
        // null_allowed only changes the wording; the callers skip null values before calling, so
        // null still fails here.
        std::string kind = null_allowed ? " must be an integer or null" : " must be an integer";
        // This is false for a number written with a fraction such as 5.0, so that is refused even
        // though its value is whole.
        if (!value.is_number_integer()) return error(quoted(label) + kind);
        // Without this check, an unsigned value above the int64 maximum, such as
        // 9223372036854775808, would be read through get<int64_t> as a wrapped value instead of
        // being refused.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return error(quoted(label) + " is out of range for a signed 64-bit integer");
        }
        return value.get<std::int64_t>();
    }

private:
    // A view only: the command name it points to must outlive the Decoder, as the constant names
    // and the caller's name here do.
    std::string_view command_;
};

Result<SessionWriteGuard> decode_guard(const Decoder& d, const json& object) {
    SessionWriteGuard guard;
    auto access = d.optional_string(object, "accessToken", "expectedSession.accessToken");
    // Each field returns on its first error, so the first bad key in this order is the one
    // reported.
    if (!access) return Error{access.error()};
    guard.access_token = access.value();
    auto refresh = d.optional_string(object, "refreshToken", "expectedSession.refreshToken");
    if (!refresh) return Error{refresh.error()};
    guard.refresh_token = refresh.value();
    auto user = d.optional_string(object, "userKey", "expectedSession.userKey");
    if (!user) return Error{user.error()};
    guard.user_key = user.value();
    // An absent or null updatedAt leaves the guard's default.
    if (auto it = object.find("updatedAt"); it != object.end() && !it->is_null()) {
        auto updated = d.integer(*it, "expectedSession.updatedAt", true);
        if (!updated) return Error{updated.error()};
        guard.updated_at = updated.value();
    }
    return guard;
}

ordered_json nullable(const std::optional<std::string>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

Result<ordered_json> no_arguments(std::string_view name, const json& args) {
    // Null and any object (its keys ignored) are accepted; an array, string or number is refused.
    if (!args.is_null() && !args.is_object()) {
        return Decoder(name).error("expected an object of named arguments");
    }
    return ordered_json(nullptr);
}

ordered_json string_list(std::vector<std::string> items) {
    ordered_json out = ordered_json::array();
    for (auto& item : items) out.push_back(std::move(item));
    return out;
}

}  // namespace

Result<WriteCredentialArgs> decode_write_credential_args(const json& args) {
    Decoder d(kWriteSessionCredential);
    // Unlike the no-argument commands, null arguments are refused here.
    if (!args.is_object()) return d.error("expected an object of named arguments");
    WriteCredentialArgs out;
    SessionFields& f = out.fields;

    auto access = d.required_string(args, "accessToken", "accessToken");
    if (!access) return Error{access.error()};
    f.access_token = access.value();
    auto refresh = d.required_string(args, "refreshToken", "refreshToken");
    if (!refresh) return Error{refresh.error()};
    f.refresh_token = refresh.value();
    auto id = d.optional_string(args, "idToken", "idToken");
    if (!id) return Error{id.error()};
    f.id_token = id.value();

    auto expires = args.find("expiresAt");
    // A null expiresAt is not skipped; it fails in integer as "must be an integer".
    if (expires == args.end()) return d.error("missing required key \"expiresAt\"");
    auto expires_at = d.integer(*expires, "expiresAt", false);
    if (!expires_at) return Error{expires_at.error()};
    f.expires_at = expires_at.value();

    auto org = d.optional_string(args, "orgId", "orgId");
    if (!org) return Error{org.error()};
    f.org_id = org.value();
    auto user = d.optional_string(args, "userKey", "userKey");
    if (!user) return Error{user.error()};
    f.user_key = user.value();

    auto scopes = args.find("scopes");
    if (scopes == args.end()) return d.error("missing required key \"scopes\"");
    if (!scopes->is_array()) return d.error("\"scopes\" must be an array of strings");
    for (const auto& scope : *scopes) {
        // One non-string element rejects the whole call; an empty array is accepted.
        if (!scope.is_string()) return d.error("\"scopes\" must be an array of strings");
        f.scopes.push_back(scope.get<std::string>());
    }

    auto by = d.required_string(args, "updatedBy", "updatedBy");
    if (!by) return Error{by.error()};
    f.updated_by = by.value();

    // Absent or null leaves expected_session empty, which makes the write unguarded.
    if (auto guard = args.find("expectedSession"); guard != args.end() && !guard->is_null()) {
        if (!guard->is_object()) return d.error("\"expectedSession\" must be an object or null");
        auto decoded = decode_guard(d, *guard);
        if (!decoded) return Error{decoded.error()};
        out.expected_session = decoded.value();
    }
    return out;
}

ordered_json session_credential_json(const Session& s) {
    ordered_json out;
    out["loggedOut"] = false;
    out["accessToken"] = s.access_token;
    out["refreshToken"] = s.refresh_token;
    out["idToken"] = nullable(s.id_token);
    out["expiresAt"] = s.expires_at;
    out["orgId"] = nullable(s.org_id);
    out["userKey"] = identity_key(s);
    out["scopes"] = string_list(s.scopes);
    out["updatedBy"] = s.updated_by;
    out["updatedAt"] = s.updated_at;
    return out;
}

// Same keys in the same order as session_credential_json, with loggedOut true and empty or zero
// values, so readers can parse both shapes alike.
ordered_json logout_placeholder_json() {
    ordered_json out;
    out["loggedOut"] = true;
    out["accessToken"] = "";
    out["refreshToken"] = "";
    out["idToken"] = nullptr;
    out["expiresAt"] = 0;
    out["orgId"] = nullptr;
    out["userKey"] = "";
    out["scopes"] = ordered_json::array();
    out["updatedBy"] = "logout";
    out["updatedAt"] = 0;
    return out;
}

// A stored record wins over the logout marker; with neither, the answer is null.
Result<ordered_json> read_session_credential() {
    auto loaded = load_session();
    if (!loaded) return Error{loaded.error()};
    if (loaded.value()) return session_credential_json(*loaded.value());
    if (logout_marker_exists()) return logout_placeholder_json();
    return ordered_json(nullptr);
}

Result<ordered_json> run_command_guarded(std::string_view name,
                                         const std::function<Result<ordered_json>()>& command) {
    // Built before the try so that both catch branches can use it.
    const std::string failed = "host command " + std::string(name) + " failed";
    try {
        return command();
    } catch (const std::exception& e) {
        return fail(failed + ": " + e.what());
    } catch (...) {
        return fail(failed);
    }
}

namespace {

Result<ordered_json> write_session_credential_command(const HostQueues&, const json& args) {
    auto decoded = decode_write_credential_args(args);
    if (!decoded) return Error{decoded.error()};
    auto written = write_session(decoded.value().fields, decoded.value().expected_session);
    if (!written) return Error{written.error()};
    return ordered_json(nullptr);
}

Result<ordered_json> read_session_credential_command(const HostQueues&, const json& args) {
    if (auto checked = no_arguments(kReadSessionCredential, args); !checked) return checked;
    return read_session_credential();
}

Result<ordered_json> clear_session_credential_command(const HostQueues&, const json& args) {
    if (auto checked = no_arguments(kClearSessionCredential, args); !checked) return checked;
    auto cleared = clear_session();
    if (!cleared) return Error{cleared.error()};
    return ordered_json(nullptr);
}

Result<ordered_json> take_pending_sso_results_command(const HostQueues& queues, const json& args) {
    if (auto checked = no_arguments(kTakePendingSsoResults, args); !checked) return checked;
    // The items come back as a JSON array of strings, in the order take_all returns them.
    return string_list(queues.sso.queue->take_all());
}

Result<ordered_json> take_pending_launcher_handoffs_command(const HostQueues& queues, const json& args) {
    if (auto checked = no_arguments(kTakePendingLauncherHandoffs, args); !checked) return checked;
    return string_list(queues.handoffs.queue->take_all());
}

// The third field is touches_session: the three credential commands read or write the session
// record, and the two queue commands do not.
constexpr HostCommand kHostCommands[] = {
    {kWriteSessionCredential, write_session_credential_command, true},
    {kReadSessionCredential, read_session_credential_command, true},
    {kClearSessionCredential, clear_session_credential_command, true},
    {kTakePendingSsoResults, take_pending_sso_results_command, false},
    {kTakePendingLauncherHandoffs, take_pending_launcher_handoffs_command, false},
};

}  // namespace

// A span over the static table, valid for the whole run of the program.
std::span<const HostCommand> host_commands() { return kHostCommands; }

const HostCommand* find_host_command(std::string_view name) {
    for (const auto& command : kHostCommands) {
        // An exact, case-sensitive comparison of the contents.
        if (command.name == name) return &command;
    }
    return nullptr;
}

bool is_host_command(std::string_view name) { return find_host_command(name) != nullptr; }

const std::vector<std::string>& host_command_names() {
    // Built once, on the first call (C++ makes that static initialisation thread-safe), in table
    // order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& command : kHostCommands) out.emplace_back(command.name);
        return out;
    }();
    return names;
}

Result<ordered_json> dispatch_host_command_ordered(const HostQueues& queues,
                                                   std::string_view name, const json& args) {
    const HostCommand* command = find_host_command(name);
    if (!command) return fail("unknown host command: " + std::string(name));
    // The lambda captures by reference, which is valid because run_command_guarded calls it before
    // returning.
    return run_command_guarded(name, [&] { return command->run(queues, args); });
}

Result<json> dispatch_host_command(const HostQueues& queues, std::string_view name,
                                   const json& args) {
    auto result = dispatch_host_command_ordered(queues, name, args);
    if (!result) return Error{result.error()};
    // Plain json keeps object keys sorted, so the documented key order is lost in this conversion.
    return json(result.value());
}

}  // namespace lumora
