// The session store under real contention and real crashes: several processes hammer
// one session directory with every kind of operation, and writers are killed with
// SIGKILL at arbitrary points. These run in the normal suite on purpose — the store is
// a contract between independent processes, and these are the faults users would meet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "lib/session_store.hpp"
#include "session_test_support.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::ScratchSessionDir;
using test::slurp;

// Every record a stress worker writes follows this shape, so a reader can tell a
// complete record from a mixture of two.
SessionFields worker_fields(int worker, int op, std::int64_t expires_at) {
    SessionFields f;
    std::string tag = std::to_string(worker) + "-" + std::to_string(op);
    f.access_token = "access-" + tag;
    f.refresh_token = "refresh-" + tag;
    f.id_token = (op % 3 == 0) ? std::optional<std::string>("id-" + tag) : std::nullopt;
    f.expires_at = expires_at;
    f.user_key = "u:" + std::to_string(op % 4);
    f.scopes = {"scope-" + tag, "report:read"};
    f.updated_by = "stress-" + std::to_string(worker);
    return f;
}

// A record is consistent when every token names the same writer and operation.
bool record_is_consistent(const Session& s) {
    constexpr std::string_view kAccess = "access-";
    if (s.access_token.rfind(kAccess, 0) != 0) return false;
    std::string tag = s.access_token.substr(kAccess.size());
    if (s.refresh_token != "refresh-" + tag) return false;
    if (s.id_token && *s.id_token != "id-" + tag) return false;
    if (s.scopes.size() != 2 || s.scopes[0] != "scope-" + tag) return false;
    return s.version == 1 && s.updated_by.rfind("stress-", 0) == 0;
}

// Reads the raw file the way another app would (no lock): absent, or a complete,
// consistent record. Returns false for anything else.
bool raw_read_is_sound(const std::filesystem::path& file) {
    auto text = slurp(file);
    if (!text) return true;  // none
    auto parsed = parse_session_record(*text);
    return parsed && record_is_consistent(*parsed);
}

struct WorkerTally {
    int writes_ok = 0, guarded_ok = 0, changed = 0, clears_ok = 0, reads = 0;
    int bad_reads = 0, busy = 0, other_errors = 0;
};

std::string encode(const WorkerTally& t) {
    std::ostringstream out;
    out << t.writes_ok << ' ' << t.guarded_ok << ' ' << t.changed << ' ' << t.clears_ok << ' '
        << t.reads << ' ' << t.bad_reads << ' ' << t.busy << ' ' << t.other_errors << '\n';
    return out.str();
}

WorkerTally decode(const std::string& line) {
    WorkerTally t;
    std::istringstream in(line);
    in >> t.writes_ok >> t.guarded_ok >> t.changed >> t.clears_ok >> t.reads >> t.bad_reads >>
        t.busy >> t.other_errors;
    return t;
}

// Runs in a forked child: `ops` random operations, then the tally on `fd`.
[[noreturn]] void stress_worker(int worker, int ops, int fd) {
    std::mt19937 rng(static_cast<unsigned>(worker * 7919 + 17));
    std::uniform_int_distribution<int> pick(0, 99);
    WorkerTally t;
    const auto file = session_dir() / std::string(kSessionFile);
    auto count_error = [&](const std::string& error) {
        if (error == kErrLockBusy) ++t.busy;
        else if (error == kErrChanged) ++t.changed;
        else ++t.other_errors;
    };
    for (int op = 0; op < ops; ++op) {
        int p = pick(rng);
        std::int64_t expires = unix_millis_now() + 3600000 + op;
        if (p < 30) {  // unguarded write
            if (auto r = write_session(worker_fields(worker, op, expires), std::nullopt)) ++t.writes_ok;
            else count_error(r.error());
        } else if (p < 55) {  // guarded write against what was just read
            auto seen = read_session();
            SessionWriteGuard guard;
            if (seen) {
                guard.access_token = seen->access_token;
                guard.refresh_token = seen->refresh_token;
                guard.user_key = seen->user_key;
                guard.updated_at = seen->updated_at;
            }
            if (auto r = write_session(worker_fields(worker, op, expires), guard)) ++t.guarded_ok;
            else count_error(r.error());
        } else if (p < 65) {  // explicit sign-out
            if (auto r = clear_session()) ++t.clears_ok;
            else count_error(r.error());
        } else {  // read, both through the store and as raw bytes
            ++t.reads;
            if (!raw_read_is_sound(file)) ++t.bad_reads;
            if (auto s = read_session(); s && !record_is_consistent(*s)) ++t.bad_reads;
        }
    }
    std::string text = encode(t);
    (void)!::write(fd, text.data(), text.size());
    ::_exit(0);
}

TEST(SessionStress, EightProcessesOfMixedOperationsKeepEveryRecordWholeAndNoLockStuck) {
    ScratchSessionDir scratch;
    ASSERT_TRUE(acquire_session_lock(0ms));  // creates the directory before the children race
    constexpr int kProcesses = 8;
    constexpr int kOps = 1000;

    struct Running { pid_t pid; int fd; };
    std::vector<Running> children;
    for (int w = 0; w < kProcesses; ++w) {
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(p[0]);
            stress_worker(w, kOps, p[1]);
        }
        ::close(p[1]);
        children.push_back({pid, p[0]});
    }

    WorkerTally total;
    // Generous: a stuck lock shows as a worker that never finishes, not as slowness.
    auto deadline = std::chrono::steady_clock::now() + 240s;
    for (auto& c : children) {
        std::string line;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(c.pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        if (done == 0) {
            for (auto& k : children) ::kill(k.pid, SIGKILL);
            for (auto& k : children) ::waitpid(k.pid, nullptr, 0);
            FAIL() << "worker " << c.pid << " never finished: a lock is stuck";
        }
        while (test::drain_some(c.fd, line)) {
        }
        ::close(c.fd);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << c.pid;
        ASSERT_FALSE(line.empty()) << "worker " << c.pid << " reported nothing";
        WorkerTally t = decode(line);
        total.writes_ok += t.writes_ok;
        total.guarded_ok += t.guarded_ok;
        total.changed += t.changed;
        total.clears_ok += t.clears_ok;
        total.reads += t.reads;
        total.bad_reads += t.bad_reads;
        total.busy += t.busy;
        total.other_errors += t.other_errors;
    }

    EXPECT_EQ(total.bad_reads, 0) << "a reader saw a partial or mixed record";
    // "session lock busy" is the documented answer when a writer is starved for the whole
    // timeout; under heavy load (sanitizers, slow disks) that can happen without any lock
    // being stuck, so it is reported, not failed. Stuck locks fail above and below.
    std::cout << "[ stress ] ops=" << kProcesses * kOps << " writes=" << total.writes_ok
              << " guarded=" << total.guarded_ok << " changed=" << total.changed
              << " clears=" << total.clears_ok << " reads=" << total.reads << " busy=" << total.busy << '\n';
    EXPECT_EQ(total.other_errors, 0);
    EXPECT_GT(total.writes_ok + total.guarded_ok, 0);
    EXPECT_GT(total.reads, 0);
    EXPECT_EQ(total.writes_ok + total.guarded_ok + total.changed + total.clears_ok + total.reads +
                  total.busy,
              kProcesses * kOps);

    // Nobody holds the lock any more; the final state is whole.
    EXPECT_TRUE(acquire_session_lock(0ms));
    EXPECT_TRUE(raw_read_is_sound(scratch.file(kSessionFile)));

    // One well-formed audit line per successful sign-out.
    auto audit = slurp(scratch.file(kAuditFile)).value_or("");
    std::istringstream lines(audit);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
        ASSERT_TRUE(j.is_object()) << line;
        EXPECT_EQ(j.value("event", ""), "explicit_logout") << line;
        EXPECT_TRUE(j["at"].is_number_integer() && j["pid"].is_number_integer() &&
                    j["process"].is_string())
            << line;
    }
    EXPECT_EQ(count, total.clears_ok);
    EXPECT_TRUE(audit.empty() || audit.back() == '\n');

    // No writer left a copy of the tokens behind.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
        EXPECT_EQ(entry.path().filename().string().rfind(kTempFilePrefix, 0), std::string::npos)
            << entry.path();
    }
}

// Each round: a known record is stored, a child writes new records in a tight loop and
// is killed with SIGKILL after a random delay (inside the lock, inside the write, after
// the rename...). The record must be the old one or one of the child's, whole, and the
// lock must be free at once.
TEST(SessionCrash, AWriterKilledAtRandomPointsLeavesTheOldOrTheNewRecordAndAFreeLock) {
    ScratchSessionDir scratch;
    constexpr int kRounds = 200;
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    int saw_old = 0, saw_new = 0, stray_temp = 0;

    for (int round = 0; round < kRounds; ++round) {
        // Start from a clean slate: a fresher record of the last round would otherwise win.
        ASSERT_TRUE(clear_session()) << round;
        SessionFields old = worker_fields(1000, round, unix_millis_now() + 1000);
        ASSERT_TRUE(write_session(old, std::nullopt)) << round;
        ASSERT_EQ(read_session().value_or(Session{}).access_token, old.access_token) << round;
        const std::string old_token = old.access_token;

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            (void)!::write(ready[1], "r", 1);
            for (int op = 0;; ++op) {
                // Later expiry each time, so every write really replaces the record.
                (void)write_session(worker_fields(2000 + round, op, unix_millis_now() + 7200000 + op),
                                    std::nullopt);
            }
        }
        ::close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        ASSERT_TRUE(acquire_session_lock(0ms)) << "lock still held after the kill, round " << round;
        auto text = slurp(scratch.file(kSessionFile));
        ASSERT_TRUE(text) << "record vanished, round " << round;
        auto parsed = parse_session_record(*text);
        ASSERT_TRUE(parsed) << "unreadable record after the kill, round " << round << ": " << *text;
        ASSERT_TRUE(record_is_consistent(*parsed)) << *text;
        if (parsed->access_token == old_token) {
            ++saw_old;
        } else {
            ASSERT_EQ(parsed->access_token.rfind("access-" + std::to_string(2000 + round) + "-", 0), 0u)
                << *text;
            ++saw_new;
        }
        if (std::filesystem::exists(scratch.dir() /
                                    (std::string(kTempFilePrefix) + std::to_string(pid)))) {
            ++stray_temp;
        }
    }
    // Both outcomes are legitimate; the tally shows the kills landed in both places.
    std::cout << "[ stress ] rounds=" << kRounds << " old=" << saw_old << " new=" << saw_new
              << " temp files left by killed writers=" << stray_temp << '\n';

    // A killed writer's temp copy of the tokens is swept by the next writer or sign-out.
    test::put_file(scratch.dir() / (std::string(kTempFilePrefix) + "999999"), "{\"accessToken\":\"x\"}");
    ASSERT_TRUE(clear_session());
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
        EXPECT_NE(entry.path().filename().string().rfind(kTempFilePrefix, 0), 0u) << entry.path();
    }
}

}  // namespace
}  // namespace lumora
