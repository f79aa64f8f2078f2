#include "app/run.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "framework/assets.hpp"
#include "lib/config.hpp"
#include "lib/host_api.hpp"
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
    for (const auto& arg : app.args()) route_launch_argument(arg, queues, no_events, focus);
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
            for (const auto& arg : args) route_launch_argument(arg, queues, emit, focus);
        });

    builder->setup([queues, &watcher](fw::AppHandle& app) { return setup(app, queues, watcher); });

    builder->command_handler(
        [queues](fw::AppHandle&, std::string_view name,
                 const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
            if (!is_host_command(name)) return fail("unknown command: " + std::string(name));
            return dispatch_host_command_ordered(queues, name, args);
        });
    builder->console_files(console_assets());

    // An empty value counts as unset, like an unset variable.
    const char* dev_server = std::getenv("LUMORA_DEV_SERVER_URL");
    if (dev_server && !*dev_server) dev_server = nullptr;
    AppConfig config = build_config_or_exit([dev_server] {
        return build_app_config(static_config_text(),
                                dev_server ? std::optional<std::string_view>(dev_server) : std::nullopt);
    });

    auto status = builder->run(std::move(config), argc, argv);
    watcher.reset();
    if (!status) fatal_exit("error while running lumora monetization app: " + status.error());
    return status.value();
}

}  // namespace lumora
