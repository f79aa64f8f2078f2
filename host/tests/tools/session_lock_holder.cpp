// session-lock-holder: a second real process for lock tests. Takes the shared session
// lock, prints "locked <process id>" and holds the lock until it is killed or its
// standard input ends. Exit status 1 when the lock cannot be taken.
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/session_store.hpp"
#include "os/os.hpp"

int main() {
    auto lock = lumora::acquire_session_lock(lumora::kSessionLockTimeout);
    if (!lock) {
        std::fputs("session lock busy\n", stderr);
        return 1;
    }
    std::printf("locked %lld\n", static_cast<long long>(lumora::os::process_id()));
    std::fflush(stdout);
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
