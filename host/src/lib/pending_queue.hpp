#pragma once
// The lists of launch results (single sign-on results, hand-off tickets) that wait for
// the console to take them, and the host-side callbacks that tell the console or the
// window about them. Shared by the deep-link router, the start-up step and the take
// commands; nothing here depends on a GUI toolkit.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumora {

// How many items a pending queue keeps until the console takes them. Far more than a
// user produces; a flood of launches from another program cannot grow the host's memory.
inline constexpr std::size_t kPendingQueueCapacity = 64;

// A mutex-guarded list of strings. The lock is held for one append or one take only.
// When full, a new item pushes out the oldest (the newest link is the one the user
// just followed).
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

struct HostQueues {
    PendingSsoResults sso;
    PendingHandoffTickets handoffs;
};

// Broadcasts an event to the console. Implementations must be safe to call from
// any thread (the framework marshals to the UI thread).
using EmitEvent = std::function<void(const std::string& name, const nlohmann::json& payload)>;

// Shows, unminimizes and focuses the window "main" when it exists; failures ignored.
using FocusMainWindow = std::function<void()>;

}  // namespace lumora
