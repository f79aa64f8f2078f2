/*
 * Tests the dispatch of host commands against a scratch session directory. It covers reading,
 * writing and clearing the stored session credential, argument checks that run before any command,
 * the expectedSession guard, and draining the pending SSO and hand-off queues.
 * dispatch_host_command returns plain JSON, while dispatch_host_command_ordered keeps the reply's
 * key order, which some tests compare exactly. LockHolder holds the session lock so that a clear
 * can be seen to fail. A final test reads the console's source file and checks that its command
 * list equals the host's names plus the shell-open command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "framework/bridge.hpp"
#include "lib/commands.hpp"
#include "session_test_support.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using test::put_file;
using test::ScratchSessionDir;

// A complete, valid set of write_session_credential arguments; the tests remove or replace one key
// at a time.
json write_args() {
    return json{{"accessToken", "acc"},  {"refreshToken", "ref"}, {"idToken", nullptr},
                {"expiresAt", 1700000000000}, {"orgId", "7"},    {"userKey", "sub:7"},
                {"scopes", {"s1", "s2"}}, {"updatedBy", "app.example"}};
}

// Forwards to the unordered dispatcher, passing an empty object when no arguments are given.
Result<json> call(const HostQueues& queues, std::string_view name, const json& args = json::object()) {
    return dispatch_host_command(queues, name, args);
}

TEST(HostCommands, ReadClearWriteLifecycle) {
    ScratchSessionDir scratch;
    HostQueues queues;
    // With no stored session, read answers null rather than an error.
    auto empty = call(queues, "read_session_credential");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().is_null());

    ASSERT_TRUE(call(queues, "clear_session_credential"));
    // After a clear, read answers a signed-out placeholder instead of null; the ordered dispatcher
    // keeps its key order, so the dump is compared as text.
    auto placeholder = dispatch_host_command_ordered(queues, "read_session_credential", json::object());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder.value().dump(),
              R"({"loggedOut":true,"accessToken":"","refreshToken":"","idToken":null,"expiresAt":0,)"
              R"("orgId":null,"userKey":"","scopes":[],"updatedBy":"logout","updatedAt":0})");

    json args = write_args();
    args["version"] = 9;      // not arguments: the host sets these itself
    args["updatedAt"] = 5;
    // An unknown key is ignored rather than refused, so the write still succeeds.
    args["unknownKey"] = true;
    auto written = call(queues, "write_session_credential", args);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().is_null());
    EXPECT_FALSE(logout_marker_exists());

    auto read = dispatch_host_command_ordered(queues, "read_session_credential", json());
    ASSERT_TRUE(read);
    const auto& c = read.value();
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    // The reply keys come in a fixed order, loggedOut first and updatedAt last, and the stored
    // version is not among them.
    EXPECT_EQ(keys, (std::vector<std::string>{"loggedOut", "accessToken", "refreshToken", "idToken",
                                              "expiresAt", "orgId", "userKey", "scopes", "updatedBy",
                                              "updatedAt"}));
    EXPECT_EQ(c["loggedOut"], false);
    EXPECT_EQ(c["accessToken"], "acc");
    EXPECT_TRUE(c["idToken"].is_null());
    EXPECT_EQ(c["expiresAt"], 1700000000000);
    EXPECT_EQ(c["orgId"], "7");
    EXPECT_EQ(c["userKey"], "sub:7");
    EXPECT_EQ(c["scopes"], json({"s1", "s2"}));
    EXPECT_EQ(c["updatedBy"], "app.example");
    // updatedAt is the value the host stored, not the 5 passed in, and the stored version is 1
    // although 9 was passed.
    EXPECT_EQ(c["updatedAt"], read_session()->updated_at);
    EXPECT_NE(c["updatedAt"], 5);
    EXPECT_EQ(read_session()->version, 1u);

    // A guard with the current state passes; the same guard again is stale.
    json guarded = write_args();
    guarded["accessToken"] = "acc2";
    guarded["expiresAt"] = 1700000000001;
    // The guard carries the stored access token, refresh token, user key and updatedAt; all of
    // them match, so the write goes through.
    guarded["expectedSession"] = {{"accessToken", "acc"}, {"refreshToken", "ref"},
                                  {"userKey", "sub:7"}, {"updatedAt", c["updatedAt"]}};
    ASSERT_TRUE(call(queues, "write_session_credential", guarded));
    // The first guarded write changed the access token and updatedAt, so the same guard no longer
    // matches and the write is refused.
    auto stale = call(queues, "write_session_credential", guarded);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error(), "session changed");
}

TEST(HostCommands, ReportsTheIdentityKeyAndFillsAbsentFields) {
    ScratchSessionDir scratch;
    HostQueues queues;
    struct Case {
        std::string extra;
        std::string user_key;
    };
    // The stored file lacks idToken and scopes, and in two cases userKey. With orgId 7 the reply's
    // key is :7; with no orgId, or with an empty userKey, it is __legacy__.
    const Case cases[] = {{R"("orgId":"7",)", ":7"}, {"", "__legacy__"}, {R"("userKey":"",)", "__legacy__"}};
    for (const auto& c : cases) {
        // Each case overwrites the session file directly instead of going through the write
        // command.
        put_file(scratch.file(kSessionFile),
                 R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5,)" + c.extra +
                     R"("updatedAt":6,"updatedBy":"w"})");
        auto read = call(queues, "read_session_credential");
        ASSERT_TRUE(read);
        EXPECT_EQ(read.value()["userKey"], c.user_key) << c.extra;
        EXPECT_TRUE(read.value()["idToken"].is_null());
        EXPECT_EQ(read.value()["scopes"], json::array());
    }
}

TEST(HostCommands, RejectsBadArgumentsBeforeRunning) {
    ScratchSessionDir scratch;
    HostQueues queues;
    // without and with each derive one argument set from write_args, with one key removed or
    // replaced.
    auto without = [](const char* key) {
        json a = write_args();
        a.erase(key);
        return a;
    };
    auto with = [](const char* key, json value) {
        json a = write_args();
        a[key] = std::move(value);
        return a;
    };
    const std::string prefix = "invalid arguments for write_session_credential: ";
    struct Case {
        json args;
        std::string error;
    };
    // Each error starts with the command prefix and names the failing key. The largest unsigned
    // 64-bit value is refused as outside the signed 64-bit range, and an array is refused before
    // any key is read.
    const Case cases[] = {
        {without("scopes"), prefix + "missing required key \"scopes\""},
        {without("accessToken"), prefix + "missing required key \"accessToken\""},
        {without("expiresAt"), prefix + "missing required key \"expiresAt\""},
        {without("updatedBy"), prefix + "missing required key \"updatedBy\""},
        {with("expiresAt", 1.5), prefix + "\"expiresAt\" must be an integer"},
        {with("expiresAt", "5"), prefix + "\"expiresAt\" must be an integer"},
        {with("expiresAt", 18446744073709551615ull), prefix + "\"expiresAt\" is out of range for a signed 64-bit integer"},
        {with("accessToken", nullptr), prefix + "\"accessToken\" must be a string"},
        {with("idToken", 5), prefix + "\"idToken\" must be a string or null"},
        {with("scopes", nullptr), prefix + "\"scopes\" must be an array of strings"},
        {with("scopes", {"a", 1}), prefix + "\"scopes\" must be an array of strings"},
        {with("expectedSession", "x"), prefix + "\"expectedSession\" must be an object or null"},
        {with("expectedSession", {{"updatedAt", 2.5}}), prefix + "\"expectedSession.updatedAt\" must be an integer or null"},
        {with("expectedSession", {{"userKey", 1}}), prefix + "\"expectedSession.userKey\" must be a string or null"},
        {json::array(), prefix + "expected an object of named arguments"},
    };
    for (const auto& c : cases) {
        auto result = call(queues, "write_session_credential", c.args);
        ASSERT_FALSE(result) << c.args.dump();
        EXPECT_EQ(result.error(), c.error) << c.args.dump();
    }
    // The scratch directory was never created, which shows that every failure happened before a
    // command touched the session files.
    EXPECT_FALSE(std::filesystem::exists(scratch.dir()));  // nothing ran

    auto unknown = call(queues, "delete_everything");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "unknown host command: delete_everything");
    EXPECT_FALSE(is_host_command("delete_everything"));
    for (const auto& name : host_command_names()) EXPECT_TRUE(is_host_command(name)) << name;
    // Five host commands exist, and every listed name passes is_host_command.
    EXPECT_EQ(host_command_names().size(), 5u);
}

TEST(HostCommands, NullGuardMeansUnguardedAndAbsentGuardFieldsCountAsNull) {
    ScratchSessionDir scratch;
    HostQueues queues;
    ASSERT_TRUE(call(queues, "clear_session_credential"));
    json args = write_args();
    args["expectedSession"] = json::object();  // guarded, every field absent: signed out, so refused
    EXPECT_EQ(call(queues, "write_session_credential", args).error(), "session changed");
    // An explicit null access token, with an unknown key beside it, also fails to match the
    // signed-out state.
    args["expectedSession"] = {{"accessToken", nullptr}, {"other", 1}};
    EXPECT_EQ(call(queues, "write_session_credential", args).error(), "session changed");
    args["expectedSession"] = nullptr;  // unguarded
    EXPECT_TRUE(call(queues, "write_session_credential", args));
}

TEST(HostCommands, TakeCommandsDrainTheQueuesOnce) {
    HostQueues queues;
    // Pushed items come back oldest first, and a second take returns an empty array rather than
    // null.
    queues.sso.queue->push("q1");
    queues.sso.queue->push("q2");
    queues.handoffs.queue->push("t1");
    EXPECT_EQ(call(queues, "take_pending_sso_results").value(), json({"q1", "q2"}));
    EXPECT_EQ(call(queues, "take_pending_sso_results").value(), json::array());
    EXPECT_EQ(call(queues, "take_pending_launcher_handoffs").value(), json({"t1"}));
    EXPECT_EQ(call(queues, "take_pending_launcher_handoffs").value(), json::array());
}

TEST(HostCommands, ClearWhileAnotherProcessHoldsTheLockIsBusy) {
    ScratchSessionDir scratch;
    HostQueues queues;
    // The holder keeps the lock for up to 6000 milliseconds; holding() confirms the lock is held
    // before the clear is tried.
    test::LockHolder holder(std::chrono::milliseconds(6000));
    ASSERT_TRUE(holder.holding());
    auto cleared = call(queues, "clear_session_credential");
    ASSERT_FALSE(cleared);
    // The clear is refused with session lock busy and writes no logout marker.
    EXPECT_EQ(cleared.error(), "session lock busy");
    EXPECT_FALSE(logout_marker_exists());
}

TEST(HostCommands, AThrowingCommandIsAnsweredAsAnError) {
    using Command = std::function<Result<nlohmann::ordered_json>()>;
    struct Case {
        const char* name;
        Command command;
        std::string error;
    };
    // For a std::exception its what() text follows the command name, and the expected text for
    // std::bad_alloc is std::bad_alloc. A thrown int carries no text, so only the prefix remains.
    const Case cases[] = {
        {"standard exception", [] () -> Result<nlohmann::ordered_json> { throw std::runtime_error("disk on fire"); },
         "host command c failed: disk on fire"},
        {"out of memory", [] () -> Result<nlohmann::ordered_json> { throw std::bad_alloc(); },
         "host command c failed: std::bad_alloc"},
        {"not an exception class", [] () -> Result<nlohmann::ordered_json> { throw 42; },
         "host command c failed"},
    };
    for (const auto& c : cases) {
        auto result = run_command_guarded("c", c.command);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
    // Results and errors of commands that return pass through unchanged.
    EXPECT_EQ(run_command_guarded("c", [] { return Result<nlohmann::ordered_json>(7); }).value(), 7);
    EXPECT_EQ(run_command_guarded("c", [] { return Result<nlohmann::ordered_json>(fail("no")); }).error(), "no");
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

// The names in the console's HOST_COMMAND_NAMES list (one `name: true,` per line).
std::vector<std::string> console_command_names() {
    // LUMORA_CONSOLE_HOST_CALLS is the path of the console source. If the file cannot be read, the
    // text is empty, neither marker is found and an empty list comes back, which then fails the
    // comparison.
    std::ifstream file(LUMORA_CONSOLE_HOST_CALLS);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const auto start = source.find("export const HOST_COMMAND_NAMES");
    const auto end = source.find("satisfies", start);
    if (start == std::string::npos || end == std::string::npos) return {};
    // The slice runs from the declaration to the next satisfies keyword, so names elsewhere in the
    // file are not collected.
    const std::string list = source.substr(start, end - start);
    // Only entries that start a line, use lowercase letters and underscores, and are followed by :
    // true, are matched; a name with digits or with another value would be missed.
    const std::regex entry(R"(\n\s*([a-z_]+): true,)");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), entry); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    // Sorted, so the order in the console file does not matter.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostCommands, TheConsoleNamesExactlyTheHostsCommands) {
    std::vector<std::string> host = host_command_names();
    host.emplace_back(fw::kShellOpenCommand);  // answered by the bridge itself
    // With both lists sorted, any name present on only one side makes the test fail.
    std::sort(host.begin(), host.end());
    EXPECT_EQ(console_command_names(), host);
}

}  // namespace
}  // namespace lumora
