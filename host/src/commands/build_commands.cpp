// The build commands: crunching with exomizer, and saving PRG, cartridge and
// raw binary files at a place the user picks.
#include "bridge/dispatcher.h"
#include "commands/command_support.h"
#include "commands/sidecar_files.h"
#include "platform/atomic_file.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

// Fills in what the caller leaves open, the Exomizer path and the border flash, from a single read
// of the configuration; the caller sets the bytes, the names, the mode and, for raw data, the
// addresses. Each failure returns before the next step starts.
nlohmann::json crunch(CrunchRequest request, Services& s) {
    const nlohmann::json config = s.config.read();
    request.exomizerPath = configText(config, "exomizerPath");
    // This test has to come before the problem check: toolProblem reports nothing for an empty
    // path, so an unset Exomizer would otherwise count as one that can be started.
    if (request.exomizerPath.empty()) return failedAnswer(kExomizerNotSetText);
    if (auto problem = exomizerProblemAnswer(request.exomizerPath)) return *problem;
    request.borderFlash = exomizerBorderFlash(config);
    const CrunchResult r = crunchWithExomizer(request, toolContext(s.env));
    if (r.error) return failedAnswer(*r.error);
    // File names on Linux are plain bytes and need not be UTF-8, while JSON text must be, so each
    // path is converted for the answer only.
    return {{"ok", true},
            {"exomizerPath", validUtf8(request.exomizerPath)},
            {"sourceFilePath", validUtf8(r.inputPath.native())},
            {"filePath", validUtf8(r.outputPath.native())},
            {"bytes", r.packed}};
}

// The extension is written without its dot, as in "prg", and only feeds the dialog's filter;
// saveWithDialog does not append it to the chosen name.
struct SaveKind {
    const char* filterName;
    const char* extension;
};

// Asks for the target, writes the bytes, then lets `after` add its own files.
nlohmann::json saveWithDialog(
    const SaveKind& kind, const Bytes& bytes, const std::optional<std::string>& suggested,
    Services& s,
    const std::function<std::optional<std::string>(const std::filesystem::path&)>& after =
        nullptr) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::SaveFile;
    request.filters = {{kind.filterName, {kind.extension}}, {"All files", {"*"}}};
    request.startFolder = workingFolder(s.config.read());
    if (suggested && !suggested->empty()) request.suggestedName = *suggested;
    const auto chosen = s.env.dialogs->chooseFile(request);
    // A canceled dialog is no failure: the answer carries neither "ok" nor "error".
    if (!chosen) return {{"canceled", true}};
    // The length is passed explicitly because the data is binary and may contain zero bytes.
    if (const auto error =
            saveChosenFile(*chosen, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
        return failedAnswer(*error);
    }
    if (after) {
        // The main file is already written here and stays in place, so a failure answer can also
        // mean that only the additional files are lacking.
        if (const auto error = after(*chosen)) return failedAnswer(*error);
    }
    return {{"ok", true}, {"filePath", validUtf8(chosen->native())}};
}

}  // namespace

void registerBuildCommands(Dispatcher& d) {
    d.add("build_exomizer_prg", [](const Arguments& args, Services& s) {
        const auto& p = args.record<LaunchVicePayload>();
        CrunchRequest request;
        request.bytes = p.bytes;
        request.fallbackName = timestampedName("program-", ".prg", s.env);
        // The fallback replaces only an absent name; an empty one is passed on as it is.
        request.inputName = p.fileName.value_or(request.fallbackName);
        request.mode = CrunchMode::Sfx;
        return crunch(std::move(request), s);
    });
    d.add("build_exomizer_raw", [](const Arguments& args, Services& s) {
        const auto& p = args.record<BuildRawPayload>();
        CrunchRequest request;
        request.bytes = p.bytes;
        request.fallbackName = timestampedName("data-", ".bin", s.env);
        request.inputName = p.fileName.value_or(request.fallbackName);
        request.mode = CrunchMode::Mem;
        request.targetAddress = p.targetAddress;
        request.decompressAddress = p.decompressAddress;
        return crunch(std::move(request), s);
    });
    d.add("save_prg", [](const Arguments& args, Services& s) {
        const auto& p = args.record<SavePrgPayload>();
        // Capturing p by reference works because saveWithDialog calls the function before it
        // returns, while the payload still lives. No name is suggested to the dialog here.
        return saveWithDialog(
            {"Commodore 64 PRG", "prg"}, p.bytes, std::nullopt, s,
            [&p](const std::filesystem::path& file) -> std::optional<std::string> {
                if (!p.sidecars) return std::nullopt;
                return writeDebuggerSidecars(file, *p.sidecars);
            });
    });
    d.add("save_crt", [](const Arguments& args, Services& s) {
        const auto& p = args.record<SaveCrtPayload>();
        return saveWithDialog({"Commodore 64 cartridge", "crt"}, p.bytes, p.fileName, s);
    });
    d.add("save_bin", [](const Arguments& args, Services& s) {
        const auto& p = args.record<SaveBinPayload>();
        return saveWithDialog({"Binary", "bin"}, p.bytes, p.fileName, s);
    });
}

}  // namespace quorvel
