// session-lock-holder [SECONDS]: a second real process for lock tests. Takes the shared
// session lock, prints "locked <process id>" and holds the lock until it is killed or
// SECONDS (default 30) have passed. Exit status 1 when the lock cannot be taken.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "lib/session_store.hpp"
#include "os/os.hpp"

int main(int argc, char** argv) {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 30;
    auto lock = lumora::acquire_session_lock(lumora::kSessionLockTimeout);
    if (!lock) {
        std::fputs("session lock busy\n", stderr);
        return 1;
    }
    std::printf("locked %lld\n", static_cast<long long>(lumora::os::process_id()));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 30));
    return 0;
}
