// The session store's POSIX facts: owner-only modes, the HOME fallback, folders handed to
// other users or opened to a group, and links and FIFOs planted in the folder. Linux only;
// everything else about the store is in session_store_test.cpp and runs on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "lib/session_store.hpp"
#include "session_test_support.hpp"

namespace lumora {
namespace {

using test::fields_for;
using test::put_file;
using test::ScratchSessionDir;
using test::slurp;

unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// ---- Modes and the profile folder -----------------------------------------------------------

TEST(SessionStore, DirectoryFromEnvironmentOrProfile) {
    ScratchSessionDir scratch;
    EXPECT_EQ(session_dir(), scratch.dir());
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("LUMORA_SESSION_RUNTIME_DIR");
    ::setenv("HOME", scratch.root().c_str(), 1);
    EXPECT_EQ(session_dir(), scratch.root() / ".lumora" / "runtime");
    EXPECT_FALSE(std::filesystem::exists(scratch.root() / ".lumora"));
    EXPECT_TRUE(clear_session());  // the first clear creates the directory, privately
    EXPECT_EQ(mode_of(scratch.root() / ".lumora"), 0700u);
    EXPECT_EQ(mode_of(scratch.root() / ".lumora" / "runtime"), 0700u);
    ::setenv("HOME", old_home.c_str(), 1);
}

TEST(SessionStore, RecordLockMarkerAndAuditAreOwnerOnly) {
    ScratchSessionDir scratch;
    ASSERT_TRUE(write_session(fields_for("u:7", "a1", 1000), std::nullopt));
    EXPECT_EQ(mode_of(scratch.dir()), 0700u);
    EXPECT_EQ(mode_of(scratch.file(kSessionFile)), 0600u);
    EXPECT_EQ(mode_of(scratch.file(kLockFile)), 0600u);
    ASSERT_TRUE(clear_session());
    EXPECT_EQ(mode_of(scratch.file(kLogoutMarkerFile)), 0600u);
    EXPECT_EQ(mode_of(scratch.file(kAuditFile)), 0600u);
}

// ---- Folder trust and planted files ----------------------------------------------------------

namespace fs = std::filesystem;

std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

const char* kPlantedRecord =
    R"({"version":1,"accessToken":"planted","refreshToken":"r","expiresAt":9,"userKey":"other",)"
    R"("updatedAt":1,"updatedBy":"x"})";

TEST(SessionFolderTrust, AnUntrustedFolderIsNeitherReadNorWritten) {
    const bool root = ::geteuid() == 0;  // only root can hand a folder to another user
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> make;
        std::string reason;
        bool needs_root = false;
    };
    const Case cases[] = {
        {"group-writable", [](const fs::path& d) { fs::permissions(d, fs::perms(0770)); },
         "it is writable by group or others (mode 0770)"},
        {"world-writable and sticky", [](const fs::path& d) { fs::permissions(d, fs::perms(01777)); },
         "it is writable by group or others (mode 1777)"},
        {"another user's", [](const fs::path& d) { ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0); },
         "it belongs to another user (uid 65534)", true},
        {"a link owned by another user",
         [](const fs::path& d) {
             fs::path real = d.parent_path() / "real";
             fs::rename(d, real);
             fs::create_directory_symlink(real, d);
             ASSERT_EQ(::lchown(d.c_str(), 65534, 65534), 0);
         },
         "it is a symbolic link owned by another user (uid 65534)", true},
        {"a file", [](const fs::path& d) { fs::remove_all(d); put_file(d, kPlantedRecord); },
         "it is not a directory"},
    };
    for (const auto& c : cases) {
        if (c.needs_root && !root) continue;
        SCOPED_TRACE(c.name);
        ScratchSessionDir scratch;
        put_file(scratch.file(kSessionFile), kPlantedRecord);
        put_file(scratch.file(kLogoutMarkerFile), "1");
        fs::permissions(scratch.dir(), fs::perms(0700));
        c.make(scratch.dir());
        const auto before = entries_of(scratch.dir());
        const std::string error =
            "session io: untrusted session folder " + scratch.dir().string() + ": " + c.reason;

        auto loaded = load_session();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), error);
        EXPECT_FALSE(read_session());  // the planted record is not handed out
        EXPECT_FALSE(logout_marker_exists());
        EXPECT_EQ(write_session(fields_for("u:7", "a1", 1000), std::nullopt).error(), error);
        EXPECT_EQ(clear_session().error(), error);
        EXPECT_EQ(entries_of(scratch.dir()), before);  // nothing written, no lock file made
        const bool is_folder = fs::is_directory(scratch.dir());
        EXPECT_EQ(*slurp(is_folder ? scratch.file(kSessionFile) : scratch.dir()), kPlantedRecord);
    }
}

TEST(SessionFolderTrust, PrivateFoldersAndOwnLinksAreUsed) {
    ScratchSessionDir scratch;
    // Readable by others is fine (only writing matters), and so is a link of the user's own.
    fs::path real = scratch.root() / "elsewhere";
    fs::create_directories(real);
    fs::permissions(real, fs::perms(0755));
    fs::create_directory_symlink(real, scratch.dir());
    ASSERT_TRUE(write_session(fields_for("u:7", "a1", 1000), std::nullopt));
    EXPECT_EQ(read_session()->access_token, "a1");
    EXPECT_TRUE(fs::exists(real / std::string(kSessionFile)));
}

TEST(SessionPlantedFiles, LinksAreRefusedNotFollowed) {
    struct Case {
        const char* name;
        std::string planted;  // the session file replaced by a link
        bool sign_out;        // clear instead of write
        bool refused;         // the call fails naming the link
    };
    const Case cases[] = {
        {"record, on write", std::string(kSessionFile), false, true},
        {"lock, on write", std::string(kLockFile), false, true},
        {"lock, on sign-out", std::string(kLockFile), true, true},
        {"logout marker, on sign-out", std::string(kLogoutMarkerFile), true, true},
        // The audit line is best effort: sign-out goes on, the target stays as it was.
        {"audit log, on sign-out", std::string(kAuditFile), true, false},
        // A temp name is never opened before stray temp entries are removed.
        {"temp file, on write", "lumora-session.tmp." + std::to_string(::getpid()), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchSessionDir scratch;
        fs::create_directories(scratch.dir());
        fs::permissions(scratch.dir(), fs::perms(0700));
        const fs::path target = scratch.root() / "target";
        put_file(target, kPlantedRecord);
        const fs::path link = scratch.file(c.planted);
        fs::create_symlink(target, link);

        auto done = c.sign_out ? clear_session() : write_session(fields_for("u:7", "a1", 1), std::nullopt);
        if (c.refused) {
            ASSERT_FALSE(done);
            std::string text = link.string() + " is a symbolic link (not followed)";
            // The marker's failure is reported with the bare system text, the others as io.
            if (c.planted != kLogoutMarkerFile) text = "session io: " + text;
            EXPECT_EQ(done.error(), text);
        } else {
            EXPECT_TRUE(done) << done.error();
        }
        EXPECT_EQ(*slurp(target), kPlantedRecord);
    }

    // Reading through a linked record fails the same way; the linked content is not used.
    ScratchSessionDir scratch;
    fs::create_directories(scratch.dir());
    fs::permissions(scratch.dir(), fs::perms(0700));
    put_file(scratch.root() / "target", kPlantedRecord);
    fs::create_symlink(scratch.root() / "target", scratch.file(kSessionFile));
    auto loaded = load_session();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "session io: " + scratch.file(kSessionFile).string() +
                                  " is a symbolic link (not followed)");
    EXPECT_FALSE(read_session());
}

TEST(SessionPlantedFiles, AFifoInPlaceOfTheRecordDoesNotBlock) {
    ScratchSessionDir scratch;
    fs::create_directories(scratch.dir());
    fs::permissions(scratch.dir(), fs::perms(0700));
    ASSERT_EQ(::mkfifo(scratch.file(kSessionFile).c_str(), 0600), 0);
    EXPECT_FALSE(read_session());  // nobody writes to the FIFO: an open that waited would hang
    ASSERT_TRUE(write_session(fields_for("u:7", "a1", 1), std::nullopt));
    EXPECT_EQ(read_session()->access_token, "a1");
}

}  // namespace
}  // namespace lumora
