#pragma once
// Finding the files that INCLUDE, INCBIN and SID blocks name. Stored paths are
// often relative or bare names, so a path is tried in a fixed list of places:
// the document's folder, the working folder and the resource folder with its
// samples, and for a bare include name also with the include extensions. The
// lists are computed without touching the disk; the commands probe them in
// order.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel {

struct AssetQuery {
    std::string filePath;                // as the block stores it, untrimmed
    std::optional<std::string> baseDir;  // the document's folder, untrimmed
    std::string workingFolder;           // trimmed; "" when none is set
    std::filesystem::path resourceDir;   // empty when it could not be determined
};

// Every place an included file is looked for, in order: the document's and
// the working folder, the include extensions of a bare name, the samples and
// the resource folder.
std::vector<std::filesystem::path> includeCandidates(const AssetQuery& query);

// The places of a binary or SID file: the document's folder, the samples
// (bare names only) and the resource folder; no working folder and no
// extensions.
std::vector<std::filesystem::path> binaryCandidates(const AssetQuery& query);

// The first candidate that exists as a file or a folder, links followed (a
// link that leads round in a loop counts as there, for its read to tell).
std::optional<std::filesystem::path> firstExisting(
    const std::vector<std::filesystem::path>& candidates);

// The answer when no candidate exists: the not-found text and the path as
// the page sent it.
std::string assetNotFoundText(std::string_view filePath);

// Whether a relative path is absolute or climbs out of its folder ("..").
bool leavesFolder(std::string_view relative);

// `relative` inside the resource folder, not checked for existence; or why
// there is no such path (the folder is unknown, or the path leaves it).
std::variant<std::filesystem::path, std::string> resolveResourceFile(
    const std::filesystem::path& resourceDir, std::string_view relative);

inline constexpr const char* kNoResourceFolderText =
    "The application's resource folder could not be determined.";

// `text` without the white space around it (ASCII and the other Unicode
// white space characters).
std::string trimWhiteSpace(std::string_view text);

}  // namespace quorvel
