/*
 * Exercises Bridge, which takes an app configuration, the configuration of the window it serves
 * (or null) and a flag for whether the platform can open a shell. Its answer() method turns a
 * page's JSON message into a JSON reply string of ok with a value, or not ok with an error. Side
 * effects go through the BridgeActions callbacks. FakeBackend supplies those callbacks and records
 * every call, so each case checks both the reply and what the bridge actually did. The free
 * helpers origin_of, is_console_file_request and is_openable_web_address are tested on their own.
 */
#include "framework/bridge.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumora::fw {
namespace {

using nlohmann::json;

// Builds one window labelled "main" at index.html with both permissions, and shell opening
// switched on. Given a development origin, it sets that origin plus "/" as the dev server URL and
// records the origin itself; the development-server test relies on this to move the console there.
AppConfig console_config(std::optional<std::string> dev_server_origin = std::nullopt) {
    AppConfig config;
    config.identifier = "com.lumora.test";
    config.shell_open = true;
    WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    main.permissions = {std::string(kPermissionHostCommands), std::string(kPermissionShellOpen)};
    config.windows.push_back(main);
    if (dev_server_origin) {
        config.dev_server_url = *dev_server_origin + "/";
        config.dev_server_origin = dev_server_origin;
    }
    return config;
}

// Records what the bridge asked the backend to do.
struct FakeBackend {
    // URLs handed to open_url, in call order. Nothing is added when open_error is set.
    std::vector<std::string> opened;
    // Names of every command passed to run_command, including ones the handler then fails.
    std::vector<std::string> commands;
    std::optional<std::string> open_error;

    // The callbacks capture `this`, so the FakeBackend must outlive the returned actions. Each
    // test uses them within the same statement or scope.
    BridgeActions actions() {
        BridgeActions actions;
        actions.open_url = [this](const std::string& url) -> Result<void> {
            if (open_error) return fail(*open_error);
            opened.push_back(url);
            return {};
        };
        actions.run_command = [this](std::string_view name, const json& args) -> Result<nlohmann::ordered_json> {
            commands.emplace_back(name);
            // "boom" fails with a fixed text. Any other name echoes its name and args as
            // ordered_json, so a test can see both what arrived and in which key order.
            if (name == "boom") return fail("boom failed");
            return nlohmann::ordered_json{{"name", name}, {"args", args}};
        };
        return actions;
    }
};

json refused() { return {{"ok", false}, {"error", "refused: the page is not the console"}}; }
json error(const std::string& text) { return {{"ok", false}, {"error", text}}; }

TEST(Bridge, AnswersOnlyTheConsolesOwnTopFrame) {
    const AppConfig config = console_config();
    // The third argument is the shell facility flag; true here, so only the URL and frame decide
    // each case.
    const Bridge bridge(config, config.window("main"), true);
    const std::string message = R"({"name":"session_get","args":{"a":1}})";
    const json accepted = {{"ok", true}, {"value", {{"name", "session_get"}, {"args", {{"a", 1}}}}}};
    struct Case {
        const char* url;
        bool top_frame;
        bool accepted;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"lumora://app/index.html", true, true},
             {"lumora://app/settlements?x=1#y", true, true},
             {"LUMORA://APP/", true, true},
             {"lumora://app/index.html", false, false},   // an iframe of the console's origin
             {"https://evil.example/", false, false},     // a foreign iframe
             {"https://evil.example/", true, false},
             {"lumora://app.evil.example/", true, false},
             {"lumora://evil/", true, false},
             {"http://app/", true, false},
             {"lumora://app:8080/", true, false},
             {"lumora://app\\@evil/", true, false},
             {"lumora:app", true, false},
             {"about:blank", true, false},
             {"data:text/html,<p>x</p>", true, false},
             {"", true, false},
         }) {
        FakeBackend backend;
        const json reply = json::parse(bridge.answer({.url = c.url, .top_frame = c.top_frame}, message,
                                                     backend.actions()));
        EXPECT_EQ(reply, c.accepted ? accepted : refused()) << c.url << " top frame " << c.top_frame;
        EXPECT_EQ(backend.commands.size(), c.accepted ? 1u : 0u) << c.url;
    }
}

TEST(Bridge, ADevelopmentServerIsTheConsoleInsteadOfTheEmbeddedFiles) {
    const AppConfig config = console_config("http://127.0.0.1:5173");
    const Bridge bridge(config, config.window("main"), true);
    EXPECT_TRUE(bridge.is_console("http://127.0.0.1:5173/reports"));
    EXPECT_FALSE(bridge.is_console("http://127.0.0.1:5174/"));
    EXPECT_FALSE(bridge.is_console("https://127.0.0.1:5173/"));
    EXPECT_FALSE(bridge.is_console("lumora://app/index.html"));
}

TEST(Bridge, RefusesMalformedMessages) {
    const AppConfig config = console_config();
    const Bridge bridge(config, config.window("main"), true);
    // The cases are: text that is not JSON, JSON that is not an object, a name that is missing,
    // not a string or null, and a truncated object. A message without args, as in the next test,
    // is not malformed.
    for (const char* message : {"", "not json", "[]", "{}", "\"session_get\"", R"({"name":1})",
                                R"({"args":{}})", R"({"name":null,"args":{}})", "{\"name\":\"x\""}) {
        FakeBackend backend;
        EXPECT_EQ(json::parse(bridge.answer({.url = "lumora://app/"}, message, backend.actions())),
                  error("malformed command message"))
            << message;
        EXPECT_TRUE(backend.commands.empty()) << message;
    }
}

TEST(Bridge, PassesCommandsAndTheirErrorsThrough) {
    const AppConfig config = console_config();
    const Bridge bridge(config, config.window("main"), true);
    FakeBackend backend;
    EXPECT_EQ(json::parse(bridge.answer({.url = "lumora://app/"}, R"({"name":"boom"})", backend.actions())),
              error("boom failed"));
    EXPECT_EQ(json::parse(bridge.answer({.url = "lumora://app/"}, R"({"name":"plain"})", backend.actions())),
              (json{{"ok", true}, {"value", {{"name", "plain"}, {"args", nullptr}}}}));
    // The value keeps the key order the handler gave it.
    const std::string reply = bridge.answer({.url = "lumora://app/"}, R"({"name":"plain","args":[]})",
                                            backend.actions());
    // The raw string is compared, not parsed JSON, so both the compact form and the handler's key
    // order are checked.
    EXPECT_EQ(reply, R"({"ok":true,"value":{"name":"plain","args":[]}})");
}

TEST(Bridge, OpensOnlyWebAddressesWithTheShell) {
    const AppConfig config = console_config();
    const Bridge bridge(config, config.window("main"), true);
    struct Case {
        const char* message;
        json reply;
    };
    // shell_open is handled by the bridge itself and never reaches run_command. Only http and
    // https addresses are opened. args must be an object with a string url, and a failure from the
    // platform comes back prefixed.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"name":"shell_open","args":{"url":"https://example.com/help"}})", {{"ok", true}, {"value", nullptr}}},
             {R"({"name":"shell_open","args":{"url":"file:///etc/passwd"}})",
              error("shell open accepts only http and https addresses")},
             {R"j({"name":"shell_open","args":{"url":"javascript:alert(1)"}})j",
              error("shell open accepts only http and https addresses")},
             {R"({"name":"shell_open","args":{"url":7}})", error("shell open needs { url }")},
             {R"({"name":"shell_open","args":"https://example.com"})", error("shell open needs { url }")},
             {R"({"name":"shell_open"})", error("shell open needs { url }")},
         }) {
        FakeBackend backend;
        EXPECT_EQ(json::parse(bridge.answer({.url = "lumora://app/"}, c.message, backend.actions())), c.reply)
            << c.message;
        const std::vector<std::string> expected_opened =
            c.reply["ok"] == true ? std::vector<std::string>{"https://example.com/help"} : std::vector<std::string>{};
        EXPECT_EQ(backend.opened, expected_opened)
            << c.message;
        EXPECT_TRUE(backend.commands.empty());
    }
    FakeBackend failing;
    failing.open_error = "no handler";
    EXPECT_EQ(json::parse(bridge.answer({.url = "lumora://app/"},
                                        R"({"name":"shell_open","args":{"url":"https://example.com"}})",
                                        failing.actions())),
              error("shell open failed: no handler"));
}

TEST(Bridge, HonoursTheWindowsPermissionsAndTheShellFacility) {
    const std::string shell = R"({"name":"shell_open","args":{"url":"https://example.com"}})";
    const std::string command = R"({"name":"session_get"})";
    struct Case {
        const char* what;
        std::vector<std::string> permissions;
        bool config_shell_open;
        bool shell_facility;
        bool shell_allowed;
        bool commands_allowed;
    };
    // Opening a shell needs all three of the shell:open permission, the configuration switch and
    // the platform facility. Commands need only host:commands. A refused command gets the same
    // reply as a name no handler knows.
    for (const Case& c : std::initializer_list<Case>{
             {"everything", {"host:commands", "shell:open"}, true, true, true, true},
             {"no shell permission", {"host:commands"}, true, true, false, true},
             {"no command permission", {"shell:open"}, true, true, true, false},
             {"shell off in the configuration", {"host:commands", "shell:open"}, false, true, false, true},
             {"no shell facility", {"host:commands", "shell:open"}, true, false, false, true},
         }) {
        AppConfig config = console_config();
        config.shell_open = c.config_shell_open;
        config.windows[0].permissions = c.permissions;
        const Bridge bridge(config, config.window("main"), c.shell_facility);
        FakeBackend backend;
        const json shell_reply = json::parse(bridge.answer({.url = "lumora://app/"}, shell, backend.actions()));
        const json command_reply = json::parse(bridge.answer({.url = "lumora://app/"}, command, backend.actions()));
        EXPECT_EQ(shell_reply, (c.shell_allowed ? json{{"ok", true}, {"value", nullptr}}
                                                : error("shell open is not permitted")))
            << c.what;
        EXPECT_EQ(command_reply["ok"], c.commands_allowed) << c.what;
        if (!c.commands_allowed) {
            EXPECT_EQ(command_reply, error("unknown command: session_get")) << c.what;
        }
    }

    // No console window, or no command handler: nothing is permitted.
    const AppConfig config = console_config();
    // With no window configuration there are no permissions, so both kinds of message are refused.
    const Bridge windowless(config, nullptr, true);
    FakeBackend backend;
    EXPECT_EQ(json::parse(windowless.answer({.url = "lumora://app/"}, shell, backend.actions())),
              error("shell open is not permitted"));
    EXPECT_EQ(json::parse(windowless.answer({.url = "lumora://app/"}, command, backend.actions())),
              error("unknown command: session_get"));
    const Bridge bridge(config, config.window("main"), true);
    BridgeActions no_handler = backend.actions();
    // Without a run_command callback, every command is answered as unknown, even in a fully
    // permitted window.
    no_handler.run_command = nullptr;
    EXPECT_EQ(json::parse(bridge.answer({.url = "lumora://app/"}, command, no_handler)),
              error("unknown command: session_get"));
    EXPECT_TRUE(backend.commands.empty());
    EXPECT_TRUE(backend.opened.empty());
}

// A new window goes to the browser only when all of these hold: the platform has a shell, the
// opener is the console, the target is an openable web address, and the request came with a user
// gesture.
TEST(Bridge, SendsNewWindowsToTheBrowserOnlyFromTheConsoleOnAGesture) {
    const AppConfig config = console_config();
    const Bridge with_shell(config, config.window("main"), true);
    const Bridge without_shell(config, config.window("main"), false);
    EXPECT_TRUE(with_shell.opens_in_browser("lumora://app/", "https://example.com/docs", true));
    EXPECT_FALSE(with_shell.opens_in_browser("lumora://app/", "https://example.com/docs", false));
    EXPECT_FALSE(with_shell.opens_in_browser("https://evil.example/", "https://example.com/docs", true));
    EXPECT_FALSE(with_shell.opens_in_browser("lumora://app/", "file:///etc/passwd", true));
    EXPECT_FALSE(with_shell.opens_in_browser("lumora://app/", "lumora://app/index.html", true));
    EXPECT_FALSE(without_shell.opens_in_browser("lumora://app/", "https://example.com/docs", true));
}

TEST(Origin, IsSchemeHostAndPortInLowerCase) {
    struct Case {
        const char* url;
        const char* origin;
    };
    // The origin is lower-cased, drops user info, path, query and fragment, and normalises the
    // port (08080 becomes 8080). Schemes without an authority, spaces, backslashes, ports above
    // 65535 or with non-digits, an unclosed IPv6 bracket and a scheme starting with a digit all
    // give an empty origin.
    for (const Case& c : std::initializer_list<Case>{
             {"lumora://app/index.html", "lumora://app"},
             {"HTTP://Example.COM:08080/a?b#c", "http://example.com:8080"},
             {"http://127.0.0.1:5173", "http://127.0.0.1:5173"},
             {"http://user:pw@example.com/", "http://example.com"},
             {"http://[::1]:5173/", "http://[::1]:5173"},
             {"https://example.com?q", "https://example.com"},
             {"about:blank", ""},
             {"file:///etc/passwd", ""},
             {"https://exa mple.com/", ""},
             {"https://example.com\\@evil/", ""},
             {"http://example.com:99999/", ""},
             {"http://example.com:8x/", ""},
             {"http://[::1/", ""},
             {"1http://example.com/", ""},
             {"", ""},
         }) {
        EXPECT_EQ(origin_of(c.url), c.origin) << c.url;
    }
    EXPECT_TRUE(is_console_file_request("lumora://app/assets/index.js"));
    EXPECT_FALSE(is_console_file_request("lumora://evil/assets/index.js"));
}

TEST(ShellOpen, OnlyWebAddressesAreOpened) {
    for (const char* ok : {"https://example.com", "http://127.0.0.1:8787/api", "HTTPS://Example.com/a?b#c"}) {
        EXPECT_TRUE(is_openable_web_address(ok)) << ok;
    }
    // Any scheme other than http or https is refused, as are an empty or missing host, embedded
    // whitespace or a newline, a relative path and the empty string.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "lumora-monetization://sso/result?x=1",
                            "smb://host/share", "https://", "http:///path", "https://exa mple.com",
                            "https://example.com/\n", "/relative", "", "ftp://example.com"}) {
        EXPECT_FALSE(is_openable_web_address(bad)) << bad;
    }
}

}  // namespace
}  // namespace lumora::fw
