#pragma once
// The debugger's side files written beside a program file: .dbg, .sym, .vs
// and .asm with the program's folder and stem.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/records.h"

namespace quorvel {

// The folder of `file` ("." when it has none) with the file's stem ("program"
// when it has no name or the name is not UTF-8), a full stop and `extension`.
std::filesystem::path debuggerSidecarPath(const std::filesystem::path& file,
                                          std::string_view extension);

// Writes every present text, dbg, sym, vs, asm in this order, each replacing
// an existing file. The first failure ends the writing with the system's text.
std::optional<std::string> writeDebuggerSidecars(const std::filesystem::path& file,
                                                 const DebuggerSidecars& sidecars);

}  // namespace quorvel
