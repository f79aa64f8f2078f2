// Windows implementation of the OS layer, cross-built with mingw-w64 (preset `windows`) and
// tested under wine; links shell32, ole32, uuid and advapi32.
//
// The files live under the user's profile, whose default security already keeps
// them private to the user, so no explicit security descriptors are set here; a folder
// given through LUMORA_SESSION_RUNTIME_DIR is checked (owner and DACL) before use.
// Files are opened with FILE_FLAG_OPEN_REPARSE_POINT and refused when what is there is a
// reparse point (symbolic link, junction) or not a plain file, so a link planted in the
// folder is never followed.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "os/os.hpp"

namespace lumora::os {
namespace {

std::string to_utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    // This first call passes no buffer and only measures the UTF-8 length; the second call fills a
    // string of exactly that size.
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    // A failed conversion yields an empty string.
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

std::wstring ascii_to_wide(const char* text) {
    std::wstring out;
    // Each byte is widened as it stands, which is faithful only for ASCII names.
    for (; *text != '\0'; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

OsError system_error(DWORD code) {
    wchar_t* buffer = nullptr;
    // FormatMessageW allocates the buffer itself; it is released with LocalFree just below.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) ::LocalFree(buffer);
    // System messages end with a line break, which is trimmed so the text can be embedded in a
    // single line.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    // When the system has no text for the code, the fallback reads "Windows error <code>".
    std::string text = message.empty() ? "Windows error " + std::to_string(code) : to_utf8(message);
    // Both file-not-found and path-not-found set not_found, so a missing parent folder also counts
    // as missing.
    return OsError{text, code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND};
}

OsError last_error() { return system_error(::GetLastError()); }

std::string utf8_path(const std::filesystem::path& path) { return to_utf8(path.wstring()); }

// Opens a file of the session folder without following a reparse point, and only when
// what is there is a plain file. INVALID_HANDLE_VALUE with `error` set otherwise.
HANDLE open_plain_file(const std::filesystem::path& file, DWORD access, DWORD share,
                       DWORD disposition, OsError& error) {
    // FILE_READ_ATTRIBUTES is added so GetFileInformationByHandle works even on an append-only
    // handle. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so the
    // attribute check below sees it.
    HANDLE handle = ::CreateFileW(file.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        DWORD attributes = ::GetFileAttributesW(file.c_str());
        // Opening a directory without backup semantics fails with access denied, so in that case a
        // directory at the path is reported as "not a regular file" instead of as a permission
        // error.
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = OsError{utf8_path(file) + " is not a regular file"};
        } else {
            error = system_error(code);
        }
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        error = last_error();
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    // The symlink flag is set on the error, so callers can tell a refused link from other
    // failures.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = OsError{utf8_path(file) + " is a symbolic link (not followed)", false, true};
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    // GetFileType refuses pipes, consoles and other devices that pass the attribute test.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        ::GetFileType(handle) != FILE_TYPE_DISK) {
        error = OsError{utf8_path(file) + " is not a regular file"};
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// The SID of the user this process runs as; empty when it cannot be read.
std::vector<unsigned char> current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::vector<unsigned char> sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        // The SID is copied out because it points into buffer, which is freed on return.
        PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        DWORD length = ::GetLengthSid(user);
        sid.resize(length);
        ::CopySid(length, sid.data(), user);
    }
    ::CloseHandle(token);
    return sid;
}

// The current user, the local system and the administrators: owners and writers that
// may be trusted with the user's secrets (the latter two can read them anyway).
bool is_trusted_trustee(PSID sid, const std::vector<unsigned char>& me) {
    // An empty SID for the current user never matches, so only the well-known trustees remain
    // trusted.
    if (!me.empty() && ::EqualSid(sid, const_cast<unsigned char*>(me.data()))) return true;
    return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           ::IsWellKnownSid(sid, WinCreatorOwnerSid);
}

std::string sid_text(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return "unknown SID";
    std::string out = to_utf8(text);
    ::LocalFree(text);
    return out;
}

// An entry granting any of these bits counts as write access, including the rights to change the
// owner, the DACL or delete entries.
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                               FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool write_all(HANDLE file, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // Each request is capped at 0x40000000 bytes, which fits a DWORD whatever the size of the
        // total.
        DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) return false;
        // A short write advances by what was written, and the rest is sent in the next pass.
        data += written;
        left -= written;
    }
    return true;
}

class HandleLock final : public FileLock {
public:
    explicit HandleLock(HANDLE file) : file_(file) {}
    // The handle is owned by the lock and closed exactly once, since copying is deleted.
    ~HandleLock() override { ::CloseHandle(file_); }  // closing the handle releases the lock
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

private:
    HANDLE file_;
};

}  // namespace

std::optional<std::filesystem::path> env_path(const char* name) {
    std::wstring wide_name = ascii_to_wide(name);
    // The size returned includes the terminating null.
    DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        // A zero size with any error other than "not found" yields an empty path rather than
        // nothing.
        return std::filesystem::path();
    }
    std::vector<wchar_t> buffer(size);
    DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), size);
    // If got is not smaller than size, the value grew between the two calls, and nothing is
    // returned.
    if (got == 0 || got >= size) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer.data(), got));
}

std::optional<std::filesystem::path> profile_folder() {
    PWSTR path = nullptr;
    HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(hr) && path != nullptr && *path != L'\0') out = std::filesystem::path(path);
    // The shell allocates the path even on some failures, so it is freed whenever it is set.
    if (path != nullptr) ::CoTaskMemFree(path);
    return out;
}

OsStatus create_private_directories(const std::filesystem::path& dir) {
    if (dir.empty()) return {};
    std::filesystem::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        // Root and drive parts of the path already exist and are skipped.
        if (part == prefix.root_path() || part == prefix.root_name() ||
            part == prefix.root_directory() || part.empty()) {
            continue;
        }
        // A null security descriptor gives the new folder the security it inherits from its
        // parent.
        if (::CreateDirectoryW(prefix.c_str(), nullptr)) continue;
        DWORD code = ::GetLastError();
        // Access denied can also come back for a folder that already exists, so the attributes
        // decide in both cases.
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
            DWORD attributes = ::GetFileAttributesW(prefix.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                continue;
            }
            // An existing non-directory at the path is reported as ERROR_DIRECTORY.
            if (code == ERROR_ALREADY_EXISTS) return system_error(ERROR_DIRECTORY);
        }
        return system_error(code);
    }
    return {};
}

OsStatus check_private_directory(const std::filesystem::path& dir) {
    DWORD attributes = ::GetFileAttributesW(dir.c_str());
    // A missing folder comes back through system_error with not_found set.
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return OsError{"it is not a directory"};
    // For a link or junction the security asked for below is its target's; the link
    // itself must belong to a trusted owner, since its owner can repoint it.
    const std::vector<unsigned char> me = current_user_sid();
    // owner_of returns false only when it has found a problem, which it writes into problem. Any
    // failure to read the security counts as trusted.
    auto owner_of = [&](DWORD open_flags, std::string& problem) -> bool {
        // READ_CONTROL is enough for GetSecurityInfo, and FILE_FLAG_BACKUP_SEMANTICS is required
        // to open a directory at all.
        HANDLE handle = ::CreateFileW(dir.c_str(), READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | open_flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return true;  // cannot be told: the open that follows will say
        PSID owner = nullptr;
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        DWORD rc = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                     nullptr, &dacl, nullptr, &descriptor);
        ::CloseHandle(handle);
        if (rc != ERROR_SUCCESS) return true;
        bool trusted = true;
        // A descriptor without an owner skips the owner test.
        if (owner != nullptr && !is_trusted_trustee(owner, me)) {
            problem = "it belongs to another user (" + sid_text(owner) + ")";
            trusted = false;
        } else if (open_flags == 0) {
            // The folder itself: nobody but trusted trustees may write to it. A missing
            // DACL grants everyone everything.
            if (dacl == nullptr) {
                problem = "it has no access control list (everyone may write to it)";
                trusted = false;
            }
            // The loop stops at the first untrusted writer.
            for (DWORD i = 0; trusted && dacl != nullptr && i < dacl->AceCount; ++i) {
                void* ace = nullptr;
                if (!::GetAce(dacl, i, &ace)) continue;
                auto* header = static_cast<ACE_HEADER*>(ace);
                // Only allow entries are weighed; deny entries cannot add write access and are
                // skipped.
                if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
                // Inherit-only entries apply to children only and not to the folder itself.
                if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
                auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
                // The trustee SID begins at SidStart inside the entry.
                PSID trustee = reinterpret_cast<PSID>(&allowed->SidStart);
                if ((allowed->Mask & kWriteRights) != 0 && !is_trusted_trustee(trustee, me)) {
                    problem = "it is writable by another user or group (" + sid_text(trustee) + ")";
                    trusted = false;
                }
            }
        }
        ::LocalFree(descriptor);
        return trusted;
    };
    std::string problem;
    // A link is judged twice: first its own owner, then its target's owner and DACL through the
    // plain open below.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !owner_of(FILE_FLAG_OPEN_REPARSE_POINT, problem)) {
        // For a link only the owner test can fail, so problem always holds " (SID)", which is
        // appended to the link message.
        return OsError{"it is a symbolic link owned by another user" +
                       problem.substr(problem.find(" ("))};
    }
    if (!owner_of(0, problem)) return OsError{problem};
    return {};
}

OsStatus read_private_file(const std::filesystem::path& file, std::size_t max_bytes,
                           std::string& bytes) {
    OsError error;
    HANDLE handle = open_plain_file(file, GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, error);
    if (handle == INVALID_HANDLE_VALUE) return error;
    bytes.clear();
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            error = last_error();
            ::CloseHandle(handle);
            return error;
        }
        if (got == 0) break;
        // The limit is checked before appending: with max 10000, 8192 bytes held and 8192 more
        // read, 16384 exceeds it and the read is refused.
        if (bytes.size() + got > max_bytes) {
            ::CloseHandle(handle);
            return OsError{utf8_path(file) + " is larger than " + std::to_string(max_bytes) + " bytes"};
        }
        bytes.append(buffer, got);
    }
    ::CloseHandle(handle);
    return {};
}

OsStatus write_private_file(const std::filesystem::path& file, std::string_view bytes,
                            bool flush_to_disk) {
    // Opened without truncation so that what stands there is checked first; then cut.
    OsError error;
    // OPEN_ALWAYS opens without truncating, so a link or a directory is refused before any data is
    // cut. Leaving out FILE_SHARE_WRITE keeps other writers out while the file is rewritten.
    HANDLE handle = open_plain_file(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    OPEN_ALWAYS, error);
    if (handle == INVALID_HANDLE_VALUE) return error;
    // The new handle is positioned at offset 0, so SetEndOfFile truncates the file to empty before
    // the write.
    if (!::SetEndOfFile(handle) || !write_all(handle, bytes) ||
        (flush_to_disk && !::FlushFileBuffers(handle))) {
        OsError error = last_error();
        ::CloseHandle(handle);
        return error;
    }
    if (!::CloseHandle(handle)) return last_error();
    return {};
}

OsStatus append_private_file(const std::filesystem::path& file, std::string_view bytes) {
    OsError error;
    // A handle with FILE_APPEND_DATA but no FILE_WRITE_DATA writes only at the end of the file.
    // SYNCHRONIZE lets the non-overlapped writes wait on the handle.
    HANDLE handle = open_plain_file(file, FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_ALWAYS, error);
    if (handle == INVALID_HANDLE_VALUE) return error;
    if (!write_all(handle, bytes)) {
        OsError error = last_error();
        ::CloseHandle(handle);
        return error;
    }
    if (!::CloseHandle(handle)) return last_error();
    return {};
}

OsStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been written to disk.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_error();
    }
    return {};
}

OsStatus remove_file(const std::filesystem::path& file) {
    if (!::DeleteFileW(file.c_str())) return last_error();
    return {};
}

bool file_exists(const std::filesystem::path& path) {
    // Unlike the opens above, this follows links, and any error counts as absent.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LockAttempt try_lock_file(const std::filesystem::path& file) {
    OsError error;
    // OPEN_ALWAYS creates the lock file when it is missing and never truncates it.
    HANDLE handle = open_plain_file(file, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_ALWAYS, error);
    if (handle == INVALID_HANDLE_VALUE) return {nullptr, std::move(error)};
    OVERLAPPED whole{};  // offset 0, the whole range
    // A length of 0xFFFFFFFF in both the low and high words covers the whole 64-bit range from
    // offset 0, so the lock spans the file however large it grows.
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF,
                      0xFFFFFFFF, &whole)) {
        DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        // A lock held by another handle gives an attempt with no lock and no error.
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return {};  // held elsewhere
        return {nullptr, system_error(code)};
    }
    return {std::make_unique<HandleLock>(handle), std::nullopt};
}

std::int64_t process_id() { return static_cast<std::int64_t>(::GetCurrentProcessId()); }

std::optional<std::string> executable_name() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // A length equal to the buffer size means the path was cut off, so the buffer is doubled
        // and the call retried.
        if (length < buffer.size()) {
            std::filesystem::path exe(std::wstring(buffer.data(), length));
            std::string name = to_utf8(exe.filename().wstring());
            if (name.empty()) return std::nullopt;
            return name;
        }
        // The retries stop at 32768 characters, the longest path Windows allows.
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

void set_current_thread_name(const std::string& name) {
    // Looked up at run time: the call exists only on Windows 10 1607 and later.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
    if (set == nullptr) return;
    // The UTF-8 name is converted in two passes. An empty or unconvertible name sets an empty
    // description.
    int size = ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
    }
    (void)set(::GetCurrentThread(), wide.c_str());
}

}  // namespace lumora::os
