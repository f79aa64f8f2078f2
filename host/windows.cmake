# The host's Windows targets beyond the core and lumora-session (included from
# CMakeLists.txt when cross-building; tests run under wine through the emulator).
# Core tests that cannot run on Windows, and why:
#   assets_test    the embedded-file table needs brotli, which has no Windows package here
#   os_posix_test  it checks POSIX modes and links of the POSIX layer
#   config_test    it checks the stack of the configuration thread with glibc calls
#   session_store_posix_test  the store's POSIX modes, HOME fallback, uid and group-writable
#                       folders, and links and FIFOs planted with POSIX calls
#   session_stress_test its writers are forks of the test process
set(LUMORA_HOST_TESTS_NOT_ON_WINDOWS assets_test os_posix_test config_test
  session_store_posix_test session_stress_test)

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
