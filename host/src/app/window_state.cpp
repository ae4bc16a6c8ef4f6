/*
 * `load` fills the label map from the JSON file and `save` writes the whole map back. Entries are
 * checked one by one on the way in, so a malformed field falls back to its default without costing
 * the other windows their state. Since `load` empties the map first, states recorded before it are
 * lost.
 */
#include "app/window_state.h"

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"

namespace quorvel {

void WindowStateStore::load() {
    states_.clear();
    std::string text;
    if (!readWholeFile(file_, text)) return;
    // With exceptions turned off, bad syntax gives a discarded value, which the object test below
    // rejects.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return;
    for (const auto& [label, v] : doc.items()) {
        if (!v.is_object()) continue;
        WindowState s;
        const auto size = [&](const char* key) -> std::optional<int> {
            const auto it = v.find(key);
            if (it == v.end() || !it->is_number_integer()) return std::nullopt;
            const auto n = it->get<long long>();
            // Checked while still 64 bits wide, so the narrowing to `int` can't overflow.
            if (n <= 0 || n > 100000) return std::nullopt;
            return static_cast<int>(n);
        };
        s.width = size("width");
        s.height = size("height");
        // A size is kept only as a pair: width 800 with height 0 leaves both empty.
        if (!s.width || !s.height) s.width.reset(), s.height.reset();
        if (const auto it = v.find("visible"); it != v.end() && it->is_boolean())
            s.visible = it->get<bool>();
        states_[label] = s;
    }
}

std::optional<WindowState> WindowStateStore::restorable(const std::string& label) const {
    if (label == "about") return std::nullopt;
    const auto it = states_.find(label);
    if (it == states_.end() || it->second.isDefault()) return std::nullopt;
    return it->second;
}

bool WindowStateStore::save() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [label, s] : states_) {
        nlohmann::json v = {{"visible", s.visible}};
        if (s.width && s.height) v["width"] = *s.width, v["height"] = *s.height;
        doc[label] = v;
    }
    try {
        writeFileAtomically(file_, doc.dump(2) + "\n");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quorvel
