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

// What acquire() found this process to be.
enum class InstanceRole {
    Primary,    // it holds the lock: the running instance
    Secondary,  // another process holds it: hand the arguments over and end
    Alone,      // no private folder for the lock and socket: run on its own, neither
                // listening nor handing anything over (the reason is in the log)
};

class FallbackSingleInstance {
public:
    using Receiver = std::function<void(ForwardedLaunch)>;

    FallbackSingleInstance() = default;
    FallbackSingleInstance(const FallbackSingleInstance&) = delete;
    FallbackSingleInstance& operator=(const FallbackSingleInstance&) = delete;
    ~FallbackSingleInstance();

    // Takes the per-user lock for `identifier` in the single-instance folder
    // (single_instance_folder). An error: the folder is private but the lock cannot be
    // taken or told apart from a held one.
    Result<InstanceRole> acquire(const std::string& identifier);
    // As the running instance: accept launches handed over (on the main loop), from
    // processes of this user only.
    Result<void> listen(Receiver receiver);
    // As a later launch: hand the arguments to the running instance, once the process
    // listening has shown to be this user's.
    Result<void> forward(const ForwardedLaunch& launch) const;

private:
    static gboolean on_incoming(GSocketService*, GSocketConnection*, GObject*, gpointer self);

    std::string lock_path_;
    std::string socket_path_;
    int lock_fd_ = -1;
    GObjectPtr<GSocketService> service_;
    Receiver receiver_;
};

}  // namespace lumora::fw::gtk
