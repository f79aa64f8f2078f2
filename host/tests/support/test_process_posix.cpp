// POSIX child processes for tests: fork and exec with pipes; the lock holder is a fork
// of the test process itself.
#include "test_process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/session_store.hpp"

namespace lumora::test {

// Makes one read of up to 4096 bytes. It returns true when bytes arrived or when a signal
// interrupted the read (EINTR), so callers read again. It returns false at end of file (0) or on
// any other error, which callers treat as a closed stream.
bool drain_some(int fd, std::string& into) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

namespace {

// Returns the first complete line in `buffer`, reading more only when none is buffered; bytes
// after that line stay for the next call. `timeout` is one total deadline, so with 500 ms given
// and 300 ms already spent in poll, the next wait gets 200 ms.
std::optional<std::string> next_line(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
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
        // A poll timeout or error goes round again, where the deadline check ends the wait.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        // At end of file with no line feed, nothing is returned, and the partial text stays in the
        // buffer.
        if (!drain_some(fd, buffer)) return std::nullopt;
    }
}

}  // namespace

void set_env(const char* name, const std::filesystem::path& value) {
    ::setenv(name, value.c_str(), 1);
}

void unset_env(const char* name) { ::unsetenv(name); }

struct Child::Impl {
    pid_t pid = -1;
    bool reaped = false;
    int stdin_fd = -1, stdout_fd = -1, stderr_fd = -1;
    std::string out_buffer, err_buffer;
};

// O_CLOEXEC keeps every pipe end out of the exec'd program. dup2 does not copy that flag, so only
// the copies on descriptors 0, 1 and 2 survive exec.
Child::Child(const std::vector<std::string>& argv) : impl_(std::make_unique<Impl>()) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    // In the child, execv does no PATH search, so argv[0] must be a path; if exec fails the child
    // exits with 127.
    impl_->pid = ::fork();
    if (impl_->pid == 0) {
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
    // The parent keeps only the stdin write end and the output read ends. Closing the other ends
    // lets the child see end of input, and lets the parent see end of output once the child exits.
    impl_->stdin_fd = in[1];
    impl_->stdout_fd = out[0];
    impl_->stderr_fd = err[0];
}

// An unreaped child is killed and waited for, so no zombie is left behind.
Child::~Child() {
    if (impl_->pid > 0 && !impl_->reaped) {
        ::kill(impl_->pid, SIGKILL);
        ::waitpid(impl_->pid, nullptr, 0);
    }
    for (int fd : {impl_->stdin_fd, impl_->stdout_fd, impl_->stderr_fd}) {
        if (fd >= 0) ::close(fd);
    }
}

// Closing stdin gives the child end of input; the -1 keeps finish and the destructor from closing
// the descriptor again.
void Child::write_stdin_and_close(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(impl_->stdin_fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(impl_->stdin_fd);
    impl_->stdin_fd = -1;
}

std::optional<std::string> Child::next_stdout_line(std::chrono::milliseconds timeout) {
    return next_line(impl_->stdout_fd, impl_->out_buffer, timeout);
}

std::optional<std::string> Child::next_stderr_line(std::chrono::milliseconds timeout) {
    return next_line(impl_->stderr_fd, impl_->err_buffer, timeout);
}

// Starts from bytes already buffered by next_*_line, then polls both pipes until each reaches end
// of file. Draining both together keeps the child from blocking on one full pipe. POLLHUP is
// accepted because a closed writer can report a hang-up alone, and a negative fd makes poll skip
// that entry.
ProcessResult Child::finish() {
    if (impl_->stdin_fd >= 0) write_stdin_and_close("");
    ProcessResult result;
    result.out = impl_->out_buffer;
    result.err = impl_->err_buffer;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{impl_->stdout_fd, POLLIN, 0}, {impl_->stderr_fd, POLLIN, 0}};
        if (!out_open) fds[0].fd = -1;
        if (!err_open) fds[1].fd = -1;
        if (::poll(fds, 2, -1) < 0) break;
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) out_open = drain_some(impl_->stdout_fd, result.out);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) err_open = drain_some(impl_->stderr_fd, result.err);
    }
    int status = 0;
    ::waitpid(impl_->pid, &status, 0);
    impl_->reaped = true;
    // A death by signal is reported as 128 plus the signal, so SIGKILL (9) gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

struct LockHolder::Impl {
    pid_t pid = -1;
    bool holding = false;
    bool reaped = false;
};

// The forked child is a copy of this test process: it takes the lock itself and reports one byte.
// The parent blocks in read until that byte arrives or the pipe closes, so the constructor returns
// only after the child holds the lock or gave up.
LockHolder::LockHolder(std::chrono::milliseconds hold) : impl_(std::make_unique<Impl>()) {
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    impl_->pid = ::fork();
    if (impl_->pid == 0) {
        ::close(ready[0]);
        auto lock = acquire_session_lock(std::chrono::milliseconds(5000));
        char flag = lock ? 'L' : 'X';
        (void)::write(ready[1], &flag, 1);
        if (lock) std::this_thread::sleep_for(hold);
        ::_exit(lock ? 0 : 1);
    }
    ::close(ready[1]);
    char flag = 0;
    // A read of 0, when the child closed the pipe without writing, counts as not holding.
    impl_->holding = ::read(ready[0], &flag, 1) == 1 && flag == 'L';
    ::close(ready[0]);
}

LockHolder::~LockHolder() {
    if (impl_->pid > 0 && !impl_->reaped) {
        ::kill(impl_->pid, SIGKILL);
        ::waitpid(impl_->pid, nullptr, 0);
    }
}

bool LockHolder::holding() const { return impl_->holding; }

void LockHolder::kill_hard() {
    ::kill(impl_->pid, SIGKILL);
    ::waitpid(impl_->pid, nullptr, 0);
    // Marks the child reaped so the destructor does not kill and wait on a pid that has already
    // been waited for.
    impl_->reaped = true;
}

}  // namespace lumora::test
