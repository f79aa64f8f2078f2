#pragma once
// Test helpers for the session store: a scratch session directory per test, and real
// child processes (the lumora-session tool, or a forked lock holder).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/session_store.hpp"

namespace lumora::test {

namespace fs = std::filesystem;

// Points LUMORA_SESSION_RUNTIME_DIR at a fresh directory (not yet created) for the
// lifetime of the object.
class ScratchSessionDir {
public:
    ScratchSessionDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "x";
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        root_ = fs::temp_directory_path() /
                ("lumora-session-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + "-" + name);
        fs::remove_all(root_);
        dir_ = root_ / "runtime";
        ::setenv("LUMORA_SESSION_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~ScratchSessionDir() {
        ::unsetenv("LUMORA_SESSION_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& dir() const { return dir_; }
    const fs::path& root() const { return root_; }
    fs::path file(std::string_view name) const { return dir_ / std::string(name); }

private:
    fs::path root_;
    fs::path dir_;
};

inline std::optional<std::string> slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void put_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Reads what is available on `fd` into `into`; false at end of file.
inline bool drain_some(int fd, std::string& into) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

// A child process with piped stdin, stdout and stderr; killed and reaped on destruction.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {stdin_, stdout_, stderr_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    void write_stdin_and_close(std::string_view text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(stdin_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(stdin_);
        stdin_ = -1;
    }

    // The next line on stdout (without its line feed), or nothing after `timeout`.
    std::optional<std::string> next_stdout_line(std::chrono::milliseconds timeout) {
        return next_line(stdout_, out_buffer_, timeout);
    }
    std::optional<std::string> next_stderr_line(std::chrono::milliseconds timeout) {
        return next_line(stderr_, err_buffer_, timeout);
    }

    // Reads both pipes to their end and waits for the exit.
    ProcessResult finish() {
        if (stdin_ >= 0) write_stdin_and_close("");
        ProcessResult result;
        result.out = out_buffer_;
        result.err = err_buffer_;
        bool out_open = true, err_open = true;
        while (out_open || err_open) {
            pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) break;
            if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) out_open = drain_some(stdout_, result.out);
            if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) err_open = drain_some(stderr_, result.err);
            if (!out_open) fds[0].fd = -1;
            if (!err_open) fds[1].fd = -1;
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result;
    }

    pid_t pid() const { return pid_; }

private:
    static std::optional<std::string> next_line(int fd, std::string& buffer,
                                                std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto nl = buffer.find('\n'); nl != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            if (!drain_some(fd, buffer)) return std::nullopt;
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int stdin_ = -1, stdout_ = -1, stderr_ = -1;
    std::string out_buffer_, err_buffer_;
};

// Runs the lumora-session tool to completion (it inherits the scratch directory).
inline ProcessResult run_tool(const std::vector<std::string>& args, std::string_view input = "") {
    std::vector<std::string> argv{LUMORA_SESSION_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child(argv);
    child.write_stdin_and_close(input);
    return child.finish();
}

// A second real process that takes the session lock and holds it for `hold`; the
// constructor returns once the child holds it.
class LockHolder {
public:
    explicit LockHolder(std::chrono::milliseconds hold) {
        int ready[2];
        if (::pipe(ready) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            auto lock = acquire_session_lock(std::chrono::milliseconds(5000));
            char flag = lock ? 'L' : 'X';
            (void)::write(ready[1], &flag, 1);
            if (lock) std::this_thread::sleep_for(hold);
            ::_exit(lock ? 0 : 1);
        }
        ::close(ready[1]);
        char flag = 0;
        holding_ = ::read(ready[0], &flag, 1) == 1 && flag == 'L';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool holding() const { return holding_; }
    void kill_hard() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }

private:
    pid_t pid_ = -1;
    bool holding_ = false;
    bool reaped_ = false;
};

// A complete record for tests.
inline SessionFields fields_for(std::string user_key, std::string access, std::int64_t expires_at) {
    SessionFields f;
    f.access_token = std::move(access);
    f.refresh_token = "refresh-" + f.access_token;
    f.expires_at = expires_at;
    f.org_id = "7";
    f.user_key = std::move(user_key);
    f.scopes = {"read", "write"};
    f.updated_by = "test";
    return f;
}

}  // namespace lumora::test
