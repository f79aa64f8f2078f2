// POSIX implementation of the OS layer (built on Linux).
//
// The session files hold tokens, so everything created here is private to the user:
// directories 0700, files 0600. The lock is an open-file-description lock, which (like
// the Windows byte-range lock) belongs to the open handle rather than to the process.
// Files are opened with O_NOFOLLOW and O_NONBLOCK and must be regular files, so a link or
// a FIFO planted in the folder is refused instead of followed or waited on.
#include "os/os.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace lumora::os {
namespace {

OsError errno_error(int code) {
    return OsError{std::generic_category().message(code), code == ENOENT};
}

OsError last_error() { return errno_error(errno); }

// With O_NOFOLLOW, ELOOP means a link stands at the last component of the name.
OsError open_error(const std::filesystem::path& file, int code) {
    struct stat st {};
    if (code == ELOOP && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return OsError{file.string() + " is a symbolic link (not followed)", false, true};
    }
    return errno_error(code);
}

// Opens a file of the session folder: never through a symbolic link, never blocking on a
// FIFO, and only when what is there is a regular file. -1 with `error` set otherwise.
int open_regular_file(const std::filesystem::path& file, int flags, OsError& error) {
    int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = open_error(file, errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = last_error();
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = OsError{file.string() + " is not a regular file"};
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Writes all of `bytes`, retrying on interruption and short writes.
bool write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

class FdLock final : public FileLock {
public:
    explicit FdLock(int fd) : fd_(fd) {}
    ~FdLock() override { ::close(fd_); }  // closing the description releases the lock
    FdLock(const FdLock&) = delete;
    FdLock& operator=(const FdLock&) = delete;

private:
    int fd_;
};

}  // namespace

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> profile_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

OsStatus create_private_directories(const std::filesystem::path& dir) {
    if (dir.empty()) return {};
    std::filesystem::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (part == prefix.root_path() || part == prefix.root_name() ||
            part == prefix.root_directory()) {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        int code = errno;
        if (code == EEXIST) {
            struct stat st {};
            if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            return errno_error(ENOTDIR);
        }
        return errno_error(code);
    }
    return {};
}

namespace {

// The checks both folder kinds share; `owner_only` also refuses read and search bits.
OsStatus check_directory(const std::filesystem::path& dir, bool owner_only) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return last_error();
    const uid_t me = ::geteuid();
    if (S_ISLNK(st.st_mode)) {
        // Whoever owns the link can point it elsewhere at any moment.
        if (st.st_uid != me && st.st_uid != 0) {
            return OsError{"it is a symbolic link owned by another user (uid " +
                           std::to_string(st.st_uid) + ")"};
        }
        if (::stat(dir.c_str(), &st) != 0) return last_error();
    }
    if (!S_ISDIR(st.st_mode)) return OsError{"it is not a directory"};
    if (st.st_uid != me) {
        return OsError{"it belongs to another user (uid " + std::to_string(st.st_uid) + ")"};
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return OsError{"it is writable by group or others (mode " + octal_mode(st.st_mode) + ")"};
    }
    if (owner_only && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return OsError{"it is open to group or others (mode " + octal_mode(st.st_mode) + ")"};
    }
    return {};
}

}  // namespace

OsStatus check_private_directory(const std::filesystem::path& dir) { return check_directory(dir, false); }

OsStatus check_owner_only_directory(const std::filesystem::path& dir) { return check_directory(dir, true); }

PeerUser local_socket_peer_user(int fd) {
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return {std::nullopt, last_error().message};
    }
    if (size != sizeof credentials) return {std::nullopt, "the system gave no peer credentials"};
    return {static_cast<std::uint32_t>(credentials.uid), {}};
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0) return {std::nullopt, last_error().message};
    return {static_cast<std::uint32_t>(uid), {}};
#endif
}

std::uint32_t effective_user_id() { return static_cast<std::uint32_t>(::geteuid()); }

OsStatus read_private_file(const std::filesystem::path& file, std::size_t max_bytes,
                           std::string& bytes) {
    OsError error;
    int fd = open_regular_file(file, O_RDONLY, error);
    if (fd < 0) return error;
    bytes.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = last_error();
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            return OsError{file.string() + " is larger than " + std::to_string(max_bytes) + " bytes"};
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

OsStatus write_private_file(const std::filesystem::path& file, std::string_view bytes,
                            bool flush_to_disk) {
    OsError error;
    int fd = open_regular_file(file, O_WRONLY | O_CREAT | O_TRUNC, error);
    if (fd < 0) return error;
    // A file that already existed keeps its old mode through O_TRUNC; tighten it.
    (void)::fchmod(fd, 0600);
    if (!write_all(fd, bytes) || (flush_to_disk && ::fsync(fd) != 0)) {
        OsError error = last_error();
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0) return last_error();
    return {};
}

OsStatus append_private_file(const std::filesystem::path& file, std::string_view bytes) {
    OsError error;
    int fd = open_regular_file(file, O_WRONLY | O_APPEND | O_CREAT, error);
    if (fd < 0) return error;
    if (!write_all(fd, bytes)) {
        OsError error = last_error();
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0) return last_error();
    return {};
}

OsStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
}

OsStatus remove_file(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) return last_error();
    return {};
}

bool file_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

LockAttempt try_lock_file(const std::filesystem::path& file) {
    OsError error;
    int fd = open_regular_file(file, O_RDWR | O_CREAT, error);
    if (fd < 0) return {nullptr, std::move(error)};
#ifdef F_OFD_SETLK
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;  // to the end of the file, however large it grows
    request.l_pid = 0;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &request);
    } while (rc != 0 && errno == EINTR);
#else
    // flock() locks are also tied to the open file description.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
#endif
    if (rc != 0) {
        int code = errno;
        ::close(fd);
        if (code == EAGAIN || code == EACCES || code == EWOULDBLOCK) return {};  // held elsewhere
        return {nullptr, errno_error(code)};
    }
    return {std::make_unique<FdLock>(fd), std::nullopt};
}

std::int64_t process_id() { return static_cast<std::int64_t>(::getpid()); }

std::optional<std::string> executable_name() {
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    std::filesystem::path exe(std::string(buffer.data(), static_cast<std::size_t>(n)));
    std::string name = exe.filename().string();
    if (name.empty()) return std::nullopt;
    return name;
}

void set_current_thread_name(const std::string& name) {
#if defined(__linux__)
    // Linux allows 15 bytes plus the terminator.
    (void)::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
#elif defined(__APPLE__)
    (void)::pthread_setname_np(name.c_str());
#else
    (void)name;
#endif
}

}  // namespace lumora::os
