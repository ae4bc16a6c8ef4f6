/*
 * Keeps track of unfinished saves and clears up after instances that were killed. An
 * UnfinishedWrite stores the path of a temporary file in a small note and deletes the note when
 * destroyed, so a note that outlives its process points at a leftover. InstanceLock finds out
 * whether another instance holds the lock file, and removeLeftovers acts only when none did. It
 * goes through the notes first, then the work folder, where it checks owner, file kind and name
 * before deleting. The records folder is shared by all threads and guarded by a mutex.
 */
#include "platform/leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace quorvel {

namespace {

std::mutex& recordsLock() {
    static std::mutex lock;
    return lock;
}

// Read or change this only with recordsLock held.
std::filesystem::path& recordsFolder() {
    static std::filesystem::path folder;
    return folder;
}

bool isSixNameCharacters(std::string_view s) {
    if (s.size() != 6) return false;
    for (const char c : s) {
        // isalnum is undefined for negative values, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// "name.tmp-" and the six characters mkostemp fills in.
bool isTemporaryName(std::string_view name) {
    // The last ".tmp-" counts, and something must stand before it: "disk.d64.tmp-AbC123" has it at
    // 8 and passes, ".tmp-AbC123" has it at 0 and does not.
    const auto at = name.rfind(".tmp-");
    return at != std::string_view::npos && at > 0 && isSixNameCharacters(name.substr(at + 5));
}

// The names disk builds give their member folders and images.
constexpr std::string_view kBuildPrefixes[] = {"d64-export-", "run-d64-", "ultimate-d64-"};

// "d64-export-1700000000123-AbC123" and the like.
bool isMemberFolderName(std::string_view name) {
    for (const std::string_view prefix : kBuildPrefixes) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        // A dash at 0 means that there are no digits, no dash that the six characters are missing.
        if (dash == 0 || dash == std::string_view::npos) return false;
        for (std::size_t i = 0; i < dash; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
        }
        return isSixNameCharacters(rest.substr(dash + 1));
    }
    return false;
}

// The build a member folder or an image name belongs to: its prefix and
// milliseconds ("d64-export-1700000000123" of "d64-export-1700000000123-2.d64").
std::string_view buildOf(std::string_view name) {
    for (const std::string_view prefix : kBuildPrefixes) {
        if (!name.starts_with(prefix)) continue;
        // Stops at the first character that is no digit, so a member folder ending in "-AbC123"
        // and an image ending in "-2.d64" give the same key when their milliseconds agree.
        std::size_t end = prefix.size();
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
        return name.substr(0, end);
    }
    return {};
}

// "ultimate-d64-1700000000123.d64", "d64-export-1700000000123-2.d64".
bool isBuildImageName(std::string_view name) {
    if (!name.ends_with(".d64")) return false;
    name.remove_suffix(4);
    // "run-d64-" is left out on purpose, so run images are never matched and stay.
    for (const std::string_view prefix : {"d64-export-", "ultimate-d64-"}) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        if (rest.empty()) return false;
        for (const char c : rest) {
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') return false;
        }
        return std::isdigit(static_cast<unsigned char>(rest.front())) != 0;
    }
    return false;
}

bool ownRegularFile(const std::filesystem::path& path) {
    // lstat looks at the name itself, so a symbolic link is not taken for the regular file it
    // points to.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// A folder a disk build of a running instance holds locked stays; false then.
bool removeMemberFolder(const std::filesystem::path& folder) {
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // False is kept for a folder locked elsewhere. One that cannot be opened, a link for instance,
    // gives true with nothing removed.
    if (lock < 0) return true;
    // Does not wait: a lock held by a running build makes this fail at once. When granted, it is
    // kept until the folder is gone.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".prg" && ownRegularFile(entry.path()))
            ::unlink(entry.path().c_str());
    }
    ::rmdir(folder.c_str());  // stays when anything else is in it
    ::close(lock);
    return true;
}

}  // namespace

void noteUnfinishedWritesIn(const std::filesystem::path& records) {
    std::error_code ec;
    if (!records.empty()) std::filesystem::create_directories(records, ec);
    std::lock_guard lock(recordsLock());
    recordsFolder() = records;
}

UnfinishedWrite::UnfinishedWrite(const std::filesystem::path& temporary) {
    static std::atomic<unsigned long> count{0};
    std::filesystem::path folder;
    {
        std::lock_guard lock(recordsLock());
        // Copied under the mutex, so that the file work below runs without holding it.
        folder = recordsFolder();
    }
    if (folder.empty()) return;
    // The process id keeps running instances apart and the counter the saves within one: process
    // 4711 writes "4711-1", then "4711-2". O_EXCL refuses a name that already exists.
    const std::string name = std::to_string(::getpid()) + "-" + std::to_string(++count);
    const std::filesystem::path note = folder / name;
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;  // a save is never held back by its note
    const std::string& text = temporary.native();
    // A note cut short would name some other path, so only a complete one is kept.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (written)
        note_ = note;
    else
        ::unlink(note.c_str());
}

UnfinishedWrite::~UnfinishedWrite() {
    if (!note_.empty()) ::unlink(note_.c_str());
}

InstanceLock::InstanceLock(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    fd_ = ::open((folder / "instances.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                 0600);
    if (fd_ < 0) return;
    // The first instance gets the exclusive lock and is alone, then goes over to a shared one. A
    // later instance fails here because of that shared lock, so it is not alone, and joins with a
    // shared lock too.
    alone_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    ::flock(fd_, LOCK_SH);  // turns an exclusive lock into a shared one
}

InstanceLock::~InstanceLock() {
    // Closing the descriptor gives up the lock; the system does the same when the process is
    // killed.
    if (fd_ >= 0) ::close(fd_);
}

void removeLeftovers(const InstanceLock& lock, const WorkFolder& folder,
                     const std::filesystem::path& records) {
    if (!lock.alone()) return;
    std::error_code ec;
    if (!records.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(records, ec)) {
            // Deleting the lock file would let the next instance lock a new one and believe itself
            // alone.
            if (entry.path().filename() == "instances.lock") continue;
            std::string temporary;
            if (readWholeFile(entry.path(), temporary)) {
                const std::filesystem::path file(temporary);
                // The note is only text, so the file it names must pass the name, kind and owner
                // checks before it is deleted. The note itself goes either way.
                if (isTemporaryName(file.filename().native()) && ownRegularFile(file))
                    ::unlink(file.c_str());
            }
            ::unlink(entry.path().c_str());
        }
    }
    // only a folder of the user's own, as the disk builds check it
    struct stat own {};
    if (::lstat(folder.path().c_str(), &own) != 0 || !S_ISDIR(own.st_mode) ||
        own.st_uid != ::geteuid())
        return;
    // the member folders first: c1541 writes the image of a build whose folder is held
    std::vector<std::filesystem::path> files;
    // std::less<> lets contains take the string_view from buildOf directly.
    std::set<std::string, std::less<>> running;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), ec)) {
        const std::string name = entry.path().filename().native();
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        if (S_ISDIR(st.st_mode) && isMemberFolderName(name)) {
            if (!removeMemberFolder(entry.path())) running.emplace(buildOf(name));
        } else if (S_ISREG(st.st_mode) && (isBuildImageName(name) || isTemporaryName(name))) {
            // Only collected here: a folder's entries come in no fixed order, so an image may turn
            // up before the locked member folder that protects it.
            files.push_back(entry.path());
        }
    }
    for (const auto& file : files) {
        const std::string name = file.filename().native();
        // With "d64-export-1700000000123-AbC123" locked, "d64-export-1700000000123-2.d64" stays.
        // Temporary files are not tied to a build and go regardless.
        if (isBuildImageName(name) && running.contains(buildOf(name))) continue;
        ::unlink(file.c_str());
    }
}

}  // namespace quorvel
