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
#include <cstddef>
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
// A record is a few kilobytes of tokens; anything larger is not read into memory.
inline constexpr std::size_t kMaxSessionRecordBytes = 1 << 20;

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

// Nothing is read from or written to the session folder unless it is trusted: when it
// exists it must belong to the user and be writable by nobody else. The error
// ("session io: untrusted session folder <dir>: <what is wrong>") names the folder.
Result<void> check_session_dir(const std::filesystem::path& dir);

// The stored record; nothing when missing or unreadable (broken JSON, not a regular file,
// too large). Errors: an untrusted folder, or a symbolic link in place of the record
// ("session io: <file> is a symbolic link (not followed)"). Takes no lock.
Result<std::optional<Session>> load_session();

// load_session() with every error read as "nothing stored" (for the watcher and tests).
std::optional<Session> read_session();

// True when the logout marker exists in a trusted folder (any failure to tell counts as
// absent).
bool logout_marker_exists();

// Guarded (guard given) or unguarded write. Errors: "session lock busy",
// "session changed", "session io: <os text or what is wrong with the folder>".
Result<void> write_session(const SessionFields& fields,
                           const std::optional<SessionWriteGuard>& guard);

// Explicit sign-out. Errors: "session lock busy", "session io: untrusted session folder
// ...", the bare OS text when the marker cannot be written, "session io: <os text>" when
// the record cannot be deleted.
Result<void> clear_session();

// Creates the session folder when missing, checks that it is trusted and takes the
// cross-process session lock, retrying every 50 ms until `timeout` has passed. Errors:
// "session lock busy", "session io: ..." (untrusted folder, the folder cannot be created,
// the lock file cannot be opened — a symbolic link in its place among them; these fail
// at once). The lock is held until the returned object is destroyed.
Result<std::unique_ptr<os::FileLock>> acquire_session_lock(std::chrono::milliseconds timeout);

}  // namespace lumora
