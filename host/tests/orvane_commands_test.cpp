// The compile command through the command channel: the whole answer of an empty program, the
// paths and flags it takes, errors inside the answer, and a compiler that fails.
#include "commands/orvane_commands.h"

#include <gtest/gtest.h>

#include "bridge/json_text.h"
#include "bridge_test_support.h"

namespace quorvel {
namespace orvane_commands_test {

using nlohmann::json;
using testing::Host;

// The answer is checked twice: parsed, for its values, and as raw text, for its key order. The
// parsed form can't show the order, because nlohmann::json sorts object keys itself while reading.
TEST(CompileOrvane, AnswersTheWholeResponseOfAnEmptyProgram) {
    Host host;
    const std::string envelope = host.start("compile_orvane", R"({"source":""})").wait();
    const json answer = json::parse(envelope);
    ASSERT_TRUE(answer.contains("ok")) << envelope;
    const json& r = answer["ok"];
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["errors"], json::array());
    // The last two bytes, 216 and 96, are the map's codeBytes, which leaves 14 bytes ahead of the
    // code. The next test counts on the same 14.
    EXPECT_EQ(r["prg"], json({1, 8, 11, 8, 10, 0, 158, 50, 48, 54, 49, 0, 0, 0, 216, 96}));
    // The whole map is compared, so an added or dropped key fails here. Tables with no entries are
    // empty lists and unused internal addresses are null; neither is left out.
    EXPECT_EQ(r["map"], json({{"loadAddress", 2061},
                              {"codeSize", 2},
                              {"variables", json::array()},
                              {"subroutines", json::array()},
                              {"labels", json::array()},
                              {"arrays", json::array()},
                              {"internal",
                               {{"plotZp", nullptr},
                                {"lineZp", nullptr},
                                {"rectZp", nullptr},
                                {"dataZp", nullptr},
                                {"sinTableAddress", nullptr}}},
                              {"codeBytes", {216, 96}}}));
    // $080d is 2061, the map's loadAddress, and $080f is 2061 + 2, so program_end lies one past
    // the last code byte.
    EXPECT_EQ(r["debug"]["sym"], ".label program_end = $080f\n.label program_start = $080d\n");
    EXPECT_EQ(r["debug"]["vs"], "al C:080f .program_end\nal C:080d .program_start\n");
    // No sourcePath was sent, so the debug text falls back to the name program.nq, while the
    // assembly listing has no source line at all.
    EXPECT_NE(r["debug"]["dbg"].get<std::string>().find("    0,program.nq\n"), std::string::npos);
    EXPECT_EQ(r["asm"].get<std::string>().find("; Source:"), std::string::npos);
    // The keys come out in byte order, also inside the map.
    EXPECT_EQ(envelope.find("{\"ok\":{\"asm\":"), 0u) << envelope;
    // This run of text covers the map from its first key to its last and then ok and prg, so it
    // pins the order inside the map and the order of the keys that follow it.
    EXPECT_NE(
        envelope.find("\"map\":{\"arrays\":[],\"codeBytes\":[216,96],\"codeSize\":2,\"internal\":"
                      "{\"dataZp\":null,\"lineZp\":null,\"plotZp\":null,\"rectZp\":null,"
                      "\"sinTableAddress\":null},\"labels\":[],\"loadAddress\":2061,"
                      "\"subroutines\":[],\"variables\":[]},\"ok\":true,\"prg\":["),
        std::string::npos)
        << envelope;
}

TEST(CompileOrvane, MapEntriesPathsAndFlags) {
    Host host;
    // The \n pairs stay as written in the raw strings and become line breaks only when the JSON is
    // read. The two literals join into one argument text.
    const json r = host.call(
        "compile_orvane",
        R"({"source":"var n = 3\nvar w: word = 1\nvar g = array(4)\nlabel top\n)"
        R"(data 1\npoke 49152, sin(n)\n","sourcePath":"dir/game.nq","explicit":false})")["ok"];
    EXPECT_EQ(r["ok"], true) << r["errors"];
    // The array g is missing from this list because arrays have a list of their own, with a size
    // in place of a type.
    EXPECT_EQ(r["map"]["variables"], json({{{"address", 4}, {"name", "n"}, {"type", "int"}},
                                           {{"address", 6}, {"name", "w"}, {"type", "word"}}}));
    EXPECT_EQ(r["map"]["arrays"], json({{{"address", 0xC000}, {"name", "g"}, {"size", 4}}}));
    ASSERT_EQ(r["map"]["labels"].size(), 1u);
    EXPECT_EQ(r["map"]["labels"][0]["name"], "top");
    // Both internal addresses checked here are null for the empty program; this source has a data
    // line and a sin call.
    EXPECT_EQ(r["map"]["internal"]["dataZp"], 2);
    EXPECT_TRUE(r["map"]["internal"]["sinTableAddress"].is_number());
    const auto& prg = r["prg"];
    const auto& code = r["map"]["codeBytes"];
    // The sizes must agree before std::equal runs, since it walks prg for as many bytes as code
    // has and would read past the end of a shorter one.
    ASSERT_EQ(prg.size(), code.size() + 14);
    EXPECT_TRUE(std::equal(code.begin(), code.end(), prg.begin() + 14));
    EXPECT_EQ(r["map"]["codeSize"], code.size());
    EXPECT_NE(r["asm"].get<std::string>().find("; Source: dir/game.nq\n"), std::string::npos);
    EXPECT_NE(r["debug"]["dbg"].get<std::string>().find("    0,dir/game.nq\n"), std::string::npos);

    // Explicit typing is the parser's: an untyped var is refused only with the flag on.
    const json relaxed =
        host.call("compile_orvane", R"({"source":"var x = 1\n","sourcePath":""})")["ok"];
    EXPECT_EQ(relaxed["ok"], true);
    // An empty sourcePath counts as none, so the fallback name appears again.
    EXPECT_NE(relaxed["debug"]["dbg"].get<std::string>().find("    0,program.nq\n"),
              std::string::npos);
    const json strict =
        host.call("compile_orvane", R"({"source":"var x = 1\n","explicit":true})")["ok"];
    EXPECT_EQ(strict["ok"], false);
    // Stops the test on an empty list, because indexing a const json array past its end is
    // undefined.
    ASSERT_GE(strict["errors"].size(), 1u);
    EXPECT_EQ(strict["errors"][0]["line"], 1);
    // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
    // rest of the message free.
    EXPECT_EQ(strict["errors"][0]["text"].get<std::string>().rfind("'explicit' mode", 0), 0u);
}

TEST(CompileOrvane, ErrorsAreInsideACompleteAnswer) {
    Host host;
    // The first line is valid and the second jumps to a label that doesn't exist. The message
    // gives the label in capitals although the source has it in small letters.
    const json r =
        host.call("compile_orvane", R"({"source":"poke 1, 2\nasm { jmp nowhere }\n"})")["ok"];
    EXPECT_EQ(r["ok"], false);
    // each message is its line and its text; one naming no line has a null line
    EXPECT_EQ(r["errors"], json::parse(R"([{"line":2,"text":"asm: undefined label 'NOWHERE'"}])"));
    const json unread =
        host.call("compile_orvane", R"({"source":"incbin \"none.bin\", $c000\n"})")["ok"];
    ASSERT_EQ(unread["errors"].size(), 1u);
    EXPECT_EQ(unread["errors"][0]["line"], nullptr);
    EXPECT_EQ(unread["errors"][0]["text"].get<std::string>().rfind("incbin: cannot read", 0), 0u);
    for (const char* key : {"asm", "debug", "map", "prg"}) EXPECT_TRUE(r.contains(key)) << key;
    // The empty program takes 16 bytes, so a longer prg shows that code was still produced
    // although the answer holds an error.
    EXPECT_GT(r["prg"].size(), 16u);
    // A call without its source is the dispatcher's argument error.
    const json missing = host.call("compile_orvane", R"({"sourcePath":"x.nq"})");
    ASSERT_TRUE(missing.contains("err"));
    EXPECT_NE(missing["err"].get<std::string>().find("missing required key `source`"),
              std::string::npos);
}

// Calls compileOrvane directly, so an exception would reach the test instead of being handled by
// the command channel.
TEST(CompileOrvane, NeverThrows) {
    // Text that no program is made of still gets a full answer.
    std::string junk;
    // The length 13 is given because the text holds a NUL; without it the string would end after
    // the first four bytes. The loop builds 26000 bytes.
    for (int i = 0; i < 2000; ++i) junk += std::string("(((\xFF\0\"asm {\n}", 13);
    const json r = compileOrvane(junk, std::string("\xFF/\n.nq"), true);
    EXPECT_EQ(r["ok"], false);
    for (const char* key : {"asm", "debug", "errors", "map", "ok", "prg"})
        EXPECT_TRUE(r.contains(key)) << key;
    // The source and the path both hold the byte 0xFF, which is not valid UTF-8, so any of it
    // echoed in a message must not make the conversion to text throw.
    EXPECT_NO_THROW(toJsonText(r));
}

}  // namespace orvane_commands_test
}  // namespace quorvel
