/*
 * Runs the lexer and then the parser over a source text and gathers statements, their lines,
 * included files and messages into one result.
 */
#include "orvane/front_end.hpp"

#include "lexer.hpp"
#include "parser.hpp"

namespace orvane {

FrontEndResult parse_program(std::string_view source_utf8, const FrontEndOptions& options) {
    Lexer lexer = Lexer::from_utf8(source_utf8);
    std::vector<Token> tokens = lexer.tokenize();
    // A bare file name such as "game.bas" has no parent path, so the parser is then built without
    // a base folder.
    const bool has_folder = options.source_path && options.source_path->has_parent_path();
    Parser parser =
        has_folder ? Parser::new_with_base(std::move(tokens), options.source_path->parent_path())
                   : Parser(std::move(tokens));
    parser.set_file_access(options.files);
    if (options.source_path) parser.set_source_path(*options.source_path);
    parser.set_explicit(options.explicit_types);

    FrontEndResult result;
    result.statements = parser.parse();
    result.stmt_lines = std::move(parser.stmt_lines);
    result.included_files = parser.included_files();
    // Messages are grouped by stage, the lexer's first, not sorted by line.
    result.messages = std::move(lexer.errors);
    result.messages.insert(result.messages.end(), std::make_move_iterator(parser.errors.begin()),
                           std::make_move_iterator(parser.errors.end()));
    return result;
}

}  // namespace orvane
