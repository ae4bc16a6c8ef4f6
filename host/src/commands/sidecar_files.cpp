#include "commands/sidecar_files.h"

#include <glib.h>

#include "platform/atomic_file.h"
#include "platform/host_texts.h"

namespace quorvel {

std::filesystem::path debuggerSidecarPath(const std::filesystem::path& file,
                                          std::string_view extension) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = file.filename().native();
    std::string stem = file.stem().native();
    if (name.empty() || name == "." || name == ".." ||
        !g_utf8_validate(stem.data(), static_cast<gssize>(stem.size()), nullptr)) {
        stem = "program";
    }
    return folder / (stem + "." + std::string(extension));
}

std::optional<std::string> writeDebuggerSidecars(const std::filesystem::path& file,
                                                 const DebuggerSidecars& sidecars) {
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"dbg", &sidecars.dbg},
        {"sym", &sidecars.sym},
        {"vs", &sidecars.vs},
        {"asm", &sidecars.asm_}};
    for (const auto& [extension, text] : texts) {
        if (!*text) continue;
        if (const auto error = saveFile(debuggerSidecarPath(file, extension), **text,
                                        MissingFolders::Fail, SymbolicLink::Replace))
            return error;
    }
    return std::nullopt;
}

}  // namespace quorvel
