#pragma once
// The WebView2 loader (WebView2Loader.dll, shipped beside the executable), loaded at run
// time from the executable's own folder only, and what it says about the runtime
// installed on this machine. A missing loader or runtime is an answer, not a crash: the
// host tells the user what to install.
#include <WebView2.h>

#include <string>

#include "base/result.hpp"

namespace lumora::fw::win32 {

// The oldest runtime the host works with: the custom-scheme registration that serves the
// console on its own origin needs it.
inline constexpr const wchar_t* kMinimumRuntimeVersion = L"110.0.1587.40";
// Where users get the runtime (opened in the system's browser when they ask).
inline constexpr const wchar_t* kRuntimeDownloadPage = L"https://developer.microsoft.com/microsoft-edge/webview2/";

struct RuntimeStatus {
    enum class Kind { Ready, LoaderMissing, RuntimeMissing, RuntimeTooOld } kind = Kind::Ready;
    std::string version;  // the installed runtime's, when there is one
    std::string detail;   // for the log: what failed and the system's message
};

class WebView2Loader {
public:
    WebView2Loader() = default;
    WebView2Loader(const WebView2Loader&) = delete;
    WebView2Loader& operator=(const WebView2Loader&) = delete;
    ~WebView2Loader();

    // Loads the loader and asks it for the installed runtime's version.
    RuntimeStatus check_runtime();

    // Only after check_runtime() answered Ready.
    HRESULT create_environment(const std::wstring& user_data_folder, ICoreWebView2EnvironmentOptions* options,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

private:
    using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
    using CompareVersions = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, int*);

    HMODULE module_ = nullptr;
    CreateEnvironment create_ = nullptr;
};

// The status as one line for the log ("WebView2 runtime missing: ...").
std::string describe(const RuntimeStatus& status);

}  // namespace lumora::fw::win32
