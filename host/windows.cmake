# The host's Windows targets beyond the core and lumora-session (included from
# CMakeLists.txt when cross-building; tests run under wine through the emulator).
# Core tests that cannot run on Windows, and why:
#   asset_codec_brotli_test  the Linux codec, and the native embed-assets run as a process
#   os_posix_test  it checks POSIX modes and links of the POSIX layer
#   config_test    it checks the stack of the configuration thread with glibc calls
#   session_store_posix_test  the store's POSIX modes, HOME fallback, uid and group-writable
#                       folders, and links and FIFOs planted with POSIX calls
#   session_stress_test its writers are forks of the test process
#   instance_socket_test the Linux single-instance socket (Windows has its named pipe)
set(LUMORA_HOST_TESTS_NOT_ON_WINDOWS asset_codec_brotli_test os_posix_test config_test
  session_store_posix_test session_stress_test instance_socket_test)

file(GLOB LUMORA_HOST_CORE_TESTS CONFIGURE_DEPENDS tests/*_test.cpp)
foreach(name IN LISTS LUMORA_HOST_TESTS_NOT_ON_WINDOWS)
  list(REMOVE_ITEM LUMORA_HOST_CORE_TESTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp")
endforeach()
# A second real process that holds the session lock (the tests' LockHolder; Windows has
# no fork).
add_executable(session-lock-holder tests/tools/session_lock_holder.cpp)
target_link_libraries(session-lock-holder PRIVATE lumora_host_core)

add_executable(lumora_host_tests ${LUMORA_HOST_CORE_TESTS} tests/support/test_process_win32.cpp)
target_link_libraries(lumora_host_tests PRIVATE lumora_host_core GTest::gtest_main GTest::gmock)
target_compile_definitions(lumora_host_tests PRIVATE
  LUMORA_SESSION_TOOL="$<TARGET_FILE:lumora-session>"
  LUMORA_SESSION_LOCK_HOLDER="$<TARGET_FILE:session-lock-holder>")
add_dependencies(lumora_host_tests lumora-session session-lock-holder)
# Single cases that check Linux facts, left out on Windows:
#   SessionWatch.RunsOnANamedThread...  reads thread names from /proc
#   LumoraSessionTool.RefusesAFolderOthersCanWriteTo  makes the folder writable with POSIX
#       modes (std::filesystem::permissions only toggles read-only on Windows); the Windows
#       folder check is run by scripts/test-windows with a folder wine shows as writable
set(LUMORA_HOST_CASES_NOT_ON_WINDOWS
  SessionWatch.RunsOnANamedThreadAndStopsWhenTheHandleIsDropped
  LumoraSessionTool.RefusesAFolderOthersCanWriteTo)
list(JOIN LUMORA_HOST_CASES_NOT_ON_WINDOWS ":" excluded)
# One process for the whole binary (run under wine by ctest): every wine start costs time.
add_test(NAME lumora_host_tests COMMAND lumora_host_tests --gtest_brief=1 "--gtest_filter=-${excluded}")

# ---------------------------------------------------------------------------------------
# The desktop host for Windows: lumora-monetization.exe on the framework's Win32 + WebView2
# backend (src/framework/win32/), and its per-user installer.

# The console's files for the Windows host (embedded table and its decoder).
# zlib, not brotli as on Linux: Debian has no mingw build of brotli, and WebView2 does not
# decode a Content-Encoding on responses the host supplies, so the host inflates each file
# itself with Debian's static mingw zlib (libz-mingw-w64-dev). The table is written by the
# native embed-assets of the Linux build, since the cross build cannot run its own tools.
find_library(LUMORA_MINGW_ZLIB NAMES libz.a)
find_path(LUMORA_MINGW_ZLIB_INCLUDE zlib.h)
if(NOT LUMORA_MINGW_ZLIB OR NOT LUMORA_MINGW_ZLIB_INCLUDE)
  message(FATAL_ERROR "No static mingw zlib (libz.a, zlib.h) under ${CMAKE_FIND_ROOT_PATH}: "
    "install Debian's libz-mingw-w64-dev")
endif()
add_library(lumora::zlib STATIC IMPORTED)
set_target_properties(lumora::zlib PROPERTIES IMPORTED_LOCATION "${LUMORA_MINGW_ZLIB}"
  INTERFACE_INCLUDE_DIRECTORIES "${LUMORA_MINGW_ZLIB_INCLUDE}")
target_sources(lumora_framework PRIVATE src/framework/assets.cpp src/framework/asset_codec_zlib.cpp)
target_link_libraries(lumora_framework PUBLIC lumora::zlib)

set(LUMORA_NATIVE_TOOLS_DIR "${CMAKE_SOURCE_DIR}/build/dev/host" CACHE PATH
  "Folder with the Linux build's native host tools (embed-assets) that the Windows build runs")
set(LUMORA_EMBED_ASSETS "${LUMORA_NATIVE_TOOLS_DIR}/embed-assets")
set(LUMORA_ASSET_CODEC zlib)
if(NOT EXISTS "${LUMORA_EMBED_ASSETS}")
  message(FATAL_ERROR "No native embed-assets at ${LUMORA_EMBED_ASSETS}: build the Linux host first: "
    "cmake --build build/dev --target embed-assets (or set LUMORA_NATIVE_TOOLS_DIR to the folder "
    "that holds it)")
endif()
if(NOT EXISTS "${LUMORA_CONSOLE_DIST}/index.html")
  message(WARNING "No built console at ${LUMORA_CONSOLE_DIST}: building lumora-monetization will fail "
    "until you run scripts/build-console (or set LUMORA_CONSOLE_DIST to a folder with the built console).")
endif()
set(LUMORA_WINDOWS_CONSOLE_ASSETS "${LUMORA_GENERATED_DIR}/console_assets.cpp")
lumora_embed_assets("${LUMORA_WINDOWS_CONSOLE_ASSETS}" "${LUMORA_CONSOLE_DIST}" console_assets)

# The tests' table, from the same fixture folder as on Linux, in zlib.
lumora_embed_assets("${LUMORA_GENERATED_DIR}/fixture_assets.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/console" fixture_console_assets)
target_sources(lumora_host_tests PRIVATE "${LUMORA_GENERATED_DIR}/fixture_assets.cpp")
target_link_libraries(lumora_host_tests PRIVATE lumora::zlib)
target_compile_definitions(lumora_host_tests PRIVATE
  LUMORA_FIXTURE_CONSOLE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/console"
  LUMORA_CONSOLE_HOST_CALLS="${PROJECT_SOURCE_DIR}/console/packages/lumora-auth/src/hostCalls.ts")

include("${CMAKE_SOURCE_DIR}/cmake/windows/webview2-sdk.cmake")

# The parts of the Win32 backend that need no WebView2 (unit-tested under wine).
add_library(lumora_framework_win32_base STATIC src/framework/win32/single_instance.cpp)
target_link_libraries(lumora_framework_win32_base PUBLIC lumora_framework advapi32 user32)

# The single instance cases (tests/win32/) in the core test binary, with a second real
# process for them: single-instance-probe.exe takes the instance, listens or forwards.
add_executable(single-instance-probe tests/tools/single_instance_probe.cpp)
target_link_libraries(single-instance-probe PRIVATE lumora_framework_win32_base shell32)
target_sources(lumora_host_tests PRIVATE tests/win32/single_instance_test.cpp)
target_link_libraries(lumora_host_tests PRIVATE lumora_framework_win32_base)
target_compile_definitions(lumora_host_tests PRIVATE
  LUMORA_SINGLE_INSTANCE_PROBE="$<TARGET_FILE:single-instance-probe>")
add_dependencies(lumora_host_tests single-instance-probe)

add_library(lumora_framework_backend STATIC
  src/framework/win32/win32_app.cpp src/framework/win32/win32_window.cpp
  src/framework/win32/webview2_loader.cpp src/framework/win32/environment_options.cpp
  src/framework/win32/text.cpp)
target_link_libraries(lumora_framework_backend PUBLIC lumora_framework lumora_framework_win32_base
  lumora::webview2 user32 gdi32 shell32 ole32 shlwapi shcore)

# A GUI-subsystem executable with its version resource, icon and application manifest,
# and the WebView2 loader beside it.
set(LUMORA_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(LUMORA_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(LUMORA_ICON "${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.ico")
set(LUMORA_MANIFEST "${LUMORA_GENERATED_DIR}/lumora-monetization.manifest")
configure_file(windows/lumora-monetization.manifest "${LUMORA_MANIFEST}" @ONLY)
configure_file(windows/lumora-monetization.rc.in "${LUMORA_GENERATED_DIR}/lumora-monetization.rc" @ONLY)
add_executable(lumora-monetization WIN32 src/app/main.cpp src/app/run.cpp
  "${LUMORA_WINDOWS_CONSOLE_ASSETS}" "${LUMORA_GENERATED_DIR}/lumora-monetization.rc")
target_link_libraries(lumora-monetization PRIVATE lumora_host_core lumora_framework_backend)
add_custom_command(TARGET lumora-monetization POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${LUMORA_WEBVIEW2_LOADER_DLL}" "$<TARGET_FILE_DIR:lumora-monetization>"
  VERBATIM)

include("${CMAKE_SOURCE_DIR}/packaging/windows/msi.cmake")
