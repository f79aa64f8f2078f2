// The asset table over the table embed-assets generated from tests/fixtures/console at
// build time, in the build's codec (brotli on Linux, zlib on Windows under wine). Each
// codec's own cases are in asset_codec_<codec>_test.cpp.
#include "framework/assets.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The extension is matched without regard to case (.CSS). A dot in a directory name, a trailing
// dot or no dot at all falls back to application/octet-stream.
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

// Each fixture file's key is "/" plus its path relative to the root. find() must return the raw
// entry, and resolve() must return that same path, the file's exact bytes after decompression and
// the type from its extension.
TEST(EmbeddedAssets, TheGeneratedTableRoundTripsEveryFixtureFile) {
    const std::filesystem::path root = LUMORA_FIXTURE_CONSOLE_DIR;
    AssetTable table(fixture_console_assets());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::string path = "/";
        // generic_string() gives forward slashes on every platform, matching the keys in the
        // generated table.
        path += std::filesystem::relative(entry.path(), root).generic_string();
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

// Root, empty, unknown routes, query-bearing routes, missing files and paths climbing out of the
// root all resolve to index.html itself, not to an error.
TEST(EmbeddedAssets, PathsThatNameNoFileAnswerTheIndex) {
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
    // The locale file must contain this non-ASCII text, so multi-byte UTF-8 survives compression
    // and lookup unchanged.
    EXPECT_NE(locale.value().body.find("广告变现运营平台"), std::string::npos);
}

TEST(EmbeddedAssets, CorruptOrMissingDataIsAnErrorNotGarbage) {
    // Damaged copies of a real entry of the generated table, so the same cases hold for
    // whichever codec the build decodes.
    AssetTable fixture(fixture_console_assets());
    const EmbeddedAsset* css = fixture.find("/assets/app.css");
    ASSERT_NE(css, nullptr);
    // More than 8 bytes keeps the half-length and one-byte-short copies non-trivial, and keeps
    // original_size - 1 from wrapping below zero.
    ASSERT_GT(css->size, 8u);
    std::vector<unsigned char> trailing(css->data, css->data + css->size);
    trailing.push_back(0);
    static const unsigned char kPlain[] = "body { color: red; }";
    // The first entry is the genuine stream under another name and must decode. Every later one
    // breaks exactly one thing: a cut stream, an extra byte, a wrong recorded size, uncompressed
    // text, or no data with a nonzero size.
    const EmbeddedAsset assets[] = {
        {"/index.html", css->data, css->size, css->original_size},
        {"/truncated.css", css->data, css->size / 2, css->original_size},
        {"/last-byte-missing.css", css->data, css->size - 1, css->original_size},
        {"/trailing-byte.css", trailing.data(), trailing.size(), css->original_size},
        {"/size-too-large.css", css->data, css->size, css->original_size + 5},
        {"/size-too-small.css", css->data, css->size, css->original_size - 1},
        {"/size-zero.css", css->data, css->size, 0},
        {"/not-compressed.css", kPlain, sizeof kPlain - 1, sizeof kPlain - 1},
        {"/no-data.css", nullptr, 0, 12},
    };
    AssetTable table(assets);
    auto good = table.resolve("/index.html");
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(good.value().body, read_file(std::filesystem::path(LUMORA_FIXTURE_CONSOLE_DIR) / "assets/app.css"));
    // The loop starts at 1 to skip the one good entry. Each failure must report the generic
    // message with the requested path appended.
    for (std::size_t i = 1; i < std::size(assets); ++i) {
        const std::string path(assets[i].path);
        auto served = table.resolve(path);
        // The streamed message runs only when the assertion fails, that is when resolve succeeded,
        // so value() is valid there.
        ASSERT_FALSE(served.ok()) << path << " served " << served.value().body.size() << " bytes";
        EXPECT_EQ(served.error(), "corrupt embedded file: " + path);
    }

    // With no entries there is no index to fall back to, so even /index.html is an error.
    AssetTable empty(std::span<const EmbeddedAsset>{});
    EXPECT_FALSE(empty.resolve("/index.html").ok());
}

}  // namespace
}  // namespace lumora
