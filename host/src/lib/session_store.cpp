/*
 * Reads, checks and writes the session record shared between processes, plus its sign-out marker
 * and audit log, under a file lock. The pure rules (parse, serialize, identity key, write guard,
 * no-regression) carry no file access and are used by the store functions below. write_session
 * takes the lock, loads the record from the same folder, tests the guard against it and the
 * marker, then store_record writes a temp file and moves it over the record. clear_session writes
 * the marker, deletes the record and appends an audit line. Every store function resolves the
 * folder anew and stops unless check_session_dir accepts it.
 */
#include "lib/session_store.hpp"

#include <cerrno>
#include <system_error>
#include <iterator>
#include <limits>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// ---- Reading ------------------------------------------------------------------------

bool read_i64(const json& value, std::int64_t& out) {
    if (!value.is_number_integer()) return false;  // floats (even 5.0) are not integers
    // Unsigned values above the int64 maximum are refused rather than wrapped, so
    // 9223372036854775808 fails instead of turning negative.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    out = value.get<std::int64_t>();
    return true;
}

bool read_u32(const json& value, std::uint32_t& out) {
    // Only unsigned values pass: the parser stores a non-negative integer as unsigned, so a
    // version of -1 is signed and refused, and 4294967296 is too large for 32 bits.
    if (!value.is_number_unsigned()) return false;
    auto u = value.get<std::uint64_t>();
    if (u > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(u);
    return true;
}

// A missing key and any non-string value, null included, both fail; the caller then drops the
// whole record.
bool read_required_string(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Absent and null both read as "none"; any other non-string makes the record unreadable.
bool read_optional_string(const json& object, const char* key, std::optional<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Adds the "session io: " prefix; store_record returns bare OS text and relies on its caller to
// add it.
Error io_error(const std::string& what) { return fail(std::string(kErrIoPrefix) + what); }

// An absent optional leaves the key out of the output entirely instead of writing null.
void put_optional(ordered_json& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}

}  // namespace

// ---- Pure rules -------------------------------------------------------------------------

std::optional<Session> parse_session_record(std::string_view text) {
    // The parser keeps the last of duplicate keys; the format treats any duplicate as
    // a broken record, so track the keys of every open object while parsing.
    std::vector<std::set<std::string>> open_objects;
    bool duplicate = false;
    // Always returns true, so nothing is filtered from the result. Each object has its own key
    // set: {"a":{"x":1},"b":{"x":2}} is accepted, while {"a":1,"a":2} fails the second insert and
    // sets duplicate.
    auto track = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: open_objects.emplace_back(); break;
            case json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case json::parse_event_t::key:
                if (!open_objects.empty() &&
                    !open_objects.back().insert(parsed.get<std::string>()).second) {
                    duplicate = true;
                }
                break;
            default: break;
        }
        return true;
    };
    // With exceptions off, broken syntax yields a discarded value that is checked next.
    json doc = json::parse(text.begin(), text.end(), track, /*allow_exceptions=*/false);
    if (duplicate || doc.is_discarded() || !doc.is_object()) return std::nullopt;

    Session s;
    auto version = doc.find("version");
    // Fields are read in a fixed order and the first failure ends the parse; unknown keys are
    // never looked at.
    if (version == doc.end() || !read_u32(*version, s.version)) return std::nullopt;
    if (!read_required_string(doc, "accessToken", s.access_token)) return std::nullopt;
    if (!read_required_string(doc, "refreshToken", s.refresh_token)) return std::nullopt;
    if (!read_optional_string(doc, "idToken", s.id_token)) return std::nullopt;
    auto expires = doc.find("expiresAt");
    if (expires == doc.end() || !read_i64(*expires, s.expires_at)) return std::nullopt;
    if (!read_optional_string(doc, "orgId", s.org_id)) return std::nullopt;
    if (!read_optional_string(doc, "userKey", s.user_key)) return std::nullopt;
    // Scopes are optional: absent leaves the list empty, but a non-array or any non-string element
    // fails the record.
    if (auto scopes = doc.find("scopes"); scopes != doc.end()) {
        if (!scopes->is_array()) return std::nullopt;
        for (const auto& scope : *scopes) {
            if (!scope.is_string()) return std::nullopt;
            s.scopes.push_back(scope.get<std::string>());
        }
    }
    auto updated = doc.find("updatedAt");
    if (updated == doc.end() || !read_i64(*updated, s.updated_at)) return std::nullopt;
    if (!read_required_string(doc, "updatedBy", s.updated_by)) return std::nullopt;
    return s;
}

std::string serialize_session_record(const Session& session) {
    ordered_json out;
    out["version"] = session.version;
    out["accessToken"] = session.access_token;
    out["refreshToken"] = session.refresh_token;
    put_optional(out, "idToken", session.id_token);
    out["expiresAt"] = session.expires_at;
    put_optional(out, "orgId", session.org_id);
    put_optional(out, "userKey", session.user_key);
    // Scopes are always written, as [] when empty, unlike the optional strings.
    out["scopes"] = session.scopes;
    out["updatedAt"] = session.updated_at;
    out["updatedBy"] = session.updated_by;
    // dump throws on a string that is not valid UTF-8; store_record catches that.
    return out.dump(2, ' ', /*ensure_ascii=*/false);
}

std::string identity_key(const Session& session) {
    // For example, user key "" with org id "acme" gives ":acme"; both empty or absent gives the
    // legacy identity.
    if (session.user_key && !session.user_key->empty()) return *session.user_key;
    if (session.org_id && !session.org_id->empty()) return ":" + *session.org_id;
    return std::string(kLegacyIdentity);
}

bool write_guard_passes(const SessionWriteGuard& guard, const std::optional<Session>& stored,
                        bool logout_marker_present) {
    // With nothing stored, every guard field must be absent and no marker present, so a writer
    // expecting an empty store fails once someone has signed out.
    if (!stored) {
        return !guard.access_token && !guard.refresh_token && !guard.user_key &&
               !guard.updated_at && !logout_marker_present;
    }
    // With a record stored, all four fields must be given and match; the guard's user_key is
    // compared with the identity key, not the raw userKey. The marker is not consulted here.
    return guard.access_token && *guard.access_token == stored->access_token &&
           guard.refresh_token && *guard.refresh_token == stored->refresh_token &&
           guard.user_key && *guard.user_key == identity_key(*stored) && guard.updated_at &&
           *guard.updated_at == stored->updated_at;
}

bool should_replace_stored(const std::optional<Session>& stored, const Session& next) {
    // A different identity always replaces. With the same identity and the same tokens, equal
    // expiry still replaces (1000 vs 1000 gives true); with new tokens the expiry must be strictly
    // later (1000 vs 1000 gives false).
    if (!stored || identity_key(*stored) != identity_key(next)) return true;
    bool same_tokens = stored->access_token == next.access_token &&
                       stored->refresh_token == next.refresh_token;
    return same_tokens ? next.expires_at >= stored->expires_at
                       : next.expires_at > stored->expires_at;
}

// A compact single line (indent -1) with the keys in this order.
std::string audit_line(std::int64_t at_ms, std::int64_t pid, std::string_view process) {
    ordered_json line;
    line["at"] = at_ms;
    line["event"] = "explicit_logout";
    line["pid"] = pid;
    line["process"] = std::string(process);
    // Replace rather than throw on a file name that is not valid UTF-8.
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::int64_t unix_millis_now() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 reads as 0.
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// ---- The store ---------------------------------------------------------------------------

std::filesystem::path session_dir() {
    // The variable is used unchanged; whether the folder is acceptable is left to
    // check_session_dir.
    if (auto dir = os::env_path(std::string(kSessionRuntimeDirEnv).c_str())) return *dir;
    std::filesystem::path base = os::profile_folder().value_or(std::filesystem::path("."));
    return base / ".lumora" / "runtime";
}

Result<void> check_session_dir(const std::filesystem::path& dir) {
    auto checked = os::check_private_directory(dir);
    // A missing folder passes: readers then find nothing stored, and acquire_session_lock creates
    // it.
    if (checked || checked.error().not_found) return {};
    return io_error("untrusted session folder " + dir.string() + ": " + checked.error().message);
}

namespace {

Result<std::optional<Session>> load_session_in(const std::filesystem::path& dir) {
    using Loaded = std::optional<Session>;
    std::string text;
    // The read is capped at kMaxSessionRecordBytes. Any error other than a symbolic link counts as
    // nothing stored, and so does text that fails to parse.
    auto status = os::read_private_file(dir / std::string(kSessionFile), kMaxSessionRecordBytes, text);
    if (status) return Loaded(parse_session_record(text));
    if (status.error().symlink) return io_error(status.error().message);
    return Loaded();  // missing, or nothing a record could be read from
}

}  // namespace

Result<std::optional<Session>> load_session() {
    std::filesystem::path dir = session_dir();
    if (auto trusted = check_session_dir(dir); !trusted) return Error{trusted.error()};
    return load_session_in(dir);
}

std::optional<Session> read_session() {
    auto loaded = load_session();
    // Every error, an untrusted folder included, collapses to nothing stored.
    return loaded ? std::move(loaded.value()) : std::nullopt;
}

bool logout_marker_exists() {
    std::filesystem::path dir = session_dir();
    // An untrusted folder short-circuits to false before the file is looked for.
    return check_session_dir(dir) && os::file_exists(dir / std::string(kLogoutMarkerFile));
}

Result<std::unique_ptr<os::FileLock>> acquire_session_lock(std::chrono::milliseconds timeout) {
    // The deadline uses the steady clock, so changes to the wall clock do not stretch or cut the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::filesystem::path dir = session_dir();
        // Checked before creating anything, and again after: another process may have
        // made the folder in between.
        if (auto trusted = check_session_dir(dir); !trusted) return Error{trusted.error()};
        if (auto made = os::create_private_directories(dir); !made) return io_error(made.error().message);
        if (auto trusted = check_session_dir(dir); !trusted) return Error{trusted.error()};
        auto attempt = os::try_lock_file(dir / std::string(kLockFile));
        // Ownership of the lock passes to the caller; it is released when that object is
        // destroyed.
        if (attempt.lock) return std::move(attempt.lock);
        // The folder may vanish between creating it and opening the lock: try again then.
        if (attempt.error && !attempt.error->not_found) return io_error(attempt.error->message);
        // A lock held elsewhere is retried every kSessionLockRetry until the deadline, about 100
        // tries for 5000 ms; a zero timeout makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(kErrLockBusy));
        std::this_thread::sleep_for(kSessionLockRetry);
    }
}

namespace {

// New records are written to a temp file only while the lock is held, so any temp file
// seen under the lock was left by a writer that died mid-write. It holds tokens: remove it.
void remove_stray_temp_files(const std::filesystem::path& dir) {
    std::error_code ec;
    // A listing error ends the sweep quietly, and failed removals are ignored.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // rfind from position 0 is a prefix test on the file name.
        if (it->path().filename().string().rfind(kTempFilePrefix, 0) == 0) {
            (void)os::remove_file(it->path());
        }
    }
}

// Puts a new record in place (under the lock, in the folder the lock was taken in, next
// to the record `stored` read there). Errors carry the bare OS text.
Result<void> store_record(const std::filesystem::path& dir, const std::optional<Session>& stored,
                          const Session& next) {
    remove_stray_temp_files(dir);
    // The sweep runs before the no-regression check, so a skipped write still clears leftovers,
    // and the skip itself returns success.
    if (!should_replace_stored(stored, next)) return {};

    std::string bytes;
    try {
        bytes = serialize_session_record(next);
    } catch (const nlohmann::json::exception&) {
        // The serialization error is reported as the OS text for EILSEQ.
        return fail(std::generic_category().message(EILSEQ));
    }
    // One temp name per process; the held lock keeps two writers from using the same file at once.
    std::filesystem::path temp = dir / (std::string(kTempFilePrefix) + std::to_string(os::process_id()));
    auto status = os::write_private_file(temp, bytes, /*flush_to_disk=*/true);
    // The record is replaced only after the temp file was written and flushed, so readers see
    // either the old record or the new one.
    if (status) status = os::replace_file(temp, dir / std::string(kSessionFile));
    if (!status) {
        // Never leave a stray copy of the tokens behind.
        (void)os::remove_file(temp);
        return fail(status.error().message);
    }
    return {};
}

}  // namespace

Result<void> write_session(const SessionFields& fields,
                           const std::optional<SessionWriteGuard>& guard) {
    Session next;
    // The store always writes version 1, whatever version it read.
    next.version = 1;
    next.access_token = fields.access_token;
    next.refresh_token = fields.refresh_token;
    next.id_token = fields.id_token;
    next.expires_at = fields.expires_at;
    next.org_id = fields.org_id;
    next.user_key = fields.user_key;
    next.scopes = fields.scopes;
    next.updated_at = unix_millis_now();  // taken before the lock, like every writer does
    next.updated_by = fields.updated_by;

    auto lock = acquire_session_lock(kSessionLockTimeout);
    if (!lock) return Error{lock.error()};

    std::filesystem::path dir = session_dir();
    // An untrusted folder or a linked record aborts; an unreadable record reads as nothing stored,
    // so a guard must then be empty.
    auto stored = load_session_in(dir);
    if (!stored) return Error{stored.error()};
    std::filesystem::path marker = dir / std::string(kLogoutMarkerFile);
    // The marker matters only for guarded writes; an unguarded write goes ahead after a sign-out.
    if (guard && !write_guard_passes(*guard, stored.value(), os::file_exists(marker))) {
        return fail(std::string(kErrChanged));
    }
    if (auto put = store_record(dir, stored.value(), next); !put) return io_error(put.error());
    (void)os::remove_file(marker);
    return {};
}

Result<void> clear_session() {
    auto lock = acquire_session_lock(kSessionLockTimeout);
    if (!lock) return Error{lock.error()};

    std::filesystem::path dir = session_dir();
    // The marker holds the sign-out time in decimal milliseconds.
    std::string marker = std::to_string(unix_millis_now());
    // The marker is written before the record is deleted, so this function never leaves the record
    // gone without a marker.
    if (auto written = os::write_private_file(dir / std::string(kLogoutMarkerFile), marker,
                                              /*flush_to_disk=*/false);
        !written) {
        // This error carries the bare OS text, without the "session io: " prefix.
        return fail(written.error().message);
    }
    if (auto removed = os::remove_file(dir / std::string(kSessionFile));
        !removed && !removed.error().not_found) {
        return io_error(removed.error().message);
    }
    remove_stray_temp_files(dir);
    std::string line = audit_line(unix_millis_now(), os::process_id(),
                                  os::executable_name().value_or("unknown"));
    (void)os::append_private_file(dir / std::string(kAuditFile), line);
    return {};
}

}  // namespace lumora
