#pragma once
// JSON text in and out of the command channel.

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// Members named more than once, as (JSON pointer of the object, member name).
// The value read keeps only the last of such members, so they are noted while
// the text is read.
using DuplicateMembers = std::set<std::pair<std::string, std::string>>;

// Objects and lists nested deeper than this are refused wherever JSON text
// comes in (page messages, config.json), so that no value read from outside
// can exhaust the stack of the code that walks it.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses `text`; on a syntax error, a number out of range or nesting beyond
// `maxDepth` returns false and leaves the reason in `error` and the JSON
// pointer of the value being read in `where` ("" at the top).
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error,
               DuplicateMembers* duplicates = nullptr, std::string* where = nullptr,
               std::size_t maxDepth = kMaxJsonDepth);

// Compact JSON text with object keys in ascending byte order. Text that is not
// valid UTF-8 is written with replacement characters instead of failing.
std::string toJsonText(const nlohmann::json& value);

// The configuration file's layout: two-space indentation, one member per line,
// keys in ascending byte order, no line break at the end.
std::string toIndentedJsonText(const nlohmann::json& value);

// Short description of a value for error texts: `integer 256`, `string "abc"`.
std::string describeJson(const nlohmann::json& value);

// Appends one step to a JSON pointer.
std::string pointerChild(const std::string& pointer, std::string_view key);

}  // namespace quorvel
