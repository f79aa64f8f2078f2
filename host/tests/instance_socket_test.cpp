// The single-instance socket's rules on real folders and real Unix sockets: which folder
// may hold it, and who may be at the other end of a connection.
#include "framework/instance_socket.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "os/os.hpp"

namespace lumora::fw {
namespace {

namespace fs = std::filesystem;

// The uid this file's root-only test switches its effective user to, so that one end of a socket
// belongs to another user; the refusal text expected there has this number in it.
constexpr uid_t kNobody = 65534;

// A folder of its own for each test under the system temp folder, named from the process id and a
// case name so that test processes and cases running side by side don't collide.
class Scratch {
public:
    explicit Scratch(const std::string& name)
        : root_(fs::temp_directory_path() / ("lumora-instance-test-" + std::to_string(::getpid()) + "-" + name)) {
        // Clears what an earlier run that stopped early with the same pid and name left behind, so
        // each case starts from an empty folder.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The root is set to exactly owner_all (0700), replacing whatever mode the umask gave it.
        fs::permissions(root_, fs::perms::owner_all);
    }
    ~Scratch() {
        // The error_code overloads don't throw, so a failed cleanup can't escape from the
        // destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A folder under the scratch root with exactly `mode`.
    fs::path folder(const std::string& name, mode_t mode) const {
        fs::path dir = root_ / name;
        fs::create_directories(dir);
        // chmod after creation makes the mode exact whatever the umask is; create_directories
        // alone would give a masked mode.
        EXPECT_EQ(::chmod(dir.c_str(), mode), 0) << dir;
        return dir;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// Keeps the permission, set-id and sticky bits (mask 07777) and drops the file-type bits, so a
// folder made with 0700 compares equal to 0700u.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Builds an EnvLookup from a fixed map, so folder choice is tested without touching the process
// environment; a name not in the map yields nullptr, as an unset variable would. The lambda owns
// the map, so each returned c_str pointer stays valid while the lookup lives.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

// Any group or other bit is refused and 0500 passes, since only the owner's bits are set. 0770
// gets the "writable" wording, while 0750, 0755 and 0701 get the "open" wording.
TEST(InstanceSocketFolder, OnlyAFolderOfTheOwnerAloneIsAccepted) {
    const Scratch s("modes");
    struct Case {
        mode_t mode;
        const char* error;  // nullptr: accepted
    };
    for (const Case& c : {Case{0700, nullptr}, Case{0500, nullptr}, Case{0755, "it is open to group or others (mode 0755)"},
                          Case{0750, "it is open to group or others (mode 0750)"},
                          Case{0701, "it is open to group or others (mode 0701)"},
                          Case{0770, "it is writable by group or others (mode 0770)"}}) {
        // to_string prints the mode in decimal, so 0755 gives the folder "m493"; the names only
        // need to differ between cases.
        const fs::path dir = s.folder("m" + std::to_string(c.mode), c.mode);
        const auto checked = os::check_owner_only_directory(dir);
        if (c.error == nullptr) {
            // std::oct makes a failing mode print as 755 instead of its decimal 493.
            EXPECT_TRUE(checked) << std::oct << c.mode << ": " << checked.error().message;
        } else {
            ASSERT_FALSE(checked) << std::oct << c.mode;
            EXPECT_EQ(checked.error().message, c.error);
        }
        // The session store's own folder rule stays the looser one: others may read.
        EXPECT_EQ(bool(os::check_private_directory(dir)), (c.mode & 022) == 0) << std::oct << c.mode;
    }
    std::ofstream(s.root() / "file") << "x";
    // A regular file at the path is refused as not a directory, while a missing path sets
    // not_found, so absence can be told apart from a bad folder.
    EXPECT_EQ(os::check_owner_only_directory(s.root() / "file").error().message, "it is not a directory");
    EXPECT_TRUE(os::check_owner_only_directory(s.root() / "missing").error().not_found);
}

// XDG_RUNTIME_DIR is taken only when it is owner-only. Otherwise LUMORA_SESSION_RUNTIME_DIR is
// used, and without that $HOME/.lumora/runtime; the fallback is created with mode 0700, and each
// skipped candidate is recorded in passed_over.
TEST(InstanceSocketFolder, UsesTheRuntimeFolderOnlyWhenOwnerOnlyElseTheSessionFolder) {
    const Scratch s("choice");
    const fs::path private_runtime = s.folder("runtime-private", 0700);
    const fs::path open_runtime = s.folder("runtime-open", 0755);
    const fs::path session = s.root() / "session" / "runtime";  // made by the call

    std::vector<std::string> passed_over;
    auto chosen = single_instance_folder(
        env_of({{"XDG_RUNTIME_DIR", private_runtime}, {"LUMORA_SESSION_RUNTIME_DIR", session}}), passed_over);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(chosen.value(), private_runtime.string());
    EXPECT_TRUE(passed_over.empty());
    // Taking the runtime folder must not create the session fallback as a side effect.
    EXPECT_FALSE(fs::exists(session));

    chosen = single_instance_folder(env_of({{"XDG_RUNTIME_DIR", open_runtime}, {"LUMORA_SESSION_RUNTIME_DIR", session}}),
                                    passed_over);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(chosen.value(), session.string());
    // The session folder did not exist before this call, so this checks the mode the call gave it.
    EXPECT_EQ(mode_of(session), 0700u);
    // Each passed-over entry reads "$VARIABLE path: reason".
    EXPECT_EQ(passed_over, std::vector<std::string>{"$XDG_RUNTIME_DIR " + open_runtime.string() +
                                                    ": it is open to group or others (mode 0755)"});

    // Without the session variable: ~/.lumora/runtime, made owner-only.
    const fs::path home = s.folder("home", 0755);
    // Cleared here so the emptiness check below reflects only this call.
    passed_over.clear();
    // The home folder itself is 0755 and still accepted; only the folder the call creates under it
    // must be owner-only.
    chosen = single_instance_folder(env_of({{"HOME", home}}), passed_over);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(chosen.value(), (home / ".lumora" / "runtime").string());
    EXPECT_EQ(mode_of(home / ".lumora" / "runtime"), 0700u);
    EXPECT_TRUE(passed_over.empty());
}

// A session folder that exists but is too open ends the search with an error naming the reason and
// a chmod 700 hint for that folder. A missing runtime folder is only passed over.
TEST(InstanceSocketFolder, RefusesASessionFolderOthersCanOpenAndSaysHowToMendIt) {
    const Scratch s("refused");
    const fs::path open_session = s.folder("session", 0755);
    const fs::path missing_runtime = s.root() / "no-such-runtime";
    std::vector<std::string> passed_over;
    const auto chosen = single_instance_folder(
        env_of({{"XDG_RUNTIME_DIR", missing_runtime}, {"LUMORA_SESSION_RUNTIME_DIR", open_session}}), passed_over);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(), "single instance: " + open_session.string() +
                                  " cannot hold the instance socket: it is open to group or others (mode 0755)"
                                  " (it must be a folder of yours that only you can open, e.g. chmod 700 " +
                                  open_session.string() + ")");
    EXPECT_EQ(mode_of(open_session), 0755u);  // reported, not changed behind the user's back
    // A missing runtime folder is described by the system's text for a missing path, not by a mode
    // reason.
    EXPECT_EQ(passed_over, std::vector<std::string>{"$XDG_RUNTIME_DIR " + missing_runtime.string() +
                                                    ": No such file or directory"});
}

// judge_instance_peer is the rule without any socket: a peer is accepted only when its uid is
// known and equals the caller's own. So uid 0 passes only when the caller is uid 0 too, and an
// unknown uid (nullopt) is refused.
TEST(InstanceSocketPeer, OnlyTheSameUserMayBeAtTheOtherEnd) {
    struct Case {
        std::optional<std::uint32_t> peer;
        std::uint32_t own;
        const char* error;  // nullptr: accepted
    };
    for (const Case& c : {Case{1000, 1000, nullptr}, Case{0, 0, nullptr},
                          Case{1001, 1000, "the process at the other end runs as another user (uid 1001)"},
                          // the administrator's listener is not the user's either
                          Case{0, 1000, "the process at the other end runs as another user (uid 0)"},
                          Case{std::nullopt, 1000, "the user of the process at the other end cannot be told"}}) {
        const auto judged = judge_instance_peer(c.peer, c.own);
        if (c.error == nullptr) {
            EXPECT_TRUE(judged) << judged.error();
        } else {
            ASSERT_FALSE(judged);
            EXPECT_EQ(judged.error(), c.error);
        }
    }
}

// A Unix socket bound to `path`, not yet listening; -1 on failure.
int bound_at(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf always NUL-terminates and cuts a path that is too long for sun_path; the scratch
    // paths here are short enough.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The client side of bound_at: it returns -1 when nothing listens at path or the connect fails.
int connect_to(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Within one process and one user, the check passes from both sides: the client sees the
// listener's credentials and the server sees the connecting process's.
TEST(InstanceSocketPeer, BothEndsOfARealSocketOfOneUserPass) {
    const Scratch s("same-user");
    const fs::path path = s.root() / "x.instance.sock";
    const int listener = bound_at(path);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // The test runs on one thread, so connect must finish before accept; the kernel queues the
    // connection in the listen backlog of 4.
    const int client = connect_to(path);
    ASSERT_GE(client, 0);
    const int server = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);

    // The peer uid the client reads is the process's effective uid.
    EXPECT_EQ(os::local_socket_peer_user(client).uid, os::effective_user_id());
    EXPECT_TRUE(check_instance_peer(client)) << check_instance_peer(client).error();
    EXPECT_TRUE(check_instance_peer(server)) << check_instance_peer(server).error();

    // Something that is no socket has no peer to vouch for.
    int pipe_ends[2];
    // A pipe carries no peer credentials, so check_instance_peer has nothing to read and refuses.
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const auto not_socket = check_instance_peer(pipe_ends[0]);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ASSERT_FALSE(not_socket);
    // rfind(prefix, 0) == 0 tests that the text starts with the prefix; the system's reason after
    // the colon may vary.
    EXPECT_EQ(not_socket.error().rfind("the user of the process at the other end cannot be told: ", 0), 0u)
        << not_socket.error();
    ::close(server);
    ::close(client);
    ::close(listener);
}

// Acts as the user `uid` (effective id) for its lifetime, then as the administrator again.
class AsUser {
public:
    // ok_ records whether seteuid succeeded. Only the effective id changes, so the real uid stays
    // 0 and switching back with seteuid(0) stays permitted.
    explicit AsUser(uid_t uid) : ok_(::seteuid(uid) == 0) {}
    ~AsUser() {
        if (ok_) {
            // Restores the effective uid only if it was switched, so a failed switch doesn't leave
            // a second failure from the destructor.
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// The kernel notes who listened (at listen()) and who connected (at connect()): switching
// the effective user around those calls makes a real peer of another user.
TEST(InstanceSocketPeer, AnotherUsersListenerOrCallerIsRefused) {
    // Switching to another effective uid needs the administrator; any other user skips the whole
    // test.
    if (::geteuid() != 0) GTEST_SKIP() << "needs the administrator to act as another user";
    const Scratch s("other-user");
    ::chmod(s.root().c_str(), 0711);
    const std::string refused = "the process at the other end runs as another user (uid " + std::to_string(kNobody) + ")";

    {  // A forwarder meeting another user's listener sends nothing.
        const fs::path path = s.root() / "theirs.sock";
        const int listener = bound_at(path);
        ASSERT_GE(listener, 0);
        {
            const AsUser nobody(kNobody);
            ASSERT_TRUE(nobody.ok());
            // Listening while acting as the other user makes the kernel record that user for the
            // listener, though root created and bound the socket.
            ASSERT_EQ(::listen(listener, 4), 0);
        }
        // Connects as root after the switch back, so the client is the same user as the test and
        // only the listener differs.
        const int client = connect_to(path);
        ASSERT_GE(client, 0);
        const auto judged = check_instance_peer(client);
        ASSERT_FALSE(judged);
        EXPECT_EQ(judged.error(), refused);
        ::close(client);
        ::close(listener);
    }
    {  // A listener takes nothing from another user's process.
        const fs::path path = s.root() / "mine.sock";
        const int listener = bound_at(path);
        ASSERT_GE(listener, 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        // Connecting to a Unix socket needs write permission on its file, so it is opened to
        // everyone for the other user's connect.
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
        int client = -1;
        {
            const AsUser nobody(kNobody);
            ASSERT_TRUE(nobody.ok());
            // The connect happens while acting as the other user, so the server end sees uid
            // kNobody; the scope ends and root is restored before accept.
            client = connect_to(path);
        }
        ASSERT_GE(client, 0);
        const int server = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
        const auto judged = check_instance_peer(server);
        ASSERT_FALSE(judged);
        EXPECT_EQ(judged.error(), refused);
        ::close(server);
        ::close(client);
        ::close(listener);
    }
}

}  // namespace
}  // namespace lumora::fw
