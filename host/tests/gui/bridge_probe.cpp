// A test-only application on the framework layer: the fixture console, the same
// window handling as the host, and commands that exercise the bridges. It is never
// installed; the end-to-end harness drives it through WebDriver.
//
// Commands: echo (returns its arguments), fail ({message} -> that error),
// emit_later ({event, payload, delayMs} -> emits from another thread).
// A second launch prints "second-launch: <args as JSON>" and emits "probe-second-launch".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "framework/app.hpp"
#include "lib/config.hpp"
#include "lib/window_fit.hpp"

namespace lumora {
std::span<const fw::EmbeddedAsset> fixture_console_assets();
}

int main(int argc, char** argv) {
    using namespace lumora;
    std::vector<std::thread> emitters;
    auto builder = fw::make_app_builder();
    builder->shell_facility().single_instance_facility(
        [](fw::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
            std::printf("second-launch: %s\n", nlohmann::json(args).dump().c_str());
            std::fflush(stdout);
            app.emit("probe-second-launch", {{"args", args}});
            if (auto* w = app.window("main")) (void)w->focus();
        });
    builder->setup([](fw::AppHandle& app) -> Result<void> {
        if (auto* w = app.window("main")) {
            if (auto r = fit_window_to_monitor(*w); !r) return r;
            auto refitter = std::make_shared<WindowRefitter>(monitor_of(*w));
            app.on_window_event("main", [refitter](fw::Window& win, fw::WindowEvent e) { refitter->handle(win, e); });
            if (auto r = w->show(); !r) return r;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        return {};
    });
    builder->command_handler([&emitters](fw::AppHandle& app, std::string_view name,
                                         const nlohmann::json& args) -> Result<nlohmann::ordered_json> {
        if (name == "echo") {
            // Keys in the order given, to show that the bridge keeps a result's key order.
            nlohmann::ordered_json ordered;
            ordered["zeta"] = 1;
            ordered["alpha"] = 2;
            return args.is_object() && args.value("ordered", false) ? ordered : nlohmann::ordered_json::parse(args.dump());
        }
        if (name == "fail") {
            return fail(args.is_object() && args.contains("message") ? args["message"].get<std::string>()
                                                                     : std::string("failed"));
        }
        if (name == "emit_later") {
            if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
                return fail("emit_later needs { event }");
            }
            const int delay = args.value("delayMs", 0);
            emitters.emplace_back([emit = app.event_emitter(), event = args["event"].get<std::string>(),
                                   payload = args.value("payload", nlohmann::json()), delay] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                emit(event, payload);
            });
            return nlohmann::ordered_json("scheduled");
        }
        return fail("unknown command: " + std::string(name));
    });
    builder->console_files(fixture_console_assets());

    // LUMORA_PROBE_SIGN_IN_ORIGINS (space-separated) and LUMORA_PROBE_CSP stand in for the
    // configuration's sign-in origins and Content-Security-Policy.
    const auto switches = read_development_switches([](const char* name) { return std::getenv(name); });
    auto config = build_config_or_exit([&switches] {
        auto cfg = build_app_config(static_config_text(), switches);
        if (!cfg) return cfg;
        cfg.value().identifier = "com.lumora.bridgeprobe";
        if (const char* origins = std::getenv("LUMORA_PROBE_SIGN_IN_ORIGINS")) {
            std::istringstream list(origins);
            for (std::string origin; list >> origin;) cfg.value().sign_in_origins.push_back(origin);
        }
        if (const char* csp = std::getenv("LUMORA_PROBE_CSP"); csp && *csp) cfg.value().content_security_policy = csp;
        return cfg;
    });
    auto status = builder->run(std::move(config), argc, argv);
    for (auto& t : emitters) t.join();
    if (!status) fatal_exit("error while running the probe: " + status.error());
    return status.value();
}
