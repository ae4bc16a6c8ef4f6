/*
 * Prepares what the host needs to run external tools and judges whether a tool's file can be
 * started at all. The judgement follows the order in which Linux would refuse the file: existence,
 * file type and permission come first, then the leading bytes, which must be an ELF header or a
 * "#!" line. The result is a small JSON record whose reason string is later turned into a sentence
 * and wrapped in a failure answer, so the reasons must match on both sides. After a refused start
 * the same check runs again to find the cause. Only the default process runner and the host's own
 * ELF kind are kept between calls.
 */
#include "commands/command_support.h"

#include <fcntl.h>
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
    // A configuration that is not an object is treated like a missing key. The is_string test is
    // needed as well, since get throws for a value of another type.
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
    // For "  a b " the first kept character is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
    // remain: "a b". The second search cannot fail once the first has found something.
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1));
}

std::string askedOrFallbackFolder(std::string_view asked, std::string fallback) {
    std::string folder = trimmedText(asked);
    std::error_code ec;
    // With the error code the test does not throw; a folder that cannot be examined counts as
    // absent and the fallback is used.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder;
    return fallback;
}

bool exomizerBorderFlash(const nlohmann::json& config) {
    if (!config.is_object()) return true;
    const auto ui = config.find("uiSettings");
    if (ui == config.end() || !ui->is_object()) return true;
    const auto flash = ui->find("exomizerBorderFlash");
    // Only a real boolean false turns the flash off; a 0 or the text "false" leaves it on.
    return flash == ui->end() || !(flash->is_boolean() && !flash->get<bool>());
}

ToolContext toolContext(const HostEnvironment& env) {
    // Made once, on the first call, even if env brings its own runner, and kept until the program
    // ends, so a context can go on using it after this function returns.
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

namespace {

// The first bytes of a file, as the system reads them to decide how to start
// it; "" when it cannot be read.
std::string fileHead(const std::string& path, std::size_t size) {
    std::string head(size, '\0');
    // O_NONBLOCK keeps the open from waiting for a writer if the path names a pipe by now;
    // O_CLOEXEC keeps the descriptor out of started programs.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, head.data(), size);
    ::close(fd);
    // Cuts off the zero filling after a short read, and gives "" after a failed one, so filler is
    // not taken for file content.
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return head;
}

// What a program file says it is made for: word size, byte order, processor.
struct ElfKind {
    unsigned char wordSize = 0;
    unsigned char byteOrder = 0;
    unsigned machine = 0;
    unsigned type = 0;
    // The type is left out: a fixed-address program (2) and a position-independent one (3) can run
    // on the same machine.
    bool operator==(const ElfKind& o) const {
        return wordSize == o.wordSize && byteOrder == o.byteOrder && machine == o.machine;
    }
};

std::optional<ElfKind> elfKind(std::string_view head) {
    // The fields read below end at byte 19, hence the minimum of 20. The magic is split into two
    // literals because a hex escape swallows every hex digit after it, including the E of "ELF".
    if (head.size() < 20 || head.substr(0, 4) !=
                                "\x7f"
                                "ELF")
        return std::nullopt;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(head[at]); };
    ElfKind kind{byte(4), byte(5), 0, 0};
    const auto half = [&](std::size_t at) {
        // The file's own byte order decides: the bytes 3E 00 give 62 in a little-endian file, as
        // 00 3E do in a big-endian one.
        return kind.byteOrder == 2 ? (byte(at) << 8) | byte(at + 1)
                                   : byte(at) | (byte(at + 1) << 8);
    };
    kind.type = half(16);
    kind.machine = half(18);
    return kind;
}

// The kind of the host's own program: what this computer runs. Unknown when
// the system does not show it, and then any program file is let through.
const std::optional<ElfKind>& ownKind() {
    // Read only once; a failed read is remembered too, so an unknown kind stays unknown while the
    // process runs.
    static const std::optional<ElfKind> own = elfKind(fileHead("/proc/self/exe", 64));
    return own;
}

// The regular-file test is needed beside access, because on a folder the execute permission means
// that it may be entered.
bool startable(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The interpreter a "#!" line names; "" when the line names none.
std::string interpreterOf(std::string_view head) {
    // The caller must have seen "#!" already, as substr throws on a text shorter than two bytes.
    // From "#! /usr/bin/env python3" the result is "/usr/bin/env"; the argument is dropped and not
    // checked.
    std::string_view line = head.substr(2);
    line = line.substr(0, line.find('\n'));
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    line.remove_prefix(first);
    return std::string(line.substr(0, line.find_first_of(" \t\r")));
}

}  // namespace

std::optional<nlohmann::json> toolProblem(const char* tool, const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto problem = [&](const char* reason) {
        return nlohmann::json{{"tool", tool}, {"path", validUtf8(path)}, {"reason", reason}};
    };
    struct stat st {};
    // c_str() ends at the first zero byte, so without the search a path containing one would be
    // judged by its shortened name. A link whose target is gone also fails stat and counts as
    // missing.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0)
        return problem("missing");
    if (!S_ISREG(st.st_mode)) return problem("notAFile");
    if (::access(path.c_str(), X_OK) != 0) return problem("notExecutable");
    // the system starts a program file or a script that names its interpreter;
    // a file that cannot be read is left to the start to judge
    const std::string head = fileHead(path, 256);
    // An empty head alone is ambiguous: a readable file of zero bytes goes on and ends as
    // "notAProgram", while an unreadable one is let through.
    if (::access(path.c_str(), R_OK) != 0 && head.empty()) return std::nullopt;
    if (const auto kind = elfKind(head)) {
        constexpr unsigned kExecutable = 2, kShared = 3;
        // Object files and core dumps start with the same magic, so the type has to be looked at;
        // position-independent programs are marked as shared.
        if (kind->type != kExecutable && kind->type != kShared) return problem("notAProgram");
        if (ownKind() && !(*kind == *ownKind())) return problem("otherMachine");
        return std::nullopt;
    }
    if (!head.starts_with("#!")) return problem("notAProgram");
    const std::string interpreter = interpreterOf(head);
    if (interpreter.empty()) return problem("notAProgram");
    struct stat ist {};
    if (startable(interpreter, ist)) return std::nullopt;
    // A second stat splits the single "no" of startable into its two causes; a folder or a file
    // without execute permission gives the latter.
    nlohmann::json out = problem(::stat(interpreter.c_str(), &ist) != 0 ? "interpreterMissing"
                                                                        : "interpreterNotAProgram");
    out["interpreter"] = validUtf8(interpreter);
    return out;
}

namespace {

std::string toolProblemSentence(const nlohmann::json& problem) {
    const std::string tool = problem.value("tool", "");
    const std::string path = problem.value("path", "");
    const std::string reason = problem.value("reason", "");
    const std::string interpreter = problem.value("interpreter", "");
    if (reason == "missing")
        return tool + " was not found: there is no file " + path +
               ". Choose the program again in Settings.";
    if (reason == "notAFile")
        return tool + " cannot be started: " + path +
               " is a folder or a device, not a program. Choose the program in Settings.";
    if (reason == "notAProgram")
        return tool + " cannot be started: " + path +
               " is neither a program nor a script that names its interpreter. Choose the "
               "program itself in Settings.";
    if (reason == "otherMachine")
        return tool + " cannot be started: " + path +
               " is a program for another kind of computer. Choose the program made for this "
               "one in Settings.";
    if (reason == "interpreterMissing")
        return tool + " cannot be started: the script " + path + " is run by " + interpreter +
               ", which is not there. Install it or choose another program in Settings.";
    if (reason == "interpreterNotAProgram")
        return tool + " cannot be started: the script " + path + " is run by " + interpreter +
               ", which is not a program. Choose another program in Settings.";
    if (reason == "startFailed")
        return tool + " could not be started: " + path + " (" + problem.value("detail", "") + ").";
    // Serves "notExecutable" and any reason not matched above, so a new reason in toolProblem
    // needs its own branch here.
    return tool + " cannot be started: " + path +
           " is not executable. Make it executable or choose another program in Settings.";
}

}  // namespace

std::string toolProblemText(const nlohmann::json& problem) {
    std::string text = toolProblemSentence(problem);
    if (problem.value("tool", "") == "c1541")
        text += " (c1541 is taken from the folder of the VICE chosen in Settings.)";
    return text;
}

nlohmann::json toolFailure(const nlohmann::json& problem) {
    return {{"ok", false}, {"error", toolProblemText(problem)}, {"toolProblem", problem}};
}

std::optional<nlohmann::json> exomizerProblemAnswer(const std::string& path) {
    auto problem = toolProblem("Exomizer", path);
    if (!problem) return std::nullopt;
    nlohmann::json answer = toolFailure(*problem);
    // Only the sentence is replaced; the record under toolProblem still carries the reason.
    if ((*problem)["reason"] == "missing")
        answer["error"] = "Exomizer executable not found: " + validUtf8(path);
    return answer;
}

// The error number must be saved right after the failed start: the check below makes system calls
// of its own, which can overwrite errno.
nlohmann::json startFailure(const char* tool, const std::string& path, int errnum) {
    // the file may have changed since it was checked: what it is now says why
    if (auto problem = toolProblem(tool, path)) return toolFailure(*problem);
    return toolFailure({{"tool", tool},
                        {"path", validUtf8(path)},
                        {"reason", "startFailed"},
                        {"detail", osErrorText(errnum)}});
}

}  // namespace quorvel
