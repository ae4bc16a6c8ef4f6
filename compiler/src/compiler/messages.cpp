#include "messages.hpp"

#include <cstdio>

#include "orvane/message.hpp"

namespace orvane::msg {

std::string format(std::string_view pattern, std::initializer_list<Arg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '{') {
            out.push_back(pattern[i++]);
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        const std::string_view spec = pattern.substr(i + 1, close - i - 1);
        i = close + 1;
        if (next == args.end()) continue;
        const Arg& arg = *next++;
        if (const auto* text = std::get_if<std::string_view>(&arg)) {
            out.append(*text);
            continue;
        }
        const std::int64_t value = std::get<std::int64_t>(arg);
        if (spec == ":02X" || spec == ":04X") {
            char buf[32];
            std::snprintf(buf, sizeof buf, spec == ":02X" ? "%02llX" : "%04llX",
                          static_cast<unsigned long long>(value));
            out.append(buf);
        } else {
            out.append(std::to_string(value));
        }
    }
    return out;
}

}  // namespace orvane::msg

namespace orvane {

std::string to_text(const Message& message) {
    if (!message.line) return message.text;
    return msg::format(msg::kAtLine, {std::int64_t{*message.line}, message.text});
}

std::vector<std::string> to_texts(const std::vector<Message>& messages) {
    std::vector<std::string> out;
    out.reserve(messages.size());
    for (const Message& m : messages) out.push_back(to_text(m));
    return out;
}

}  // namespace orvane
