// The asset codec of the Windows build (zlib format), run under wine. The table lookup
// over a generated zlib table is covered by assets_test.
#include "framework/assets.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace lumora {
namespace {

using fw::decompress_asset;

std::vector<unsigned char> zlib_compress(const std::string& text, int level) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// Text a browser would get, long enough to span several deflate blocks' worth of matches,
// and every byte value (images and fonts are binary).
std::string sample_text() {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "<li data-row=\"" + std::to_string(i * 7919 % 1000) + "\">广告位</li>\n";
    for (int i = 0; i < 256 * 4; ++i) text.push_back(static_cast<char>((i * 37) & 0xff));
    return text;
}

TEST(AssetCodecZlib, DecodesWhatZlibEncodedAtAnyLevel) {
    for (const std::string& text : {std::string(), std::string("a"), sample_text()}) {
        for (int level : {1, 9}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes at level " + std::to_string(level));
            const auto packed = zlib_compress(text, level);
            auto decoded = decompress_asset(packed.data(), packed.size(), text.size());
            ASSERT_TRUE(decoded.ok()) << decoded.error();
            EXPECT_EQ(decoded.value(), text);
        }
    }
}

TEST(AssetCodecZlib, ADamagedStreamOrAWrongSizeIsAnError) {
    const std::string text = sample_text();
    const auto packed = zlib_compress(text, 9);
    ASSERT_GT(packed.size(), 16u);
    struct Case {
        const char* what;
        std::size_t flip_at;  // index of a byte to invert, or npos
        std::size_t expected_size;
    };
    constexpr auto kNone = std::string::npos;
    const Case cases[] = {
        {"a byte of the deflate data", packed.size() / 2, text.size()},
        {"a byte of the Adler-32 check", packed.size() - 2, text.size()},
        {"the header", 0, text.size()},
        {"a size one byte too large", kNone, text.size() + 1},
        {"a size one byte too small", kNone, text.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto damaged = packed;
        if (c.flip_at != kNone) damaged[c.flip_at] ^= 0xff;
        auto decoded = decompress_asset(damaged.data(), damaged.size(), c.expected_size);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), "corrupt embedded file");
    }
}

}  // namespace
}  // namespace lumora
