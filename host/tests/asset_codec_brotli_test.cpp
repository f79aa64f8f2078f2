// The asset codec of the Linux build (brotli), and the native embed-assets tool that writes
// the tables of both builds, run as a process. The table lookup over the generated table is
// covered by assets_test.
#include "framework/assets.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace lumora {
namespace {

namespace fs = std::filesystem;
using fw::decompress_asset;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compresses in one call into a buffer of the encoder's worst-case bound plus 16 spare bytes.
// `size` goes in as the capacity and comes back as the bytes written, so the vector is trimmed to
// exactly the stream. A failed encode is recorded but does not stop the test.
std::vector<unsigned char> brotli_compress(const std::string& text, int quality) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// Each of three inputs (empty, a short non-ASCII snippet, and the 16384-byte pattern) is packed at
// the lowest, a middle and the highest quality. Each must decode back to itself when the codec is
// told the original length.
TEST(AssetCodecBrotli, DecodesWhatBrotliEncodedAtAnyQuality) {
    std::string binary;
    // The factor 37 is odd, so each run of 256 consecutive i hits every byte value exactly once:
    // i=0 gives 0, i=1 gives 37, i=7 gives 259&255=3. Sixty-four runs make 16384 bytes.
    for (int i = 0; i < 256 * 64; ++i) binary.push_back(static_cast<char>((i * 37) & 0xff));
    for (const std::string& text : {std::string(), std::string("<p>广告位</p>"), binary}) {
        for (int quality : {1, 5, BROTLI_MAX_QUALITY}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes at quality " + std::to_string(quality));
            const auto packed = brotli_compress(text, quality);
            auto decoded = decompress_asset(packed.data(), packed.size(), text.size());
            ASSERT_TRUE(decoded.ok()) << decoded.error();
            EXPECT_EQ(decoded.value(), text);
        }
    }
}

// A scratch folder for one run of the tool, removed afterwards.
class EmbedAssetsTool : public ::testing::Test {
protected:
    // The folder is named after the process id, so concurrent test processes never share one. It
    // is wiped first so leftovers from an earlier run that had the same id cannot satisfy a check.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lumora-embed-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs embed-assets with `args` (quoted), its output in log(); returns its exit code.
    int run(const std::vector<std::string>& args) {
        // Builds a shell command line: every argument is wrapped in single quotes, and both stdout
        // and stderr go to the log file that log() reads back.
        std::string command = LUMORA_EMBED_ASSETS_TOOL;
        for (const auto& arg : args) command += " '" + arg + "'";
        command += " > '" + (dir_ / "log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // On POSIX, std::system returns a wait status. A tool killed by a signal maps to -1, which
        // never equals the 0, 1 or 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const { return read_file(dir_ / "log"); }

    fs::path dir_;
    const std::string fixture_ = LUMORA_FIXTURE_CONSOLE_DIR;
};

// The empty scratch folder stands in for a console without a built bundle. The tool must exit 1,
// name the build script in its message and leave no output file.
TEST_F(EmbedAssetsTool, RefusesAFolderWithoutABuiltConsole) {
    EXPECT_EQ(run({dir_.string(), (dir_ / "out.cpp").string()}), 1);
    EXPECT_NE(log().find("scripts/build-console"), std::string::npos) << log();
    EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
}

TEST_F(EmbedAssetsTool, RefusesAnUnknownCodecOrMissingArguments) {
    const std::string out = (dir_ / "out.cpp").string();
    // The calls are: two codec names the tool does not take (the name is case-sensitive), --codec
    // with no value, no output path, and a fourth positional argument after the optional table
    // name.
    const std::vector<std::vector<std::string>> calls = {
        {"--codec", "gzip", fixture_, out},
        {"--codec", "ZLIB", fixture_, out},
        {"--codec"},
        {"--codec", "zlib", fixture_},
        {fixture_, out, "fixture_assets", "extra"},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(log().find("usage: embed-assets [--codec brotli|zlib]"), std::string::npos) << log();
        EXPECT_FALSE(fs::exists(out));
    }
}

// The table the Windows build decodes, read back here with the build machine's zlib: every
// fixture file, under its path, inflating to its exact bytes.
TEST_F(EmbedAssetsTool, WritesAZlibTableOnRequest) {
    const fs::path out = dir_ / "zlib_assets.cpp";
    ASSERT_EQ(run({"--codec", "zlib", fixture_, out.string(), "zlib_assets"}), 0) << log();
    EXPECT_NE(log().find("bytes zlib"), std::string::npos) << log();
    const std::string source = read_file(out);
    EXPECT_NE(source.find("std::span<const EmbeddedAsset> zlib_assets()"), std::string::npos);

    std::map<std::string, std::vector<unsigned char>> arrays;
    // Captures each array's name and the text between its braces. [^}]* assumes the initializer
    // list holds only numbers and separators.
    const std::regex array(R"(const unsigned char (file_\d+)\[\] = \{([^}]*)\};)");
    for (std::sregex_iterator it(source.begin(), source.end(), array), end; it != end; ++it) {
        std::vector<unsigned char> bytes;
        const std::string numbers = (*it)[2];
        const std::regex number(R"(\d+)");
        // `end` from the outer loop serves as the end sentinel here too, since every
        // default-constructed sregex_iterator compares equal.
        for (std::sregex_iterator n(numbers.begin(), numbers.end(), number); n != end; ++n) {
            bytes.push_back(static_cast<unsigned char>(std::stoi(n->str())));
        }
        arrays[(*it)[1]] = std::move(bytes);
    }
    std::size_t entries = 0;
    // Each table entry is matched as {"path", array, sizeof array, original-size u}. The array
    // group links the entry to the bytes gathered above.
    const std::regex entry(R"re(\{"([^"]*)", (file_\d+), sizeof file_\d+, (\d+)u\})re");
    for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it, ++entries) {
        const std::string path = (*it)[1];
        SCOPED_TRACE(path);
        const auto& packed = arrays.at((*it)[2]);
        const std::string expected = read_file(fixture_ + path);
        ASSERT_EQ(std::stoul((*it)[3]), expected.size());
        // The output buffer is exactly the recorded size, so a stream that inflates to more bytes
        // makes uncompress fail instead of passing.
        std::string inflated(expected.size(), '\0');
        uLongf size = inflated.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, packed.data(), packed.size()), Z_OK);
        EXPECT_EQ(inflated, expected);
    }
    std::size_t files = 0;
    // Matching the count of regular files ties every fixture file to an entry. The floor of 4
    // keeps an empty fixture or an empty table from passing.
    for (const auto& e : fs::recursive_directory_iterator(fixture_)) files += e.is_regular_file();
    EXPECT_EQ(entries, files);
    EXPECT_GE(entries, 4u);
}

}  // namespace
}  // namespace lumora
