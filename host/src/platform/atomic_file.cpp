#include "platform/atomic_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_replace.h"

namespace quorvel {

std::filesystem::path linkTarget(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::error_code tryWriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       MissingFolders folders) {
    const std::filesystem::path target = linkTarget(path);
    std::error_code ec;
    if (folders == MissingFolders::Create && target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    struct stat st {};
    const int mode = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                         ? static_cast<int>(st.st_mode & 07777)
                         : -1;
    return replaceFile(target, bytes, mode);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    if (const std::error_code err = tryWriteFileAtomically(path, bytes))
        throw std::runtime_error("cannot write " + path.string() + ": " + err.message());
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    out = s.str();
    return true;
}

}  // namespace quorvel
