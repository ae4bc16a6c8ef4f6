// Debugging aid for the compiler's developers: prints the tokens, statements, statement
// lines and messages of an Orvane source file (or standard input).
//   orvane_dump [--explicit] [file.nq]
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "lexer.hpp"
#include "orvane/front_end.hpp"

// Exits with 1 only when the named file cannot be opened; messages about the program are part of
// the output and leave the exit code at 0.
int main(int argc, char** argv) {
    bool explicit_types = false;
    std::optional<std::filesystem::path> path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--explicit") {
            explicit_types = true;
        } else {
            // Any argument other than the flag is taken as the path, and the last one wins.
            path = a;
        }
    }
    std::string source;
    if (path) {
        // Binary mode hands the bytes, line ends included, to the lexer as they are stored.
        std::ifstream in(*path, std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << path->string() << '\n';
            return 1;
        }
        source.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        source.assign(std::istreambuf_iterator<char>(std::cin), {});
    }
    std::cout << "tokens:\n";
    // This lexer pass serves only the printout; parse_program below starts again from the source
    // text.
    for (const auto& t : orvane::Lexer::from_utf8(source).tokenize()) {
        std::cout << "  " << orvane::token_debug(t) << '\n';
    }
    orvane::FrontEndOptions options;
    options.explicit_types = explicit_types;
    // Stays empty when the program came from standard input, which has no location of its own.
    options.source_path = path;
    const auto result = orvane::parse_program(source, options);
    std::cout << "statements:\n";
    for (const auto& s : result.statements) {
        std::cout << "  " << s.line << ": " << orvane::debug_string(s) << '\n';
    }
    std::cout << "statement lines:";
    for (auto l : result.stmt_lines) std::cout << ' ' << l;
    std::cout << "\nmessages:\n";
    for (const auto& m : result.messages) std::cout << "  " << orvane::to_text(m) << '\n';
    return 0;
}
