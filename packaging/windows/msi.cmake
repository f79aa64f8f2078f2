# The per-user Windows installer (.msi) of the desktop host, built with wixl from
# lumora-monetization.wxs. Included from host/windows.cmake once the targets
# lumora-monetization and lumora-session and the WebView2 SDK variables exist.
#
#   lumora-msi        build/windows/lumora-monetization-<project version>-x64.msi (in ALL)
#   lumora-msi-older  the same package at LUMORA_MSI_OLDER_VERSION, for the upgrade test
#                     (scripts/test-windows-installer); not in ALL
#
# ${CMAKE_BINARY_DIR}/installer-test/packages.txt tells the test script where both packages
# and the files in them are.

find_program(LUMORA_WIXL wixl)
if(NOT LUMORA_WIXL)
  message(FATAL_ERROR "wixl, which builds the Windows installer, was not found: install the Debian "
    "package wixl (part of msitools; scripts/setup installs it).")
endif()

set(LUMORA_MSI_SOURCE "${CMAKE_CURRENT_LIST_DIR}/lumora-monetization.wxs")
set(LUMORA_MSI_ICON "${CMAKE_SOURCE_DIR}/host/icons/icon.ico")
# Lower than any release: the upgrade test installs it first and upgrades it to the real one.
set(LUMORA_MSI_OLDER_VERSION 0.0.1)

foreach(input IN ITEMS LUMORA_WEBVIEW2_LOADER_DLL LUMORA_WEBVIEW2_LICENSE)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "The Windows installer needs ${input}, not found at '${${input}}'.")
  endif()
endforeach()

# lumora_add_msi(<target> <version> <output> [ALL])
function(lumora_add_msi target version output)
  cmake_parse_arguments(PARSE_ARGV 3 arg "ALL" "" "")
  # Windows Installer compares three numbers, at most 255.255.65535; anything else would
  # build a package that cannot upgrade or be upgraded.
  set(bad_version "${target}: '${version}' is not an installer version (major.minor.build, at most 255.255.65535)")
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${bad_version}")
  endif()
  if(CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
    message(FATAL_ERROR "${bad_version}")
  endif()

  # wixl (0.101) finds a Source only relative to the folder it runs in (an absolute path is
  # "not found"), so every input is given relative to the build folder it runs in.
  set(base "${CMAKE_BINARY_DIR}")
  cmake_path(RELATIVE_PATH LUMORA_WEBVIEW2_LOADER_DLL BASE_DIRECTORY "${base}" OUTPUT_VARIABLE loader)
  cmake_path(RELATIVE_PATH LUMORA_WEBVIEW2_LICENSE BASE_DIRECTORY "${base}" OUTPUT_VARIABLE license)
  cmake_path(RELATIVE_PATH LUMORA_MSI_ICON BASE_DIRECTORY "${base}" OUTPUT_VARIABLE icon)
  get_filename_component(output_dir "${output}" DIRECTORY)

  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${output_dir}"
    # -a x64: a 64-bit package (Template x64), the host is a 64-bit program.
    COMMAND "${LUMORA_WIXL}" -a x64 -o "${output}"
      -D "Version=${version}"
      -D "HostExe=$<PATH:RELATIVE_PATH,$<TARGET_FILE:lumora-monetization>,${base}>"
      -D "SessionExe=$<PATH:RELATIVE_PATH,$<TARGET_FILE:lumora-session>,${base}>"
      -D "LoaderDll=${loader}"
      -D "LoaderLicense=${license}"
      -D "Icon=${icon}"
      "${LUMORA_MSI_SOURCE}"
    DEPENDS lumora-monetization lumora-session "${LUMORA_MSI_SOURCE}" "${LUMORA_WEBVIEW2_LOADER_DLL}"
      "${LUMORA_WEBVIEW2_LICENSE}" "${LUMORA_MSI_ICON}"
    WORKING_DIRECTORY "${base}"
    COMMENT "Building the Windows installer ${output}"
    VERBATIM)
  if(arg_ALL)
    add_custom_target(${target} ALL DEPENDS "${output}")
  else()
    add_custom_target(${target} DEPENDS "${output}")
  endif()
endfunction()

if(NOT LUMORA_MSI_OLDER_VERSION VERSION_LESS PROJECT_VERSION)
  message(FATAL_ERROR "The upgrade test's older installer version ${LUMORA_MSI_OLDER_VERSION} must be "
    "lower than the project version ${PROJECT_VERSION}.")
endif()
set(LUMORA_MSI "${CMAKE_BINARY_DIR}/lumora-monetization-${PROJECT_VERSION}-x64.msi")
set(LUMORA_MSI_OLDER "${CMAKE_BINARY_DIR}/installer-test/lumora-monetization-${LUMORA_MSI_OLDER_VERSION}-x64.msi")
lumora_add_msi(lumora-msi "${PROJECT_VERSION}" "${LUMORA_MSI}" ALL)
lumora_add_msi(lumora-msi-older "${LUMORA_MSI_OLDER_VERSION}" "${LUMORA_MSI_OLDER}")

# What the installer test needs: both packages, their versions, and the files they carry
# (to compare with what gets installed).
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/installer-test/packages.txt" CONTENT
"current_version=${PROJECT_VERSION}
current=${LUMORA_MSI}
older_version=${LUMORA_MSI_OLDER_VERSION}
older=${LUMORA_MSI_OLDER}
lumora-monetization.exe=$<TARGET_FILE:lumora-monetization>
lumora-session.exe=$<TARGET_FILE:lumora-session>
WebView2Loader.dll=${LUMORA_WEBVIEW2_LOADER_DLL}
WebView2Loader-LICENSE.txt=${LUMORA_WEBVIEW2_LICENSE}
icon=${LUMORA_MSI_ICON}
")
