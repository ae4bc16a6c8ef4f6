// The Orvane manual's example programs are what a reader types in first: the
// compiler's front end must take every one of them without a message.
#ifdef QUORVEL_HAS_ORVANE

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "bridge_test_support.h"
#include "orvane/front_end.hpp"

namespace quorvel {
namespace orvane_manual_test {

struct Example {
    int line = 0;  // where the program starts in the manual's source
    std::string text;
};

std::vector<Example> manualExamples() {
    const std::string source = testing::readFile(std::filesystem::path(QUORVEL_SOURCE_DIR) /
                                                 "docs/manual/orvane-manual.ms");
    std::vector<Example> examples;
    std::istringstream in(source);
    std::string line;
    std::optional<Example> current;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line == ".EX") {
            current = Example{number + 1, ""};
        } else if (line == ".EE" && current) {
            examples.push_back(*current);
            current.reset();
        } else if (current) {
            current->text += line + "\n";
        }
    }
    return examples;
}

TEST(OrvaneManual, EveryExampleProgramParses) {
    const auto examples = manualExamples();
    ASSERT_GE(examples.size(), 10u);
    for (const Example& e : examples) {
        const auto result = orvane::parse_program(e.text);
        std::string messages;
        for (const auto& m : result.messages) messages += orvane::to_text(m) + "\n";
        EXPECT_TRUE(result.messages.empty()) << "example at line " << e.line << ":\n" << messages;
        EXPECT_FALSE(result.statements.empty()) << "example at line " << e.line;
    }
}

// The numbers the chapters show in running text, such as $C000, are written as a reader
// would type them into a program.
TEST(OrvaneManual, NumbersInTheTextAreNumbersTheCompilerReads) {
    const std::string source = testing::readFile(std::filesystem::path(QUORVEL_SOURCE_DIR) /
                                                 "docs/manual/orvane-manual.ms");
    const std::regex code(R"(\\f\[CR\]([^\\]*)\\fP)");
    const std::regex number(R"([$%]?[0-9][0-9A-Fa-f]*|[$%][0-9A-Fa-f]+)");
    int numbers = 0;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), code);
         it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1];
        if (!std::regex_match(text, number)) continue;
        ++numbers;
        const auto result = orvane::parse_program("poke " + text + ", 0\n");
        std::string messages;
        for (const auto& m : result.messages) messages += orvane::to_text(m) + "\n";
        EXPECT_TRUE(result.messages.empty()) << text << ":\n" << messages;
    }
    EXPECT_GE(numbers, 1);
}

}  // namespace orvane_manual_test
}  // namespace quorvel

#endif
