#pragma once
// The console's files, compiled into the executable compressed and keyed by path, and
// the lookup that serves them: decompressed, with the content type of the extension,
// and `/index.html` for any path that names no file (the console routes by path, so a
// reload at "/settlements" must show the console again).
//
// The codec is chosen by the build per platform, like the OS layer, and the table is
// generated in it by embed-assets: brotli on Linux (asset_codec_brotli.cpp); zlib format
// on Windows (asset_codec_zlib.cpp), where no brotli library is at hand for the cross
// build and the web view would not decode a Content-Encoding on the host's responses
// anyway. Either way the host serves plain bytes.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumora::fw {

struct EmbeddedAsset {
    std::string_view path;         // "/index.html", "/assets/index-3f2a.js", ...
    const unsigned char* data;     // compressed in the build's codec (see above)
    std::size_t size;              // compressed bytes
    std::size_t original_size;     // bytes after decompression
};

struct ServedAsset {
    std::string path;          // the stored path actually served
    std::string content_type;
    std::string body;
};

// "text/html; charset=utf-8", "text/javascript; charset=utf-8", "image/png", ...;
// "application/octet-stream" for an unknown extension.
std::string_view content_type_for_path(std::string_view path);

// Decompresses one stored file with the build's codec. Fails with "corrupt embedded
// file" unless the data is exactly one whole stream that decodes to `expected_size`
// bytes (and, for zlib, matches its checksum); never returns partial or extra bytes.
Result<std::string> decompress_asset(const unsigned char* data, std::size_t size,
                                     std::size_t expected_size);

class AssetTable {
public:
    explicit AssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

    const EmbeddedAsset* find(std::string_view path) const;

    // `request_path` is the path of a console-origin URL; a query or fragment is
    // ignored and percent-escapes are decoded. Fails only when the table has neither
    // the file nor `/index.html`, or a stored file does not decompress.
    Result<ServedAsset> resolve(std::string_view request_path) const;

    std::size_t size() const { return assets_.size(); }

private:
    std::span<const EmbeddedAsset> assets_;
};

}  // namespace lumora::fw
