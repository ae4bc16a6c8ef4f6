// The Orvane front end as one call: source text in, statements, statement lines and messages
// out. The compile entry hands the statements and lines on to the code generator.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/file_access.hpp"
#include "orvane/message.hpp"
#include "orvane/syntax_tree.hpp"

namespace orvane {

struct FrontEndOptions {
    bool explicit_types = false;                       // 'explicit' mode: var needs a type
    std::optional<std::filesystem::path> source_path;  // relative file names resolve beside it
    const FileAccess* files = nullptr;                 // null: the disk
};

struct FrontEndResult {
    Body statements;
    std::vector<Line> stmt_lines;             // source line of every statement, in parse order
    std::vector<Message> messages;            // the lexer's, then the parser's
    std::vector<std::string> included_files;  // file 1, 2, ... of the statements
};

FrontEndResult parse_program(std::string_view source_utf8, const FrontEndOptions& options = {});

}  // namespace orvane
