#pragma once
// Saved window size and visibility, one record per window label, in
// ".window-state.json" in the per-user configuration folder.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quorvel {

struct WindowState {
    std::optional<int> width, height;  // inner size
    bool visible = true;
    // The service's default (no size, visible) counts as no saved state at all.
    bool isDefault() const { return !width && !height && visible; }
};

class WindowStateStore {
  public:
    explicit WindowStateStore(std::filesystem::path file) : file_(std::move(file)) {}

    // Loads the file; a missing or unreadable file gives no states. Never throws.
    void load();
    // The state to restore for a label: none for "about", none for a default state.
    std::optional<WindowState> restorable(const std::string& label) const;
    void record(const std::string& label, const WindowState& state) { states_[label] = state; }
    // Writes every recorded state; returns false (and leaves the old file) on failure.
    bool save() const;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::map<std::string, WindowState> states_;
};

}  // namespace quorvel
