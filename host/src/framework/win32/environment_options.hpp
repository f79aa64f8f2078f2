#pragma once
// The options the WebView2 environment is created with: the console's custom scheme
// (secure, with an authority, so "lumora://app" is an origin of its own with Web Crypto
// and credentialed requests to the API) and nothing else. The SDK's own helper for this
// is built on the Windows Runtime template library, which the GNU toolchain lacks.
#include <WebView2.h>

#include <string>

#include "framework/win32/com.hpp"

namespace lumora::fw::win32 {

// `scheme` without "://"; `target_version`: the oldest runtime the host accepts.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(const std::wstring& scheme,
                                                                 const std::wstring& target_version);

}  // namespace lumora::fw::win32
