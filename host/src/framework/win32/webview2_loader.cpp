/*
 * Loads WebView2Loader.dll from the executable's own folder, resolves three of its exported
 * functions, and asks it which runtime is installed and whether that runtime meets
 * kMinimumRuntimeVersion. check_runtime is the only place that sets the stored create function, so
 * create_environment does nothing useful until a check has found all three exports. The module
 * stays loaded for the object's lifetime and is freed by the destructor. describe turns any status
 * into one log line.
 */
#include "framework/win32/webview2_loader.hpp"

#include <filesystem>

#include "framework/win32/text.hpp"

namespace lumora::fw::win32 {

namespace {

// Doubles the buffer until the returned length is shorter than the buffer, because a length equal
// to the size means the path was truncated. For example, a 300-character path overflows the first
// 260, succeeds at 520, and is cut back to 300. Any failure returns an empty path.
std::filesystem::path executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

}  // namespace

WebView2Loader::~WebView2Loader() {
    if (module_) FreeLibrary(module_);
}

RuntimeStatus WebView2Loader::check_runtime() {
    using Kind = RuntimeStatus::Kind;
    // Once loaded, the module is kept, and later checks reuse it without loading it again.
    if (!module_) {
        // The full path and a search limited to that folder: never a loader some other
        // folder on the search path offers.
        const std::filesystem::path dll = executable_folder() / L"WebView2Loader.dll";
        module_ = LoadLibraryExW(dll.c_str(), nullptr,
                                 LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module_) {
            return {Kind::LoaderMissing, "",
                    "cannot load " + narrow(dll.wstring()) + ": " +
                        system_message(HRESULT_FROM_WIN32(GetLastError()))};
        }
    }
    // Only the create function is stored; the other two are used during this check alone.
    create_ = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(module_, "CreateCoreWebView2EnvironmentWithOptions")));
    auto available = reinterpret_cast<AvailableVersion>(
        reinterpret_cast<void*>(GetProcAddress(module_, "GetAvailableCoreWebView2BrowserVersionString")));
    auto compare = reinterpret_cast<CompareVersions>(
        reinterpret_cast<void*>(GetProcAddress(module_, "CompareBrowserVersions")));
    // Clearing `create_` makes create_environment answer E_UNEXPECTED after a failed check, even
    // if an earlier check had succeeded.
    if (!create_ || !available || !compare) {
        create_ = nullptr;
        return {Kind::LoaderMissing, "", "WebView2Loader.dll lacks the functions the host calls"};
    }
    LPWSTR version = nullptr;
    // A null browser folder asks about the runtime installed on the machine.
    const HRESULT found = available(nullptr, &version);
    // A success with no version string means no runtime is installed; a failure carries its own
    // HRESULT into the detail.
    if (FAILED(found) || !version) {
        if (version) CoTaskMemFree(version);
        return {Kind::RuntimeMissing, "", FAILED(found) ? system_message(found) : "no runtime is installed"};
    }
    const std::wstring installed(version);
    CoTaskMemFree(version);
    int order = 0;
    // A negative order means the installed version is older than the minimum. A failed comparison
    // is also reported as too old.
    if (FAILED(compare(installed.c_str(), kMinimumRuntimeVersion, &order)) || order < 0) {
        return {Kind::RuntimeTooOld, narrow(installed),
                "version " + narrow(installed) + " is older than " + narrow(kMinimumRuntimeVersion)};
    }
    return {Kind::Ready, narrow(installed), ""};
}

HRESULT WebView2Loader::create_environment(const std::wstring& user_data_folder,
                                           ICoreWebView2EnvironmentOptions* options,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
    // Reached when check_runtime never ran or did not find all three exports.
    if (!create_) return E_UNEXPECTED;
    return create_(nullptr, user_data_folder.c_str(), options, handler);
}

std::string describe(const RuntimeStatus& status) {
    using Kind = RuntimeStatus::Kind;
    switch (status.kind) {
    case Kind::Ready: return "WebView2 runtime " + status.version;
    case Kind::LoaderMissing: return "WebView2 loader unusable: " + status.detail;
    case Kind::RuntimeMissing: return "WebView2 runtime missing: " + status.detail;
    case Kind::RuntimeTooOld: return "WebView2 runtime too old: " + status.detail;
    }
    // Reached only if `kind` holds a value outside the four listed ones.
    return "WebView2 runtime: unknown state";
}

}  // namespace lumora::fw::win32
