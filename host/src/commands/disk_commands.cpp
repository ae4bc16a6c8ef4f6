// The disk commands: the program and its extra files put onto a D64 image by
// c1541, saved where the user picks or run from drive 8 in VICE.
#include <unistd.h>

#include "bridge/dispatcher.h"
#include "commands/command_support.h"
#include "commands/d64_image.h"
#include "commands/sidecar_files.h"
#include "commands/ultimate_device.h"
#include "platform/atomic_file.h"
#include "platform/detached_start.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

constexpr const char* kNoFiles = "No files to write to the D64.";
constexpr const char* kNoC1541ForSave =
    "c1541 not found. Set the VICE path (c1541 is in VICE's bin/ folder).";
constexpr const char* kNoC1541ForRun = "c1541 not found. Set the VICE path.";

// The request of a build of the files named `prefix` and the call's
// milliseconds; the build itself takes the image's name.
DiskImageRequest imageRequest(const ToolContext& tools, const std::filesystem::path& c1541,
                              const std::optional<std::string>& diskName,
                              const std::vector<D64FileEntry>& files, const std::string& prefix) {
    DiskImageRequest request;
    request.c1541 = c1541;
    request.diskName = sanitizeDiskName(diskName.value_or("disk"));
    request.files = files;
    request.memberPrefix = prefix;
    request.ms = tools.nowMs();
    return request;
}

// save_d64 builds the image in the work folder and only a whole, checked
// image replaces the chosen file (through a temporary file beside it): a
// c1541 that fails half-way never costs the user the image that was there.
nlohmann::json saveD64(const DiskPayload& p, Services& s) {
    if (p.files.empty()) return failedAnswer(kNoFiles);
    const nlohmann::json config = s.config.read();
    const auto c1541 = resolveC1541Path(configText(config, "vicePath"));
    if (!c1541) return failedAnswer(kNoC1541ForSave);
    if (auto problem = toolProblem("c1541", c1541->native())) return toolFailure(*problem);
    if (auto error = unsafeDiskNames(p.diskName, p.files)) return failedAnswer(*error);

    FileDialogRequest dialog;
    dialog.mode = FileDialogRequest::Mode::SaveFile;
    dialog.filters = {{"Commodore 64 disk image", {"d64"}}, {"All files", {"*"}}};
    dialog.startFolder = workingFolder(config);
    const auto chosen = s.env.dialogs->chooseFile(dialog);
    if (!chosen) return {{"canceled", true}};

    const ToolContext tools = toolContext(s.env);
    const std::string diskName = p.diskName.value_or(chosen->stem().string());
    if (auto error = unsafeDiskNames(diskName, {})) return failedAnswer(*error);
    DiskImageRequest request = imageRequest(tools, *c1541, diskName, p.files, "d64-export-");
    request.takeImage = true;
    const DiskImageResult built = buildDiskImage(request, tools);
    using F = DiskImageResult::Failure;
    switch (built.failure) {
        case F::Name:
            return failedAnswer(built.systemError);
        case F::MemberWrite:
            return failedAnswer("Could not write a temporary file (" + built.entryName +
                                "): " + built.systemError);
        case F::Start:
            return startFailure("c1541", c1541->native(), built.startError);
        case F::C1541:
            return failedAnswer(c1541FailureText(built.output));
        case F::None:
            break;
    }
    if (auto error = saveChosenFile(*chosen, built.imageBytes)) return failedAnswer(*error);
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

// The answer's text when a run's image could not be built.
std::optional<std::string> runImageFailure(const DiskImageResult& built) {
    switch (built.failure) {
        case DiskImageResult::Failure::Name:
        case DiskImageResult::Failure::MemberWrite:
        case DiskImageResult::Failure::Start:
            return built.systemError;
        case DiskImageResult::Failure::C1541:
            return c1541FailureText(built.output);
        case DiskImageResult::Failure::None:
            break;
    }
    return std::nullopt;
}

nlohmann::json runD64(const DiskPayload& p, Services& s) {
    if (p.files.empty()) return failedAnswer(kNoFiles);
    const std::string vicePath = configText(s.config.read(), "vicePath");
    const auto c1541 = resolveC1541Path(vicePath);
    if (!c1541) return failedAnswer(kNoC1541ForRun);
    if (auto error = unsafeDiskNames(p.diskName, p.files)) return failedAnswer(*error);
    if (auto problem = toolProblem("c1541", c1541->native())) return toolFailure(*problem);
    // the image is built for VICE: one that cannot start is told before it is
    if (auto problem = toolProblem("VICE", vicePath)) return toolFailure(*problem);

    const ToolContext tools = toolContext(s.env);
    const DiskImageResult built =
        buildDiskImage(imageRequest(tools, *c1541, p.diskName, p.files, "run-d64-"), tools);
    const auto dropImage = [&built] {
        if (!built.image.empty()) ::unlink(built.image.c_str());
    };
    if (built.failure != DiskImageResult::Failure::None) dropImage();
    if (built.failure == DiskImageResult::Failure::Start)
        return startFailure("c1541", c1541->native(), built.startError);
    if (auto error = runImageFailure(built)) return failedAnswer(*error);
    if (p.sidecars) {
        if (const auto error = writeDebuggerSidecars(built.image, *p.sidecars)) {
            dropImage();
            return failedAnswer(*error);
        }
    }
    DetachedRequest vice{
        vicePath, {"-drive8type", "1541", built.image.string()}, desktopSessionVariables()};
    if (const int error = startDetached(vice)) return startFailure("VICE", vicePath, error);
    return {{"ok", true},
            {"filePath", validUtf8(built.image.native())},
            {"vicePath", validUtf8(vicePath)}};
}

// The bytes of a disk entry as a PRG: its load address first when it has one.
std::string entryProgram(const D64FileEntry& entry) {
    std::string prg;
    if (entry.loadAddress) {
        prg.push_back(static_cast<char>(*entry.loadAddress & 0xFF));
        prg.push_back(static_cast<char>(*entry.loadAddress >> 8));
    }
    prg.append(entry.bytes.begin(), entry.bytes.end());
    return prg;
}

// The image is built, read into memory and deleted before anything is sent:
// no file of the call outlives it.
nlohmann::json runD64OnUltimate(const RunD64UltimatePayload& p, Services& s) {
    if (p.files.empty()) return failedAnswer(kNoFiles);
    const std::string host = cleanedUltimateHost(p.host);
    if (host.empty()) return failedAnswer("The C64 Ultimate address is not set.");
    if (auto unsafe = unsafeUltimateInput(p.host, p.password)) return failedAnswer(*unsafe);
    const auto c1541 = resolveC1541Path(configText(s.config.read(), "vicePath"));
    if (!c1541) return failedAnswer(kNoC1541ForRun);
    if (auto error = unsafeDiskNames(p.diskName, p.files)) return failedAnswer(*error);
    if (auto problem = toolProblem("c1541", c1541->native())) return toolFailure(*problem);

    const ToolContext tools = toolContext(s.env);
    DiskImageRequest request = imageRequest(tools, *c1541, p.diskName, p.files, "ultimate-d64-");
    request.takeImage = true;
    DiskImageResult built = buildDiskImage(request, tools);
    if (built.failure == DiskImageResult::Failure::Start)
        return startFailure("c1541", c1541->native(), built.startError);
    if (auto error = runImageFailure(built)) return failedAnswer(*error);
    std::string image = std::move(built.imageBytes);

    std::string error;
    auto client = ultimateClient(s.env, kUltimateMountLimit, error);
    if (!client) return failedAnswer(error);
    // The device names an uploaded image by a number, without an extension, and
    // takes the image's type from the extension unless the request names it:
    // an untyped mount is refused ("Invalid Type").
    const auto mounted = client->send(
        ultimateRequest("POST", host, "/v1/drives/a:mount?type=d64", p.password, std::move(image)));
    if (!mounted.sent()) return failedAnswer("D64 mount: " + mounted.error);
    if (mounted.status < 200 || mounted.status > 299) {
        return failedAnswer("D64 mount HTTP " + std::to_string(mounted.status) + ": " +
                            ultimateBodyText(mounted));
    }
    const auto ran = client->send(ultimateRequest("POST", host, "/v1/runners:run_prg", p.password,
                                                  entryProgram(p.files.front())));
    if (!ran.sent()) return failedAnswer(ran.error);
    if (ran.status < 200 || ran.status > 299) {
        return failedAnswer("HTTP " + std::to_string(ran.status) + ": " + ultimateBodyText(ran));
    }
    return {{"ok", true}};
}

}  // namespace

void registerDiskCommands(Dispatcher& d) {
    d.add("save_d64", [](const Arguments& args, Services& s) {
        return saveD64(args.record<SaveD64Payload>(), s);
    });
    d.add("run_d64", [](const Arguments& args, Services& s) {
        return runD64(args.record<RunD64Payload>(), s);
    });
    d.add("run_d64_on_ultimate", [](const Arguments& args, Services& s) {
        return runD64OnUltimate(args.record<RunD64UltimatePayload>(), s);
    });
}

}  // namespace quorvel
