/*
 * Turns a request path into a page file's bytes, its content type and, for HTML, a security
 * policy. The table is filled once in its constructor, and later lookups only read it. A path
 * loses its query, one trailing slash and its percent escapes, then resolves to a table key, with
 * the index page as last resort. That key picks the brotli stream, which is unpacked anew for each
 * request. The type comes from the leading bytes first, then from the requested name, then from
 * the key that answered.
 */
#include "app/page_files.h"

#include <brotli/decode.h>

#include <stdexcept>

#include "app/app_config.h"

namespace quorvel {

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
    // The size test comes first because the subtraction would wrap around for a tail longer than
    // s.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copies valid UTF-8 and replaces every invalid sequence with U+FFFD.
std::string sanitizeUtf8(const std::string& in) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        // The lead byte's high bits give the sequence length; a stray continuation byte or 0xF8
        // and above gives 0, which is invalid.
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        bool ok = len != 0 && i + len <= in.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // reject overlong forms, surrogates and values past U+10FFFF
            unsigned cp = c & (0xFF >> (len + 1));
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then
            // 0x20AC.
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
            // Smallest code point for each length: C0 80 decodes to 0, below 0x80, so it is
            // refused as overlong.
            static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out += kReplacement;
            // Skips one byte only, so a valid character after a broken lead survives: E2 41 gives
            // U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

std::string_view stripQuery(std::string_view path) {
    const auto cut = path.find_first_of("?#");
    return cut == std::string_view::npos ? path : path.substr(0, cut);
}

std::string percentDecodePathImpl(std::string_view path) {
    std::string raw;
    raw.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // An incomplete or non-hex escape stays as literal text. Decoding happens once: "%2541"
        // becomes "%41", not "A".
        if (path[i] == '%' && i + 2 < path.size()) {
            const int hi = hexValue(path[i + 1]), lo = hexValue(path[i + 2]);
            if (hi >= 0 && lo >= 0) {
                raw += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        raw += path[i];
    }
    // Checked only after all escapes are joined, since one character may span several, as in
    // "%C3%A9".
    return sanitizeUtf8(raw);
}

// Types recognised from the bytes themselves; empty when nothing matched.
std::string sniffContentType(std::string_view bytes) {
    auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
    // The explicit length matters: measured as a C string, this text would end at its leading NUL,
    // and an empty magic matches everything.
    if (starts(std::string_view("\0asm", 4))) return "application/wasm";
    if (starts("wOFF") || starts("wOF2")) return "application/font-woff";
    if (starts("OTTO") || starts(std::string_view("\0\x01\0\0", 4)) || starts("true"))
        return "application/font-sfnt";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("%PDF-")) return "application/pdf";
    return "";
}

// Types decided by a path's extension; empty for an extension we do not type.
std::string typeFromExtension(std::string_view path) {
    path = stripQuery(path);
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "/v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "";
    const std::string_view ext = path.substr(dot + 1);
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "html" || ext == "htm") return "text/html";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "json") return "application/json";
    return "";
}

}  // namespace

std::string contentTypeFor(std::string_view bytes, std::string_view requestPath) {
    std::string type = sniffContentType(bytes);
    if (type.empty()) type = typeFromExtension(requestPath);
    return type.empty() ? "text/plain" : type;
}

std::string percentDecodePath(std::string_view path) {
    return percentDecodePathImpl(path);
}

PageFileTable PageFileTable::embedded() {
    return PageFileTable(generated::kPageFiles, generated::kPageFileCount,
                         generated::kGlobalScriptHashes, generated::kPageScriptHashes);
}

// The map copies the entries but not the streams they point to, so those arrays must outlive the
// table. Either hash list may be null; otherwise its end marker stops the loop.
PageFileTable::PageFileTable(const EmbeddedPageFile* files, std::size_t count,
                             const char* const* globalHashes, const EmbeddedPageHash* pageHashes) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!files_.emplace(files[i].path, files[i]).second) {
            throw std::runtime_error(std::string("page file listed twice: ") + files[i].path);
        }
    }
    for (; globalHashes && *globalHashes; ++globalHashes) globalHashes_.emplace_back(*globalHashes);
    for (; pageHashes && pageHashes->page; ++pageHashes)
        pageHashes_[pageHashes->page].emplace_back(pageHashes->hash);
}

std::vector<std::string> PageFileTable::keys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : files_) out.push_back(k);
    return out;
}

// An unknown key gives an empty list, the same as a page without hashes of its own.
std::vector<std::string> PageFileTable::pageScriptHashes(std::string_view key) const {
    const auto it = pageHashes_.find(std::string(key));
    return it == pageHashes_.end() ? std::vector<std::string>{} : it->second;
}

std::string PageFileTable::decompress(std::string_view key) const {
    const auto it = files_.find(std::string(key));
    if (it == files_.end()) throw std::runtime_error("no page file " + std::string(key));
    const auto& f = it->second;
    std::string out(f.rawSize, '\0');
    // Passed in as the buffer's capacity and set by the decoder to the bytes written, so a stream
    // that unpacks to fewer bytes than rawSize is also refused.
    size_t outSize = f.rawSize;
    const auto result = BrotliDecoderDecompress(static_cast<size_t>(f.end - f.begin), f.begin,
                                                &outSize, reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || outSize != f.rawSize) {
        throw std::runtime_error("damaged page file " + std::string(key));
    }
    return out;
}

// Steps 1 to 3 of a lookup: the decoded name without its leading "/".
static std::string requestedName(std::string_view requestPath) {
    // The query is cut before decoding, so an encoded "%3F" stays part of the name looked up.
    std::string_view raw = stripQuery(requestPath);
    if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
    std::string path = percentDecodePath(raw);
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

// The first match wins: "/help" tries "/help", "/help.html" and "/help/index.html". An unmatched
// path gets the index page instead of an error; that key is not checked here, so decompress throws
// if it is absent.
std::string PageFileTable::resolve(std::string_view requestPath) const {
    const std::string path = requestedName(requestPath);
    for (const std::string& candidate :
         {"/" + path, "/" + path + ".html", "/" + path + "/index.html"}) {
        if (contains(candidate)) return candidate;
    }
    return "/index.html";
}

ServedPage PageFileTable::serve(std::string_view requestPath) const {
    ServedPage page;
    page.key = resolve(requestPath);
    page.bytes = decompress(page.key);
    // Tests the resolved key, not the request, so an HTML page reached through a fallback carries
    // its policy too.
    if (endsWith(page.key, ".html")) {
        page.policy = config::policyWithHashes(globalHashes_, pageScriptHashes(page.key));
    }
    // The requested name decides the type ("/" asks for index.html); a name
    // without a typed extension takes the type of the file that answered.
    std::string asked = requestedName(requestPath);
    std::string type = sniffContentType(page.bytes);
    if (type.empty()) type = typeFromExtension(asked);
    // For "/help" answered by "/help.html", the requested name has no extension and the key
    // supplies "text/html".
    if (type.empty()) type = typeFromExtension(page.key);
    page.contentType = type.empty() ? "text/plain" : type;
    return page;
}

}  // namespace quorvel
