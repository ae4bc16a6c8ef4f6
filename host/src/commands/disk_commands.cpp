// The disk commands: the program and its extra files put onto a D64 image by
// c1541, saved where the user picks or run from drive 8 in VICE.
#include <unistd.h>

#include "bridge/dispatcher.h"
#include "commands/command_support.h"
#include "commands/d64_image.h"
#include "commands/sidecar_files.h"
#include "platform/detached_start.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

constexpr const char* kNoFiles = "Nincs fajl a D64-re irashoz.";
constexpr const char* kNoC1541ForSave =
    "c1541 nem talalhato. Allitsd be a VICE eleresi utjat (a c1541 a VICE bin/ mappajaban van).";
constexpr const char* kNoC1541ForRun = "c1541 nem talalhato. Allitsd be a VICE eleresi utjat.";

nlohmann::json saveD64(const DiskPayload& p, Services& s) {
    if (p.files.empty()) return failedAnswer(kNoFiles);
    const nlohmann::json config = s.config.read();
    const auto c1541 = resolveC1541Path(configText(config, "vicePath"));
    if (!c1541) return failedAnswer(kNoC1541ForSave);

    FileDialogRequest dialog;
    dialog.mode = FileDialogRequest::Mode::SaveFile;
    dialog.filters = {{"Commodore 64 disk image", {"d64"}}, {"All files", {"*"}}};
    dialog.startFolder = workingFolder(config);
    const auto chosen = s.env.dialogs->chooseFile(dialog);
    if (!chosen) return {{"canceled", true}};

    const ToolContext tools = toolContext(s.env);
    DiskImageRequest request;
    request.c1541 = *c1541;
    request.image = *chosen;
    request.diskName = sanitizeDiskName(p.diskName.value_or(chosen->stem().string()));
    request.files = p.files;
    request.memberPrefix = "d64-export-";
    request.ms = tools.nowMs();
    const DiskImageResult built = buildDiskImage(request, tools);
    using F = DiskImageResult::Failure;
    switch (built.failure) {
        case F::MemberWrite:
            return failedAnswer("Nem sikerult ideiglenes fajl irasa (" + built.entryName +
                                "): " + built.systemError);
        case F::Start:
            return failedAnswer("c1541 inditasa sikertelen (" + c1541->string() +
                                "): " + built.systemError);
        case F::C1541:
            return failedAnswer(c1541FailureText(built.output));
        case F::None:
            break;
    }
    if (p.sidecars) {
        if (const auto error = writeDebuggerSidecars(*chosen, *p.sidecars))
            return failedAnswer(*error);
    }
    return {{"ok", true},
            {"filePath", validUtf8(chosen->native())},
            {"diskName", request.diskName},
            {"fileCount", built.fileNames.size()},
            {"fileNames", built.fileNames}};
}

nlohmann::json runD64(const DiskPayload& p, Services& s) {
    if (p.files.empty()) return failedAnswer(kNoFiles);
    const std::string vicePath = configText(s.config.read(), "vicePath");
    const auto c1541 = resolveC1541Path(vicePath);
    if (!c1541) return failedAnswer(kNoC1541ForRun);

    const ToolContext tools = toolContext(s.env);
    DiskImageRequest request;
    request.c1541 = *c1541;
    request.diskName = sanitizeDiskName(p.diskName.value_or("disk"));
    request.files = p.files;
    request.memberPrefix = "run-d64-";
    request.ms = tools.nowMs();
    // the image's name is taken before c1541 runs, so that two runs never
    // write one image and nothing else sits at that name
    if (auto error = tools.folder.prepare()) return failedAnswer(*error);
    int claimError = 0;
    request.image =
        claimImageName(tools.folder, "run-d64-" + std::to_string(request.ms), claimError);
    if (request.image.empty()) return failedAnswer(osErrorText(claimError));
    const auto dropImage = [&request] { ::unlink(request.image.c_str()); };

    const DiskImageResult built = buildDiskImage(request, tools);
    if (built.failure != DiskImageResult::Failure::None) dropImage();
    switch (built.failure) {
        case DiskImageResult::Failure::MemberWrite:
        case DiskImageResult::Failure::Start:
            return failedAnswer(built.systemError);
        case DiskImageResult::Failure::C1541:
            return failedAnswer(c1541FailureText(built.output));
        case DiskImageResult::Failure::None:
            break;
    }
    if (p.sidecars) {
        if (const auto error = writeDebuggerSidecars(request.image, *p.sidecars)) {
            dropImage();
            return failedAnswer(*error);
        }
    }
    DetachedRequest vice{
        vicePath, {"-drive8type", "1541", request.image.string()}, desktopSessionVariables()};
    if (const int error = startDetached(vice)) return failedAnswer(osErrorText(error));
    return {{"ok", true},
            {"filePath", validUtf8(request.image.native())},
            {"vicePath", validUtf8(vicePath)}};
}

}  // namespace

void registerDiskCommands(Dispatcher& d) {
    d.add("save_d64", [](const Arguments& args, Services& s) {
        return saveD64(args.record<SaveD64Payload>(), s);
    });
    d.add("run_d64", [](const Arguments& args, Services& s) {
        return runD64(args.record<RunD64Payload>(), s);
    });
}

}  // namespace quorvel
