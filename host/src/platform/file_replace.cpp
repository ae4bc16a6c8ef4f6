#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "platform/leftovers.h"

namespace quorvel {

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempTail = 6;

// The longest file name the target's folder takes.
std::size_t nameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The target's name with ".tmp-" and six characters, the name cut short at a
// character's start when the whole would be longer than the folder takes.
std::string temporaryStem(const std::filesystem::path& path) {
    std::string name = path.filename().native();
    const std::size_t room = nameLimit(path.parent_path());
    const std::size_t added = kTempMark.size() + kTempTail;
    if (room > added && name.size() + added > room) {
        std::size_t keep = room - added;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    const std::filesystem::path folder = path.parent_path();
    return (folder.empty() ? name : (folder / name).native()) + std::string(kTempMark);
}

// Six characters as mkostemp picks them.
std::string randomTail() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string tail(kTempTail, 'A');
    for (char& c : tail) c = kChars[pick(random)];
    return tail;
}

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
    PartReplacement file;
    if (const auto error = file.start(path, mode)) return error;
    if (const auto error = file.append(bytes)) return error;
    return file.finish();
}

PartReplacement::PartReplacement() = default;

PartReplacement::~PartReplacement() {
    failed(0);
}

std::error_code PartReplacement::failed(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    note_.reset();
    return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

std::error_code PartReplacement::start(const std::filesystem::path& path, int mode) {
    failed(0);
    // A kill before the rename leaves the file; the next start removes it.
    // The name is noted before the file exists, so no moment of a save
    // leaves a file that no note names.
    const std::string stem = temporaryStem(path);
    for (int tries = 0; fd_ < 0 && tries < 100; ++tries) {
        std::string name = stem + randomTail();
        note_ = std::make_unique<UnfinishedWrite>(name);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
        } else if (errno != EEXIST) {
            return failed(errno);
        }
    }
    if (fd_ < 0) return failed(EEXIST);
    path_ = path;
    mode_ = mode;
    return {};
}

std::error_code PartReplacement::append(std::string_view bytes) {
    if (fd_ < 0) return failed(EBADF);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code PartReplacement::finish() {
    if (fd_ < 0) return failed(EBADF);
    if (mode_ >= 0) {
        ::fchmod(fd_, static_cast<mode_t>(mode_) & 07777);
    } else {
        // the permissions an ordinary new file would get
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    if (::fsync(fd_) != 0) return failed(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) return failed(errno);
    temporary_.clear();
    note_.reset();
    syncFolder(path_);
    return {};
}

}  // namespace quorvel
