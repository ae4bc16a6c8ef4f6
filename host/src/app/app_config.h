#pragma once
// The built-in application configuration: fixed when the program is built.

#include <string>
#include <utility>
#include <vector>

namespace quorvel::config {

inline constexpr const char* kProductName = "C64 Quorvel";
inline constexpr const char* kVersion = "2.3.7";
inline constexpr int kVersionMajor = 2, kVersionMinor = 3, kVersionPatch = 7;
inline constexpr const char* kIdentifier = "app.kelvora.quorvel";
inline constexpr const char* kPackageName = "c64-quorvel";

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kStartPage = "index.html";
inline constexpr const char* kWindowTitle = "C64 Quorvel";
inline constexpr int kWindowWidth = 1600, kWindowHeight = 980;
inline constexpr int kWindowMinWidth = 1200, kWindowMinHeight = 760;
inline constexpr unsigned char kBackgroundRgb[3] = {3, 2, 12};  // #03020C

// The page's origin: fixed for ever, since local storage is keyed by it.
inline constexpr const char* kScheme = "app";
inline constexpr const char* kOrigin = "app://localhost";

// The content security policy: nine directives, in order.
using Directive = std::pair<std::string, std::vector<std::string>>;
std::vector<Directive> contentSecurityPolicy();

// The policy text for one HTML page: the configured policy with the script
// hashes appended to script-src (global ones first, then the page's own).
std::string policyWithHashes(const std::vector<std::string>& globalHashes,
                             const std::vector<std::string>& pageHashes);

// The default window icon: 512 x 512 RGBA pixels.
inline constexpr int kIconSize = 512;
std::vector<unsigned char> defaultIconPixels();

}  // namespace quorvel::config
