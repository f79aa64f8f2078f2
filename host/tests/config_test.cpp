/*
 * Tests the application configuration built from the embedded JSON text. It covers the parsed
 * fields and the single main window, the checks on the development-server address and on edited
 * documents, and how development switches are read through a lookup passed in. It also covers
 * build_config_or_exit, which runs the build on a thread of its own and ends the process with
 * status 101 when the build fails. Each test builds afresh from static_config_text(), so tests
 * share no state, and the broken-document cases each edit a copy of one parsed base.
 */
#include "lib/config.hpp"

#include <pthread.h>
#include <unistd.h>

#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumora {
namespace {

TEST(StaticConfig, DescribesTheProductAndAHiddenMainWindow) {
    // std::nullopt means no development-server address, so the server fields stay unset, as
    // checked below.
    auto built = build_app_config(static_config_text(), std::nullopt);
    ASSERT_TRUE(built.ok()) << built.error();
    const AppConfig& cfg = built.value();
    EXPECT_EQ(cfg.product_name, "Lumora Monetization");
    EXPECT_EQ(cfg.version, "0.1.1");
    // Only the last dot-separated segment of the identifier is pinned. rfind('.') + 1 starts just
    // past the final dot; with no dot, rfind gives npos, npos + 1 wraps to 0, and the whole
    // identifier is compared.
    EXPECT_EQ(cfg.identifier.substr(cfg.identifier.rfind('.') + 1), "monetization");
    EXPECT_EQ(cfg.console_entry, "index.html");
    EXPECT_EQ(cfg.deep_link_schemes, std::vector<std::string>{"lumora-monetization"});
    EXPECT_TRUE(cfg.shell_open);
    EXPECT_FALSE(cfg.content_security_policy);
    EXPECT_FALSE(cfg.dev_server_url);
    EXPECT_EQ(cfg.api_origin, "http://127.0.0.1:8787");
    EXPECT_EQ(cfg.sign_in_origins, std::vector<std::string>{"http://127.0.0.1:8787"});
    EXPECT_FALSE(cfg.automation || cfg.inspector);
    EXPECT_EQ(cfg.icons.size(), 5u);

    // Exactly one window is configured, and window() finds it by label; a null result would mean
    // no window carries the label main.
    ASSERT_EQ(cfg.windows.size(), 1u);
    const WindowConfig* main = cfg.window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title, "Lumora Monetization — 广告变现运营平台");
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->width, 1280);
    EXPECT_EQ(main->height, 800);
    EXPECT_EQ(main->min_width, 960);
    EXPECT_EQ(main->min_height, 600);
    EXPECT_FALSE(main->visible);
    EXPECT_FALSE(main->center);
    EXPECT_TRUE(main->resizable && main->maximizable && main->minimizable && main->closable &&
                main->decorations && main->shadow && main->focus);
    EXPECT_FALSE(main->fullscreen || main->maximized || main->always_on_top || main->always_on_bottom ||
                 main->transparent || main->skip_taskbar || main->content_protection);
    EXPECT_TRUE(main->allows(fw::kPermissionHostCommands));
    EXPECT_TRUE(main->allows(fw::kPermissionShellOpen));
}

TEST(StaticConfig, TheDevelopmentServerSwitchSetsTheConsoleOrigin) {
    // The address is kept as given, trailing slash included, while the origin drops the path and
    // keeps only scheme, host and port.
    auto built = build_app_config(static_config_text(), "http://127.0.0.1:5173/");
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(*built.value().dev_server_url, "http://127.0.0.1:5173/");
    EXPECT_EQ(*built.value().dev_server_origin, "http://127.0.0.1:5173");

    // Each rejected address breaks one rule: it is empty, has no scheme, uses a file or script
    // scheme, has no host, has user information, or has a space in the host.
    for (const char* bad : {"", "localhost:5173", "file:///tmp/index.html", "javascript:alert(1)",
                            "http://", "http://user@evil.example/", "http://a b/"}) {
        SCOPED_TRACE(bad);
        auto r = build_app_config(static_config_text(), std::string_view(bad));
        ASSERT_FALSE(r.ok());
        // rfind with start position 0 can only match at index 0, so this checks that the error
        // begins with the variable's name.
        EXPECT_EQ(r.error().rfind("LUMORA_DEV_SERVER_URL: ", 0), 0u) << r.error();
    }
}

TEST(StaticConfig, BrokenDocumentsAreRejectedWithTheReason) {
    // The document is parsed once, and each case edits a copy of it, so only one rule is broken at
    // a time.
    const auto base = nlohmann::json::parse(static_config_text());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        const char* expect;
    };
    // Each expected text is a fragment searched for in the error, either a field path such as
    // windows[0].width or the rule broken. A minimum width of 2000 exceeds the configured width,
    // and the API origin must be a bare origin of an accepted scheme, with no path.
    const std::vector<Case> cases = {
        {"missing window size", [](auto& j) { j["windows"][0].erase("width"); }, "windows[0].width"},
        {"negative size", [](auto& j) { j["windows"][0]["height"] = -5; }, "windows[0].height"},
        {"flag of wrong type", [](auto& j) { j["windows"][0]["visible"] = "no"; }, "windows[0].visible"},
        {"no windows", [](auto& j) { j["windows"] = nlohmann::json::array(); }, "`windows`"},
        {"other version", [](auto& j) { j["version"] = "9.9.9"; }, "version 9.9.9"},
        {"duplicate label", [](auto& j) { j["windows"].push_back(j["windows"][0]); }, "used twice"},
        {"minimum above size", [](auto& j) { j["windows"][0]["minWidth"] = 2000; }, "minimum size"},
        {"empty product name", [](auto& j) { j["productName"] = ""; }, "productName"},
        {"api address with a path", [](auto& j) { j["apiOrigin"] = "http://127.0.0.1:8787/api/v1"; }, "apiOrigin"},
        {"api origin of another scheme", [](auto& j) { j["apiOrigin"] = "ftp://127.0.0.1"; }, "apiOrigin"},
        {"no api origin", [](auto& j) { j.erase("apiOrigin"); }, "apiOrigin"},
        {"sign-in origin with user information", [](auto& j) { j["signInOrigins"] = {"https://u@login.example"}; },
         "signInOrigins"},
        {"sign-in origin not a text", [](auto& j) { j["signInOrigins"] = {7}; }, "signInOrigins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy; editing base directly would let the edits pile up from case
        // to case.
        auto doc = base;
        c.edit(doc);
        auto r = build_app_config(doc.dump(), std::nullopt);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.expect), std::string::npos) << r.error();
    }
    // Text that is not JSON is refused, and so is a top-level array.
    EXPECT_FALSE(build_app_config("{ not json", std::nullopt).ok());
    EXPECT_FALSE(build_app_config("[]", std::nullopt).ok());
}

TEST(DevelopmentSwitches, AreReadFromTheEnvironmentAndIgnoredInARelease) {
    const std::map<std::string, std::string> all = {
        {"LUMORA_DEV_SERVER_URL", "http://127.0.0.1:5173/"}, {"LUMORA_AUTOMATION", "1"}, {"LUMORA_DEVTOOLS", ""}};
    // The lookup captures the map by reference, so the map must outlive every call; each lookup
    // here is used at once.
    const auto env_of = [](const std::map<std::string, std::string>& vars) {
        return [&vars](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    };
    // false stands for a development build, where the switches take effect; the true passed next
    // stands for a release, where all of them are ignored.
    const DevelopmentSwitches development = read_development_switches(env_of(all), false);
    EXPECT_EQ(development.dev_server_url, "http://127.0.0.1:5173/");
    EXPECT_TRUE(development.automation);
    EXPECT_TRUE(development.inspector);

    const DevelopmentSwitches release = read_development_switches(env_of(all), true);
    EXPECT_FALSE(release.dev_server_url || release.automation || release.inspector);

    // An empty server address is treated as unset, and yes does not enable automation, even though
    // 1 does.
    const std::map<std::string, std::string> unset_or_other = {{"LUMORA_DEV_SERVER_URL", ""},
                                                               {"LUMORA_AUTOMATION", "yes"}};
    const DevelopmentSwitches off = read_development_switches(env_of(unset_or_other), false);
    EXPECT_FALSE(off.dev_server_url || off.automation || off.inspector);

    // build_app_config also accepts the switch set: the origin comes from its server address, and
    // both flags carry over.
    auto built = build_app_config(static_config_text(), development);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(built.value().dev_server_origin, "http://127.0.0.1:5173");
    EXPECT_TRUE(built.value().automation && built.value().inspector);
}

TEST(BuildConfigOrExit, BuildsOnASeparateThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool main_thread = true;
    // The callback records the stack size of the thread it runs on and whether that thread is the
    // process's main thread.
    auto cfg = build_config_or_exit([&]() -> Result<AppConfig> {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        // On Linux the main thread's id equals the process id, so any other value shows the build
        // ran on a separate thread.
        main_thread = ::gettid() == ::getpid();
        return build_app_config(static_config_text(), std::nullopt);
    });
    EXPECT_EQ(cfg.product_name, "Lumora Monetization");
    EXPECT_FALSE(main_thread);
    // At least 8 × 1024 × 1024 = 8388608 bytes.
    EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(BuildConfigOrExitDeathTest, AFailedBuildEndsTheProcessWithStatus101) {
    // The threadsafe style re-executes the test binary for the child instead of only forking,
    // which matters because build_config_or_exit starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched as a regular expression against stderr. The first case fails inside
    // the callback, and the second fails in the development-server check.
    EXPECT_EXIT(build_config_or_exit([]() -> Result<AppConfig> { return fail("bad window size"); }),
                testing::ExitedWithCode(101),
                "lumora-monetization: error while building the application configuration: bad window size");
    EXPECT_EXIT(build_config_or_exit([] { return build_app_config(static_config_text(), "ftp://x"); }),
                testing::ExitedWithCode(101), "LUMORA_DEV_SERVER_URL");
}

}  // namespace
}  // namespace lumora
