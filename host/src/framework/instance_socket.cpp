#include "framework/instance_socket.hpp"

#include <filesystem>

#include "os/os.hpp"

namespace lumora::fw {

namespace {

std::string unusable(const std::filesystem::path& dir, const std::string& why) {
    return "single instance: " + dir.string() + " cannot hold the instance socket: " + why +
           " (it must be a folder of yours that only you can open, e.g. chmod 700 " + dir.string() + ")";
}

std::filesystem::path session_runtime_folder(const EnvLookup& env) {
    if (const char* session = env("LUMORA_SESSION_RUNTIME_DIR"); session && *session) return session;
    const char* home = env("HOME");
    const std::filesystem::path base =
        home && *home ? std::filesystem::path(home) : os::profile_folder().value_or(std::filesystem::path("."));
    return base / ".lumora" / "runtime";
}

}  // namespace

Result<std::string> single_instance_folder(const EnvLookup& env, std::vector<std::string>& passed_over) {
    // The runtime folder is the system's to make; when it is missing or not owner-only
    // the session runtime folder serves instead.
    if (const char* runtime = env("XDG_RUNTIME_DIR"); runtime && *runtime) {
        auto checked = os::check_owner_only_directory(runtime);
        if (checked) return std::string(runtime);
        passed_over.push_back("$XDG_RUNTIME_DIR " + std::string(runtime) + ": " + checked.error().message);
    }
    const std::filesystem::path dir = session_runtime_folder(env);
    // Checked before creating anything, so that a folder someone else made is not
    // adopted, and again after: another process may have made it in between.
    auto checked = os::check_owner_only_directory(dir);
    if (!checked && checked.error().not_found) {
        if (auto made = os::create_private_directories(dir); !made) {
            return fail("single instance: cannot create " + dir.string() + ": " + made.error().message);
        }
        checked = os::check_owner_only_directory(dir);
    }
    if (!checked) return fail(unusable(dir, checked.error().message));
    return dir.string();
}

Result<void> judge_instance_peer(std::optional<std::uint32_t> peer_uid, std::uint32_t own_uid) {
    if (!peer_uid) return fail("the user of the process at the other end cannot be told");
    if (*peer_uid != own_uid) {
        return fail("the process at the other end runs as another user (uid " + std::to_string(*peer_uid) + ")");
    }
    return {};
}

Result<void> check_instance_peer(int fd) {
    const os::PeerUser peer = os::local_socket_peer_user(fd);
    auto judged = judge_instance_peer(peer.uid, os::effective_user_id());
    if (!judged && !peer.uid) return fail(judged.error() + ": " + peer.error);
    return judged;
}

}  // namespace lumora::fw
