/*
 * Checks the session watcher in two ways. A table of snapshot pairs pins down which differences
 * compare_session_snapshots reports as a change and which as an identity change. Then live runs
 * use a scratch session directory, with the watcher polling and a separate lumora-session tool
 * process writing or clearing the record. They expect each change to reach the emitter as a
 * session-changed event followed by an identity-changed event. EventLog gathers events from the
 * watcher thread under a mutex, and a last test checks the thread's name and that it ends when its
 * handle is dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "session_test_support.hpp"
#include "lib/session_watch.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// A signed-in baseline with every field set; each table case edits one field of it, so each case
// isolates which single field counts.
Session record(std::string user_key = "u:7") {
    Session s;
    s.access_token = "a";
    s.refresh_token = "r";
    s.id_token = "i";
    s.expires_at = 1000;
    s.org_id = "7";
    s.user_key = std::move(user_key);
    s.scopes = {"a", "b"};
    s.updated_at = 1;
    s.updated_by = "x";
    return s;
}

// Copies the baseline and applies the one edit in `change`, so a case states only the field it
// differs in.
template <class F>
Session with(F change) {
    Session s = record();
    change(s);
    return s;
}

TEST(SessionWatch, ComparisonRules) {
    struct Case {
        const char* name;
        std::optional<Session> previous, current;
        SessionChange expected;
    };
    // Expected values read as {changed, identity_changed, identity}, and an empty brace means no
    // change. Identity is null on sign-out and "__legacy__" when neither user key nor org id is
    // set. A missing user key with org id "7" counts as the same identity as user key ":7". A
    // reordered scope list counts as a change, while updated_at, updated_by and version do not.
    const Case cases[] = {
        {"nothing to nothing", std::nullopt, std::nullopt, {}},
        {"sign-in", std::nullopt, record(), {true, true, "u:7"}},
        {"sign-out", record(), std::nullopt, {true, true, std::nullopt}},
        {"identity switch", record(), record("u:8"), {true, true, "u:8"}},
        {"legacy sign-in", std::nullopt, with([](Session& s) { s.user_key.reset(); s.org_id.reset(); }),
         {true, true, "__legacy__"}},
        {"identical", record(), record(), {}},
        {"only updatedAt/updatedBy/version", record(),
         with([](Session& s) { s.updated_at = 99; s.updated_by = "other"; s.version = 2; }), {}},
        {"user key spelled differently, same identity", with([](Session& s) { s.user_key.reset(); }),
         with([](Session& s) { s.user_key = ":7"; }), {}},
        {"token renewal", record(), with([](Session& s) { s.access_token = "a2"; s.expires_at = 2000; }),
         {true, false, "u:7"}},
        {"refresh token", record(), with([](Session& s) { s.refresh_token = "r2"; }), {true, false, "u:7"}},
        {"id token dropped", record(), with([](Session& s) { s.id_token.reset(); }), {true, false, "u:7"}},
        {"expiry only", record(), with([](Session& s) { s.expires_at = 1001; }), {true, false, "u:7"}},
        {"org id, same user key", record(), with([](Session& s) { s.org_id = "8"; }), {true, false, "u:7"}},
        {"scopes reordered", record(), with([](Session& s) { s.scopes = {"b", "a"}; }), {true, false, "u:7"}},
    };
    for (const auto& c : cases) {
        SessionChange got = compare_session_snapshots(c.previous, c.current);
        EXPECT_EQ(got.changed, c.expected.changed) << c.name;
        EXPECT_EQ(got.identity_changed, c.expected.identity_changed) << c.name;
        // Identity is compared only for identity changes, because plain changes carry no expected
        // identity in the table.
        if (c.expected.identity_changed) {
            EXPECT_EQ(got.identity, c.expected.identity) << c.name;
        }
    }
}

// Collects events from the watcher thread.
class EventLog {
public:
    // The callback captures `this`, so the log must outlive the watcher; the tests declare `log`
    // before `watcher`, so the watcher is destroyed first.
    EmitEvent emitter() {
        return [this](const std::string& name, const nlohmann::json& payload) {
            std::lock_guard lock(mutex_);
            events_.emplace_back(name, payload);
            cv_.notify_all();
        };
    }
    std::vector<std::pair<std::string, nlohmann::json>> wait_for(std::size_t count,
                                                                 std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // Returns a copy of all events so far, even when fewer than `count` arrived within
        // `limit`, so a missing event fails the comparison instead of hanging the test.
        cv_.wait_for(lock, limit, [&] { return events_.size() >= count; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
};

using Events = std::vector<std::pair<std::string, nlohmann::json>>;

// The tool is a separate process that inherits LUMORA_SESSION_RUNTIME_DIR, so the watcher learns
// of its write only by polling. Each change yields two events: session-changed with a null
// payload, then identity-changed with the user key, or null once signed out.
TEST(SessionWatch, AnotherProcessSignInAndSignOutReachTheConsole) {
    test::ScratchSessionDir scratch;
    EventLog log;
    auto watcher = start_session_watcher(kSessionWatchInterval, log.emitter());

    auto written = test::run_tool(
        {"write"},
        R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"userKey":"sub:9","scopes":[],"updatedBy":"other-app"})");
    ASSERT_EQ(written.exit_code, 0) << written.err;
    Events after_write = log.wait_for(2, 10s);
    EXPECT_EQ(after_write, (Events{{"lumora-session-changed", nullptr},
                                   {"lumora-identity-changed", "sub:9"}}));

    auto cleared = test::run_tool({"clear"});
    ASSERT_EQ(cleared.exit_code, 0) << cleared.err;
    Events after_clear = log.wait_for(4, 10s);
    // Asserting the size first keeps the indexing at [2] and [3] in range.
    ASSERT_EQ(after_clear.size(), 4u);
    EXPECT_EQ(after_clear[2], std::make_pair(std::string("lumora-session-changed"), nlohmann::json(nullptr)));
    EXPECT_EQ(after_clear[3], std::make_pair(std::string("lumora-identity-changed"), nlohmann::json(nullptr)));
}

TEST(SessionWatch, AnotherAppsSignOutRightAfterTheConsolesSignInIsTold) {
    test::ScratchSessionDir scratch;
    EventLog log;
    auto watcher = start_session_watcher(kSessionWatchInterval, log.emitter());

    // The console signs in through the host, and another app signs everyone out before
    // the watcher's next poll: on disk it is "signed out" at both polls.
    ASSERT_TRUE(write_session(test::fields_for("sub:9", "a", 4102444800000), std::nullopt).ok());
    // Forces a check right after the host's own write, so the watcher records the sign-in before
    // the tool clears it; four events are then expected, for the sign-in and for the later
    // sign-out.
    check_session_now(*watcher);
    auto cleared = test::run_tool({"clear"});
    ASSERT_EQ(cleared.exit_code, 0) << cleared.err;

    EXPECT_EQ(log.wait_for(4, 10s), (Events{{"lumora-session-changed", nullptr},
                                            {"lumora-identity-changed", "sub:9"},
                                            {"lumora-session-changed", nullptr},
                                            {"lumora-identity-changed", nullptr}}));
}

// Reads each thread's comm file under /proc/self/task, so this helper is Linux only; comm ends
// with a line feed, which is why the names searched for end in "\n".
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (auto comm = test::slurp(task.path() / "comm")) names.push_back(*comm);
    }
    return names;
}

TEST(SessionWatch, RunsOnANamedThreadAndStopsWhenTheHandleIsDropped) {
    test::ScratchSessionDir scratch;
    auto started = std::chrono::steady_clock::now();
    {
        // A 60 s interval with no emitter keeps the thread asleep, so the under-30 s check below
        // shows that dropping the handle wakes it.
        auto watcher = start_session_watcher(60s, EmitEvent{});
        // Linux keeps 15 bytes of "lumora-session-watch".
        bool named = false;
        // Up to 200 tries 10 ms apart, about 2 s, because the name appears only once the thread
        // has started running.
        for (int i = 0; i < 200 && !named; ++i) {  // the thread names itself as it starts
            auto names = thread_names();
            named = std::find(names.begin(), names.end(), "lumora-session-\n") != names.end();
            if (!named) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(named);
    }
    // The handle is gone here, and no thread with the name may remain, so the thread has already
    // ended.
    auto after = thread_names();
    EXPECT_EQ(std::count(after.begin(), after.end(), "lumora-session-\n"), 0);
    // Destroying the handle wakes the sleeping thread instead of waiting out the interval.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

}  // namespace
}  // namespace lumora
