// The Windows single instance with real processes under wine: the mutex decides the running
// instance across processes, launches cross the pipe unchanged, a killed instance leaves
// the next launch in charge, a later launch gives up with a clear error, and the listener
// drops what is not a well-formed launch and stops with its object. The second process is
// single-instance-probe.exe (LUMORA_SINGLE_INSTANCE_PROBE).
#include "framework/win32/single_instance.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/test_process.hpp"

namespace lumora::fw::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Child;

// An identifier of this test and process, so that tests and runs never meet.
std::string test_identifier() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return "com.lumora.test." + std::string(info->name()) + "." + std::to_string(::GetCurrentProcessId());
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring pipe_of(const std::string& identifier) {
    auto name = instance_pipe_name(identifier);
    EXPECT_TRUE(name) << name.error();
    return name ? name.value() : std::wstring();
}

// Launches handed to a receiver, collected across threads.
class Inbox {
public:
    SingleInstance::Receiver receiver() {
        return [this](ForwardedLaunch launch) {
            const std::lock_guard lock(mutex_);
            launches_.push_back(std::move(launch));
        };
    }
    std::vector<ForwardedLaunch> launches() {
        const std::lock_guard lock(mutex_);
        return launches_;
    }

private:
    std::mutex mutex_;
    std::vector<ForwardedLaunch> launches_;
};

// A pipe under the instance's name served by something else: it accepts one client and
// then either keeps silent or reads the message and hangs up without answering.
class FakeServer {
public:
    enum class Mode { silent, hang_up };
    FakeServer(std::wstring name, Mode mode)
        : name_(std::move(name)),
          pipe_(::CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        EXPECT_NE(pipe_, INVALID_HANDLE_VALUE) << ::GetLastError();
        thread_ = std::thread([this, mode] {
            if (!::ConnectNamedPipe(pipe_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
            if (mode == Mode::hang_up) {
                unsigned char header[4];
                DWORD got = 0;
                if (::ReadFile(pipe_, header, 4, &got, nullptr) && got == 4) {
                    std::string body(header[0] | header[1] << 8 | header[2] << 16, '\0');
                    for (DWORD at = 0; at < body.size() && ::ReadFile(pipe_, body.data() + at,
                                                                      static_cast<DWORD>(body.size() - at), &got,
                                                                      nullptr) && got > 0;) {
                        at += got;
                    }
                }
                ::DisconnectNamedPipe(pipe_);
            }
            ::WaitForSingleObject(release_, INFINITE);
        });
    }
    ~FakeServer() {
        ::SetEvent(release_);
        // Ends a ConnectNamedPipe still waiting for a client.
        const HANDLE client = ::CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
        thread_.join();
        ::CloseHandle(pipe_);
        ::CloseHandle(release_);
    }

private:
    std::wstring name_;
    HANDLE pipe_;
    HANDLE release_;
    std::thread thread_;
};

// A client of the instance pipe that does not go through forward(): waits (up to 10 s) for
// the pipe to be free and connects.
HANDLE raw_connect(const std::wstring& pipe) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const HANDLE handle =
            ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        if (::GetLastError() == ERROR_PIPE_BUSY) ::WaitNamedPipeW(pipe.c_str(), 100);
        else ::Sleep(100);
    }
    ADD_FAILURE() << "cannot connect to the instance pipe: " << ::GetLastError();
    return INVALID_HANDLE_VALUE;
}

// Sends `bytes` as a raw client and reads until the server ends the connection; true when
// the server wrote anything back (the acknowledgement of a taken launch).
bool raw_send_answered(const std::wstring& pipe, const std::string& bytes) {
    const HANDLE handle = raw_connect(pipe);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD count = 0;
    // The server may drop the connection before everything is written: that is its answer.
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    unsigned char answer = 0;
    const bool answered = ::ReadFile(handle, &answer, 1, &count, nullptr) && count == 1;
    ::CloseHandle(handle);
    return answered;
}

std::string framed(const std::string& body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    std::string out{static_cast<char>(size & 0xff), static_cast<char>(size >> 8 & 0xff),
                    static_cast<char>(size >> 16 & 0xff), static_cast<char>(size >> 24 & 0xff)};
    return out + body;
}

// The SID of the user this process runs as.
std::vector<unsigned char> current_user_sid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer.data(), size, &size));
    ::CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    return std::vector<unsigned char>(static_cast<unsigned char*>(user),
                                      static_cast<unsigned char*>(user) + ::GetLengthSid(user));
}

// Whether the DACL of the object behind `handle` holds exactly one entry, which allows
// `user` (so nothing for Everyone, anonymous or anyone else).
::testing::AssertionResult only_the_user_may_open(HANDLE handle, std::vector<unsigned char> user) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetSecurityInfo(handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                        nullptr, &descriptor);
    if (got != ERROR_SUCCESS) return ::testing::AssertionFailure() << "GetSecurityInfo: " << got;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    void* ace = nullptr;
    if (dacl == nullptr) {
        result = ::testing::AssertionFailure() << "no DACL: everyone may open it";
    } else if (dacl->AceCount != 1 || !::GetAce(dacl, 0, &ace)) {
        result = ::testing::AssertionFailure() << dacl->AceCount << " entries in the DACL";
    } else {
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || !::EqualSid(&allowed->SidStart, user.data())) {
            result = ::testing::AssertionFailure() << "the one entry is not an allow entry for the user";
        }
    }
    ::LocalFree(descriptor);
    return result;
}

// Changes this process's working folder for its lifetime (children inherit it).
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~WorkingFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(SingleInstance, AnotherProcessIsSecondaryAndHandsItsLaunchOverUnchanged) {
    const std::string id = test_identifier();
    SingleInstance primary;
    auto acquired = primary.acquire(id);
    ASSERT_TRUE(acquired) << acquired.error();
    EXPECT_TRUE(acquired.value());
    Inbox inbox;
    auto listening = primary.listen(inbox.receiver());
    ASSERT_TRUE(listening) << listening.error();

    // Non-ASCII text, spaces, quotes, a trailing backslash and an empty argument, from a
    // working folder with a non-ASCII name.
    const fs::path folder = fs::temp_directory_path() / widen("lumora Ordner ü 会话 " + id);
    fs::create_directories(folder);
    const std::vector<std::string> args{"lumora-monetization://org/ü?x=1&y=a b", "zwei Wörter 会话", "",
                                        "quote\"d \\", "--flag"};
    std::optional<Child> later;
    {
        const WorkingFolder in(folder);
        std::vector<std::string> argv{LUMORA_SINGLE_INSTANCE_PROBE, "forward", id};
        argv.insert(argv.end(), args.begin(), args.end());
        later.emplace(argv);
    }
    EXPECT_EQ(later->next_stdout_line(30s), "secondary");
    EXPECT_EQ(later->next_stdout_line(30s), "forwarded");
    EXPECT_EQ(later->finish().exit_code, 0);

    const auto launches = inbox.launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].args, args);
    EXPECT_TRUE(fs::equivalent(fs::path(widen(launches[0].cwd)), folder)) << launches[0].cwd;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(SingleInstance, AKilledRunningInstanceLeavesTheNextLaunchInCharge) {
    const std::string id = test_identifier();
    std::optional<Child> first(std::in_place, std::vector<std::string>{LUMORA_SINGLE_INSTANCE_PROBE,
                                                                        "acquire-and-listen", id});
    ASSERT_EQ(first->next_stdout_line(30s), "primary");
    ASSERT_EQ(first->next_stdout_line(30s), "listening");

    // This process is a later launch: it hands its launch to the probe, whose pipe it checks
    // is served by this user and session.
    SingleInstance later;
    auto acquired = later.acquire(id);
    ASSERT_TRUE(acquired) << acquired.error();
    EXPECT_FALSE(acquired.value());
    auto forwarded = later.forward(ForwardedLaunch{{"to the probe", "ü"}, "C:\\Ordner"});
    ASSERT_TRUE(forwarded) << forwarded.error();
    const auto line = first->next_stdout_line(30s);
    ASSERT_TRUE(line && line->rfind("launch ", 0) == 0) << line.value_or("(nothing)");
    const auto seen = nlohmann::json::parse(line->substr(7));
    EXPECT_EQ(seen, (nlohmann::json{{"args", {"to the probe", "ü"}}, {"cwd", "C:\\Ordner"}}));

    first.reset();  // TerminateProcess: the mutex is abandoned, the pipe closed

    SingleInstance next;
    auto next_acquired = next.acquire(id);
    ASSERT_TRUE(next_acquired) << next_acquired.error();
    EXPECT_TRUE(next_acquired.value());
    Inbox inbox;
    auto listening = next.listen(inbox.receiver());
    ASSERT_TRUE(listening) << listening.error();
    forwarded = later.forward(ForwardedLaunch{{"to the next one"}, "C:\\"});
    ASSERT_TRUE(forwarded) << forwarded.error();
    ASSERT_EQ(inbox.launches().size(), 1u);
    EXPECT_EQ(inbox.launches()[0].args, std::vector<std::string>{"to the next one"});
}

TEST(SingleInstance, ALaterLaunchGivesUpWithAClearErrorWhenTheRunningOneDoesNotTakeIt) {
    struct Case {
        const char* what;
        std::optional<FakeServer::Mode> server;  // nothing: the running instance never listens
        const char* error_start;
    };
    const Case cases[] = {
        {"nobody listens", std::nullopt, "the running instance did not answer: its pipe did not appear within 5 s ("},
        {"it connects and never answers", FakeServer::Mode::silent,
         "the running instance did not answer: it took the arguments but gave no answer within 5 s"},
        {"it reads and hangs up", FakeServer::Mode::hang_up, "the running instance did not take the arguments: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = test_identifier() + "." + std::to_string(&c - cases);
        SingleInstance running;
        auto acquired = running.acquire(id);
        ASSERT_TRUE(acquired && acquired.value());
        std::optional<FakeServer> server;
        if (c.server) server.emplace(pipe_of(id), *c.server);

        SingleInstance later;
        acquired = later.acquire(id);
        ASSERT_TRUE(acquired && !acquired.value());
        const auto started = std::chrono::steady_clock::now();
        auto forwarded = later.forward(ForwardedLaunch{{"x"}, "C:\\"});
        // A guard against hanging, far above the few seconds it waits.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
        ASSERT_FALSE(forwarded);
        EXPECT_EQ(forwarded.error().rfind(c.error_start, 0), 0u) << forwarded.error();
    }
}

TEST(SingleInstance, TheMutexAndThePipeAreNamedForAndOpenToTheUserAlone) {
    const std::string id = test_identifier();
    SingleInstance running;
    auto acquired = running.acquire(id);
    ASSERT_TRUE(acquired && acquired.value());
    Inbox inbox;
    ASSERT_TRUE(running.listen(inbox.receiver()));
    std::vector<unsigned char> user = current_user_sid();
    LPWSTR sid_text = nullptr;
    ASSERT_TRUE(::ConvertSidToStringSidW(user.data(), &sid_text));
    const std::wstring sid(sid_text);
    ::LocalFree(sid_text);

    const std::wstring mutex_name = L"Local\\" + widen(id) + L"-" + sid;
    const HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, mutex_name.c_str());
    ASSERT_NE(mutex, nullptr) << ::GetLastError();
    EXPECT_TRUE(only_the_user_may_open(mutex, user));
    ::CloseHandle(mutex);

    DWORD session = 0;
    ASSERT_TRUE(::ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    const std::wstring pipe = pipe_of(id);
    EXPECT_EQ(pipe, L"\\\\.\\pipe\\" + widen(id) + L"-" + sid + L"-" + std::to_wstring(session));
    const HANDLE client = raw_connect(pipe);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(only_the_user_may_open(client, user));
    ::CloseHandle(client);
}

TEST(SingleInstance, ListenFailsWhenSomeoneElseMadeThePipeFirst) {
    const std::string id = test_identifier();
    SingleInstance running;
    auto acquired = running.acquire(id);
    ASSERT_TRUE(acquired && acquired.value());
    const FakeServer squatter(pipe_of(id), FakeServer::Mode::silent);
    Inbox inbox;
    auto listening = running.listen(inbox.receiver());
    ASSERT_FALSE(listening);
    EXPECT_EQ(listening.error().rfind("single instance: cannot listen on \\\\.\\pipe\\" + id + "-", 0), 0u)
        << listening.error();
}

TEST(SingleInstance, DropsWhatIsNotAWellFormedLaunchAndKeepsServing) {
    const std::string id = test_identifier();
    SingleInstance running;
    auto acquired = running.acquire(id);
    ASSERT_TRUE(acquired && acquired.value());
    Inbox inbox;
    ASSERT_TRUE(running.listen(inbox.receiver()));
    const std::wstring pipe = pipe_of(id);

    const std::string well_formed = R"({"args":["a"],"cwd":"C:\\"})";
    ASSERT_TRUE(raw_send_answered(pipe, framed(well_formed)));  // the raw client speaks the protocol
    ASSERT_EQ(inbox.launches().size(), 1u);

    std::string oversized = R"({"args":[")" + std::string(kMaxForwardedMessage, 'x') + R"("],"cwd":""})";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length beyond the limit", std::string("\xff\xff\xff\x7f") + well_formed},
        {"a message over the limit", framed(oversized)},
        {"empty message", framed("")},
        {"not JSON", framed(R"({"args":["a"],"cwd":)")},
        {"not an object", framed(R"(["a"])")},
        {"args not a list", framed(R"({"args":"a","cwd":""})")},
        {"an argument not a string", framed(R"({"args":["a",1],"cwd":""})")},
        {"no folder", framed(R"({"args":["a"]})")},
        {"invalid UTF-8", framed("{\"args\":[\"\xff\xfe\"],\"cwd\":\"\"}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(raw_send_answered(pipe, c.bytes));
    }

    // A client that connects and never writes holds the listener only until its deadline:
    // a later launch meanwhile still gets through.
    const HANDLE silent = raw_connect(pipe);
    SingleInstance later;
    ASSERT_TRUE(later.acquire(id));
    auto forwarded = later.forward(ForwardedLaunch{{"after the bad ones"}, "C:\\"});
    EXPECT_TRUE(forwarded) << forwarded.error();
    unsigned char answer = 0;
    DWORD count = 0;
    EXPECT_FALSE(::ReadFile(silent, &answer, 1, &count, nullptr) && count > 0);  // dropped, unanswered
    ::CloseHandle(silent);

    const auto launches = inbox.launches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].args, std::vector<std::string>{"after the bad ones"});
}

TEST(SingleInstance, TheDestructorStopsTheListenerAndFreesTheNameForTheNext) {
    const std::string id = test_identifier();
    const std::wstring pipe = pipe_of(id);
    {
        SingleInstance running;
        auto acquired = running.acquire(id);
        ASSERT_TRUE(acquired && acquired.value());
        Inbox inbox;
        ASSERT_TRUE(running.listen(inbox.receiver()));
    }  // the listener waits for a client with no deadline: only the stop ends it

    const HANDLE gone =
        ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(gone, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    if (gone != INVALID_HANDLE_VALUE) ::CloseHandle(gone);

    SingleInstance next;
    auto acquired = next.acquire(id);
    ASSERT_TRUE(acquired) << acquired.error();
    EXPECT_TRUE(acquired.value());
    Inbox inbox;
    auto listening = next.listen(inbox.receiver());
    EXPECT_TRUE(listening) << listening.error();
}

TEST(SingleInstance, RefusesBadInputAndMisuseWithAClearError) {
    for (const std::string& bad : {std::string(), std::string("a\\b"), std::string("has space"), std::string(101, 'x'),
                                  std::string("ü")}) {
        SCOPED_TRACE(bad);
        SingleInstance instance;
        auto acquired = instance.acquire(bad);
        ASSERT_FALSE(acquired);
        EXPECT_EQ(acquired.error().rfind("single instance: the identifier", 0), 0u) << acquired.error();
    }

    SingleInstance unacquired;
    EXPECT_FALSE(unacquired.listen([](ForwardedLaunch) {}));
    EXPECT_FALSE(unacquired.forward(ForwardedLaunch{}));

    const std::string id = test_identifier();
    SingleInstance running;
    ASSERT_TRUE(running.acquire(id));
    Inbox inbox;
    ASSERT_TRUE(running.listen(inbox.receiver()));
    SingleInstance later;
    auto acquired = later.acquire(id);
    ASSERT_TRUE(acquired && !acquired.value());
    EXPECT_FALSE(later.listen([](ForwardedLaunch) {}));  // only the running instance listens

    auto too_long = later.forward(ForwardedLaunch{{std::string(kMaxForwardedMessage, 'x')}, ""});
    ASSERT_FALSE(too_long);
    EXPECT_NE(too_long.error().find("more than the 262144"), std::string::npos) << too_long.error();
    auto not_utf8 = later.forward(ForwardedLaunch{{"\xff"}, ""});
    ASSERT_FALSE(not_utf8);
    EXPECT_NE(not_utf8.error().find("not valid UTF-8"), std::string::npos) << not_utf8.error();
    EXPECT_TRUE(inbox.launches().empty());  // nothing was sent
}

}  // namespace
}  // namespace lumora::fw::win32
