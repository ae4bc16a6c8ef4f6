// The run commands: the program, and its debugger side files, written into
// the work folder, then VICE or RetroDebugger started on it without waiting.
#include "commands/run_commands.h"

#include <cstdio>

#include "bridge/dispatcher.h"
#include "commands/command_support.h"
#include "commands/debugger_lists.h"
#include "commands/sidecar_files.h"
#include "platform/detached_start.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

constexpr const char* kViceNotSet = "VICE is not set. Choose it in Settings.";
constexpr const char* kDebuggerNotSet = "RetroDebugger is not set. Choose it in Settings.";
constexpr const char* kViceMissing = "VICE executable not found at the set path: ";

std::string_view view(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The program written into the work folder under the page's name (its last
// component only, so nothing lands outside the folder), else the default, and
// its side files beside it.
struct WrittenProgram {
    std::filesystem::path path;
    std::optional<std::string> error;
};

WrittenProgram writeProgram(const WorkFolder& folder, const Bytes& bytes,
                            const std::optional<std::string>& fileName,
                            const std::optional<DebuggerSidecars>& sidecars,
                            const HostEnvironment& env) {
    const std::string fallback = timestampedName("program-", ".prg", env);
    WrittenProgram out{folder.file(fileName.value_or(fallback), fallback), std::nullopt};
    if (auto error = folder.prepare()) {
        out.error = *error;
    } else if (const auto ec = folder.write(out.path, view(bytes))) {
        out.error = osErrorText(ec);
    } else if (sidecars) {
        out.error = writeDebuggerSidecars(out.path, *sidecars);
    }
    return out;
}

}  // namespace

std::optional<nlohmann::json> viceProblemAnswer(const std::string& vicePath) {
    if (vicePath.empty()) return failedAnswer(kViceMissing);
    auto problem = toolProblem("VICE", vicePath);
    if (!problem) return std::nullopt;
    nlohmann::json answer = toolFailure(*problem);
    if ((*problem)["reason"] == "missing") answer["error"] = kViceMissing + validUtf8(vicePath);
    return answer;
}

// The desktop session's variables are handed on.
std::optional<nlohmann::json> spawnViceWithFile(const std::string& vicePath,
                                                const std::filesystem::path& file) {
    if (auto problem = viceProblemAnswer(vicePath)) return problem;
    DetachedRequest request{
        vicePath, {"-autostartprgmode", "1", file.string()}, desktopSessionVariables()};
    if (const int error = startDetached(request)) return startFailure("VICE", vicePath, error);
    return std::nullopt;
}

namespace {

nlohmann::json launchVice(const LaunchVicePayload& p, Services& s) {
    const std::string vicePath = configText(s.config.read(), "vicePath");
    if (vicePath.empty()) return failedAnswer(kViceNotSet);
    const WorkFolder folder(s.env.tempDir);
    const WrittenProgram prg = writeProgram(folder, p.bytes, p.fileName, p.sidecars, s.env);
    if (prg.error) return failedAnswer(*prg.error);
    if (auto failed = spawnViceWithFile(vicePath, prg.path)) return *failed;
    return {{"ok", true},
            {"vicePath", validUtf8(vicePath)},
            {"filePath", validUtf8(prg.path.native())}};
}

nlohmann::json launchExomizer(const LaunchVicePayload& p, Services& s) {
    const nlohmann::json config = s.config.read();
    CrunchRequest request;
    request.exomizerPath = configText(config, "exomizerPath");
    const std::string vicePath = configText(config, "vicePath");
    if (request.exomizerPath.empty()) return failedAnswer(kExomizerNotSetText);
    if (vicePath.empty()) return failedAnswer(kViceNotSet);
    if (auto problem = exomizerProblemAnswer(request.exomizerPath)) return *problem;
    request.bytes = p.bytes;
    request.fallbackName = timestampedName("program-", ".prg", s.env);
    request.inputName = p.fileName.value_or(request.fallbackName);
    request.mode = CrunchMode::Sfx;
    request.borderFlash = exomizerBorderFlash(config);
    const CrunchResult packed = crunchWithExomizer(request, toolContext(s.env));
    if (packed.error) return failedAnswer(*packed.error);
    if (p.sidecars) {
        if (const auto error = writeDebuggerSidecars(packed.outputPath, *p.sidecars))
            return failedAnswer(*error);
    }
    if (auto failed = spawnViceWithFile(vicePath, packed.outputPath)) return *failed;
    return {{"ok", true},
            {"exomizerPath", validUtf8(request.exomizerPath)},
            {"vicePath", validUtf8(vicePath)},
            {"sourceFilePath", validUtf8(packed.inputPath.native())},
            {"filePath", validUtf8(packed.outputPath.native())}};
}

// A list file of the work folder; a failed write only drops its option.
void addListFile(const WorkFolder& folder, const char* name, const std::string& text,
                 const char* option, std::vector<std::string>& args) {
    const auto path = folder.path() / name;
    if (folder.write(path, text)) return;
    args.emplace_back(option);
    args.push_back(path.string());
}

nlohmann::json launchDebugger(const LaunchDebuggerPayload& p, Services& s) {
    const std::string debuggerPath = configText(s.config.read(), "debuggerPath");
    if (debuggerPath.empty()) return failedAnswer(kDebuggerNotSet);
    const WorkFolder folder(s.env.tempDir);
    const WrittenProgram prg = writeProgram(folder, p.bytes, p.fileName, p.sidecars, s.env);
    if (prg.error) return failedAnswer(*prg.error);
    std::vector<std::string> extra;
    const auto sidecarArg = [&](const char* option, const char* extension) {
        extra.emplace_back(option);
        extra.push_back(validUtf8(debuggerSidecarPath(prg.path, extension).native()));
    };
    if (p.sidecars && p.sidecars->dbg) sidecarArg("-debuginfo", "dbg");
    if (p.sidecars && p.sidecars->vs) sidecarArg("-symbols", "vs");
    if (p.breakpoints && !p.breakpoints->empty()) {
        addListFile(folder, "debug-breakpoints.txt", formatDebuggerBreakpoints(*p.breakpoints),
                    "-breakpoints", extra);
    }
    if (!(p.sidecars && p.sidecars->vs) && p.symbols && !p.symbols->empty()) {
        addListFile(folder, "debug-symbols.txt", formatDebuggerSymbols(*p.symbols), "-symbols",
                    extra);
    }
    if (p.jmpAddress) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "$%04X", *p.jmpAddress);
        extra.emplace_back("-jmp");
        extra.emplace_back(buf);
    }
    if (p.waitMs && *p.waitMs != 0) {
        extra.emplace_back("-wait");
        extra.push_back(std::to_string(*p.waitMs));
    }
    if (p.unpause.value_or(false)) extra.emplace_back("-unpause");
    if (auto problem = toolProblem("RetroDebugger", debuggerPath)) return toolFailure(*problem);
    DetachedRequest request{
        debuggerPath, debuggerLaunchArgs(prg.path.string(), extra, p.autoJmp.value_or(false)), {}};
    if (const int error = startDetached(request))
        return startFailure("RetroDebugger", debuggerPath, error);
    return {{"ok", true}};
}

}  // namespace

void registerRunCommands(Dispatcher& d) {
    d.add("launch_vice", [](const Arguments& args, Services& s) {
        return launchVice(args.record<LaunchVicePayload>(), s);
    });
    d.add("launch_exomizer", [](const Arguments& args, Services& s) {
        return launchExomizer(args.record<LaunchVicePayload>(), s);
    });
    d.add("launch_debugger", [](const Arguments& args, Services& s) {
        return launchDebugger(args.record<LaunchDebuggerPayload>(), s);
    });
}

}  // namespace quorvel
