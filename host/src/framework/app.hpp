#pragma once
// Our web-view framework layer: what the host needs from a desktop web-view
// application framework, independent of the toolkit behind it. The GTK 3 +
// WebKitGTK backend (framework/gtk/) implements it; make_app_builder() returns it.
//
// Threads: everything runs on the event-loop thread except AppHandle::emit, which
// may be called from any thread.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "framework/assets.hpp"
#include "framework/config.hpp"
#include "framework/window.hpp"

namespace lumora::fw {

// The running application, handed to the setup step and to callbacks.
class AppHandle {
public:
    virtual ~AppHandle() = default;

    // The window with this label, or nullptr (valid until the window closes).
    virtual Window* window(std::string_view label) = 0;
    // Calls `handler` for every event of the window on the event-loop thread.
    virtual void on_window_event(std::string_view label, std::function<void(Window&, WindowEvent)> handler) = 0;
    // Broadcasts an event to the console pages; safe from any thread. Pages of
    // any other origin never see it.
    virtual void emit(const std::string& name, const nlohmann::json& payload) = 0;
    // The same as a callable that stays safe to call after the application has
    // ended (it then does nothing): for threads that may outlive the event loop.
    virtual std::function<void(const std::string&, const nlohmann::json&)> event_emitter() = 0;
    // Process arguments of this launch, program name excluded.
    virtual const std::vector<std::string>& args() const = 0;
    virtual const AppConfig& config() const = 0;
};

// Answers a console command: a JSON result (its keys reach the page in their
// order), or an error text for the page.
using CommandHandler = std::function<Result<nlohmann::ordered_json>(AppHandle&, std::string_view name,
                                                                    const nlohmann::json& args)>;
// A second launch handed its arguments (program name excluded) and working folder over.
using SecondLaunchHandler = std::function<void(AppHandle&, const std::vector<std::string>& args,
                                               const std::string& cwd)>;
using SetupStep = std::function<Result<void>(AppHandle&)>;

class AppBuilder {
public:
    virtual ~AppBuilder() = default;

    // Facilities, registered in the order they are called. The shell facility
    // answers the bridge's shell_open command (see framework/bridge.hpp).
    virtual AppBuilder& shell_facility() = 0;
    virtual AppBuilder& deep_link_facility() = 0;
    virtual AppBuilder& single_instance_facility(SecondLaunchHandler on_second_launch) = 0;

    virtual AppBuilder& setup(SetupStep step) = 0;
    virtual AppBuilder& command_handler(CommandHandler handler) = 0;
    // The console files served on the console's origin.
    virtual AppBuilder& console_files(std::span<const EmbeddedAsset> files) = 0;

    // Runs until the last window closes. A second launch returns 0 at once after
    // handing its arguments to the running instance. An error means the
    // application could not start (a failing setup step included).
    virtual Result<int> run(AppConfig config, int argc, char** argv) = 0;
};

std::unique_ptr<AppBuilder> make_app_builder();

}  // namespace lumora::fw
