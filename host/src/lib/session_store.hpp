#pragma once
// The shared session store: one per-user directory whose files every desktop app of
// the product family reads and writes by the same rules (file names, the record's JSON
// format, the lock protocol and the comparison rules are a contract between processes).
//
//   lumora-session.json         the current credential (replaced atomically)
//   lumora-session.lock         empty; only its exclusive lock matters; never deleted
//   lumora-session.logout       explicit sign-out time (decimal ms), no line end
//   lumora-session.audit.jsonl  one compact JSON line per explicit sign-out
//   lumora-session.tmp.<pid>    a new record before it is moved into place
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.hpp"
#include "base/result.hpp"

namespace lumora {

inline constexpr std::string_view kSessionRuntimeDirEnv = "LUMORA_SESSION_RUNTIME_DIR";
inline constexpr std::string_view kSessionFile = "lumora-session.json";
inline constexpr std::string_view kLockFile = "lumora-session.lock";
inline constexpr std::string_view kLogoutMarkerFile = "lumora-session.logout";
inline constexpr std::string_view kAuditFile = "lumora-session.audit.jsonl";
inline constexpr std::string_view kTempFilePrefix = "lumora-session.tmp.";
inline constexpr std::string_view kLegacyIdentity = "__legacy__";

inline constexpr std::chrono::milliseconds kSessionLockTimeout{5000};
inline constexpr std::chrono::milliseconds kSessionLockRetry{50};

inline constexpr std::string_view kErrLockBusy = "session lock busy";
inline constexpr std::string_view kErrChanged = "session changed";
inline constexpr std::string_view kErrIoPrefix = "session io: ";

// The stored record.
struct Session {
    std::uint32_t version = 1;
    std::string access_token;
    std::string refresh_token;
    std::optional<std::string> id_token;
    std::int64_t expires_at = 0;
    std::optional<std::string> org_id;
    std::optional<std::string> user_key;
    std::vector<std::string> scopes;
    std::int64_t updated_at = 0;
    std::string updated_by;

    bool operator==(const Session&) const = default;
};

// What a writer supplies; the store adds `version` and `updatedAt`.
struct SessionFields {
    std::string access_token;
    std::string refresh_token;
    std::optional<std::string> id_token;
    std::int64_t expires_at = 0;
    std::optional<std::string> org_id;
    std::optional<std::string> user_key;
    std::vector<std::string> scopes;
    std::string updated_by;
};

// The writer's expectation of what is stored. Every field is optional; a guard with
// every field absent means "nothing is stored and nobody signed out".
struct SessionWriteGuard {
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> user_key;
    std::optional<std::int64_t> updated_at;
};

// ---- Pure rules (no file access) -------------------------------------------------

// Parses a record. Nothing for syntax errors, duplicate keys, a missing required key
// or a value of the wrong type. Unknown keys are ignored; `null` reads as absent for
// the optional strings only.
std::optional<Session> parse_session_record(std::string_view text);

// The writing format: UTF-8 JSON, two-space indent, keys in the fixed order, absent
// optional strings left out, no trailing line end.
std::string serialize_session_record(const Session& session);

// Who is signed in: the user key when non-empty, else ":" + org id when non-empty,
// else "__legacy__".
std::string identity_key(const Session& session);

// The write guard's verdict against the stored state.
bool write_guard_passes(const SessionWriteGuard& guard, const std::optional<Session>& stored,
                        bool logout_marker_present);

// The no-regression rule: false when the stored record of the same identity is at
// least as fresh, so the new one must not replace it.
bool should_replace_stored(const std::optional<Session>& stored, const Session& next);

// One audit line (with its line feed) for an explicit sign-out.
std::string audit_line(std::int64_t at_ms, std::int64_t pid, std::string_view process);

// Wall-clock milliseconds since the Unix epoch; 0 when the clock reads before 1970.
std::int64_t unix_millis_now();

// ---- The store (file access) -----------------------------------------------------

// Resolved anew on every call: $LUMORA_SESSION_RUNTIME_DIR unchanged when set, else
// <profile>/.lumora/runtime (profile "." when it cannot be determined).
std::filesystem::path session_dir();

// The stored record, or nothing when missing or unreadable. Takes no lock.
std::optional<Session> read_session();

// True when the logout marker exists (any failure to tell counts as absent).
bool logout_marker_exists();

// Guarded (guard given) or unguarded write. Errors: "session lock busy",
// "session changed", "session io: <os text>".
Result<void> write_session(const SessionFields& fields,
                           const std::optional<SessionWriteGuard>& guard);

// Explicit sign-out. Errors: "session lock busy", the bare OS text when the marker
// cannot be written, "session io: <os text>" when the record cannot be deleted.
Result<void> clear_session();

// Takes the cross-process session lock, retrying every 50 ms until `timeout` has
// passed. Nothing means busy. The lock is held until the returned object is destroyed.
std::unique_ptr<os::FileLock> acquire_session_lock(std::chrono::milliseconds timeout);

}  // namespace lumora
