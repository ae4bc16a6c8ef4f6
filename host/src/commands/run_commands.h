#pragma once
// The start of VICE that the run commands and the disk run share.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quorvel {

// Starts VICE on `file` ("-autostartprgmode 1 FILE") without waiting for it.
// The path must name a program that can be started; the failure answer says
// which file and why (toolFailure), the missing one in the host's own text.
std::optional<nlohmann::json> spawnViceWithFile(const std::string& vicePath,
                                                const std::filesystem::path& file);

// The failure answer when VICE at `vicePath` cannot be started, before any
// attempt; nothing when it can.
std::optional<nlohmann::json> viceProblemAnswer(const std::string& vicePath);

}  // namespace quorvel
