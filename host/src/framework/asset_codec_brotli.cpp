// The asset table's codec on Linux: brotli, decoded with libbrotlidec.
#include "framework/assets.hpp"

#include <cstdint>
#include <memory>

#include <brotli/decode.h>

namespace lumora::fw {

Result<std::string> decompress_asset(const unsigned char* data, std::size_t size,
                                     std::size_t expected_size) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return fail("out of memory decompressing an embedded file");
    // One byte of room beyond the expected size: a stream that needs it is longer than
    // the table says, which the size check below refuses instead of truncating silently.
    std::string out(expected_size + 1, '\0');
    std::size_t available_in = size;
    const std::uint8_t* next_in = data;
    std::size_t available_out = out.size();
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Trailing bytes after the stream's end are corruption too, not something to ignore.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 ||
        out.size() - available_out != expected_size) {
        return fail("corrupt embedded file");
    }
    out.resize(expected_size);
    return out;
}

}  // namespace lumora::fw
