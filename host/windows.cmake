# The host's Windows targets beyond the core and lumora-session (included from
# CMakeLists.txt when cross-building; tests run under wine through the emulator).
# Core tests that cannot run on Windows, and why:
#   assets_test    the embedded-file table needs brotli, which has no Windows package here
#   os_posix_test  it checks POSIX modes and links of the POSIX layer
#   config_test    it checks the stack of the configuration thread with glibc calls
#   session_*_test, host_commands_test, lumora_session_tool_test: their helper processes
#                  (tests/session_test_support.hpp) are made with fork and pipes; the
#                  Windows store is proven by scripts/test-windows with real wine processes
set(LUMORA_HOST_TESTS_NOT_ON_WINDOWS assets_test os_posix_test config_test session_store_test
  session_stress_test session_watch_test host_commands_test lumora_session_tool_test)

file(GLOB LUMORA_HOST_CORE_TESTS CONFIGURE_DEPENDS tests/*_test.cpp)
foreach(name IN LISTS LUMORA_HOST_TESTS_NOT_ON_WINDOWS)
  list(REMOVE_ITEM LUMORA_HOST_CORE_TESTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp")
endforeach()
add_executable(lumora_host_tests ${LUMORA_HOST_CORE_TESTS})
target_link_libraries(lumora_host_tests PRIVATE lumora_host_core GTest::gtest_main GTest::gmock)
target_compile_definitions(lumora_host_tests PRIVATE
  LUMORA_SESSION_TOOL="$<TARGET_FILE:lumora-session>")
add_dependencies(lumora_host_tests lumora-session)
# One process for the whole binary: every wine start costs time.
add_test(NAME lumora_host_tests COMMAND lumora_host_tests)

# A second real process that holds the session lock (scripts/test-windows).
add_executable(session-lock-holder tests/tools/session_lock_holder.cpp)
target_link_libraries(session-lock-holder PRIVATE lumora_host_core)
