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
    fs::remove_all(dir);
    return dir;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

TEST(OsPosix, TwoHandlesInOneProcessContendForTheLock) {
    fs::path dir = scratch_dir("lock");
    ASSERT_TRUE(lumora::os::create_private_directories(dir));
    fs::path lock_file = dir / "x.lock";
    auto first = lumora::os::try_lock_file(lock_file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lumora::os::try_lock_file(lock_file), nullptr);
    first.reset();
    EXPECT_NE(lumora::os::try_lock_file(lock_file), nullptr);
    fs::remove_all(dir);
}

TEST(OsPosix, CreatedDirectoriesAndFilesArePrivate) {
    fs::path base = scratch_dir("modes");
    fs::path dir = base / "a" / "b";
    ASSERT_TRUE(lumora::os::create_private_directories(dir));
    EXPECT_EQ(mode_of(base), 0700u);
    EXPECT_EQ(mode_of(dir), 0700u);
    ASSERT_TRUE(lumora::os::write_private_file(dir / "f", "x", true));
    EXPECT_EQ(mode_of(dir / "f"), 0600u);
    ASSERT_TRUE(lumora::os::append_private_file(dir / "g", "y"));
    EXPECT_EQ(mode_of(dir / "g"), 0600u);
    // A file in the way of a directory is an error, not silently accepted.
    EXPECT_FALSE(lumora::os::create_private_directories(dir / "f" / "c"));
    auto missing = lumora::os::remove_file(dir / "nothing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().not_found);
    fs::remove_all(base);
}

}  // namespace
