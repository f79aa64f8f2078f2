// single-instance-probe: a second real process for the single instance tests.
//   acquire <identifier>             takes the instance mutex, prints "primary" or "secondary"
//                                    and keeps it (without listening) until stdin ends
//   acquire-and-listen <identifier>  the same, and as the running instance listens, printing
//                                    "launch <JSON>" for every launch handed over (the JSON is
//                                    {"args":[...],"cwd":"..."} with non-ASCII escaped)
//   forward <identifier> <arg>...    prints "secondary", hands the arguments and this
//                                    process's working folder over, then prints "forwarded",
//                                    or "error: <text>" and exits 1; exits 2 if it is primary
// Arguments are read as UTF-16 from the command line, so non-ASCII text arrives intact.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/win32/single_instance.hpp"

namespace {

std::string to_utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::vector<std::string> utf8_args() {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(to_utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

std::mutex print_mutex;

void print_line(const std::string& line) {
    const std::lock_guard lock(print_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void wait_for_stdin_end() {
    while (std::fgetc(stdin) != EOF) {
    }
}

}  // namespace

int main() {
    const std::vector<std::string> args = utf8_args();
    if (args.size() < 3) {
        std::fputs("usage: single-instance-probe acquire|acquire-and-listen|forward <identifier> [arg...]\n", stderr);
        return 64;
    }
    const std::string& mode = args[1];
    lumora::fw::win32::SingleInstance instance;
    auto primary = instance.acquire(args[2]);
    if (!primary) {
        print_line("error: " + primary.error());
        return 1;
    }
    print_line(primary.value() ? "primary" : "secondary");

    if (mode == "acquire") {
        wait_for_stdin_end();
        return 0;
    }
    if (mode == "acquire-and-listen") {
        if (primary.value()) {
            auto listening = instance.listen([](lumora::fw::win32::ForwardedLaunch launch) {
                const nlohmann::json seen{{"args", launch.args}, {"cwd", launch.cwd}};
                print_line("launch " + seen.dump(-1, ' ', true));
            });
            print_line(listening ? "listening" : "error: " + listening.error());
        }
        wait_for_stdin_end();
        return 0;
    }
    if (mode == "forward") {
        if (primary.value()) return 2;
        lumora::fw::win32::ForwardedLaunch launch;
        launch.args.assign(args.begin() + 3, args.end());
        launch.cwd = to_utf8(std::filesystem::current_path().wstring());
        auto forwarded = instance.forward(launch);
        print_line(forwarded ? "forwarded" : "error: " + forwarded.error());
        return forwarded ? 0 : 1;
    }
    std::fputs("single-instance-probe: unknown mode\n", stderr);
    return 64;
}
