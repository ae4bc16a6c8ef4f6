#pragma once
// The page files carried inside the executable and the way they are served.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

// One compressed page file as the build tool lays it out.
struct EmbeddedPageFile {
    const char* path;            // "/index.html"
    const unsigned char* begin;  // brotli stream
    const unsigned char* end;
    std::size_t rawSize;  // size of the plain bytes
};

struct EmbeddedPageHash {
    const char* page;  // "/index.html"
    const char* hash;  // "'sha256-...'"
};

namespace generated {
extern const EmbeddedPageFile kPageFiles[];
extern const std::size_t kPageFileCount;
extern const char* const kGlobalScriptHashes[];     // ends with nullptr
extern const EmbeddedPageHash kPageScriptHashes[];  // ends with {nullptr, nullptr}
}  // namespace generated

// What the web view receives for one request.
struct ServedPage {
    std::string key;                    // the table key that answered, "/index.html"
    std::string bytes;                  // decompressed
    std::string contentType;            // "text/html", "text/javascript", ...
    std::optional<std::string> policy;  // Content-Security-Policy, HTML pages only
};

// Read-only table of page files with their script hashes.
class PageFileTable {
  public:
    // The table compiled into this executable.
    static PageFileTable embedded();

    PageFileTable(const EmbeddedPageFile* files, std::size_t count, const char* const* globalHashes,
                  const EmbeddedPageHash* pageHashes);

    bool contains(std::string_view key) const { return files_.count(std::string(key)) != 0; }
    std::size_t size() const { return files_.size(); }
    std::vector<std::string> keys() const;
    const std::vector<std::string>& globalScriptHashes() const { return globalHashes_; }
    std::vector<std::string> pageScriptHashes(std::string_view key) const;

    // Plain bytes of one file; throws when the key is unknown or the stream is damaged.
    std::string decompress(std::string_view key) const;

    // Answers a request path the way the web view's scheme handler needs it
    // (query and fragment already removed by the caller, or still attached).
    ServedPage serve(std::string_view requestPath) const;

    // The key a request path resolves to, with the fallbacks applied.
    std::string resolve(std::string_view requestPath) const;

  private:
    std::unordered_map<std::string, EmbeddedPageFile> files_;
    std::vector<std::string> globalHashes_;
    std::map<std::string, std::vector<std::string>> pageHashes_;
};

// Percent-decodes a URL path as UTF-8; invalid sequences become U+FFFD.
std::string percentDecodePath(std::string_view path);

// The content type of served bytes: sniffed from the bytes first, then the
// requested path's extension when nothing (or only plain text) was recognised.
std::string contentTypeFor(std::string_view bytes, std::string_view requestPath);

}  // namespace quorvel
