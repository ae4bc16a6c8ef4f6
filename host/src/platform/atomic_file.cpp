#include "platform/atomic_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_replace.h"

namespace quorvel {

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (const std::error_code err = replaceFile(path, bytes))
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
