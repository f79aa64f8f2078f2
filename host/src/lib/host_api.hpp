#pragma once
// The seam between the start-up sequence (run.cpp, framework layer) and the host's
// own pieces: pending deep-link queues, host commands, session watcher and the
// deep-link router. Nothing here depends on a GUI toolkit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace lumora {

// How many items a pending queue keeps until the console takes them. Far more than a
// user produces; a flood of launches from another program cannot grow the host's memory.
inline constexpr std::size_t kPendingQueueCapacity = 64;

// A mutex-guarded list of strings shared by the router, the setup step and the
// take commands. The lock is held for one append or one take only. When full, a new
// item pushes out the oldest (the newest link is the one the user just followed).
class PendingQueue {
public:
    // False when the oldest item had to be dropped to make room.
    bool push(std::string item) {
        std::lock_guard lock(mutex_);
        bool dropped = items_.size() >= kPendingQueueCapacity;
        if (dropped) items_.erase(items_.begin());
        items_.push_back(std::move(item));
        return !dropped;
    }
    std::vector<std::string> take_all() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        out.swap(items_);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> items_;
};

struct PendingSsoResults { std::shared_ptr<PendingQueue> queue = std::make_shared<PendingQueue>(); };
struct PendingHandoffTickets { std::shared_ptr<PendingQueue> queue = std::make_shared<PendingQueue>(); };

// Broadcasts an event to the console. Implementations must be safe to call from
// any thread (the framework marshals to the UI thread).
using EmitEvent = std::function<void(const std::string& name, const nlohmann::json& payload)>;

// Shows, unminimizes and focuses the window "main" when it exists; failures ignored.
using FocusMainWindow = std::function<void()>;

struct HostQueues {
    PendingSsoResults sso;
    PendingHandoffTickets handoffs;
};

// Host commands (snake_case names). Arguments are decoded strictly before the
// command runs; an unknown name is rejected.
bool is_host_command(std::string_view name);
Result<nlohmann::json> dispatch_host_command(const HostQueues& queues, std::string_view name,
                                             const nlohmann::json& args);
const std::vector<std::string>& host_command_names();
// The same as dispatch_host_command, with the results' keys in their documented order
// (read_session_credential's credential object); prefer it where the result is
// serialised for the console.
Result<nlohmann::ordered_json> dispatch_host_command_ordered(const HostQueues& queues,
                                                             std::string_view name,
                                                             const nlohmann::json& args);

// Session watcher: a named thread polling the shared session file. Stops and joins
// when the handle is destroyed.
class SessionWatcherHandle {
public:
    virtual ~SessionWatcherHandle() = default;
};
std::unique_ptr<SessionWatcherHandle> start_session_watcher(std::chrono::milliseconds interval,
                                                            EmitEvent emit);

// Deep-link router. `emit` empty means "no events" (the process's own arguments).
// Answers why an argument was refused or what it displaced (too long, queue full), for
// the caller to log; nothing when it was handled or is not a link of this app.
std::optional<std::string> route_launch_argument(std::string_view arg, const HostQueues& queues,
                                                 const EmitEvent& emit,
                                                 const FocusMainWindow& focus);

}  // namespace lumora
