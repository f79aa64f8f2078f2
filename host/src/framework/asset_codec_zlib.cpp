// The asset table's codec on Windows: the zlib format (deflate with an Adler-32 check of
// the decoded bytes), decoded with zlib.
#include "framework/assets.hpp"

#include <limits>

#include <zlib.h>

namespace lumora::fw {

Result<std::string> decompress_asset(const unsigned char* data, std::size_t size,
                                     std::size_t expected_size) {
    // zlib counts in uLong, which is 32 bits wide on Windows.
    constexpr std::size_t kLimit = std::numeric_limits<uLong>::max() - 1;
    if (size > kLimit || expected_size > kLimit) return fail("corrupt embedded file");
    // One byte of room beyond the expected size, so that a stream decoding to more is
    // seen as such by the size check instead of being cut off.
    std::string out(expected_size + 1, '\0');
    uLongf decoded = static_cast<uLongf>(out.size());
    uLong consumed = static_cast<uLong>(size);
    const int rc = uncompress2(reinterpret_cast<Bytef*>(out.data()), &decoded,
                               reinterpret_cast<const Bytef*>(data), &consumed);
    // Trailing bytes after the stream's end are corruption too, not something to ignore.
    if (rc != Z_OK || consumed != size || decoded != expected_size) {
        return fail("corrupt embedded file");
    }
    out.resize(expected_size);
    return out;
}

}  // namespace lumora::fw
