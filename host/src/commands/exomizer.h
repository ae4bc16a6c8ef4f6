#pragma once
// Crunching with the outside program exomizer: the bytes go to a file in the
// work folder, exomizer runs on it with one of two fixed command lines, and
// the packed file it wrote is read back.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/records.h"
#include "platform/process_runner.h"
#include "platform/work_folder.h"

namespace quorvel {

// What a run of an outside build tool needs from the host.
struct ToolContext {
    WorkFolder folder;
    ProcessRunner& processes;
    std::function<std::int64_t()> nowMs;  // milliseconds since the Unix epoch
    std::chrono::milliseconds timeLimit;
};

enum class CrunchMode { Sfx, Mem };

struct CrunchRequest {
    std::string exomizerPath;
    Bytes bytes;
    std::string inputName;     // a file name in the work folder
    std::string fallbackName;  // for a name that gives none (empty, "..", a NUL byte)
    CrunchMode mode = CrunchMode::Sfx;
    std::optional<std::string> targetAddress;      // mem mode
    std::optional<std::string> decompressAddress;  // mem mode
    bool borderFlash = true;                       // sfx mode
};

struct CrunchResult {
    std::optional<std::string> error;
    std::filesystem::path inputPath, outputPath;
    Bytes packed;
};

CrunchResult crunchWithExomizer(const CrunchRequest& request, const ToolContext& tools);

// The address the data is declared at in mem mode: leading "$" dropped, one
// "+" allowed, one to eight hexadecimal digits; anything else is $2000.
std::uint32_t readDecompressAddress(const std::optional<std::string>& text);

// exomizer's arguments for a run.
std::vector<std::string> exomizerArguments(const CrunchRequest& request,
                                           const std::filesystem::path& inputPath,
                                           const std::filesystem::path& outputPath);

}  // namespace quorvel
