#pragma once
// Real child processes for tests: another program with piped standard streams, and a
// second process holding the session lock. test_process_posix.cpp (fork, exec, pipes)
// and test_process_win32.cpp (CreateProcessW, pipes) implement it; CMake picks one.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::test {

// Sets or removes an environment variable of this process; children inherit it.
void set_env(const char* name, const std::filesystem::path& value);
void unset_env(const char* name);

// POSIX only (test_process_posix.cpp): reads what is available on file descriptor `fd`
// into `into`; false at end of file.
bool drain_some(int fd, std::string& into);

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// A child process with piped stdin, stdout and stderr; killed and reaped on destruction.
// Output is read as text: lines end with a line feed on every system.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void write_stdin_and_close(std::string_view text);
    // The next line on stdout or stderr (without its line end), or nothing after `timeout`.
    std::optional<std::string> next_stdout_line(std::chrono::milliseconds timeout);
    std::optional<std::string> next_stderr_line(std::chrono::milliseconds timeout);
    // Reads both pipes to their end and waits for the exit.
    ProcessResult finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A second real process that takes the session lock and holds it for `hold`; the
// constructor returns once the child holds it (or failed to take it).
class LockHolder {
public:
    explicit LockHolder(std::chrono::milliseconds hold);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool holding() const;
    // Kills the holder the hardest way the system has (SIGKILL, TerminateProcess).
    void kill_hard();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::test
