/*
 * Reads a whole file into memory, or answers a text saying why not, and checks bytes for UTF-8.
 * readRegularFile opens first and judges the open descriptor afterwards, so its checks hold for
 * the very file it then reads, even if the name is given to another file meanwhile. The refusals
 * that name a path pass it through validUtf8, because a file name on Linux need not be valid
 * UTF-8.
 */
#include "platform/file_read.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_texts.h"

namespace quorvel {

namespace {

// Closes the descriptor on each way out of readRegularFile; copying is deleted since two owners
// would close the same number twice.
class ReadFd {
  public:
    explicit ReadFd(int fd) : fd_(fd) {}
    ~ReadFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadFd(const ReadFd&) = delete;
    ReadFd& operator=(const ReadFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Whole mebibytes are shown as MiB, anything else in bytes: 2097152 gives "2 MiB", 1500000 gives
// "1500000 bytes".
std::string sizeText(std::size_t bytes) {
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                             : std::to_string(bytes) + " bytes";
}

std::string tooLargeText(std::uintmax_t size, std::size_t limit) {
    return "The file is " + std::to_string(size) + " bytes; files larger than " + sizeText(limit) +
           " are not read.";
}

}  // namespace

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit,
                                           std::string& out) {
    // the system would read the name only up to the NUL, another file
    if (path.native().find('\0') != std::string::npos) return nulInNameText(path);
    // not blocking: opening a pipe without a writer would wait for one
    ReadFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 && errno == ELOOP) return linkLoopText(path);
    if (fd.get() < 0) return osErrorText(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return osErrorText(errno);
    // A folder opens for reading without an error, so it has to be told apart here.
    if (S_ISDIR(st.st_mode)) return osErrorText(EISDIR);
    if (!S_ISREG(st.st_mode)) return notRegularFileText(path, false);
    // A file of exactly limit bytes is still read.
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return tooLargeText(st.st_size, limit);
    // The refusals above leave out as it was; a failure from here on leaves the bytes read so far
    // in it.
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return osErrorText(errno);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // a file that grows while it is read
        if (out.size() > limit) return tooLargeText(out.size(), limit);
    }
    return std::nullopt;
}

std::string linkLoopText(const std::filesystem::path& path) {
    return "The file's symbolic links lead round in a loop, so it is not read: " +
           validUtf8(path.native());
}

std::string notUtf8Text(const std::filesystem::path& path) {
    return "The file is not UTF-8 text, so it is not opened: " + validUtf8(path.native());
}

std::string nulInNameText(const std::filesystem::path& path) {
    return "A file name may not contain a NUL character: " + validUtf8(path.native());
}

std::string notRegularFileText(const std::filesystem::path& path, bool writing) {
    return std::string("Not a regular file (a device, a pipe or a socket is not ") +
           (writing ? "written over" : "read") + "): " + validUtf8(path.native());
}

bool isUtf8(std::string_view bytes) {
    // GLib's check stops at a NUL character, which is valid text: check the
    // pieces between them
    std::size_t start = 0;
    // For "ab", a NUL and "cd" the pieces are bytes 0 to 2 and 3 to 5, ends not included. After a
    // final NUL start equals the size: the piece is empty, its check is skipped and the loop ends.
    while (start <= bytes.size()) {
        const std::size_t nul = bytes.find('\0', start);
        const std::size_t end = nul == std::string_view::npos ? bytes.size() : nul;
        if (end > start && !g_utf8_validate_len(bytes.data() + start, end - start, nullptr))
            return false;
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    return true;
}

}  // namespace quorvel
