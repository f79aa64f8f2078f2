// Windows child processes for tests: CreateProcessW with anonymous pipes, read by one
// thread per output pipe; the lock holder is a separate program (session-lock-holder.exe,
// LUMORA_SESSION_LOCK_HOLDER), since Windows has no fork.
#include "test_process.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumora::test {
namespace {

// Converts in two passes, the first measuring the UTF-16 length and the second filling it; empty
// input returns at once without calling the API.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// One argument quoted the way the C runtime splits a command line.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    // Backslashes are counted and held until the next character. Before a quote they are doubled,
    // plus one that escapes the quote, so a\"b becomes "a\\\"b"; elsewhere they stay as they are.
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The text of one output pipe, filled by a reader thread; CR LF is read as LF.
struct PipeText {
    std::mutex mutex;
    std::condition_variable changed;
    std::string buffer;
    bool ended = false;
};

// Runs on a detached thread, appending each chunk under the mutex and waking waiters. A CR right
// before an LF is dropped even when the CR ended the previous chunk, since the check looks at the
// buffer's last character. The loop ends when ReadFile fails or returns 0 bytes, after which
// `ended` is the thread's last write.
void read_pipe(HANDLE pipe, PipeText& text) {
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        std::lock_guard lock(text.mutex);
        for (DWORD i = 0; i < got; ++i) {
            if (chunk[i] == '\n' && !text.buffer.empty() && text.buffer.back() == '\r') text.buffer.pop_back();
            text.buffer += chunk[i];
        }
        text.changed.notify_all();
    }
    ::CloseHandle(pipe);
    std::lock_guard lock(text.mutex);
    text.ended = true;
    text.changed.notify_all();
}

// The predicate records where the line feed is, so the position used afterwards comes from the
// last check under the lock. Nothing is returned on timeout or when the pipe ended with no further
// line feed.
std::optional<std::string> next_line(PipeText& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(text.mutex);
    std::size_t nl = std::string::npos;
    text.changed.wait_for(lock, timeout, [&] {
        nl = text.buffer.find('\n');
        return nl != std::string::npos || text.ended;
    });
    if (nl == std::string::npos) return std::nullopt;
    std::string line = text.buffer.substr(0, nl);
    text.buffer.erase(0, nl + 1);
    return line;
}

}  // namespace

void set_env(const char* name, const std::filesystem::path& value) {
    ::SetEnvironmentVariableW(widen(name).c_str(), value.c_str());
}

void unset_env(const char* name) { ::SetEnvironmentVariableW(widen(name).c_str(), nullptr); }

struct Child::Impl {
    PROCESS_INFORMATION process{};
    bool started = false;
    bool reaped = false;
    HANDLE stdin_write = nullptr;
    PipeText out, err;
    std::thread out_reader, err_reader;
};

Child::Child(const std::vector<std::string>& argv) : impl_(std::make_unique<Impl>()) {
    // CreatePipe makes every end inheritable.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    if (!::CreatePipe(&in_read, &in_write, &inherit, 0) || !::CreatePipe(&out_read, &out_write, &inherit, 0) ||
        !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed";
        return;
    }
    // The parent's ends are then made non-inheritable; otherwise the child would also hold its own
    // stdin write end and never see its input end.
    for (HANDLE own : {in_write, out_read, err_read}) ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    std::wstring command_line;
    // Each argument is quoted and joined to the others by single spaces.
    for (const auto& arg : argv) command_line += (command_line.empty() ? L"" : L" ") + quoted(widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    impl_->started = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &impl_->process) != 0;
    if (!impl_->started) ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
    // The child's ends are closed here even if start failed, so each pipe ends when its last
    // writer goes; after a failed start the readers therefore end at once.
    for (HANDLE theirs : {in_read, out_write, err_write}) ::CloseHandle(theirs);
    impl_->stdin_write = in_write;
    impl_->out_reader = std::thread(read_pipe, out_read, std::ref(impl_->out));
    impl_->err_reader = std::thread(read_pipe, err_read, std::ref(impl_->err));
    // The reader threads own the read ends from here on (closed when they return).
    impl_->out_reader.detach();
    impl_->err_reader.detach();
}

// Terminates with code 137 and waits, then waits for both readers to set `ended`, so the PipeText
// members they write are not destroyed under them.
Child::~Child() {
    if (impl_->started && !impl_->reaped) {
        ::TerminateProcess(impl_->process.hProcess, 137);
        ::WaitForSingleObject(impl_->process.hProcess, INFINITE);
    }
    if (impl_->stdin_write != nullptr) ::CloseHandle(impl_->stdin_write);
    // The readers end at the pipes' end, which the child's exit brings.
    for (PipeText* text : {&impl_->out, &impl_->err}) {
        std::unique_lock lock(text->mutex);
        text->changed.wait(lock, [&] { return text->ended; });
    }
    if (impl_->started) {
        ::CloseHandle(impl_->process.hProcess);
        ::CloseHandle(impl_->process.hThread);
    }
}

void Child::write_stdin_and_close(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!::WriteFile(impl_->stdin_write, text.data() + done, static_cast<DWORD>(text.size() - done),
                         &written, nullptr) || written == 0) {
            break;
        }
        done += written;
    }
    ::CloseHandle(impl_->stdin_write);
    impl_->stdin_write = nullptr;
}

std::optional<std::string> Child::next_stdout_line(std::chrono::milliseconds timeout) {
    return next_line(impl_->out, timeout);
}

std::optional<std::string> Child::next_stderr_line(std::chrono::milliseconds timeout) {
    return next_line(impl_->err, timeout);
}

// Waits for the exit, then for each reader's end, so the buffers hold all output not yet taken by
// next_*_line. A failed start returns exit code -1. The code is returned as GetExitCodeProcess
// gives it, with no 128-plus-signal mapping.
ProcessResult Child::finish() {
    if (impl_->stdin_write != nullptr) write_stdin_and_close("");
    ProcessResult result;
    if (!impl_->started) return result;
    ::WaitForSingleObject(impl_->process.hProcess, INFINITE);
    impl_->reaped = true;
    for (auto [text, into] : {std::pair{&impl_->out, &result.out}, std::pair{&impl_->err, &result.err}}) {
        std::unique_lock lock(text->mutex);
        text->changed.wait(lock, [&] { return text->ended; });
        *into = text->buffer;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(impl_->process.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    return result;
}

struct LockHolder::Impl {
    std::optional<Child> child;
    bool holding = false;
};

LockHolder::LockHolder(std::chrono::milliseconds hold) : impl_(std::make_unique<Impl>()) {
    // The holder takes whole seconds, rounded up, so 1500 ms gives 2.
    auto seconds = std::chrono::ceil<std::chrono::seconds>(hold).count();
    impl_->child.emplace(std::vector<std::string>{LUMORA_SESSION_LOCK_HOLDER, std::to_string(seconds)});
    // The holder waits at most the lock timeout for the lock before it answers.
    auto line = impl_->child->next_stdout_line(std::chrono::seconds(30));
    // A missing line after 30 s, or a line without the "locked " prefix (rfind at 0 tests the
    // prefix), counts as not holding.
    impl_->holding = line && line->rfind("locked ", 0) == 0;
}

LockHolder::~LockHolder() = default;  // the child is terminated and waited for

bool LockHolder::holding() const { return impl_->holding; }

// Resetting destroys the Child, whose destructor terminates the holder and waits for it; the later
// default destructor then has nothing left to stop.
void LockHolder::kill_hard() { impl_->child.reset(); }

}  // namespace lumora::test
