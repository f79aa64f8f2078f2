// Session store timings, each beside its floor measured in the same run:
//   write latency  write_session (lock + read + guard + temp write + fsync + rename)
//                  against the bare file work (temp write + fsync + rename, no lock, no JSON)
//   throughput     8 processes x 500 mixed operations against 1 process doing the same 4000
// Prints JSON lines; bench/run.mjs turns them into the table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "lib/session_store.hpp"

using Clock = std::chrono::steady_clock;
using namespace lumora;

static double us_since(Clock::time_point t) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

// Each record differs by i in its token texts and expiry, which lies an hour ahead plus i ms;
// user_key cycles over four values, e.g. i = 6 gives "u:2".
static SessionFields fields(int i) {
    SessionFields f;
    f.access_token = "access-" + std::to_string(i) + std::string(600, 'a');
    f.refresh_token = "refresh-" + std::to_string(i) + std::string(200, 'r');
    f.expires_at = unix_millis_now() + 3600000 + i;
    f.user_key = "u:" + std::to_string(i % 4);
    f.scopes = {"report:read", "finance:read", "supply:write"};
    f.updated_by = "bench";
    return f;
}

// Takes the vector by value and sorts the copy; a quantile's index is q times the size, capped at
// the last element, so for 300 samples p50 is index 150 and p99 is index 297.
static void percentiles(const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
    std::printf("{\"metric\":\"%s\",\"p50_us\":%.1f,\"p99_us\":%.1f,\"n\":%zu}\n", name, at(0.5), at(0.99), v.size());
}

// Seeding with worker + 1 gives each worker its own fixed sequence; roughly 40 % writes, 10 %
// clears and 50 % reads, and worker * 100000 + op keeps written records distinct across workers.
static void mixed(int worker, int ops) {
    std::mt19937 rng(worker + 1);
    for (int op = 0; op < ops; ++op) {
        int p = static_cast<int>(rng() % 100);
        if (p < 40) (void)write_session(fields(worker * 100000 + op), std::nullopt);
        else if (p < 50) (void)clear_session();
        else (void)read_session();
    }
}

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 300;
    std::string dir = session_dir().string();
    (void)acquire_session_lock(std::chrono::milliseconds(0));

    std::vector<double> store, bare;
    // The bare floor writes one fixed record of similar token sizes, so the gap to store_write is
    // the lock, JSON and guard work.
    std::string bytes = serialize_session_record(Session{1, std::string(600, 'a'), std::string(200, 'r')});
    for (int i = 0; i < n; ++i) {
        auto t = Clock::now();
        (void)write_session(fields(i), std::nullopt);
        store.push_back(us_since(t));
        t = Clock::now();
        // Both files sit in the session directory, so the floor pays the same filesystem's fsync
        // and rename cost.
        std::string tmp = dir + "/bare.tmp", dst = dir + "/bare.json";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        (void)!::write(fd, bytes.data(), bytes.size());
        ::fsync(fd);
        ::close(fd);
        ::rename(tmp.c_str(), dst.c_str());
        bare.push_back(us_since(t));
    }
    percentiles("store_write", store);
    percentiles("bare_write", bare);

    // Forks one child per process, each running mixed, and waits for all; the rate is total
    // operations over wall seconds, e.g. 8 x 500 = 4000 operations in 2 s gives 2000 ops/s.
    auto run = [&](int procs, int ops) {
        auto t = Clock::now();
        std::vector<pid_t> kids;
        for (int w = 0; w < procs; ++w) {
            pid_t pid = ::fork();
            if (pid == 0) { mixed(w, ops); ::_exit(0); }
            kids.push_back(pid);
        }
        for (pid_t pid : kids) ::waitpid(pid, nullptr, 0);
        return procs * ops / (us_since(t) / 1e6);
    };
    // Both runs do 4000 operations in total, so their rates compare directly.
    double one = run(1, 4000);
    double eight = run(8, 500);
    std::printf("{\"metric\":\"mixed_throughput\",\"eight_ops_s\":%.0f,\"one_ops_s\":%.0f}\n", eight, one);
}
