/*
 * These tests run the POSIX os layer on real files in pid-named temp folders. They show that two
 * lock handles in one process contend, that created folders and files are owner-only, and that
 * private reads and writes refuse symbolic links, FIFOs and files over the size limit with set
 * error texts and flags. Each test makes its scratch folder and removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "os/os.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() /
                   ("lumora-os-test-" + std::to_string(::getpid()) + "-" + name);
    // Removes leftovers without creating the folder, so the modes checked afterwards are the ones
    // create_private_directories gives.
    fs::remove_all(dir);
    return dir;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The 0777 mask drops the type and the set-id and sticky bits.
    return st.st_mode & 0777;
}

TEST(OsPosix, TwoHandlesInOneProcessContendForTheLock) {
    fs::path dir = scratch_dir("lock");
    ASSERT_TRUE(lumora::os::create_private_directories(dir));
    fs::path lock_file = dir / "x.lock";
    auto first = lumora::os::try_lock_file(lock_file);
    ASSERT_NE(first.lock, nullptr);
    auto second = lumora::os::try_lock_file(lock_file);
    EXPECT_EQ(second.lock, nullptr);
    // A null lock with no error means the lock is held elsewhere, not that the attempt failed.
    EXPECT_FALSE(second.error);  // held, not broken
    // Dropping the first handle releases the lock, so a new attempt gets it.
    first.lock.reset();
    EXPECT_NE(lumora::os::try_lock_file(lock_file).lock, nullptr);
    fs::remove_all(dir);
}

TEST(OsPosix, CreatedDirectoriesAndFilesArePrivate) {
    fs::path base = scratch_dir("modes");
    fs::path dir = base / "a" / "b";
    ASSERT_TRUE(lumora::os::create_private_directories(dir));
    // The missing parent base was created too, and owner-only as well.
    EXPECT_EQ(mode_of(base), 0700u);
    EXPECT_EQ(mode_of(dir), 0700u);
    ASSERT_TRUE(lumora::os::write_private_file(dir / "f", "x", true));
    EXPECT_EQ(mode_of(dir / "f"), 0600u);
    ASSERT_TRUE(lumora::os::append_private_file(dir / "g", "y"));
    EXPECT_EQ(mode_of(dir / "g"), 0600u);
    // A file in the way of a directory is an error, not silently accepted.
    EXPECT_FALSE(lumora::os::create_private_directories(dir / "f" / "c"));
    // Removing a missing file fails with not_found set.
    auto missing = lumora::os::remove_file(dir / "nothing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().not_found);
    fs::remove_all(base);
}

TEST(OsPosix, ReadingAFileRefusesWhatIsNotAPlainFileOfBoundedSize) {
    fs::path dir = scratch_dir("read");
    ASSERT_TRUE(lumora::os::create_private_directories(dir));
    ASSERT_TRUE(lumora::os::write_private_file(dir / "f", "12345", false));
    fs::create_symlink(dir / "f", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    std::string bytes;
    ASSERT_TRUE(lumora::os::read_private_file(dir / "f", 5, bytes));
    EXPECT_EQ(bytes, "12345");
    struct Case {
        const char* name;
        std::size_t max_bytes;
        std::string error;
        bool not_found = false, symlink = false;
    };
    // A 5-byte file with a 4-byte limit is refused. A link sets the symlink flag, and a missing
    // file gives the system's text with not_found set.
    const Case cases[] = {
        {"f", 4, (dir / "f").string() + " is larger than 4 bytes"},
        {"link", 5, (dir / "link").string() + " is a symbolic link (not followed)", false, true},
        {"fifo", 5, (dir / "fifo").string() + " is not a regular file"},  // and no wait for a writer
        {"missing", 5, "No such file or directory", true},
    };
    for (const auto& c : cases) {
        auto read = lumora::os::read_private_file(dir / c.name, c.max_bytes, bytes);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().message, c.error);
        EXPECT_EQ(read.error().not_found, c.not_found) << c.name;
        EXPECT_EQ(read.error().symlink, c.symlink) << c.name;
    }
    // Writing through the link is refused too, and the file it points to keeps its bytes.
    EXPECT_TRUE(lumora::os::write_private_file(dir / "link", "x", false).error().symlink);
    // try_lock_file reports a failed open of the link through its error member.
    EXPECT_TRUE(lumora::os::try_lock_file(dir / "link").error->symlink);
    ASSERT_TRUE(lumora::os::read_private_file(dir / "f", 5, bytes));
    // The target of the link still holds its original bytes.
    EXPECT_EQ(bytes, "12345");
    fs::remove_all(dir);
}

}  // namespace
