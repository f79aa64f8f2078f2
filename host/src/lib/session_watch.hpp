#pragma once
// The session watcher: polls the shared session record and tells the console when
// what is on disk changed in a way that matters.
#include <chrono>
#include <optional>
#include <string>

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

// Compares two consecutive snapshots. `version`, `updatedAt`, `updatedBy` and the raw
// `userKey` never count by themselves (the last one only through the identity key).
SessionChange compare_session_snapshots(const std::optional<Session>& previous,
                                        const std::optional<Session>& current);

}  // namespace lumora
