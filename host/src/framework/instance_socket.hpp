#pragma once
// The rules of the per-user single-instance socket used where no session bus is
// running (POSIX): which folder may hold the lock and the socket, and who may be at the
// other end of a connection. The toolkit backend opens the socket; these decide.
//
// Launch arguments carry sign-in results and hand-off tickets, so they travel only
// between processes of one user, through a folder nobody else can even look into.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace lumora::fw {

// Reads one environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The folder for the instance lock and socket: $XDG_RUNTIME_DIR when it is an owner-only
// folder of this user; otherwise the session runtime folder ($LUMORA_SESSION_RUNTIME_DIR,
// else ~/.lumora/runtime), created owner-only when missing. The error, when that one is
// not owner-only either, names the folder and what is wrong with it. `passed_over` gets a
// line for each earlier candidate passed over, saying why ("$XDG_RUNTIME_DIR
// /run/user/1000: it is open to group or others (mode 0755)").
Result<std::string> single_instance_folder(const EnvLookup& env, std::vector<std::string>& passed_over);

// Whether a process whose effective user id is `peer_uid` (nothing: the system could not
// tell) may be at the other end of the instance socket of a process running as
// `own_uid`: only the same user. The error says who is there.
Result<void> judge_instance_peer(std::optional<std::uint32_t> peer_uid, std::uint32_t own_uid);

// judge_instance_peer for the connected local socket `fd` and this process.
Result<void> check_instance_peer(int fd);

}  // namespace lumora::fw
