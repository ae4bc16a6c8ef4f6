#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/leftovers.h"

namespace quorvel {

namespace {

// Makes the rename itself survive a power cut.
void syncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::error_code replaceFile(const std::filesystem::path& path, std::string_view bytes, int mode) {
    const auto fail = [](int err) { return std::error_code(err, std::generic_category()); };
    std::string tmpl = path.string() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return fail(errno);
    // a kill before the rename leaves the file; the next start removes it
    const UnfinishedWrite note(tmpl);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            return fail(err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (mode >= 0) {
        ::fchmod(fd, static_cast<mode_t>(mode) & 07777);
    } else {
        // the permissions an ordinary new file would get
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(err);
    }
    if (::close(fd) != 0 || ::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        return fail(err);
    }
    syncFolder(path);
    return {};
}

}  // namespace quorvel
