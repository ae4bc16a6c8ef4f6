#include "commands/config_store.h"

#include <cstdio>
#include <mutex>

#include "bridge/json_text.h"
#include "platform/atomic_file.h"

namespace quorvel {

namespace {

std::mutex& configLock() {
    static std::mutex lock;
    return lock;
}

enum class FileState { Missing, Blank, Object, Other };

FileState load(const std::filesystem::path& path, nlohmann::json& out) {
    std::string text;
    if (!readWholeFile(path, text)) {
        // a file that is there but cannot be read is not taken for a missing one
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec) ? FileState::Other : FileState::Missing;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return FileState::Blank;
    std::string error;
    if (!parseJson(text, out, error)) return FileState::Other;
    return out.is_object() ? FileState::Object : FileState::Other;
}

// Keeps a file that cannot be read as settings, under a name not yet taken.
bool moveAside(const std::filesystem::path& path) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path target = path;
        target += n == 1 ? ".bad" : ".bad-" + std::to_string(n);
        if (std::filesystem::exists(target, ec)) continue;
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

}  // namespace

nlohmann::json ConfigStore::read() const {
    nlohmann::json value;
    const FileState state = load(path_, value);
    if (state == FileState::Object) return value;
    if (state == FileState::Other && !value.is_discarded() && !value.is_null()) return value;
    return nlohmann::json::object();
}

std::string ConfigStore::text(const char* key) const {
    const nlohmann::json config = read();
    if (!config.is_object()) return "";
    const auto it = config.find(key);
    return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void ConfigStore::update(const std::function<void(nlohmann::json&)>& change) const {
    std::lock_guard lock(configLock());
    nlohmann::json config;
    const FileState state = load(path_, config);
    if (state != FileState::Object) {
        // never overwrite what the user may still want back: an unreadable
        // file, or JSON of another kind, goes aside before a fresh one is written
        if (state == FileState::Other && !moveAside(path_)) return;
        config = nlohmann::json::object();
    }
    change(config);
    try {
        writeFileAtomically(path_, toIndentedJsonText(config));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel: settings not saved: %s\n", e.what());
    }
}

}  // namespace quorvel
