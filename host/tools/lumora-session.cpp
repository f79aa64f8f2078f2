// lumora-session: a small command-line tool over the shared session store, speaking
// exactly the shapes of the desktop host's own session commands. For support staff,
// and for tests that play "another app of the product family".
//
//   lumora-session dir                      print the session runtime directory
//   lumora-session read                     print read_session_credential's answer
//   lumora-session write < args.json        run write_session_credential
//   lumora-session clear                    run clear_session_credential
//   lumora-session watch [--interval-ms N]  print change events as JSON lines
//
// Exit status: 0 success; 1 the command failed (its error text alone on stderr);
// 2 bad usage.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/commands.hpp"
#include "lib/session_store.hpp"
#include "lib/session_watch.hpp"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kUsage =
    "usage: lumora-session dir | read | write (argument object on stdin) | clear | "
    "watch [--interval-ms N]\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string to_text(const ordered_json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

int run_command(std::string_view name, const json& args) {
    lumora::HostQueues queues;  // the tool has no deep-link queues of its own
    auto result = lumora::dispatch_host_command_ordered(queues, name, args);
    if (!result) {
        std::fputs((result.error() + "\n").c_str(), stderr);
        return 1;
    }
    print_line(to_text(result.value()));
    return 0;
}

int write_from_stdin() {
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    json args = json::parse(input, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) {
        std::fputs("invalid arguments for write_session_credential: stdin is not valid JSON\n",
                   stderr);
        return 1;
    }
    return run_command(lumora::kWriteSessionCredential, args);
}

int watch(std::chrono::milliseconds interval) {
    auto print_mutex = std::make_shared<std::mutex>();
    auto watcher = lumora::start_session_watcher(
        interval, [print_mutex](const std::string& name, const json& payload) {
            ordered_json line;
            line["event"] = name;
            line["payload"] = payload;
            std::lock_guard lock(*print_mutex);
            print_line(to_text(line));
        });
    std::fprintf(stderr, "lumora-session: watching %s every %lld ms\n",
                 lumora::session_dir().string().c_str(),
                 static_cast<long long>(interval.count()));
    std::fflush(stderr);
    std::promise<void>().get_future().wait();  // until the process is ended
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "watch") {
        long long interval_ms = 2000;
        if (argc == 4 && std::string_view(argv[2]) == "--interval-ms") {
            std::string_view text = argv[3];
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), interval_ms);
            if (ec != std::errc() || end != text.data() + text.size() || interval_ms <= 0) {
                return usage();
            }
        } else if (argc != 2) {
            return usage();
        }
        return watch(std::chrono::milliseconds(interval_ms));
    }
    if (argc != 2) return usage();
    if (command == "dir") {
        print_line(lumora::session_dir().string());
        return 0;
    }
    if (command == "read") return run_command(lumora::kReadSessionCredential, json::object());
    if (command == "write") return write_from_stdin();
    if (command == "clear") return run_command(lumora::kClearSessionCredential, json::object());
    return usage();
}
