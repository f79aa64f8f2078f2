# What the Windows build of the host core needs besides the cross compiler
# (cmake/mingw-w64-x86_64.cmake): the JSON header and GoogleTest, both taken from
# Debian's copies and compiled with the cross compiler. The WebView2 SDK comes from NuGet
# (cmake/windows/webview2-sdk.cmake); the backend is not part of the Windows build.

# <windows.h> without its rarely used parts and without the min/max macros that clash with
# the standard library, for every Windows source alike.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# Header-only, so the build machine's copy serves the Windows build as it is; reached
# through a folder of its own so that no other Linux header gets on the include path.
find_path(LUMORA_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmann_include "${CMAKE_BINARY_DIR}/nlohmann-include")
file(MAKE_DIRECTORY "${nlohmann_include}")
file(CREATE_LINK "${LUMORA_NLOHMANN_INCLUDE}/nlohmann" "${nlohmann_include}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${nlohmann_include}")

# GoogleTest from the source Debian ships with libgtest-dev.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL)
