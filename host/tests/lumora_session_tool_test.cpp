// The lumora-session tool, run as a real separate process over a scratch directory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "session_test_support.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::run_tool;

// Arguments for the tool's write command. With expectedSession null the write succeeds even over a
// cleared record; the test below puts {} in its place to get "session changed".
const char* kWriteArgs =
    R"({"accessToken":"a","refreshToken":"r","expiresAt":10,"orgId":"7","scopes":["x"],)"
    R"("updatedBy":"support","expectedSession":null})";

TEST(LumoraSessionTool, SpeaksTheHostCommandShapes) {
    test::ScratchSessionDir scratch;
    // ScratchSessionDir points the tool at its folder, and dir prints that path with a newline.
    auto dir = run_tool({"dir"});
    EXPECT_EQ(dir.exit_code, 0);
    EXPECT_EQ(dir.out, scratch.dir().string() + "\n");

    // Before any write, read prints the JSON null.
    EXPECT_EQ(run_tool({"read"}).out, "null\n");
    auto written = run_tool({"write"}, kWriteArgs);
    ASSERT_EQ(written.exit_code, 0) << written.err;
    json read = json::parse(run_tool({"read"}).out);
    // For orgId "7" the stored userKey comes out as ":7".
    EXPECT_EQ(read["userKey"], ":7");
    EXPECT_EQ(read["loggedOut"], false);
    EXPECT_EQ(read["updatedBy"], "support");

    ASSERT_EQ(run_tool({"clear"}).exit_code, 0);
    // Clearing keeps a readable record marked updatedBy "logout" instead of removing it.
    EXPECT_EQ(json::parse(run_tool({"read"}).out)["updatedBy"], "logout");
    std::string audit = *test::slurp(scratch.file(kAuditFile));
    // The tool's file name as the system reports it (with ".exe" on Windows).
    const std::string tool_name = std::filesystem::path(LUMORA_SESSION_TOOL).filename().string();
    // The audit entry names the writing process, and the test expects the tool's own file name as
    // the last field of the entry.
    EXPECT_NE(audit.find(R"("process":")" + tool_name + R"("})"), std::string::npos) << audit;
}

TEST(LumoraSessionTool, FailuresAndBadUsage) {
    test::ScratchSessionDir scratch;
    // A command failure: its error text alone on stderr, exit 1.
    ASSERT_EQ(run_tool({"clear"}).exit_code, 0);
    std::string guarded = std::string(kWriteArgs);
    // Swaps the 4-character "null" for "{}".
    guarded.replace(guarded.find("null"), 4, "{}");
    auto changed = run_tool({"write"}, guarded);
    EXPECT_EQ(changed.exit_code, 1);
    EXPECT_EQ(changed.err, "session changed\n");
    EXPECT_EQ(changed.out, "");
    auto rejected = run_tool({"write"}, R"({"accessToken":"a"})");
    EXPECT_EQ(rejected.exit_code, 1);
    EXPECT_EQ(rejected.err,
              "invalid arguments for write_session_credential: missing required key \"refreshToken\"\n");
    EXPECT_EQ(run_tool({"write"}, "not json").exit_code, 1);

    // Bad usage exits with 2, apart from the 1 of a failed command. A missing interval value, a
    // zero value and one with trailing text ("12x") are all refused.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"bogus"}, {"read", "extra"}, {"watch", "--interval-ms"},
             {"watch", "--interval-ms", "0"}, {"watch", "--interval-ms", "12x"}}) {
        auto bad = run_tool(args);
        EXPECT_EQ(bad.exit_code, 2);
        EXPECT_EQ(bad.err.rfind("usage: lumora-session", 0), 0u) << bad.err;
    }
}

TEST(LumoraSessionTool, RefusesAFolderOthersCanWriteTo) {
    test::ScratchSessionDir scratch;
    ASSERT_EQ(run_tool({"write"}, kWriteArgs).exit_code, 0);
    // The folder is opened to everyone only after a successful write, so there is a stored record
    // that the refused commands must not print.
    std::filesystem::permissions(scratch.dir(), std::filesystem::perms(0777));
    const std::string error = "session io: untrusted session folder " + scratch.dir().string() +
                              ": it is writable by group or others (mode 0777)\n";
    for (const char* command : {"read", "clear"}) {
        auto refused = run_tool({command});
        EXPECT_EQ(refused.exit_code, 1) << command;
        EXPECT_EQ(refused.err, error) << command;
        EXPECT_EQ(refused.out, "") << command;  // the stored tokens are not printed
    }
    EXPECT_EQ(run_tool({"write"}, kWriteArgs).err, error);
    // The clear above was refused before it could leave a logout marker.
    EXPECT_FALSE(std::filesystem::exists(scratch.file(kLogoutMarkerFile)));
}

TEST(LumoraSessionTool, WatchPrintsEventsOfOtherProcesses) {
    test::ScratchSessionDir scratch;
    // The watcher polls every 200 ms.
    test::Child watcher({LUMORA_SESSION_TOOL, "watch", "--interval-ms", "200"});
    // The tool announces on stderr once its first snapshot is taken.
    ASSERT_TRUE(watcher.next_stderr_line(10s));

    ASSERT_EQ(run_tool({"write"}, kWriteArgs).exit_code, 0);
    // Each change prints a session-changed event with a null payload, then an identity-changed
    // event with the new userKey, or null after a clear.
    EXPECT_EQ(watcher.next_stdout_line(10s), R"({"event":"lumora-session-changed","payload":null})");
    EXPECT_EQ(watcher.next_stdout_line(10s), R"({"event":"lumora-identity-changed","payload":":7"})");

    ASSERT_EQ(run_tool({"clear"}).exit_code, 0);
    EXPECT_EQ(watcher.next_stdout_line(10s), R"({"event":"lumora-session-changed","payload":null})");
    EXPECT_EQ(watcher.next_stdout_line(10s), R"({"event":"lumora-identity-changed","payload":null})");
}

}  // namespace
}  // namespace lumora
