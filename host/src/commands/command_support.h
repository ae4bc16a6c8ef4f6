#pragma once
// What the build and run command families share: the configuration's text
// settings, the tool context of the work folder, the default file names and
// the failure answer.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "commands/exomizer.h"

namespace quorvel {

inline constexpr const char* kExomizerNotSetText = "Exomizer is not set. Choose it in Settings.";

// The text at `key` of the configuration, or "" when it is not a text.
std::string configText(const nlohmann::json& config, const char* key);

// The start folder of the file dialogs: the configuration's workingFolder
// without surrounding white space ("" when none; not checked for existence).
std::string workingFolder(const nlohmann::json& config);

// The text at `key` without surrounding white space ("" when it is not a text).
std::string trimmedConfigText(const nlohmann::json& config, const char* key);

// `text` without surrounding white space.
std::string trimmedText(std::string_view text);

// The start folder of a dialog that takes one from the page: `asked` trimmed
// when it names an existing folder, else `fallback` as it stands.
std::string askedOrFallbackFolder(std::string_view asked, std::string fallback);

// Exomizer's border flash: on unless uiSettings.exomizerBorderFlash is false.
bool exomizerBorderFlash(const nlohmann::json& config);

// The work folder, process runner, clock and time limit of the host.
ToolContext toolContext(const HostEnvironment& env);

// `prefix`, the host clock's milliseconds and `extension`: "program-1700000000123.prg".
std::string timestampedName(const char* prefix, const char* extension, const HostEnvironment& env);

// {"ok": false, "error": text} with the text made valid UTF-8.
nlohmann::json failedAnswer(const std::string& text);

// Why the program a tool path names cannot be started: {"tool", "path",
// "reason"} with the reason "missing" (nothing there), "notAFile" (a folder or
// a device), "notExecutable" (no permission to run it), "notAProgram" (neither
// a program file nor a script with a "#!" line), "otherMachine" (a program
// file for another processor or word size), "interpreterMissing" or
// "interpreterNotAProgram" (a script whose "#!" names a file that is not there
// or cannot run; the record then names it as "interpreter"). Nothing when it
// can be started; an empty path is "not set", which the callers tell on their own.
std::optional<nlohmann::json> toolProblem(const char* tool, const std::string& path);

// The text of a tool problem, naming the tool, the file and why.
std::string toolProblemText(const nlohmann::json& problem);

// The failure answer of a tool problem: its text as `error`, and the problem
// itself as `toolProblem` for the page to say it in the user's language.
nlohmann::json toolFailure(const nlohmann::json& problem);

// The failure answer when the exomizer at `path` cannot be started (one that
// is not there keeps its own text); nothing when it can.
std::optional<nlohmann::json> exomizerProblemAnswer(const std::string& path);

// The failure answer of a start the system refused with `errnum`: the tool's
// problem as found now, else the reason "startFailed" with the system's text
// as "detail".
nlohmann::json startFailure(const char* tool, const std::string& path, int errnum);

}  // namespace quorvel
