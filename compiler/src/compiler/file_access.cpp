/*
 * Gives the compiler its files either from disk or from a map in memory, behind the same read_file
 * call. Both answer with the bytes or with an error text, and both refuse a file above the size
 * limit with the same wording. The disk reader checks the kind and size of the file before it
 * opens it.
 */
#include "orvane/file_access.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orvane {

std::string too_large_text(std::uintmax_t max_bytes) {
    return "file is larger than " + std::to_string(max_bytes) + " bytes";
}

FileReadResult DiskFileAccess::read_file(const std::filesystem::path& path,
                                         std::uintmax_t limit) const {
    // The tighter of the caller's limit and this object's own one applies.
    const std::uintmax_t max_bytes = std::min(limit, max_bytes_);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) return {std::nullopt, std::generic_category().message(ec.value())};
    if (status.type() == std::filesystem::file_type::directory) {
        return {std::nullopt, std::generic_category().message(EISDIR)};
    }
    // Devices and pipes are refused here, before an open or read could block on them.
    if (status.type() != std::filesystem::file_type::regular) {
        return {std::nullopt, "not a regular file"};
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {std::nullopt, std::generic_category().message(ec.value())};
    if (size > max_bytes) return {std::nullopt, too_large_text(max_bytes)};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, std::strerror(errno)};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    // Read at most the size limit even if the file grew since it was measured.
    char buf[65536];
    // The loop may pass the limit by up to one buffer; that excess is how the check after it
    // notices a file that grew.
    while (in && bytes.size() <= max_bytes) {
        in.read(buf, sizeof buf);
        bytes.insert(bytes.end(), buf, buf + in.gcount());
    }
    // Reaching the end sets the eof and fail bits but not the bad bit, so a normal end is no
    // error.
    if (in.bad()) return {std::nullopt, std::strerror(errno)};
    if (bytes.size() > max_bytes) return {std::nullopt, too_large_text(max_bytes)};
    return {std::move(bytes), {}};
}

void MemoryFileAccess::add(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
    // Paths are normalised by text alone, here and in read_file, so "a/./b" and "a/b" name the
    // same entry. Adding a path again replaces its bytes.
    files_[path.lexically_normal().string()] = std::move(bytes);
}

void MemoryFileAccess::add_text(const std::filesystem::path& path, std::string_view text) {
    add(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

FileReadResult MemoryFileAccess::read_file(const std::filesystem::path& path,
                                           std::uintmax_t max_bytes) const {
    auto it = files_.find(path.lexically_normal().string());
    if (it == files_.end()) return {std::nullopt, std::generic_category().message(ENOENT)};
    if (it->second.size() > max_bytes) return {std::nullopt, too_large_text(max_bytes)};
    return {it->second, {}};
}

}  // namespace orvane
