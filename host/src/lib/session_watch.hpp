#pragma once
// The session watcher: polls the shared session record and tells the console when
// what is on disk changed in a way that matters.
#include <chrono>
#include <optional>
#include <string>

#include <memory>

#include "lib/pending_queue.hpp"
#include "lib/session_store.hpp"

namespace lumora {

inline constexpr const char* kSessionChangedEvent = "lumora-session-changed";
inline constexpr const char* kIdentityChangedEvent = "lumora-identity-changed";
inline constexpr const char* kSessionWatchThreadName = "lumora-session-watch";
// How often the host polls the session record.
inline constexpr std::chrono::milliseconds kSessionWatchInterval{2000};

struct SessionChange {
    bool changed = false;
    bool identity_changed = false;
    std::optional<std::string> identity;  // the new identity key; none when signed out
};

// A named thread polling the shared session file. Stops and joins when the handle is
// destroyed.
class SessionWatcherHandle {
public:
    virtual ~SessionWatcherHandle() = default;
};
std::unique_ptr<SessionWatcherHandle> start_session_watcher(std::chrono::milliseconds interval,
                                                            EmitEvent emit);

// Compares the record on disk with the last one the watcher saw, now, on the caller's
// thread, and emits what the watcher's next poll would have. The host calls it each
// time the console writes or reads the record through it, so the watcher's baseline is
// what the console knows: otherwise a sign-in here followed within one poll interval by
// another app's sign-out looks like "signed out before, signed out now" and the console
// is never told. Does nothing for a handle of another kind.
void check_session_now(SessionWatcherHandle& watcher);

// Compares two consecutive snapshots. `version`, `updatedAt`, `updatedBy` and the raw
// `userKey` never count by themselves (the last one only through the identity key).
SessionChange compare_session_snapshots(const std::optional<Session>& previous,
                                        const std::optional<Session>& current);

}  // namespace lumora
