#include "framework/win32/single_instance.hpp"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "os/os.hpp"

namespace lumora::fw::win32 {
namespace {

// The running instance gives one connection this long, from connecting to closing,
// so that a client that connects and then stalls cannot hold the pipe.
constexpr ULONGLONG kConnectionDeadlineMs = 2000;
// A later launch waits this long for the pipe (the running instance may be starting:
// mutex taken, pipe not made yet), and as long again for the answer once connected.
constexpr ULONGLONG kReachDeadlineMs = 5000;
constexpr ULONGLONG kAnswerDeadlineMs = 5000;
constexpr unsigned char kAck = 0x01;

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~OwnedHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

std::string to_utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

// Only for texts already checked to be ASCII (identifiers).
std::wstring ascii_to_wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// The system's message for `code`, in UTF-8, without the trailing line end.
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    return message.empty() ? "Windows error " + std::to_string(code) : to_utf8(message);
}

std::string last_error_message() { return system_message(::GetLastError()); }

// The user a process runs as (its token's user SID); the error names the failing step.
Result<std::vector<unsigned char>> token_user(HANDLE process) {
    HANDLE raw_token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw_token)) {
        return fail("cannot open its token: " + last_error_message());
    }
    const OwnedHandle token(raw_token);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return fail("cannot read its user: " + last_error_message());
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return fail("cannot read its user: " + last_error_message());
    }
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const DWORD length = ::GetLengthSid(user);
    std::vector<unsigned char> sid(length);
    if (!::CopySid(length, sid.data(), user)) return fail("cannot read its user: " + last_error_message());
    return sid;
}

// Who this process is: the user's SID (binary and as text) and the logon session.
struct Identity {
    std::vector<unsigned char> sid;
    std::wstring sid_text;
    DWORD session = 0;
};

Result<Identity> current_identity() {
    auto sid = token_user(::GetCurrentProcess());
    if (!sid) return fail("single instance: cannot tell this process's user: " + sid.error());
    Identity me;
    me.sid = std::move(sid.value());
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(me.sid.data(), &text)) {
        return fail("single instance: cannot spell this process's user SID: " + last_error_message());
    }
    me.sid_text = text;
    ::LocalFree(text);
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &me.session)) {
        return fail("single instance: cannot tell this process's session: " + last_error_message());
    }
    return me;
}

// Empty when process `pid` runs as our user in our session; otherwise why it does not,
// or why that cannot be told (either way the peer is not trusted).
std::string peer_mismatch(ULONG pid, const Identity& me) {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(pid, &session)) return "cannot tell its session: " + last_error_message();
    if (session != me.session) return "it runs in session " + std::to_string(session);
    const OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return "cannot open process " + std::to_string(pid) + ": " + last_error_message();
    auto sid = token_user(process.get());
    if (!sid) return sid.error();
    if (!::EqualSid(sid.value().data(), const_cast<unsigned char*>(me.sid.data()))) return "it runs as another user";
    return {};
}

// A security descriptor whose DACL grants everything to `sid` and nothing to anyone else
// (no Everyone, no anonymous logon, which the default for a pipe would let read).
struct OwnerOnly {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
    OwnerOnly() = default;
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
    ~OwnerOnly() {
        if (descriptor != nullptr) ::LocalFree(descriptor);
    }
};

Result<void> make_owner_only(const std::wstring& sid_text, OwnerOnly& out) {
    const std::wstring sddl = L"D:P(A;;GA;;;" + sid_text + L")";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &out.descriptor,
                                                                nullptr)) {
        return fail("single instance: cannot make a security descriptor: " + last_error_message());
    }
    out.attributes = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), out.descriptor, FALSE};
    return {};
}

bool valid_identifier(const std::string& identifier) {
    if (identifier.empty() || identifier.size() > 100) return false;
    for (const char c : identifier) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

Result<std::wstring> pipe_name_for(const std::string& identifier, const Identity& me) {
    if (!valid_identifier(identifier)) {
        return fail("single instance: the identifier \"" + identifier +
                    "\" is not 1 to 100 letters, digits, '.', '-' or '_'");
    }
    std::wstring name = L"\\\\.\\pipe\\" + ascii_to_wide(identifier) + L"-" + me.sid_text + L"-" +
                        std::to_wstring(me.session);
    if (name.size() > 256) return fail("single instance: the pipe name " + to_utf8(name) + " is too long");
    return name;
}

// Names of instance mutexes this process owns: the mutex is recursive for its owning
// thread, so a second object in the same process would otherwise also take it.
std::mutex g_owned_mutex;
std::set<std::wstring> g_owned;

// How an overlapped operation ended, with its byte count or error.
struct Io {
    enum Outcome { done, failed, timed_out, stopped } outcome = failed;
    DWORD bytes = 0;
    DWORD error = ERROR_SUCCESS;
};

// One overlapped operation on `file`, waited for until it completes, `stop` (may be
// null) is signalled or `deadline` (GetTickCount64 time; nullopt: none) passes. Whatever
// ends the wait, the operation is over when this returns (cancelled and its cancellation
// waited for), so `event` and the buffer may be reused.
template <class Start>
Io overlapped_io(HANDLE file, HANDLE event, HANDLE stop, std::optional<ULONGLONG> deadline, Start start) {
    OVERLAPPED ov{};
    ::ResetEvent(event);
    ov.hEvent = event;
    Io io;
    if (!start(&ov)) {
        io.error = ::GetLastError();
        if (io.error != ERROR_IO_PENDING) return io;  // failed at once (ERROR_PIPE_CONNECTED among them)
    }
    const HANDLE waits[2] = {event, stop};
    DWORD timeout = INFINITE;
    if (deadline) {
        const ULONGLONG now = ::GetTickCount64();
        timeout = now >= *deadline ? 0 : static_cast<DWORD>(*deadline - now);
    }
    const DWORD woke = ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, timeout);
    if (woke != WAIT_OBJECT_0) ::CancelIoEx(file, &ov);
    if (::GetOverlappedResult(file, &ov, &io.bytes, TRUE)) {
        io.outcome = Io::done;  // also when it completed just before the cancellation
        io.error = ERROR_SUCCESS;
        return io;
    }
    io.error = ::GetLastError();
    if (woke == WAIT_OBJECT_0 + 1) {
        io.outcome = Io::stopped;
    } else if (woke == WAIT_TIMEOUT) {
        io.outcome = Io::timed_out;
    } else {
        io.outcome = Io::failed;
    }
    return io;
}

// Reads exactly `size` bytes; anything else (end, error, deadline, stop) is an Io that is
// not `done`.
Io read_exact(HANDLE file, HANDLE event, HANDLE stop, ULONGLONG deadline, void* into, std::size_t size) {
    auto* at = static_cast<unsigned char*>(into);
    std::size_t got = 0;
    while (got < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - got, 64 * 1024));
        Io io = overlapped_io(file, event, stop, deadline,
                              [&](OVERLAPPED* ov) { return ::ReadFile(file, at + got, chunk, nullptr, ov); });
        if (io.outcome != Io::done) return io;
        if (io.bytes == 0) return Io{Io::failed, 0, ERROR_HANDLE_EOF};
        got += io.bytes;
    }
    return Io{Io::done, static_cast<DWORD>(got), ERROR_SUCCESS};
}

Io write_all(HANDLE file, HANDLE event, ULONGLONG deadline, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 64 * 1024));
        Io io = overlapped_io(file, event, nullptr, deadline, [&](OVERLAPPED* ov) {
            return ::WriteFile(file, bytes.data() + done, chunk, nullptr, ov);
        });
        if (io.outcome != Io::done) return io;
        if (io.bytes == 0) return Io{Io::failed, 0, ERROR_BROKEN_PIPE};
        done += io.bytes;
    }
    return Io{Io::done, static_cast<DWORD>(done), ERROR_SUCCESS};
}

// The launch in a message, or nothing when the message is not exactly
// {"args": [strings], "cwd": string} (other keys are ignored).
std::optional<ForwardedLaunch> parse_launch(const std::string& body) {
    const auto message = nlohmann::json::parse(body, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return std::nullopt;
    const auto args = message.find("args");
    const auto cwd = message.find("cwd");
    if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) {
        return std::nullopt;
    }
    ForwardedLaunch launch;
    for (const auto& arg : *args) {
        if (!arg.is_string()) return std::nullopt;
        launch.args.push_back(arg.get<std::string>());
    }
    launch.cwd = cwd->get<std::string>();
    return launch;
}

}  // namespace

Result<std::wstring> instance_pipe_name(const std::string& identifier) {
    auto me = current_identity();
    if (!me) return fail(me.error());
    return pipe_name_for(identifier, me.value());
}

struct SingleInstance::State {
    bool acquired = false;
    Identity me;
    std::wstring mutex_name;
    std::wstring pipe_name;
    OwnedHandle mutex;  // set while this object is the running instance

    // The listener.
    OwnedHandle pipe;
    OwnedHandle stop;      // manual-reset: signalled by the destructor
    OwnedHandle io_event;  // the listener thread's overlapped operations
    Receiver receiver;
    std::thread thread;

    void serve();
    void serve_connection();
};

SingleInstance::SingleInstance() : state_(std::make_unique<State>()) {}

SingleInstance::~SingleInstance() {
    State& s = *state_;
    if (s.thread.joinable()) {
        ::SetEvent(s.stop.get());
        s.thread.join();
    }
    s.pipe.reset();  // the name goes with the last handle, free for the next running instance
    if (s.mutex) {
        ::ReleaseMutex(s.mutex.get());
        s.mutex.reset();
        const std::lock_guard lock(g_owned_mutex);
        g_owned.erase(s.mutex_name);
    }
}

Result<bool> SingleInstance::acquire(const std::string& identifier) {
    State& s = *state_;
    if (s.acquired) return fail("single instance: acquire() was already called");
    auto me = current_identity();
    if (!me) return fail(me.error());
    auto pipe_name = pipe_name_for(identifier, me.value());
    if (!pipe_name) return fail(pipe_name.error());
    s.me = std::move(me.value());
    s.pipe_name = std::move(pipe_name.value());
    s.mutex_name = L"Local\\" + ascii_to_wide(identifier) + L"-" + s.me.sid_text;

    const std::lock_guard lock(g_owned_mutex);
    if (g_owned.count(s.mutex_name) != 0) {
        s.acquired = true;
        return false;
    }
    OwnerOnly security;
    if (auto made = make_owner_only(s.me.sid_text, security); !made) return fail(made.error());
    OwnedHandle mutex(::CreateMutexW(&security.attributes, FALSE, s.mutex_name.c_str()));
    if (!mutex) {
        return fail("single instance: cannot open the instance mutex " + to_utf8(s.mutex_name) + ": " +
                    last_error_message());
    }
    switch (::WaitForSingleObject(mutex.get(), 0)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:  // the previous running instance ended without releasing it
            s.mutex = std::move(mutex);
            g_owned.insert(s.mutex_name);
            s.acquired = true;
            return true;
        case WAIT_TIMEOUT:
            s.acquired = true;
            return false;
        default:
            return fail("single instance: cannot take the instance mutex " + to_utf8(s.mutex_name) + ": " +
                        last_error_message());
    }
}

Result<void> SingleInstance::listen(Receiver receiver) {
    State& s = *state_;
    if (!s.mutex) return fail("single instance: listen() is for the running instance (after acquire() returned true)");
    if (s.thread.joinable()) return fail("single instance: listen() was already called");
    if (!receiver) return fail("single instance: listen() needs a receiver");

    OwnerOnly security;
    if (auto made = make_owner_only(s.me.sid_text, security); !made) return fail(made.error());
    // The first instance of the name, so that a pipe someone made before us is an error
    // here rather than a pipe we would share with them; one instance, reused for every
    // connection, so that the name is never free while we run.
    OwnedHandle pipe(::CreateNamedPipeW(
        s.pipe_name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0,
        &security.attributes));
    if (!pipe) {
        const DWORD code = ::GetLastError();
        std::string text = "single instance: cannot listen on " + to_utf8(s.pipe_name) + ": " + system_message(code);
        if (code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY) text += " (another process made the pipe first)";
        return fail(text);
    }
    OwnedHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle io_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop || !io_event) return fail("single instance: cannot make an event: " + last_error_message());

    s.pipe = std::move(pipe);
    s.stop = std::move(stop);
    s.io_event = std::move(io_event);
    s.receiver = std::move(receiver);
    s.thread = std::thread([&s] { s.serve(); });
    return {};
}

void SingleInstance::State::serve() {
    os::set_current_thread_name("single-instance");
    for (;;) {
        const Io connected = overlapped_io(pipe.get(), io_event.get(), stop.get(), std::nullopt,
                                           [&](OVERLAPPED* ov) { return ::ConnectNamedPipe(pipe.get(), ov); });
        if (connected.outcome == Io::stopped) return;
        if (connected.outcome == Io::done || connected.error == ERROR_PIPE_CONNECTED) {
            serve_connection();
        } else if (connected.error != ERROR_NO_DATA) {  // ERROR_NO_DATA: the client came and went
            // Not expected; do not spin on a failure that repeats.
            if (::WaitForSingleObject(stop.get(), 100) == WAIT_OBJECT_0) return;
        }
        ::DisconnectNamedPipe(pipe.get());
        if (::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) return;
    }
}

// One connected client: checked, read, handed to the receiver and answered; dropped
// without a word at the first thing that is not right.
void SingleInstance::State::serve_connection() {
    ULONG client = 0;
    if (!::GetNamedPipeClientProcessId(pipe.get(), &client)) return;
    if (!peer_mismatch(client, me).empty()) return;

    const ULONGLONG deadline = ::GetTickCount64() + kConnectionDeadlineMs;
    unsigned char header[4];
    if (read_exact(pipe.get(), io_event.get(), stop.get(), deadline, header, sizeof header).outcome != Io::done) {
        return;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
                                 static_cast<std::uint32_t>(header[2]) << 16 |
                                 static_cast<std::uint32_t>(header[3]) << 24;
    if (length == 0 || length > kMaxForwardedMessage) return;
    std::string body(length, '\0');
    if (read_exact(pipe.get(), io_event.get(), stop.get(), deadline, body.data(), length).outcome != Io::done) {
        return;
    }
    auto launch = parse_launch(body);
    if (!launch) return;
    try {
        receiver(std::move(*launch));
    } catch (...) {
        return;  // not taken: no answer, the later launch reports it
    }
    // The answer gets a time of its own: the receiver may have used up the first.
    const ULONGLONG answer_deadline = ::GetTickCount64() + kConnectionDeadlineMs;
    const std::string ack(1, static_cast<char>(kAck));
    if (write_all(pipe.get(), io_event.get(), answer_deadline, ack).outcome != Io::done) return;
    // Disconnecting throws away what the client has not read yet: wait (boundedly) for the
    // client to read the answer and close its end.
    unsigned char rest = 0;
    (void)read_exact(pipe.get(), io_event.get(), stop.get(), answer_deadline, &rest, 1);
}

Result<void> SingleInstance::forward(const ForwardedLaunch& launch) const {
    const State& s = *state_;
    if (!s.acquired) return fail("single instance: forward() comes after acquire()");
    std::string body;
    try {
        body = nlohmann::json{{"args", launch.args}, {"cwd", launch.cwd}}.dump();
    } catch (const nlohmann::json::exception&) {
        return fail("cannot hand the arguments to the running instance: an argument or the folder is not valid UTF-8");
    }
    if (body.size() > kMaxForwardedMessage) {
        return fail("cannot hand the arguments to the running instance: they take " + std::to_string(body.size()) +
                    " bytes, more than the " + std::to_string(kMaxForwardedMessage) + " it takes");
    }

    // Reach the pipe: it may not exist yet (the running instance is starting) or be busy
    // with another launch.
    const ULONGLONG reach_deadline = ::GetTickCount64() + kReachDeadlineMs;
    OwnedHandle pipe;
    for (;;) {
        // SECURITY_ANONYMOUS: whoever serves the pipe cannot act as this user.
        pipe = OwnedHandle(::CreateFileW(s.pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
        if (pipe) break;
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PIPE_BUSY) {
            return fail("cannot reach the running instance at " + to_utf8(s.pipe_name) + ": " + system_message(code));
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now >= reach_deadline) {
            return fail(std::string("the running instance did not answer: its pipe ") +
                        (code == ERROR_PIPE_BUSY ? "stayed busy" : "did not appear") + " within " +
                        std::to_string(kReachDeadlineMs / 1000) + " s (" + system_message(code) + ")");
        }
        const ULONGLONG step = code == ERROR_PIPE_BUSY ? 500 : 100;
        const DWORD pause = static_cast<DWORD>(std::min<ULONGLONG>(reach_deadline - now, step));
        if (code == ERROR_PIPE_BUSY) {
            ::WaitNamedPipeW(s.pipe_name.c_str(), pause);
        } else {
            ::Sleep(pause);
        }
    }

    ULONG server = 0;
    if (!::GetNamedPipeServerProcessId(pipe.get(), &server)) {
        return fail("refusing to hand the arguments over: cannot tell who serves " + to_utf8(s.pipe_name) + ": " +
                    last_error_message());
    }
    if (const std::string why = peer_mismatch(server, s.me); !why.empty()) {
        return fail("refusing to hand the arguments over: " + to_utf8(s.pipe_name) +
                    " is not served by this user's running instance (" + why + ")");
    }
    // The user just started this launch, so it may bring a window to the front; it passes
    // that on to the running instance, which shows the link (best effort: a launch in the
    // background has nothing to pass on).
    ::AllowSetForegroundWindow(server);

    const OwnedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return fail("cannot hand the arguments to the running instance: " + last_error_message());
    const ULONGLONG answer_deadline = ::GetTickCount64() + kAnswerDeadlineMs;
    const auto size = static_cast<std::uint32_t>(body.size());
    std::string message{static_cast<char>(size & 0xff), static_cast<char>(size >> 8 & 0xff),
                        static_cast<char>(size >> 16 & 0xff), static_cast<char>(size >> 24 & 0xff)};
    message += body;

    const std::string within = std::to_string(kAnswerDeadlineMs / 1000) + " s";
    const Io wrote = write_all(pipe.get(), event.get(), answer_deadline, message);
    if (wrote.outcome == Io::timed_out) {
        return fail("the running instance did not answer: it read no arguments within " + within);
    }
    if (wrote.outcome != Io::done) {
        return fail("cannot hand the arguments to the running instance: " + system_message(wrote.error));
    }
    unsigned char ack = 0;
    const Io answered = read_exact(pipe.get(), event.get(), nullptr, answer_deadline, &ack, 1);
    if (answered.outcome == Io::timed_out) {
        return fail("the running instance did not answer: it took the arguments but gave no answer within " + within);
    }
    if (answered.outcome != Io::done || ack != kAck) {
        return fail("the running instance did not take the arguments: " +
                    system_message(answered.outcome == Io::done ? ERROR_INVALID_DATA : answered.error));
    }
    return {};
}

}  // namespace lumora::fw::win32
