// Build-time tool: compresses every file under the page folder with brotli,
// computes the content-security-policy hashes of the page's scripts and writes
// one C++ source holding the page file table.
//
//   embedgen PAGE_DIR OUT_CPP CACHE_DIR [/KEY=FILE ...]
//
// A /KEY=FILE argument serves FILE, written by an earlier build step, as the page file KEY
// (the page's bridge script with the host's command table written in, say); KEY must be a
// file of the page folder.
//
// The compressed streams are written to CACHE_DIR (named by the SHA-256 of the
// plain bytes, so unchanged files are not compressed again) and pulled into the
// object file with .incbin, which keeps large images out of the C++ source.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, p);
}

std::string sha256Hex(const std::string& data) {
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size());
    std::string out(hex);
    g_free(hex);
    return out;
}

// The policy's source expression for a script: 'sha256-<base64 of the digest>'.
std::string scriptHash(const std::string& text) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(text.data()), text.size());
    guint8 digest[32];
    gsize len = sizeof digest;
    g_checksum_get_digest(sum, digest, &len);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, len);
    std::string out = "'sha256-" + std::string(b64) + "'";
    g_free(b64);
    return out;
}

std::string compress(const std::string& plain) {
    size_t outSize = BrotliEncoderMaxCompressedSize(plain.size());
    if (outSize == 0) outSize = plain.size() + 1024;
    std::string out(outSize, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               plain.size(), reinterpret_cast<const uint8_t*>(plain.data()),
                               &outSize, reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(outSize);
    return out;
}

// Texts of the inline script elements of an HTML page, in document order:
// everything between "<script ...>" and "</script>" for elements without src.
std::vector<std::string> inlineScripts(const std::string& html) {
    std::vector<std::string> scripts;
    size_t pos = 0;
    while ((pos = html.find("<script", pos)) != std::string::npos) {
        size_t tagEnd = html.find('>', pos);
        if (tagEnd == std::string::npos) break;
        std::string tag = html.substr(pos, tagEnd - pos);
        size_t close = html.find("</script>", tagEnd);
        if (close == std::string::npos) break;
        if (tag.find(" src=") == std::string::npos) {
            scripts.push_back(html.substr(tagEnd + 1, close - tagEnd - 1));
        }
        pos = close + 9;
    }
    return scripts;
}

std::string cString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: embedgen PAGE_DIR OUT_CPP CACHE_DIR [/KEY=FILE ...]\n";
        return 2;
    }
    try {
        const fs::path root = fs::absolute(argv[1]);
        const fs::path outCpp = argv[2];
        const fs::path cache = fs::absolute(argv[3]);
        fs::create_directories(cache);
        std::map<std::string, fs::path> written;
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t eq = arg.find('=');
            if (arg.empty() || arg[0] != '/' || eq == std::string::npos)
                throw std::runtime_error("expected /KEY=FILE, got " + arg);
            written[arg.substr(0, eq)] = arg.substr(eq + 1);
        }

        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());

        std::ostringstream src;
        src << "// Generated by embedgen from the page folder. Do not edit.\n"
            << "#include \"app/page_files.h\"\n\n";
        std::ostringstream table, globalHashes, pageHashes;
        std::vector<std::string> keep;
        int index = 0;
        for (const auto& file : files) {
            const std::string key = "/" + fs::relative(file, root).generic_string();
            const auto replaced = written.find(key);
            const std::string plain = readFile(replaced == written.end() ? file : replaced->second);
            if (replaced != written.end()) written.erase(replaced);
            const std::string digest = sha256Hex(plain);
            const fs::path br = cache / (digest + ".br");
            if (!fs::exists(br)) writeFile(br, compress(plain));
            keep.push_back(br.filename().string());
            const std::string sym = "quorvel_page_file_" + std::to_string(index++);
            src << "asm(\".section .rodata\\n.balign 16\\n"
                << sym << ":\\n.incbin \\\"" << br.string() << "\\\"\\n"
                << sym << "_end:\\n.previous\\n\");\n"
                << "extern \"C\" const unsigned char " << sym << "[];\n"
                << "extern \"C\" const unsigned char " << sym << "_end[];\n";
            table << "    {" << cString(key) << ", " << sym << ", " << sym << "_end, "
                  << plain.size() << "},\n";
            if (key.size() > 3 && key.compare(key.size() - 3, 3, ".js") == 0) {
                globalHashes << "    " << cString(scriptHash(plain)) << ",\n";
            }
            if (key.size() > 5 && key.compare(key.size() - 5, 5, ".html") == 0) {
                for (const auto& script : inlineScripts(plain)) {
                    pageHashes << "    {" << cString(key) << ", " << cString(scriptHash(script))
                               << "},\n";
                }
            }
        }
        if (!written.empty())
            throw std::runtime_error("no page file " + written.begin()->first + " to replace");
        src << "\nnamespace quorvel::generated {\n"
            << "const EmbeddedPageFile kPageFiles[] = {\n"
            << table.str() << "};\n"
            << "const std::size_t kPageFileCount = sizeof kPageFiles / sizeof kPageFiles[0];\n"
            << "const char* const kGlobalScriptHashes[] = {\n"
            << globalHashes.str() << "    nullptr};\n"
            << "const EmbeddedPageHash kPageScriptHashes[] = {\n"
            << pageHashes.str() << "    {nullptr, nullptr}};\n"
            << "}  // namespace quorvel::generated\n";
        writeFile(outCpp, src.str());

        // Drop compressed streams no file refers to any more.
        for (const auto& e : fs::directory_iterator(cache)) {
            if (std::find(keep.begin(), keep.end(), e.path().filename().string()) == keep.end()) {
                fs::remove(e.path());
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "embedgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
