#include "commands/exomizer.h"

#include <cstdio>

#include "commands/command_support.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

std::string hexAddress(std::uint64_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%04llX", static_cast<unsigned long long>(value));
    return buf;
}

}  // namespace

std::uint32_t readDecompressAddress(const std::optional<std::string>& text) {
    constexpr std::uint32_t kDefault = 0x2000;
    if (!text) return kDefault;
    std::string_view s = *text;
    while (!s.empty() && s.front() == '$') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.size() > 8) return kDefault;
    std::uint32_t value = 0;
    for (const char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return kDefault;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::vector<std::string> exomizerArguments(const CrunchRequest& request,
                                           const std::filesystem::path& inputPath,
                                           const std::filesystem::path& outputPath) {
    if (request.mode == CrunchMode::Sfx) {
        return {"sfx",
                "sys",
                request.borderFlash ? "-x1" : "-n",
                "-o",
                outputPath.string(),
                inputPath.string()};
    }
    const std::uint32_t declared = readDecompressAddress(request.decompressAddress);
    // the data is declared two bytes above the address, as it has always been
    const std::uint64_t at = std::min<std::uint64_t>(std::uint64_t(declared) + 2, 0xFFFFFFFFu);
    return {"mem",
            "-l",
            "$" + request.targetAddress.value_or("C000"),
            "-o",
            outputPath.string(),
            inputPath.string() + "," + hexAddress(at)};
}

CrunchResult crunchWithExomizer(const CrunchRequest& request, const ToolContext& tools) {
    CrunchResult result;
    const WorkFolder& folder = tools.folder;
    if (auto error = folder.prepare()) {
        result.error = *error;
        return result;
    }
    result.inputPath = folder.file(request.inputName, request.fallbackName);
    if (const auto ec = folder.write(
            result.inputPath,
            {reinterpret_cast<const char*>(request.bytes.data()), request.bytes.size()})) {
        result.error = "write " + quotedText(result.inputPath.native()) + ": " + osErrorText(ec);
        return result;
    }
    const bool sfx = request.mode == CrunchMode::Sfx;
    result.outputPath = folder.path() / ((sfx ? "exomizer-sfx-" : "exomizer-raw-") +
                                         std::to_string(tools.nowMs()) + (sfx ? ".prg" : ".exo"));
    std::error_code ec;
    if (request.exomizerPath.empty() || !std::filesystem::exists(request.exomizerPath, ec)) {
        result.error = "Exomizer executable not found: " + validUtf8(request.exomizerPath);
        return result;
    }
    const auto args = exomizerArguments(request, result.inputPath, result.outputPath);
    // exomizer writes to the output name; nothing planted there may redirect it
    folder.clear(result.outputPath);
    const ProcessResult run = tools.processes.run({request.exomizerPath, args, tools.timeLimit});
    if (!run.started()) {
        result.error = "spawn " + validUtf8(request.exomizerPath) + ": " +
                       osErrorText(run.spawnError) + " (args: " + argumentListText(args) + ")";
        return result;
    }
    if (!run.succeeded()) {
        std::string text = trimmedText(validUtf8(run.err));
        if (text.empty()) text = trimmedText(validUtf8(run.out));
        if (text.empty()) text = "Exomizer exit " + exitStatusText(run.exitCode);
        result.error = text;
        return result;
    }
    std::string packed;
    if (const auto readError = folder.read(result.outputPath, packed)) {
        result.error =
            "read " + quotedText(result.outputPath.native()) + ": " + osErrorText(readError);
        return result;
    }
    result.packed.assign(packed.begin(), packed.end());
    return result;
}

}  // namespace quorvel
