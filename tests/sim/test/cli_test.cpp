// The command-line front end the page tests use: JSON out, clear messages for bad input.
#include <nlohmann/json.hpp>

#include "support.h"

using nlohmann::json;

namespace {

// Holds one call of the program. j stays null unless the output starts with a brace, and is a
// discarded value if the text then fails to parse, so tests check is_object() before they read
// fields.
struct CliRun {
    int status;
    std::string out;
    json j;
};

// The arguments go through a shell as they are. Those with a dollar sign or a brace need their own
// single quotes, or the shell would change them.
CliRun cli(const std::string& args) {
    simtest::Output o = simtest::shell(std::string(C64SIM_PATH) + " " + args);
    CliRun r{o.status, o.out, json()};
    if (!o.out.empty() && o.out[0] == '{') r.j = json::parse(o.out, nullptr, false);
    return r;
}

}  // namespace

TEST(Cli, RunPrintsTheResultAsJson) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    simtest::TempDir dir;
    std::vector<uint8_t> prg = simtest::tass(simtest::basicProgram(R"(
-       jsr $ffe4
        beq -
        jsr $ffd2
        lda #2
        sta $d020
        lda #$11
        sta $d404
        rts
)"));
    simtest::writeFile(dir.file("p.prg"), std::string(prg.begin(), prg.end()));
    // The same arguments with the PRG ahead of the command must be refused; the next call puts
    // them in the right order.
    CliRun r = cli(dir.file("p.prg") + " run --keys x --screen --dump-ram '$0400-$0401'");
    EXPECT_EQ(r.status, 2) << "the command comes first";
    r = cli("run " + dir.file("p.prg") + " --keys x --screen --dump-ram '$0400-$0401'");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(r.j.is_object()) << r.out;
    EXPECT_EQ(r.j["exit"], "returned");
    EXPECT_EQ(r.j["screen"][0], "X");
    EXPECT_EQ(r.j["transcript"], "X");
    EXPECT_EQ(r.j["vic"][0x20], 2);
    EXPECT_EQ(r.j["ram"][0]["start"], 0x400);
    // $18 is 24, the screen code of X, which $FFD2 put in the first cell. The $20 after it is the
    // blank beside it.
    EXPECT_EQ(r.j["ram"][0]["bytes"], json::array({0x18, 0x20}));
    // In a log entry, index 1 is the register and index 2 the value, so this is the write of $11
    // to $D404.
    EXPECT_EQ(r.j["sidLog"][0][1], 4);
    EXPECT_EQ(r.j["sidLog"][0][2], 0x11);
    EXPECT_EQ(r.j["sys"], 2061);
}

TEST(Cli, ScriptAndDiskFiles) {
    REQUIRE_TOOL(TASS64_PATH, "64tass");
    simtest::TempDir dir;
    // Waits for fire on joystick 2, then loads "IN" and saves it again as "OUT".
    std::vector<uint8_t> prg = simtest::tass(simtest::basicProgram(R"(
-       lda $dc00
        and #$10
        bne -
        lda #2
        ldx #<inname
        ldy #>inname
        jsr $ffbd
        lda #1
        ldx #8
        ldy #1
        jsr $ffba
        lda #0
        jsr $ffd5
        bcs fail
        lda #3
        ldx #<outname
        ldy #>outname
        jsr $ffbd
        lda #$00
        sta $fb
        lda #$c0
        sta $fc
        lda #$fb
        ldx #$02
        ldy #$c0
        jsr $ffd8
        rts
fail    brk
inname  .text "IN"
outname .text "OUT"
)"));
    simtest::writeFile(dir.file("p.prg"), std::string(prg.begin(), prg.end()));
    // The length is given because the text starts with a zero byte, which would otherwise end it.
    // The file is the load address $C000 followed by the bytes 7 and 9.
    simtest::writeFile(dir.file("in.prg"), std::string("\x00\xc0\x07\x09", 4));
    // Fire is bit 4, value 16 in the script. The port reads it as 0 while pressed, which is what
    // ends the program's first loop.
    simtest::writeFile(
        dir.file("s.json"),
        R"({"events": [{"cycle": 30000, "kind": "joystick", "port": 2, "value": 16}]})");
    CliRun r = cli("run " + dir.file("p.prg") + " --disk IN=" + dir.file("in.prg") + " --script " +
                   dir.file("s.json"));
    ASSERT_EQ(r.status, 0) << r.out;
    // The save runs from $C000 up to but not including $C002, so the new file has the same address
    // and the same two bytes.
    EXPECT_EQ(r.j["disk"]["OUT"], json::array({0x00, 0xC0, 7, 9}));
    // A smaller count would mean that the program went on without waiting for the joystick event.
    EXPECT_GE(r.j["cycles"].get<uint64_t>(), 30000u);
}

TEST(Cli, BadInputGetsAClearMessage) {
    simtest::TempDir dir;
    simtest::writeFile(dir.file("short.prg"), "\x01");
    // A single RTS that loads at $C000. It has no BASIC line, so it runs only with a start
    // address, and the cases below can use it both ways.
    simtest::writeFile(dir.file("ok.prg"), std::string("\x00\xc0\x60", 3));
    simtest::writeFile(dir.file("bad.json"), "{\"events\": [");
    simtest::writeFile(dir.file("kind.json"), R"({"events": [{"kind": "teleport"}]})");
    simtest::writeFile(dir.file("key.json"), R"({"events": [{"kind": "key-down", "key": "F9"}]})");
    simtest::writeFile(dir.file("type.json"), R"({"joystick2": "fire"})");
    simtest::writeFile(dir.file("range.json"), R"({"osc3": [1, 300]})");
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const std::string ok = dir.file("ok.prg");
    // Status 2 stands for a command line or script file that the front end refuses, and status 1
    // for a run that the machine itself turns down, such as a bad REU size or an unknown key name.
    const std::vector<Case> cases = {
        {"", 2, "usage"},
        {"fly", 2, "unknown command"},
        {"run", 2, "needs a PRG"},
        {"run " + dir.file("missing.prg"), 2, "cannot read"},
        {"run " + ok + " --frobnicate", 2, "unknown option --frobnicate"},
        {"run " + ok + " --max-cycles lots", 2, "not a number"},
        {"run " + ok + " --start 70000", 2, "above 65535"},
        {"run " + ok + " --dump-ram 10", 2, "wants A-B"},
        {"run " + ok + " --keys '{13'", 2, "without"},
        {"run " + ok + " --disk NOFILE", 2, "NAME=FILE"},
        {"run " + ok + " --script " + dir.file("bad.json"), 2, "bad.json"},
        {"run " + ok + " --script " + dir.file("kind.json"), 2, "teleport"},
        {"run " + ok + " --script " + dir.file("type.json"), 2, "\"joystick2\" must be"},
        {"run " + ok + " --script " + dir.file("range.json"), 2, "bytes from 0 to 255"},
        {"run " + ok + " --start '$c000' --script " + dir.file("key.json"), 1, "unknown key name"},
        {"run " + dir.file("short.prg"), 1, "shorter than"},
        {"run " + ok, 1, "give a start address"},
        {"run " + ok + " --start '$c000' --reu 3", 1, "REU size"},
        {"run " + ok + " --crt " + ok, 2, "not both"},
        {"run --crt " + ok + " --start 0xC000", 2, "no --start"},
        {"run --crt " + ok, 1, "not a CRT image"},
    };
    for (const Case& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        // Only a part of the message is compared, so its wording can change around that part.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    // The file used in the refused cases runs with a proper start address, so those refusals come
    // from the arguments and not from the file.
    CliRun good = cli("run " + ok + " --start 0xC000");
    EXPECT_EQ(good.status, 0) << good.out;
}
