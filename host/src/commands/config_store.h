#pragma once
// config.json: tool paths, working folders and the page's UI settings.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace quorvel {

class ConfigStore {
  public:
    explicit ConfigStore(std::filesystem::path configDir)
        : path_(std::move(configDir) / "config.json") {}

    const std::filesystem::path& path() const { return path_; }

    // The whole file as JSON; an empty object when it is missing, unreadable
    // or not JSON. Valid JSON of another kind comes back as it is.
    nlohmann::json read() const;

    // The text value of a key, or "" when the key is absent or not a string.
    std::string text(const char* key) const;

    // Reads, changes and rewrites the file under one process-wide lock, so
    // writers on different threads never lose each other's keys. A file that
    // holds something other than a JSON object is moved aside first. A failed
    // write is reported on the error output only.
    void update(const std::function<void(nlohmann::json&)>& change) const;

  private:
    std::filesystem::path path_;
};

}  // namespace quorvel
