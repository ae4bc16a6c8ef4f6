#pragma once
// config.json: tool paths, working folders and the page's UI settings.

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace quorvel {

class ConfigStore {
  public:
    explicit ConfigStore(std::filesystem::path configDir);

    const std::filesystem::path& path() const { return path_; }

    // The whole file as JSON; an empty object when it is missing, unreadable
    // or not JSON. Valid JSON of another kind comes back as it is. The parsed
    // file is kept while its size and modification time stay the same.
    nlohmann::json read() const;

    // The text value of a key, or "" when the key is absent or not a string.
    std::string text(const char* key) const;

    // Reads, changes and rewrites the file while holding a lock on
    // config.json.lock beside it, so that writers on other threads and in other
    // instances never lose each other's keys. A file that holds something
    // other than a JSON object is moved aside first. Throws std::runtime_error
    // when nothing could be stored.
    void update(const std::function<void(nlohmann::json&)>& change) const;

    // Removes the temporary files that writes cut short by a crash or a kill
    // have left beside config.json; a write in progress in another instance
    // holds the lock and is left alone.
    void removeStaleTemporaries() const;

  private:
    struct Cache;
    std::filesystem::path path_;
    std::shared_ptr<Cache> cache_;
};

}  // namespace quorvel
