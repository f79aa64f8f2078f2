/*
 * Serves the embedded console files. A request path is reduced to a stored path, looked up by a
 * linear scan of the table, and replaced by /index.html when nothing matches. The file is then
 * decompressed with the build's codec and paired with the content type of the stored path's
 * extension. The table only borrows the span it is given, so the asset data must outlive it.
 */
#include "framework/assets.hpp"
#include "base/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lumora::fw {

namespace {

// One hex digit's value, or -1 so that a malformed escape such as "%zz" stays in the path as
// typed.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Example: "assets/a%20b.js?v=2" loses its query, decodes the blank and gains a leading slash,
// giving "/assets/a b.js"; an empty path or a bare "?x" becomes "/" and then "/index.html".
std::string normalize_request_path(std::string_view raw) {
    if (auto cut = raw.find_first_of("?#"); cut != std::string_view::npos) raw = raw.substr(0, cut);
    std::string path;
    path.reserve(raw.size() + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two characters after the '%', so a trailing "%4" is copied literally.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            const int hi = hex_value(raw[i + 1]);
            const int lo = hex_value(raw[i + 2]);
            if (hi >= 0 && lo >= 0) {
                path.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        path.push_back(raw[i]);
    }
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    if (path == "/") path = "/index.html";
    return path;
}

}  // namespace

std::string_view content_type_for_path(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"txt", "text/plain; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"ico", "image/x-icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"wasm", "application/wasm"},
        {"xml", "application/xml"},
    }};
    // Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension; the
    // extension is lowered, so "LOGO.PNG" matches "png".
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return "application/octet-stream";
    const std::string ext = ascii_lower(name.substr(dot + 1));
    for (const auto& [known, type] : kTypes) {
        if (known == ext) return type;
    }
    return "application/octet-stream";
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
    for (const auto& asset : assets_) {
        if (asset.path == path) return &asset;
    }
    return nullptr;
}

Result<ServedAsset> AssetTable::resolve(std::string_view request_path) const {
    const std::string path = normalize_request_path(request_path);
    const EmbeddedAsset* asset = find(path);
    // On this fallback the served path names /index.html, not the path that was requested.
    if (!asset) asset = find("/index.html");
    if (!asset) return fail("not found: " + path);
    auto body = decompress_asset(asset->data, asset->size, asset->original_size);
    if (!body) return fail(body.error() + ": " + std::string(asset->path));
    return ServedAsset{std::string(asset->path), std::string(content_type_for_path(asset->path)),
                       std::move(body.value())};
}

}  // namespace lumora::fw
