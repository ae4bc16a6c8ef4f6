#include "app/app_config.h"

#include <algorithm>
#include <cmath>

namespace quorvel::config {

std::vector<Directive> contentSecurityPolicy() {
    return {
        {"default-src", {"'self'"}},
        {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
        {"style-src", {"'self'", "'unsafe-inline'", "https://fonts.googleapis.com"}},
        {"font-src", {"'self'", "https://fonts.gstatic.com"}},
        {"img-src", {"'self'", "data:", "asset:", "https://asset.localhost"}},
        {"connect-src", {"'self'", "blob:", "ipc:", "http://ipc.localhost"}},
        {"media-src", {"'self'", "blob:"}},
        {"worker-src", {"'self'", "blob:"}},
        {"frame-src", {"'self'", "http:", "https:", "file:", "asset:"}},
    };
}

std::string policyWithHashes(const std::vector<std::string>& globalHashes,
                             const std::vector<std::string>& pageHashes) {
    auto policy = contentSecurityPolicy();
    for (auto& [name, sources] : policy) {
        if (name != "script-src") continue;
        if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
            sources.insert(sources.begin(), "'self'");
        }
        sources.insert(sources.end(), globalHashes.begin(), globalHashes.end());
        sources.insert(sources.end(), pageHashes.begin(), pageHashes.end());
    }
    std::string text;
    for (const auto& [name, sources] : policy) {
        if (!text.empty()) text += "; ";
        text += name;
        for (const auto& s : sources) text += " " + s;
    }
    return text;
}

// A dark tile with the product's colour bars running across it diagonally.
std::vector<unsigned char> defaultIconPixels() {
    static const unsigned char bars[][3] = {{0x88, 0x39, 0x32},
                                            {0xB8, 0xC7, 0x6F},
                                            {0x6C, 0x5E, 0xB5},
                                            {0x67, 0xB6, 0xBD},
                                            {0xD9, 0x9C, 0x5A}};
    std::vector<unsigned char> px(static_cast<size_t>(kIconSize) * kIconSize * 4);
    const double centre = kIconSize / 2.0, radius = kIconSize * 0.46;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            unsigned char* p = &px[(static_cast<size_t>(y) * kIconSize + x) * 4];
            const double dx = x - centre, dy = y - centre;
            const bool inside = std::hypot(dx, dy) < radius;
            const int band = (x + y - kIconSize / 2) / 48;
            if (inside && band >= 4 && band < 9) {
                const auto& c = bars[band - 4];
                p[0] = c[0], p[1] = c[1], p[2] = c[2];
            } else if (inside) {
                p[0] = kBackgroundRgb[0] + 0x20, p[1] = kBackgroundRgb[1] + 0x20,
                p[2] = kBackgroundRgb[2] + 0x50;
            } else {
                p[0] = p[1] = p[2] = 0;
            }
            p[3] = inside ? 255 : 0;
        }
    }
    return px;
}

}  // namespace quorvel::config
