// A message of the compiler: its text, and the source line it names when it names one. The
// line travels beside the text; a reader that prints messages writes it with to_text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct Message {
    std::optional<std::uint32_t> line;
    std::string text;

    bool operator==(const Message&) const = default;
};

// A message as printed: "line N: text", or the text alone when it names no line.
std::string to_text(const Message& message);
std::vector<std::string> to_texts(const std::vector<Message>& messages);

}  // namespace orvane
