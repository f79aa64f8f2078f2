#pragma once
// Test helpers for the session store: a scratch session directory per test, and real
// child processes (the lumora-session tool, or a lock holder; support/test_process.hpp).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/session_store.hpp"
#include "os/os.hpp"
#include "support/test_process.hpp"

namespace lumora::test {

namespace fs = std::filesystem;

// Points LUMORA_SESSION_RUNTIME_DIR at a fresh directory (not yet created) for the
// lifetime of the object.
class ScratchSessionDir {
public:
    ScratchSessionDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "x";
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        root_ = fs::temp_directory_path() /
                ("lumora-session-test-" + std::to_string(os::process_id()) + "-" +
                 std::to_string(counter++) + "-" + name);
        fs::remove_all(root_);
        dir_ = root_ / "runtime";
        set_env("LUMORA_SESSION_RUNTIME_DIR", dir_);
    }
    ~ScratchSessionDir() {
        unset_env("LUMORA_SESSION_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& dir() const { return dir_; }
    const fs::path& root() const { return root_; }
    fs::path file(std::string_view name) const { return dir_ / std::string(name); }

private:
    fs::path root_;
    fs::path dir_;
};

inline std::optional<std::string> slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void put_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs the lumora-session tool to completion (it inherits the scratch directory).
inline ProcessResult run_tool(const std::vector<std::string>& args, std::string_view input = "") {
    std::vector<std::string> argv{LUMORA_SESSION_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child(argv);
    child.write_stdin_and_close(input);
    return child.finish();
}

// A complete record for tests.
inline SessionFields fields_for(std::string user_key, std::string access, std::int64_t expires_at) {
    SessionFields f;
    f.access_token = std::move(access);
    f.refresh_token = "refresh-" + f.access_token;
    f.expires_at = expires_at;
    f.org_id = "7";
    f.user_key = std::move(user_key);
    f.scopes = {"read", "write"};
    f.updated_by = "test";
    return f;
}

}  // namespace lumora::test
