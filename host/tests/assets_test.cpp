#include "framework/assets.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace lumora {

using namespace fw;

// The table embed-assets generated from tests/fixtures/console at build time.
std::span<const EmbeddedAsset> fixture_console_assets();

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> compress(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

TEST(ContentType, FollowsTheExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-3f2a9c.js", "text/javascript; charset=utf-8"},
        {"/assets/index-77aa.CSS", "text/css; charset=utf-8"},
        {"/locales/zh-CN/common.json", "application/json"},
        {"/assets/logo.svg", "image/svg+xml"},
        {"/assets/feishu.png", "image/png"},
        {"/assets/photo.jpeg", "image/jpeg"},
        {"/assets/font.woff2", "font/woff2"},
        {"/favicon.ico", "image/x-icon"},
        {"/assets/data.bin", "application/octet-stream"},
        {"/assets/noextension", "application/octet-stream"},
        {"/assets.dir/file", "application/octet-stream"},
        {"/trailing.", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for_path(path), type) << path;
}

TEST(EmbeddedConsole, TheGeneratedTableRoundTripsEveryFixtureFile) {
    const std::filesystem::path root = LUMORA_FIXTURE_CONSOLE_DIR;
    AssetTable table(fixture_console_assets());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string path = "/" + std::filesystem::relative(entry.path(), root).generic_string();
        SCOPED_TRACE(path);
        const EmbeddedAsset* stored = table.find(path);
        ASSERT_NE(stored, nullptr);
        auto served = table.resolve(path);
        ASSERT_TRUE(served.ok()) << served.error();
        EXPECT_EQ(served.value().path, path);
        EXPECT_EQ(served.value().body, read_file(entry.path())) << "decompressed bytes differ";
        EXPECT_EQ(served.value().content_type, content_type_for_path(path));
    }
    EXPECT_EQ(table.size(), files);
    EXPECT_GE(files, 4u);
}

TEST(EmbeddedConsole, PathsThatNameNoFileAnswerTheIndex) {
    AssetTable table(fixture_console_assets());
    const std::string index = read_file(std::filesystem::path(LUMORA_FIXTURE_CONSOLE_DIR) / "index.html");
    for (const char* request : {"/", "", "/settlements", "/sso/result?ticket=abc#x", "/assets/missing.js",
                                "/locales/xx/none.json", "/../../etc/passwd"}) {
        SCOPED_TRACE(request);
        auto served = table.resolve(request);
        ASSERT_TRUE(served.ok());
        EXPECT_EQ(served.value().path, "/index.html");
        EXPECT_EQ(served.value().content_type, "text/html; charset=utf-8");
        EXPECT_EQ(served.value().body, index);
    }
    // A query or fragment does not hide a stored file, and escapes are decoded.
    auto css = table.resolve("/assets/app.css?v=3");
    ASSERT_TRUE(css.ok());
    EXPECT_EQ(css.value().path, "/assets/app.css");
    auto escaped = table.resolve("/assets/%61pp.css");
    ASSERT_TRUE(escaped.ok());
    EXPECT_EQ(escaped.value().path, "/assets/app.css");
    auto locale = table.resolve("/locales/zh-CN/common.json");
    ASSERT_TRUE(locale.ok());
    EXPECT_NE(locale.value().body.find("广告变现运营平台"), std::string::npos);
}

TEST(EmbeddedConsole, CorruptOrMissingDataIsAnErrorNotGarbage) {
    const std::string text = "<!doctype html><p>hello</p>";
    auto packed = compress(text);
    auto truncated = packed;
    truncated.resize(truncated.size() / 2);
    const EmbeddedAsset assets[] = {
        {"/index.html", packed.data(), packed.size(), text.size()},
        {"/short.js", truncated.data(), truncated.size(), text.size()},
        {"/size-lie.js", packed.data(), packed.size(), text.size() + 5},
    };
    AssetTable table(assets);
    ASSERT_TRUE(table.resolve("/index.html").ok());
    EXPECT_EQ(table.resolve("/index.html").value().body, text);
    EXPECT_FALSE(table.resolve("/short.js").ok());
    EXPECT_FALSE(table.resolve("/size-lie.js").ok());

    AssetTable empty(std::span<const EmbeddedAsset>{});
    EXPECT_FALSE(empty.resolve("/index.html").ok());
}

TEST(EmbedAssetsTool, RefusesAFolderWithoutABuiltConsole) {
    const auto dir = std::filesystem::temp_directory_path() / ("lumora-embed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string command = std::string(LUMORA_EMBED_ASSETS_TOOL) + " '" + dir.string() + "' '" +
                                (dir / "out.cpp").string() + "' > '" + (dir / "log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
    EXPECT_NE(read_file(dir / "log").find("scripts/build-console"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumora
