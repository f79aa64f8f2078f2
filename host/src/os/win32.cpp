// Windows implementation of the OS layer. Not built on Linux; kept to what mingw-w64
// ships so it can be cross-compiled (link with -lshell32 -lole32 -luuid).
//
// The files live under the user's profile, whose default security already keeps
// them private to the user, so no explicit security descriptors are set here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "os/os.hpp"

namespace lumora::os {
namespace {

std::string to_utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

std::wstring ascii_to_wide(const char* text) {
    std::wstring out;
    for (; *text != '\0'; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

OsError system_error(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    std::string text = message.empty() ? "Windows error " + std::to_string(code) : to_utf8(message);
    return OsError{text, code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND};
}

OsError last_error() { return system_error(::GetLastError()); }

bool write_all(HANDLE file, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) return false;
        data += written;
        left -= written;
    }
    return true;
}

class HandleLock final : public FileLock {
public:
    explicit HandleLock(HANDLE file) : file_(file) {}
    ~HandleLock() override { ::CloseHandle(file_); }  // closing the handle releases the lock
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

private:
    HANDLE file_;
};

}  // namespace

std::optional<std::filesystem::path> env_path(const char* name) {
    std::wstring wide_name = ascii_to_wide(name);
    DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::filesystem::path();
    }
    std::vector<wchar_t> buffer(size);
    DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), size);
    if (got == 0 || got >= size) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer.data(), got));
}

std::optional<std::filesystem::path> profile_folder() {
    PWSTR path = nullptr;
    HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(hr) && path != nullptr && *path != L'\0') out = std::filesystem::path(path);
    if (path != nullptr) ::CoTaskMemFree(path);
    return out;
}

OsStatus create_private_directories(const std::filesystem::path& dir) {
    if (dir.empty()) return {};
    std::filesystem::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (part == prefix.root_path() || part == prefix.root_name() ||
            part == prefix.root_directory() || part.empty()) {
            continue;
        }
        if (::CreateDirectoryW(prefix.c_str(), nullptr)) continue;
        DWORD code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
            DWORD attributes = ::GetFileAttributesW(prefix.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                continue;
            }
            if (code == ERROR_ALREADY_EXISTS) return system_error(ERROR_DIRECTORY);
        }
        return system_error(code);
    }
    return {};
}

OsStatus write_private_file(const std::filesystem::path& file, std::string_view bytes,
                            bool flush_to_disk) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    if (!write_all(handle, bytes) || (flush_to_disk && !::FlushFileBuffers(handle))) {
        OsError error = last_error();
        ::CloseHandle(handle);
        return error;
    }
    if (!::CloseHandle(handle)) return last_error();
    return {};
}

OsStatus append_private_file(const std::filesystem::path& file, std::string_view bytes) {
    HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    if (!write_all(handle, bytes)) {
        OsError error = last_error();
        ::CloseHandle(handle);
        return error;
    }
    if (!::CloseHandle(handle)) return last_error();
    return {};
}

OsStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
    return {};
}

OsStatus remove_file(const std::filesystem::path& file) {
    if (!::DeleteFileW(file.c_str())) return last_error();
    return {};
}

bool file_exists(const std::filesystem::path& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<FileLock> try_lock_file(const std::filesystem::path& file) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    OVERLAPPED whole{};  // offset 0
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF,
                      0xFFFFFFFF, &whole)) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<HandleLock>(handle);
}

std::int64_t process_id() { return static_cast<std::int64_t>(::GetCurrentProcessId()); }

std::optional<std::string> executable_name() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            std::filesystem::path exe(std::wstring(buffer.data(), length));
            std::string name = to_utf8(exe.filename().wstring());
            if (name.empty()) return std::nullopt;
            return name;
        }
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
    int size = ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
    }
    (void)set(::GetCurrentThread(), wide.c_str());
}

}  // namespace lumora::os
