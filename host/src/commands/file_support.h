#pragma once
// What the document and asset command families share: the size caps of the
// files they read, the check of a program file, and byte contents as the page
// takes them.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_read.h"

namespace quorvel {

inline constexpr std::size_t kMaxTextFileBytes = 64 * kMiB;
inline constexpr std::size_t kMaxBinaryFileBytes = 16 * kMiB;
// Program files nest a few levels; this many is no program file, and the
// page refuses the same.
inline constexpr std::size_t kMaxProgramFileDepth = 512;

inline constexpr const char* kNotAProgramText = "Not a valid C64 Quorvel project.";

// Reads a regular UTF-8 text file of at most kMaxTextFileBytes into `text`;
// on failure answers the text the page shows.
std::optional<std::string> readUtf8File(const std::filesystem::path& path, std::string& text);

// Parses the text of a program file into `project`: JSON whose `app` is
// "c64-quorvel" and whose `program` is a list. On failure answers the JSON
// reader's message or kNotAProgramText.
std::optional<std::string> parseProgramFile(std::string_view text, nlohmann::json& project);

// Bytes as the page takes them: a list of numbers 0 to 255.
nlohmann::json byteList(std::string_view bytes);

// A path as text for an answer, invalid UTF-8 replaced by U+FFFD.
std::string pathText(const std::filesystem::path& path);

}  // namespace quorvel
