/*
 * Turns the path a block stores into an ordered list of places to look and picks the first one
 * that exists. The two candidate functions fill a CandidateList from an AssetQuery, and
 * firstExisting walks the result, so the order of the add calls is the search priority. Building a
 * list works on text alone; the disk is first asked in firstExisting. Resource paths all pass
 * through resolveResourceFile.
 */
#include "commands/asset_search.h"

#include <array>

namespace quorvel {

namespace {

namespace fs = std::filesystem;

// The order is a priority: in each folder, lib.json is tried before lib.asm.
constexpr std::array<const char*, 4> kIncludeExtensions = {".json", ".asm", ".inc", ".s"};

// The length of the white space character at the start of `s`, 0 for none.
std::size_t spaceAtStart(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // U+0085, U+00A0
    if (s.substr(0, 2) == "\xC2\x85" || s.substr(0, 2) == "\xC2\xA0") return 2;
    if (s.size() < 3) return 0;
    const std::string_view three = s.substr(0, 3);
    if (three == "\xE1\x9A\x80" || three == "\xE3\x80\x80") return 3;  // U+1680, U+3000
    if (three[0] == '\xE2' && three[1] == '\x80') {
        const auto d = static_cast<unsigned char>(three[2]);
        // U+2000..U+200A, U+2028, U+2029, U+202F
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (three == "\xE2\x81\x9F") return 3;  // U+205F
    return 0;
}

// The length of the white space character that ends `s`, 0 for none.
std::size_t spaceAtEnd(std::string_view s) {
    // Tries tails of one to three bytes. The match must fill the whole tail: in "a b" the tail "
    // b" starts with a space of length 1, not 2, so nothing is cut.
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        if (spaceAtStart(s.substr(s.size() - n)) == n) return n;
    }
    return 0;
}

bool isBareName(std::string_view p) {
    return p.find('/') == std::string_view::npos;
}

std::string_view lastComponent(std::string_view p) {
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    const auto slash = p.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
    // These name no file, so callers get the same empty result as for "/".
    return last == "." || last == ".." ? std::string_view() : last;
}

// lib and .lib have no extension; lib. has an empty one.
bool hasExtension(std::string_view p) {
    // Only the last component counts: v1.2/lib has no extension.
    const std::string_view last = lastComponent(p);
    return last.size() > 1 && last.find('.', 1) != std::string_view::npos;
}

// Gathers candidates in call order. An add method whose folder is empty adds nothing, so callers
// need no checks of their own. take() moves the list out and therefore comes last.
class CandidateList {
  public:
    explicit CandidateList(const AssetQuery& q)
        : p_(trimWhiteSpace(q.filePath)),
          base_(q.baseDir ? trimWhiteSpace(*q.baseDir) : std::string()),
          wf_(q.workingFolder),
          resources_(q.resourceDir) {}

    const std::string& p() const { return p_; }
    bool absolute() const { return !p_.empty() && p_[0] == '/'; }
    bool bare() const { return isBareName(p_); }
    bool withoutExtension() const { return !hasExtension(p_); }

    void inBase(const std::string& name) {
        // `name` must be relative: operator/ would let an absolute one replace the base.
        if (!base_.empty()) out_.push_back(fs::path(base_) / name);
    }
    void inWorkingFolder(const std::string& name) {
        if (!wf_.empty()) out_.push_back(fs::path(wf_) / name);
    }
    void inResources(const std::string& relative) {
        auto found = resolveResourceFile(resources_, relative);
        // A refused path, such as ../x, just yields no resource candidate; those from the other
        // folders stay.
        if (auto* path = std::get_if<fs::path>(&found)) out_.push_back(std::move(*path));
    }
    template <typename Add>
    void withExtensions(const std::string& name, Add add) {
        for (const char* ext : kIncludeExtensions) add(name + ext);
    }
    std::vector<fs::path> take() { return std::move(out_); }

  private:
    std::string p_, base_, wf_;
    fs::path resources_;
    std::vector<fs::path> out_;
};

}  // namespace

// Compares whole components, so a..b passes, while a/../b is refused although it would end up
// inside.
bool leavesFolder(std::string_view relative) {
    if (!relative.empty() && relative[0] == '/') return true;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const auto end = slash == std::string_view::npos ? relative.size() : slash;
        if (relative.substr(start, end - start) == "..") return true;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

std::string trimWhiteSpace(std::string_view text) {
    while (const std::size_t n = spaceAtStart(text)) text.remove_prefix(n);
    while (const std::size_t n = spaceAtEnd(text)) text.remove_suffix(n);
    return std::string(text);
}

// For the bare name lib with both folders set, this gives 20 paths: the plain name in base and
// working folder, four extensions in each, then five under samples and five in the resource folder
// itself. A name with a slash, such as sub/lib, skips the samples and gets extensions only in the
// resource folder.
std::vector<fs::path> includeCandidates(const AssetQuery& query) {
    CandidateList c(query);
    const std::string& p = c.p();
    if (p.empty()) return {};
    // If the stored path is gone, the file's name alone is still looked up in the working folder
    // and the samples.
    if (c.absolute()) {
        std::vector<fs::path> out{fs::path(p)};
        const std::string name(lastComponent(p));
        // Joining an empty name would offer the working folder itself, which exists and would be
        // taken as the find.
        if (name.empty()) return out;
        c.inWorkingFolder(name);
        c.inResources("samples/" + name);
        for (auto& path : c.take()) out.push_back(std::move(path));
        return out;
    }
    c.inBase(p);
    c.inWorkingFolder(p);
    if (c.bare()) {
        if (c.withoutExtension()) {
            c.withExtensions(p, [&](const std::string& n) { c.inBase(n); });
            c.withExtensions(p, [&](const std::string& n) { c.inWorkingFolder(n); });
        }
        c.inResources("samples/" + p);
        if (c.withoutExtension())
            c.withExtensions("samples/" + p, [&](const std::string& n) { c.inResources(n); });
    }
    c.inResources(p);
    if (c.withoutExtension()) c.withExtensions(p, [&](const std::string& n) { c.inResources(n); });
    return c.take();
}

// Stricter than the include search: no extensions are added, the working folder is not used, and
// an absolute path has no fallback by name.
std::vector<fs::path> binaryCandidates(const AssetQuery& query) {
    CandidateList c(query);
    const std::string& p = c.p();
    if (p.empty()) return {};
    if (c.absolute()) return {fs::path(p)};
    c.inBase(p);
    if (c.bare()) c.inResources("samples/" + p);
    c.inResources(p);
    return c.take();
}

std::optional<fs::path> firstExisting(const std::vector<fs::path>& candidates) {
    for (const fs::path& path : candidates) {
        // the system would read the name only up to a NUL character
        if (path.native().find('\0') != std::string::npos) continue;
        // With an error code, a failed check does not throw, and the search goes on to the next
        // candidate.
        std::error_code ec;
        if (fs::exists(path, ec)) return path;
        // a link that leads round in a loop is there: its read says why it cannot be read
        if (ec == std::errc::too_many_symbolic_link_levels) return path;
    }
    return std::nullopt;
}

std::string assetNotFoundText(std::string_view filePath) {
    return "The file was not found: " + std::string(filePath);
}

std::variant<fs::path, std::string> resolveResourceFile(const fs::path& resourceDir,
                                                        std::string_view relative) {
    if (resourceDir.empty()) return std::string(kNoResourceFolderText);
    if (leavesFolder(relative))
        return "A resource path may not leave the resource folder: " + std::string(relative);
    // A leading slash was refused above; here it would have replaced resourceDir. Whether the file
    // exists is left to the caller.
    return resourceDir / relative;
}

}  // namespace quorvel
