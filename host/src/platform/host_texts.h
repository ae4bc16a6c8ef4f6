#pragma once
// The texts of host errors as the page shows them. Every text that goes into
// an answer is valid UTF-8: file names and program output may hold any bytes,
// and the JSON writer refuses invalid ones.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvel {

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// The system's text of an error followed by " (os error N)".
std::string osErrorText(int errnum);
std::string osErrorText(const std::error_code& error);

// A text in double quotes, with quotes, backslashes and control characters
// escaped: how paths and arguments appear inside error texts.
std::string quotedText(std::string_view text);

// ["sfx", "sys", "-x1"]: the arguments of a command line, each quoted.
std::string argumentListText(const std::vector<std::string>& args);

// "Some(2)" for an exit code, "None" for a program ended by a signal.
std::string exitStatusText(std::optional<int> exitCode);

}  // namespace quorvel
