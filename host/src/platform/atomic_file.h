#pragma once
// Writing files so that a crash or a full disk never leaves half a file behind.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel {

// Writes `bytes` to a temporary file beside `path` and renames it into place.
// Creates missing parent folders. Throws std::runtime_error with a readable
// message on failure; the old file is then left untouched.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole regular file into `out`; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace quorvel
