#pragma once
// The Orvane compiler's command body, callable without the command channel.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quorvel {

// The compile command's answer for one source text. Never throws: a failure inside the
// compiler is answered as a response whose one message says so.
nlohmann::json compileOrvane(const std::string& source,
                             const std::optional<std::string>& sourcePath, bool explicitTypes);

}  // namespace quorvel
