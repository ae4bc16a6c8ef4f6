/*
 * Keeps files in one fixed folder below a temporary directory. The constructor only forms the
 * path; prepare makes the folder or examines the existing one, and should succeed before write is
 * used. Names from elsewhere pass through file, which reduces them to one component. System errors
 * come back as error codes, while prepare returns a text, or nothing on success.
 */
#include "platform/work_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

constexpr const char* kFolderName = "c64-quorvel";

std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

}  // namespace

// "a/b.prg" gives "b.prg", while "a/" gives an empty string because nothing follows the slash.
std::string lastNameComponent(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return "";
    const auto slash = name.rfind('/');
    std::string last(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (last == "." || last == "..") return "";
    return last;
}

WorkFolder::WorkFolder(std::filesystem::path tempDir) {
    if (tempDir.empty()) tempDir = g_get_tmp_dir();
    path_ = std::move(tempDir) / kFolderName;
}

std::filesystem::path WorkFolder::file(std::string_view name, std::string_view fallback) const {
    std::string last = lastNameComponent(name);
    if (last.empty()) last = std::string(fallback);
    return path_ / last;
}

std::optional<std::string> WorkFolder::prepare() const {
    const std::string quoted = quotedText(path_.native());
    std::error_code ec;
    // The error is ignored here because the mkdir below fails as well and reports the reason.
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
        return "mkdir " + quoted + ": " + osErrorText(errno);
    }
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and hide it from the next check.
    if (::lstat(path_.c_str(), &st) != 0) return "mkdir " + quoted + ": " + osErrorText(errno);
    if (S_ISLNK(st.st_mode))
        return "work folder " + quoted + " is a symbolic link, not a folder of its own";
    if (!S_ISDIR(st.st_mode)) return "mkdir " + quoted + ": " + osErrorText(EEXIST);
    if (st.st_uid != ::geteuid()) return "work folder " + quoted + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "work folder " + quoted + " can be changed by other users";
    return std::nullopt;
}

std::error_code WorkFolder::write(const std::filesystem::path& path, std::string_view bytes) const {
    return tryWriteFileAtomically(path, bytes, MissingFolders::Fail, SymbolicLink::Replace);
}

std::error_code WorkFolder::read(const std::filesystem::path& path, std::string& out) const {
    // O_NOFOLLOW makes open fail when the last component is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return lastError();
    // A failed open leaves `out` as it was; a later read error leaves the part read so far.
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // Taken before close, which may change errno.
            const auto error = lastError();
            ::close(fd);
            return error;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

void WorkFolder::clear(const std::filesystem::path& path) const {
    ::unlink(path.c_str());
}

}  // namespace quorvel
