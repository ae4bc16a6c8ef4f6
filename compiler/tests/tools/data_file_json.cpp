// Test aid: prints as one JSON line what the front end makes of a data file, read
// as `map load "FILE"` or `koala load "FILE"`: the statement's fields, or the
// messages when no statement comes out.
//   orvane_data_file_json map|koala FILE
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>

#include "orvane/front_end.hpp"

namespace {

// Builds a JSON string literal from raw bytes. The loop variable is unsigned on purpose: with a
// signed char, UTF-8 bytes from 0x80 up would be negative and fall into the control-character
// branch, whereas here they pass through unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Works for any container with size() and indexing. The cast makes byte-sized elements go through
// the integer overload of to_string, and an empty container gives "[]".
template <typename Range>
std::string numbers(const Range& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(static_cast<unsigned>(values[i]));
    }
    return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists.
    if (argc != 3 || (std::string(argv[1]) != "map" && std::string(argv[1]) != "koala")) {
        std::cerr << "usage: orvane_data_file_json map|koala FILE\n";
        return 2;
    }
    const std::string kind = argv[1];
    // The file is not opened here: a one-line program naming it goes through the normal front end,
    // so its checks and messages are the ones reported.
    const std::string source = kind + " load " + quoted(argv[2]) + "\n";
    const auto result = orvane::parse_program(source, orvane::FrontEndOptions{});
    std::ostringstream out;
    out << "{";
    bool found = false;
    for (const auto& s : result.statements) {
        if (const auto* map = s.as<orvane::st::MapLoad>()) {
            // Converting to unsigned keeps a byte-sized field from being streamed as a character.
            // Each branch ends with a comma because the messages array always follows.
            out << "\"statement\":\"map load\",\"width\":" << unsigned{map->width}
                << ",\"height\":" << unsigned{map->height} << ",\"flags\":" << unsigned{map->flags}
                << ",\"bg\":" << numbers(map->bg) << ",\"chars\":" << numbers(map->chars)
                << ",\"colors\":" << (map->colors ? numbers(*map->colors) : "null") << ",";
            found = true;
        } else if (const auto* pic = s.as<orvane::st::KoalaLoad>()) {
            out << "\"statement\":\"koala load\",\"bitmap\":" << numbers(pic->bitmap)
                << ",\"screen\":" << numbers(pic->screen) << ",\"colors\":" << numbers(pic->colors)
                << ",\"background\":" << unsigned{pic->background} << ",";
            found = true;
        }
    }
    // Keeps the "statement" key present when parsing produced neither kind of load; the messages
    // then say why.
    if (!found) out << "\"statement\":null,";
    out << "\"messages\":[";
    for (std::size_t i = 0; i < result.messages.size(); ++i) {
        if (i) out << ',';
        out << quoted(orvane::to_text(result.messages[i]));
    }
    out << "]}\n";
    std::cout << out.str();
    return 0;
}
