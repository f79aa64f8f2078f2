#pragma once
// The thin operating-system layer under the session store: profile folder, private
// directories and files, the cross-process file lock, atomic replace, process facts.
// posix.cpp implements it for Linux (and other POSIX systems with OFD locks);
// win32.cpp for Windows. Everything above this layer is portable C++.
//
// Errors are returned as the operating system's own message text, because the store
// forwards those texts to the console verbatim.
//
// Files are never opened through a symbolic link: a link standing where a file should be
// is an error that says so (with `symlink` set), and the link's target is left untouched.
// (Windows: the same holds for reparse points; see each function's note.)
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::os {

// An OS error: the system's message for it, plus whether it means "no such file".
struct OsError {
    std::string message;
    bool not_found = false;
    bool symlink = false;  // a symbolic link stood in place of the file; it was not followed
};

// Either success or an OsError.
class [[nodiscard]] OsStatus {
public:
    OsStatus() = default;
    OsStatus(OsError error) : error_(std::move(error)) {}
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const OsError& error() const { return *error_; }

private:
    std::optional<OsError> error_;
};

// The value of an environment variable as a path; nothing when it is not set.
std::optional<std::filesystem::path> env_path(const char* name);

// The user's profile (home) folder; nothing when it cannot be determined.
std::optional<std::filesystem::path> profile_folder();

// Creates `dir` and every missing parent. Directories this call creates are private
// to the user (0700 on POSIX); existing ones are left as they are.
OsStatus create_private_directories(const std::filesystem::path& dir);

// Whether an existing directory may hold the user's secrets: it is a directory (a symbolic
// link to one counts when the link itself belongs to the user or the administrator), it
// belongs to the current user and no other user may write to it (POSIX: no group or
// other write bit). The error's message says what is wrong, as a phrase starting with
// "it " (e.g. "it belongs to another user (uid 1001)"); a missing directory is reported
// with `not_found` set. Windows: the owner must be the current user's SID and the DACL
// must grant write access to no other trustee (or succeed where that cannot be told).
OsStatus check_private_directory(const std::filesystem::path& dir);

#if !defined(_WIN32)
// POSIX only (the Linux host's single-instance socket lives in such a folder).
// check_private_directory, and besides no group or other permission bit at all (0700 or
// narrower): others may not even list or enter it ("it is open to group or others (mode
// 0755)").
OsStatus check_owner_only_directory(const std::filesystem::path& dir);

// The effective user id of the process at the other end of the connected local (Unix
// domain) socket `fd`, as the kernel recorded it; the error when it cannot be told.
struct PeerUser {
    std::optional<std::uint32_t> uid;
    std::string error;
};
PeerUser local_socket_peer_user(int fd);

// This process's effective user id.
std::uint32_t effective_user_id();
#endif

// Reads the whole of `file` into `bytes`. Refuses a symbolic link (not followed), anything
// but a regular file, and a file longer than `max_bytes`; never blocks on a FIFO. A missing
// file is reported with `not_found` set.
OsStatus read_private_file(const std::filesystem::path& file, std::size_t max_bytes,
                           std::string& bytes);

// Creates or truncates `file` (private to the user) and writes `bytes` to it.
// `flush_to_disk` additionally asks the system to put the data on stable storage
// before the call returns (used before an atomic replace).
OsStatus write_private_file(const std::filesystem::path& file, std::string_view bytes,
                            bool flush_to_disk);

// Appends `bytes` to `file`, creating it (private to the user) when missing.
OsStatus append_private_file(const std::filesystem::path& file, std::string_view bytes);

// Atomically replaces `to` with `from` (both in the same directory).
OsStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes `file`. A missing file is reported with `not_found` set.
OsStatus remove_file(const std::filesystem::path& file);

// True when `path` exists; any failure to find out counts as absent.
bool file_exists(const std::filesystem::path& path);

// An exclusive lock on a whole file, held for as long as this object lives. The lock
// belongs to the open handle: two handles in one process contend like two processes,
// and a crashed holder releases it at once.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// The outcome of one lock attempt: the lock; or no lock and no error when another handle
// holds it; or no lock and the error that kept the file from being opened (a symbolic
// link in its place among them).
struct LockAttempt {
    std::unique_ptr<FileLock> lock;
    std::optional<OsError> error;
};

// One attempt, never waiting: opens (creating when missing, never truncating, never
// through a symbolic link) `file` and locks it exclusively.
LockAttempt try_lock_file(const std::filesystem::path& file);

// This process's id.
std::int64_t process_id();

// The file name of the running executable with its extension; nothing when unknown.
std::optional<std::string> executable_name();

// Names the calling thread for debuggers and process listings (best effort; the
// name may be shortened to what the system allows).
void set_current_thread_name(const std::string& name);

}  // namespace lumora::os
