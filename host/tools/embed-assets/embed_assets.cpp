// Build-time generator: turns a folder of built console files into a C++ source
// file holding each file compressed in a table keyed by its path
// ("/index.html", "/assets/...", "/locales/zh-CN/common.json").
//
//   embed-assets [--codec brotli|zlib] <folder> <output.cpp> [<function name, default console_assets>]
//
// The codec must be the one the host's build decodes with (framework/asset_codec_*.cpp):
// brotli (the default) for Linux, zlib (the zlib format, level 9) for Windows. This tool
// always runs on the build machine; the Windows cross build uses the Linux build's copy.
// The generated function lives in namespace lumora and returns
// std::span<const lumora::fw::EmbeddedAsset>, sorted by path.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string path;
    std::vector<unsigned char> compressed;
    std::size_t original_size = 0;
};

bool read_file(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

enum class Codec { brotli, zlib };

bool compress_brotli(const std::string& input, std::vector<unsigned char>& out) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0) size = input.size() + 1024;
    out.resize(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                               reinterpret_cast<const uint8_t*>(input.data()), &size, out.data())) {
        return false;
    }
    out.resize(size);
    return true;
}

bool compress_zlib(const std::string& input, std::vector<unsigned char>& out) {
    uLongf size = compressBound(static_cast<uLong>(input.size()));
    out.resize(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(input.data()),
                  static_cast<uLong>(input.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    out.resize(size);
    return true;
}

bool compress(Codec codec, const std::string& input, std::vector<unsigned char>& out) {
    return codec == Codec::zlib ? compress_zlib(input, out) : compress_brotli(input, out);
}

bool valid_function_name(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// A path as a C++ string literal: printable ASCII as is, everything else escaped.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Codec codec = Codec::brotli;
    bool codec_known = true;
    if (!args.empty() && args[0] == "--codec") {
        const std::string name = args.size() >= 2 ? args[1] : "";
        if (name == "zlib") {
            codec = Codec::zlib;
        } else if (args.size() < 2) {
            std::cerr << "embed-assets: --codec needs a codec: brotli or zlib\n";
            codec_known = false;
        } else if (name != "brotli") {
            std::cerr << "embed-assets: unknown codec \"" << name << "\" (brotli or zlib)\n";
            codec_known = false;
        }
        args.erase(args.begin(), args.begin() + std::min<std::size_t>(2, args.size()));
    }
    if (!codec_known || args.size() < 2 || args.size() > 3) {
        std::cerr << "usage: embed-assets [--codec brotli|zlib] <folder> <output.cpp> [function name]\n";
        return 2;
    }
    const char* codec_name = codec == Codec::zlib ? "zlib" : "brotli";
    // Files larger than this do not fit zlib's 32-bit counts on Windows, where they are decoded.
    constexpr std::size_t kZlibLimit = 0xfffffffeu;
    const fs::path root = args[0];
    const fs::path output = args[1];
    const std::string function = args.size() == 3 ? args[2] : "console_assets";
    if (!valid_function_name(function)) {
        std::cerr << "embed-assets: not a function name: " << function << "\n";
        return 2;
    }
    std::error_code ec;
    if (!fs::is_regular_file(root / "index.html", ec)) {
        std::cerr << "embed-assets: no built console at " << root.string()
                  << " (index.html is missing). Run scripts/build-console first, or point "
                     "LUMORA_CONSOLE_DIST at a folder with the built console.\n";
        return 1;
    }

    std::vector<Entry> entries;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        Entry e;
        e.path = "/" + fs::relative(it->path(), root).generic_string();
        std::string content;
        if (!read_file(it->path(), content)) {
            std::cerr << "embed-assets: cannot read " << it->path().string() << "\n";
            return 1;
        }
        e.original_size = content.size();
        if (codec == Codec::zlib && content.size() > kZlibLimit) {
            std::cerr << "embed-assets: " << it->path().string() << " is too large for the zlib table\n";
            return 1;
        }
        if (!compress(codec, content, e.compressed)) {
            std::cerr << "embed-assets: cannot compress " << it->path().string() << "\n";
            return 1;
        }
        entries.push_back(std::move(e));
    }
    if (ec) {
        std::cerr << "embed-assets: cannot list " << root.string() << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    const fs::path temp = output.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::cerr << "embed-assets: cannot write " << temp.string() << "\n";
            return 1;
        }
        out << "// Generated by embed-assets (" << codec_name << ") from " << literal(root.generic_string())
            << "; do not edit.\n"
            << "#include \"framework/assets.hpp\"\n\nnamespace lumora {\nnamespace {\n\nusing fw::EmbeddedAsset;\n\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out << "// " << literal(entries[i].path) << "\nalignas(16) const unsigned char file_" << i << "[] = {";
            const auto& bytes = entries[i].compressed;
            for (std::size_t j = 0; j < bytes.size(); ++j) {
                if (j % 20 == 0) out << "\n    ";
                out << static_cast<unsigned>(bytes[j]) << ',';
            }
            out << "\n};\n";
        }
        out << "\nconst EmbeddedAsset files[] = {\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out << "    {" << literal(entries[i].path) << ", file_" << i << ", sizeof file_" << i << ", "
                << entries[i].original_size << "u},\n";
        }
        if (entries.empty()) out << "    {\"\", nullptr, 0, 0},\n";
        out << "};\n\n}  // namespace\n\nstd::span<const EmbeddedAsset> " << function << "() {\n"
            << "    return {files, " << entries.size() << "};\n}\n\n}  // namespace lumora\n";
        if (!out.flush()) {
            std::cerr << "embed-assets: cannot write " << temp.string() << "\n";
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::cerr << "embed-assets: cannot replace " << output.string() << ": " << ec.message() << "\n";
        return 1;
    }
    std::size_t raw = 0, packed = 0;
    for (const auto& e : entries) {
        raw += e.original_size;
        packed += e.compressed.size();
    }
    std::cout << "embed-assets: " << entries.size() << " files, " << raw << " bytes -> " << packed
              << " bytes " << codec_name << "\n";
    return 0;
}
