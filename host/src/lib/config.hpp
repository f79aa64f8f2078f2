#pragma once
// The static application configuration: read from the JSON document compiled into
// the executable (host/app-config.json), checked, and completed with the
// development-server switch, as the framework's configuration type. Building it is
// the one start-up step allowed to fail with exit status 101.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "framework/config.hpp"

namespace lumora {

using fw::AppConfig;
using fw::WindowConfig;

// The configuration document compiled into the executable.
std::string_view static_config_text();

// Parses and checks a configuration document; `dev_server_url` is the value of
// LUMORA_DEV_SERVER_URL when set (it must be an http or https address).
Result<AppConfig> build_app_config(std::string_view config_text,
                                   std::optional<std::string_view> dev_server_url);

// The origin (scheme://host[:port]) of an http or https address, or an error.
Result<std::string> http_origin_of(std::string_view url);

// The development switches, read from the environment: LUMORA_DEV_SERVER_URL (the
// console from a development server; empty counts as unset), LUMORA_AUTOMATION=1
// (WebDriver may drive the view) and LUMORA_DEVTOOLS (the web inspector). A release
// build ignores them all, so a packaged product cannot be turned into a remotely
// driven or foreign-origin console by its environment.
struct DevelopmentSwitches {
    std::optional<std::string> dev_server_url;
    bool automation = false;
    bool inspector = false;
};

#ifdef LUMORA_RELEASE_BUILD
inline constexpr bool kReleaseBuild = true;
#else
inline constexpr bool kReleaseBuild = false;
#endif

DevelopmentSwitches read_development_switches(const std::function<const char*(const char*)>& getenv,
                                              bool release_build = kReleaseBuild);

// build_app_config with the switches applied: the development server's address and
// the automation and inspector flags.
Result<AppConfig> build_app_config(std::string_view config_text, const DevelopmentSwitches& switches);

// Builds the configuration on a separate thread with an 8 MiB stack and waits for
// it. A thread that cannot be created, or a build that fails, ends the process:
// the message goes to standard error and the exit status is 101.
AppConfig build_config_or_exit(const std::function<Result<AppConfig>()>& build);

// Prints "lumora-monetization: <message>" to standard error and exits with 101.
[[noreturn]] void fatal_exit(std::string_view message);

}  // namespace lumora
