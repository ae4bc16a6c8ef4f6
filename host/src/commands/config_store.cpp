#include "commands/config_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "bridge/json_text.h"
#include "platform/atomic_file.h"

namespace quorvel {

// What tells one version of the file from another without reading it.
struct ConfigFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator==(const ConfigFileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

namespace {

std::mutex& configLock() {
    static std::mutex lock;
    return lock;
}

enum class FileState { Missing, Blank, Object, Other };

std::optional<ConfigFileStamp> stampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return ConfigFileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

FileState load(const std::filesystem::path& path, nlohmann::json& out) {
    std::string text;
    if (!readWholeFile(path, text)) {
        // a file that is there but cannot be read is not taken for a missing one
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec) ? FileState::Other : FileState::Missing;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return FileState::Blank;
    std::string error;
    if (!parseJson(text, out, error)) {
        out = nullptr;
        return FileState::Other;
    }
    return out.is_object() ? FileState::Object : FileState::Other;
}

// Keeps a file that cannot be read as settings, under a name not yet taken.
bool moveAside(const std::filesystem::path& path) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path target = path;
        target += n == 1 ? ".bad" : ".bad-" + std::to_string(n);
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
        std::filesystem::rename(path, target, ec);
        if (ec) break;
        std::fprintf(stderr, "quorvel: %s could not be read as settings; kept as %s\n",
                     path.c_str(), target.c_str());
        return true;
    }
    std::fprintf(stderr, "quorvel: %s could not be read as settings and could not be moved aside\n",
                 path.c_str());
    return false;
}

// An exclusive lock on the file beside config.json, held while it lives. The
// lock file itself is never removed, so every instance locks the same file.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;  // a folder we cannot write: the write below says so
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace

struct ConfigStore::Cache {
    std::mutex mutex;
    std::optional<ConfigFileStamp> stamp;
    nlohmann::json value;
};

ConfigStore::ConfigStore(std::filesystem::path configDir)
    : path_(std::move(configDir) / "config.json"), cache_(std::make_shared<Cache>()) {}

nlohmann::json ConfigStore::read() const {
    const auto stamp = stampOf(path_);
    std::lock_guard lock(cache_->mutex);
    if (stamp && cache_->stamp == stamp) return cache_->value;
    nlohmann::json value;
    const FileState state = load(path_, value);
    if (state != FileState::Object && (state != FileState::Other || value.is_null()))
        value = nlohmann::json::object();
    // a file changed within the clock's resolution could look unchanged later:
    // only a stamp taken before the read and still the same after it is kept
    if (stamp && stampOf(path_) == stamp) {
        cache_->stamp = stamp;
        cache_->value = value;
    } else {
        cache_->stamp.reset();
    }
    return value;
}

std::string ConfigStore::text(const char* key) const {
    const nlohmann::json config = read();
    if (!config.is_object()) return "";
    const auto it = config.find(key);
    return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void ConfigStore::update(const std::function<void(nlohmann::json&)>& change) const {
    std::lock_guard lock(configLock());
    const FileLock fileLock(std::filesystem::path(path_) += ".lock");
    nlohmann::json config;
    const FileState state = load(path_, config);
    if (state != FileState::Object) {
        // never overwrite what the user may still want back: an unreadable
        // file, or JSON of another kind, goes aside before a fresh one is written
        if (state == FileState::Other && !moveAside(path_))
            throw std::runtime_error("settings not saved: " + path_.string() +
                                     " cannot be read and cannot be moved aside");
        config = nlohmann::json::object();
    }
    change(config);
    try {
        // a config.json that a dotfile manager keeps as a symbolic link is
        // written through to its target, and stays a link
        writeFileAtomically(path_, toIndentedJsonText(config));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("settings not saved: ") + e.what());
    }
}

void ConfigStore::removeStaleTemporaries() const {
    std::lock_guard lock(configLock());
    const FileLock fileLock(std::filesystem::path(path_) += ".lock");
    const std::string prefix = path_.filename().string() + ".tmp-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code removed;
        if (entry.is_regular_file(removed)) std::filesystem::remove(entry.path(), removed);
    }
}

}  // namespace quorvel
