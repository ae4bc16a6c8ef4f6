// How the Orvane front end reads the files a program names (includes, binaries, maps,
// pictures, tunes). The compile gets this injected, so tests give it files from memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct FileReadResult {
    std::optional<std::vector<std::uint8_t>> bytes;  // the whole file, when it could be read
    std::string error;                               // why not, in the system's words
};

class FileAccess {
  public:
    static constexpr std::uintmax_t kNoLimit = ~std::uintmax_t{0};

    virtual ~FileAccess() = default;
    // The whole file; one larger than `max_bytes` is refused before it is read.
    virtual FileReadResult read_file(const std::filesystem::path& path,
                                     std::uintmax_t max_bytes) const = 0;
    FileReadResult read_file(const std::filesystem::path& path) const {
        return read_file(path, kNoLimit);
    }
};

// Too large to read, in the same words for every reader.
std::string too_large_text(std::uintmax_t max_bytes);

// Files on disk. Only regular files of at most `max_bytes` are read: the compile runs on the
// application's main thread, so a device such as /dev/zero or a folder must not be opened.
class DiskFileAccess final : public FileAccess {
  public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 16u * 1024u * 1024u;
    explicit DiskFileAccess(std::uintmax_t max_bytes = kDefaultMaxBytes) : max_bytes_(max_bytes) {}
    using FileAccess::read_file;
    FileReadResult read_file(const std::filesystem::path& path,
                             std::uintmax_t max_bytes) const override;

  private:
    std::uintmax_t max_bytes_;
};

// Files held in memory, keyed by their path as the compiler joins it. Missing paths answer
// "No such file or directory" like the disk would.
class MemoryFileAccess final : public FileAccess {
  public:
    void add(const std::filesystem::path& path, std::vector<std::uint8_t> bytes);
    void add_text(const std::filesystem::path& path, std::string_view text);
    using FileAccess::read_file;
    FileReadResult read_file(const std::filesystem::path& path,
                             std::uintmax_t max_bytes) const override;

  private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

}  // namespace orvane
