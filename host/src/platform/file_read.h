#pragma once
// Reading a file the page names, safely: only regular files are read (a pipe
// or a device could block the caller for ever or never end), and only up to
// a limit (a huge file would hold the window while it is read).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr std::size_t kMiB = 1024 * 1024;

// Reads the whole regular file at `path` into `out`. On failure answers the
// text the page shows: the system's text, or why the file is not read.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit,
                                           std::string& out);

// The texts of a file name the system cannot take (the name would end at the
// NUL, naming another file) and of a device, pipe or socket where a file was
// expected; reads and saves say the same.
std::string nulInNameText(const std::filesystem::path& path);
std::string notRegularFileText(const std::filesystem::path& path, bool writing);
// A symbolic link that leads back to itself, on any number of steps.
std::string linkLoopText(const std::filesystem::path& path);

// Whether `bytes` is valid UTF-8 (NUL characters included).
bool isUtf8(std::string_view bytes);

// The reader's text for a file that is not valid UTF-8.
std::string notUtf8Text(const std::filesystem::path& path);

}  // namespace quorvel
