#include "lib/session_watch.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>


namespace lumora {

SessionChange compare_session_snapshots(const std::optional<Session>& previous,
                                        const std::optional<Session>& current) {
    if (!previous && !current) return {};
    std::optional<std::string> before, after;
    if (previous) before = identity_key(*previous);
    if (current) after = identity_key(*current);
    if (before != after) return {true, true, after};

    // Both present with the same identity.
    const Session& p = *previous;
    const Session& c = *current;
    bool same = p.access_token == c.access_token && p.refresh_token == c.refresh_token &&
                p.id_token == c.id_token && p.expires_at == c.expires_at &&
                p.org_id == c.org_id && p.scopes == c.scopes;
    if (same) return {};
    return {true, false, after};
}

namespace {

class SessionWatcher final : public SessionWatcherHandle {
public:
    ~SessionWatcher() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void start(std::chrono::milliseconds interval, EmitEvent emit) {
        emit_ = std::move(emit);
        // The first snapshot is taken before returning, so a change made right after
        // start-up is compared against the state the host started with.
        previous_ = read_session();
        try {
            thread_ = std::thread([this, interval] {
                os::set_current_thread_name(kSessionWatchThreadName);
                loop(interval);
            });
        } catch (const std::system_error&) {
            // No thread, no polling: the host runs on with the checks its own commands make.
        }
    }

    // Reads, compares, emits and remembers under one lock, so that a check from a
    // command and the thread's own poll never interleave.
    void check() {
        std::lock_guard lock(check_mutex_);
        std::optional<Session> current = read_session();
        SessionChange change = compare_session_snapshots(previous_, current);
        if (change.changed) {
            emit_quietly(kSessionChangedEvent, nullptr);
            if (change.identity_changed) {
                emit_quietly(kIdentityChangedEvent,
                             change.identity ? nlohmann::json(*change.identity) : nlohmann::json(nullptr));
            }
        }
        previous_ = std::move(current);
    }

private:
    void emit_quietly(const char* name, const nlohmann::json& payload) {
        if (!emit_) return;
        try {
            emit_(name, payload);
        } catch (...) {
            // A failed emission never stops the watcher.
        }
    }

    void loop(std::chrono::milliseconds interval) {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (wake_.wait_for(lock, interval, [this] { return stopping_; })) return;
            }
            check();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;

    EmitEvent emit_;
    std::mutex check_mutex_;
    std::optional<Session> previous_;
};

}  // namespace

void check_session_now(SessionWatcherHandle& watcher) {
    if (auto* ours = dynamic_cast<SessionWatcher*>(&watcher)) ours->check();
}

std::unique_ptr<SessionWatcherHandle> start_session_watcher(std::chrono::milliseconds interval,
                                                            EmitEvent emit) {
    auto watcher = std::make_unique<SessionWatcher>();
    watcher->start(interval, std::move(emit));
    return watcher;
}

}  // namespace lumora
