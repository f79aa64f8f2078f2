#include "app/run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "framework/app.hpp"
#include "framework/assets.hpp"
#include "lib/commands.hpp"
#include "lib/config.hpp"
#include "lib/deep_link.hpp"
#include "lib/session_watch.hpp"
#include "lib/window_fit.hpp"

namespace lumora {

// The table generated from the built console at build time.
std::span<const fw::EmbeddedAsset> console_assets();

namespace {

using namespace std::chrono_literals;

FocusMainWindow focus_main_window(fw::AppHandle& app) {
    return [&app] {
        if (auto* window = app.window("main")) {
            (void)window->show();
            (void)window->unminimize();
            (void)window->focus();
        }
    };
}

// Every launch argument is worth a line in the log (what it is and its size, never its
// text: links carry tickets), and so is a refused or displaced one: the user followed a
// link and nothing visible happens otherwise.
void route_and_report(const std::string& arg, const HostQueues& queues, const EmitEvent& emit,
                      const FocusMainWindow& focus) {
    const std::string_view kind = describe_launch_argument(arg);
    std::fprintf(log_stream(), "lumora: launch argument: %.*s (%zu bytes)\n", static_cast<int>(kind.size()), kind.data(),
                 arg.size());
    if (auto note = route_launch_argument(arg, queues, emit, focus)) std::fprintf(log_stream(), "lumora: %s\n", note->c_str());
    std::fflush(log_stream());
}

Result<void> setup(fw::AppHandle& app, const HostQueues& queues,
                   std::unique_ptr<SessionWatcherHandle>& watcher) {
    if (auto* window = app.window("main")) {
        if (auto fitted = fit_window_to_monitor(*window); !fitted) return fitted;
        auto refitter = std::make_shared<WindowRefitter>(monitor_of(*window));
        app.on_window_event("main", [refitter](fw::Window& w, fw::WindowEvent event) {
            refitter->handle(w, event);
        });
        if (auto shown = window->show(); !shown) return shown;
    }
    watcher = start_session_watcher(2000ms, app.event_emitter());
    const EmitEvent no_events;
    const FocusMainWindow focus = focus_main_window(app);
    for (const auto& arg : app.args()) route_and_report(arg, queues, no_events, focus);
    return {};
}

}  // namespace

int run(int argc, char** argv) {
    // Declared first so that it is stopped only after the event loop has ended.
    std::unique_ptr<SessionWatcherHandle> watcher;

    const HostQueues queues;
    auto builder = fw::make_app_builder();

    builder->shell_facility()
        .deep_link_facility()
        .single_instance_facility([queues](fw::AppHandle& app, const std::vector<std::string>& args,
                                           const std::string& /*cwd*/) {
            const EmitEvent emit = app.event_emitter();
            const FocusMainWindow focus = focus_main_window(app);
            for (const auto& arg : args) route_and_report(arg, queues, emit, focus);
        });

    builder->setup([queues, &watcher](fw::AppHandle& app) { return setup(app, queues, watcher); });

    builder->command_handler(
        [queues, &watcher](fw::AppHandle&, std::string_view name,
                           const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
            const HostCommand* command = find_host_command(name);
            if (!command) return fail("unknown command: " + std::string(name));
            auto result = dispatch_host_command_ordered(queues, name, args);
            // The console has just written or read the shared record: the watcher takes
            // that as what the console knows, so another app's change right after is told.
            if (watcher && command->touches_session) check_session_now(*watcher);
            return result;
        });
    builder->console_files(console_assets());

    const DevelopmentSwitches switches = read_development_switches([](const char* name) { return std::getenv(name); });
    AppConfig config = build_config_or_exit([&switches] { return build_app_config(static_config_text(), switches); });

    auto status = builder->run(std::move(config), argc, argv);
    watcher.reset();
    if (!status) fatal_exit("error while running lumora monetization app: " + status.error());
    return status.value();
}

}  // namespace lumora
