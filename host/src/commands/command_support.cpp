#include "commands/command_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/host_texts.h"

namespace quorvel {

namespace {

std::int64_t systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string configText(const nlohmann::json& config, const char* key) {
    const auto it = config.is_object() ? config.find(key) : config.end();
    return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string workingFolder(const nlohmann::json& config) {
    return trimmedConfigText(config, "workingFolder");
}

std::string trimmedConfigText(const nlohmann::json& config, const char* key) {
    return trimmedText(configText(config, key));
}

std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1));
}

std::string askedOrFallbackFolder(std::string_view asked, std::string fallback) {
    std::string folder = trimmedText(asked);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder;
    return fallback;
}

bool exomizerBorderFlash(const nlohmann::json& config) {
    if (!config.is_object()) return true;
    const auto ui = config.find("uiSettings");
    if (ui == config.end() || !ui->is_object()) return true;
    const auto flash = ui->find("exomizerBorderFlash");
    return flash == ui->end() || !(flash->is_boolean() && !flash->get<bool>());
}

ToolContext toolContext(const HostEnvironment& env) {
    static const std::shared_ptr<ProcessRunner> system = makeSystemProcessRunner();
    return ToolContext{WorkFolder(env.tempDir), env.processes ? *env.processes : *system,
                       env.clockMs ? env.clockMs : systemMs, env.toolTimeLimit};
}

std::string timestampedName(const char* prefix, const char* extension, const HostEnvironment& env) {
    return prefix + std::to_string(env.clockMs ? env.clockMs() : systemMs()) + extension;
}

nlohmann::json failedAnswer(const std::string& text) {
    return {{"ok", false}, {"error", validUtf8(text)}};
}

std::optional<nlohmann::json> toolProblem(const char* tool, const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto problem = [&](const char* reason) {
        return nlohmann::json{{"tool", tool}, {"path", validUtf8(path)}, {"reason", reason}};
    };
    struct stat st {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0)
        return problem("missing");
    if (!S_ISREG(st.st_mode)) return problem("notAFile");
    if (::access(path.c_str(), X_OK) != 0) return problem("notExecutable");
    return std::nullopt;
}

std::string toolProblemText(const nlohmann::json& problem) {
    const std::string tool = problem.value("tool", "");
    const std::string path = problem.value("path", "");
    const std::string reason = problem.value("reason", "");
    if (reason == "missing")
        return tool + " was not found: there is no file " + path +
               ". Choose the program again in Settings.";
    if (reason == "notAFile")
        return tool + " cannot be started: " + path +
               " is a folder or a device, not a program. Choose the program in Settings.";
    return tool + " cannot be started: " + path +
           " is not executable. Make it executable or choose another program in Settings.";
}

nlohmann::json toolFailure(const nlohmann::json& problem) {
    return {{"ok", false}, {"error", toolProblemText(problem)}, {"toolProblem", problem}};
}

}  // namespace quorvel
