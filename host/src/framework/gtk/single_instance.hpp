#pragma once
// Single instance without a D-Bus session bus: a per-user lock file decides which
// process is the running instance; it listens on a Unix socket beside the lock and
// later launches hand their arguments over through it and end.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "framework/gtk/glib_ptr.hpp"

namespace lumora::fw::gtk {

struct ForwardedLaunch {
    std::vector<std::string> args;
    std::string cwd;
};

class FallbackSingleInstance {
public:
    using Receiver = std::function<void(ForwardedLaunch)>;

    FallbackSingleInstance() = default;
    FallbackSingleInstance(const FallbackSingleInstance&) = delete;
    FallbackSingleInstance& operator=(const FallbackSingleInstance&) = delete;
    ~FallbackSingleInstance();

    // Takes the per-user lock for `identifier`. true: this process is the running
    // instance; false: another one holds it.
    Result<bool> acquire(const std::string& identifier);
    // As the running instance: accept launches handed over (on the main loop).
    Result<void> listen(Receiver receiver);
    // As a later launch: hand the arguments to the running instance.
    Result<void> forward(const ForwardedLaunch& launch) const;

private:
    static gboolean on_incoming(GSocketService*, GSocketConnection*, GObject*, gpointer self);

    std::string lock_path_;
    std::string socket_path_;
    int lock_fd_ = -1;
    GObjectPtr<GSocketService> service_;
    Receiver receiver_;
};

// The folder for the lock and the socket: $XDG_RUNTIME_DIR, else the session
// runtime folder (LUMORA_SESSION_RUNTIME_DIR, else ~/.lumora/runtime).
std::string single_instance_dir();

}  // namespace lumora::fw::gtk
