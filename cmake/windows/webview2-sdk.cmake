# The WebView2 SDK for the Windows host: the NuGet package Microsoft.Web.WebView2 at the
# version pinned in webview2-sdk.csproj, restored by scripts/setup into build/nuget/packages.
# Gives the target lumora::webview2 (the SDK's headers, with a shim folder in front) and
# LUMORA_WEBVIEW2_LOADER_DLL, the x64 loader shipped beside the executable.
#
# The host loads the loader at run time (LoadLibraryW) instead of linking it: a machine
# where it cannot be loaded then gets a clear message from the host instead of the
# system's "DLL not found" box, and the SDK's static loader library is built for MSVC,
# which the GNU toolchain cannot link.
file(READ "${CMAKE_CURRENT_LIST_DIR}/webview2-sdk.csproj" lumora_sdk_project)
string(REGEX MATCH "Include=\"Microsoft\\.Web\\.WebView2\" Version=\"\\[([0-9.]+)\\]\"" _ "${lumora_sdk_project}")
set(LUMORA_WEBVIEW2_VERSION "${CMAKE_MATCH_1}")
if(NOT LUMORA_WEBVIEW2_VERSION)
  message(FATAL_ERROR "No pinned Microsoft.Web.WebView2 version in ${CMAKE_CURRENT_LIST_DIR}/webview2-sdk.csproj")
endif()
set(LUMORA_WEBVIEW2_PACKAGES "${CMAKE_SOURCE_DIR}/build/nuget/packages" CACHE PATH
  "Folder the WebView2 SDK's NuGet package was restored into (scripts/setup)")
set(lumora_sdk "${LUMORA_WEBVIEW2_PACKAGES}/microsoft.web.webview2/${LUMORA_WEBVIEW2_VERSION}")
if(NOT EXISTS "${lumora_sdk}/build/native/include/WebView2.h")
  message(FATAL_ERROR "The WebView2 SDK ${LUMORA_WEBVIEW2_VERSION} is not restored at ${lumora_sdk}: "
    "run scripts/setup (it restores cmake/windows/webview2-sdk.csproj with dotnet).")
endif()
set(LUMORA_WEBVIEW2_LOADER_DLL "${lumora_sdk}/build/native/x64/WebView2Loader.dll")
set(LUMORA_WEBVIEW2_LICENSE "${lumora_sdk}/LICENSE.txt")

# The SDK's header includes "EventToken.h"; Debian's mingw-w64 ships it as eventtoken.h,
# and the cross build runs on a case-sensitive file system. A one-line header of that name
# in a folder of our own bridges it, the SDK stays as restored.
set(lumora_shim "${CMAKE_BINARY_DIR}/webview2-shim")
file(MAKE_DIRECTORY "${lumora_shim}")
file(CONFIGURE OUTPUT "${lumora_shim}/EventToken.h" CONTENT "#pragma once\n#include <eventtoken.h>\n")

add_library(lumora_webview2 INTERFACE)
# SYSTEM: the SDK's own header is not held to the project's warning flags.
target_include_directories(lumora_webview2 SYSTEM INTERFACE "${lumora_shim}" "${lumora_sdk}/build/native/include")
add_library(lumora::webview2 ALIAS lumora_webview2)
