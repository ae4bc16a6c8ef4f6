#pragma once
// The start of VICE that the run commands and the disk run share.

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

// Starts VICE on `file` ("-autostartprgmode 1 FILE") without waiting for it.
// The path must name an existing file-system entry; the error text is ready
// for the page.
std::optional<std::string> spawnViceWithFile(const std::string& vicePath,
                                             const std::filesystem::path& file);

}  // namespace quorvel
