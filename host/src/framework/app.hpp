#pragma once
// Our web-view framework layer: what the host needs from a desktop web-view
// application framework, independent of the toolkit behind it. The GTK 3 +
// WebKitGTK backend (framework/gtk/) implements it; make_app_builder() returns it.
//
// Threads: everything runs on the event-loop thread except AppHandle::emit, which
// may be called from any thread.
#include <any>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/window.hpp"
#include "lib/assets.hpp"
#include "lib/config.hpp"
#include "lib/result.hpp"

namespace lumora::fw {

// Values shared by the setup step, the command handler and callbacks, looked up by type.
class StateRegistry {
public:
    template <class T>
    void manage(T value) {
        values_[std::type_index(typeid(T))] = std::make_shared<T>(std::move(value));
    }
    // The registered value, or nullptr.
    template <class T>
    T* get() const {
        auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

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
    virtual const StateRegistry& state() const = 0;
    std::string version() const { return config().version; }
};

// Answers a console command: a JSON result (its keys reach the page in their
// order), or an error text for the page.
using CommandHandler = std::function<Result<nlohmann::ordered_json>(AppHandle&, std::string_view name,
                                                                    const nlohmann::json& args)>;
// A second launch handed its arguments (program name excluded) and working folder over.
using SecondLaunchHandler = std::function<void(AppHandle&, const std::vector<std::string>& args,
                                               const std::string& cwd)>;
using SetupStep = std::function<Result<void>(AppHandle&)>;

// The name of the shell facility's command on the bridge: { "url": "https://..." }.
inline constexpr std::string_view kShellOpenCommand = "shell_open";

class AppBuilder {
public:
    virtual ~AppBuilder() = default;

    template <class T>
    AppBuilder& manage(T value) {
        state_.manage(std::move(value));
        return *this;
    }

    // Facilities, registered in the order they are called.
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

protected:
    StateRegistry state_;
};

std::unique_ptr<AppBuilder> make_app_builder();

}  // namespace lumora::fw
