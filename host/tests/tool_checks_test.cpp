// The checks made on an outside program (VICE, the c1541 beside it, the
// debugger, exomizer) when it is chosen and before each start: which file
// cannot be started and why, told before the system's own error could be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "bridge_test_support.h"
#include "commands/command_support.h"

namespace quorvel {
namespace tool_checks_test {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::readFile;
using testing::writeFile;

const std::vector<int> kPrg = {0x01, 0x08, 0x60};

// A file of `bytes` with the given permission bits.
fs::path made(const fs::path& path, const std::string& bytes,
              fs::perms perms = fs::perms::owner_all) {
    writeFile(path, bytes);
    fs::permissions(path, perms);
    return path;
}

// The head of this computer's own program (all the checks read of a program file).
std::string ownHead() {
    std::string head(64, '\0');
    std::ifstream("/proc/self/exe", std::ios::binary).read(head.data(), 64);
    return head;
}

// That head, changed at `at` to `value`.
std::string ownHeadWith(std::size_t at, char value) {
    std::string head = ownHead();
    head[at] = value;
    return head;
}

struct Case {
    const char* name;
    std::string bytes;   // "<dir>" for a folder, "<none>" for nothing there
    const char* reason;  // "" when it can be started
    std::string interpreter = "";
};

TEST(ToolChecks, TellsWhatCanBeStartedFromWhatCannotAndWhy) {
    testing::TempDir dir;
    made(dir.path / "not-run", "plain text\n", fs::perms::owner_read);
    fs::create_directories(dir.path / "folder");
    const std::string own = ownHead();
    const bool bigEndian = own[5] == 2;
    const Case cases[] = {
        {"this computer's program", own, ""},
        {"a script with its interpreter", "#!/bin/sh\nexit 0\n", ""},
        {"blanks before the interpreter and an argument", "#! \t/bin/sh -e\n", ""},
        {"a script whose interpreter is missing", "#!/nowhere/python9\nprint(1)\n",
         "interpreterMissing", "/nowhere/python9"},
        {"a script run by a folder", "#!" + (dir.path / "folder").string() + "\n",
         "interpreterNotAProgram", (dir.path / "folder").string()},
        {"a script run by a file that cannot run", "#!" + (dir.path / "not-run").string(),
         "interpreterNotAProgram", (dir.path / "not-run").string()},
        {"a line that names no interpreter", "#!  \nexit 0\n", "notAProgram"},
        {"a script without its first line", "echo hello\n", "notAProgram"},
        {"an empty file", "", "notAProgram"},
        {"a document", "%PDF-1.4\n", "notAProgram"},
        {"a program file for another processor",
         ownHeadWith(bigEndian ? 19 : 18, static_cast<char>(own[bigEndian ? 19 : 18] ^ 0x40)),
         "otherMachine"},
        {"a program file of the other word size", ownHeadWith(4, own[4] == 1 ? 2 : 1),
         "otherMachine"},
        {"an object file, not a program", ownHeadWith(bigEndian ? 17 : 16, 1), "notAProgram"},
        {"a header cut short", own.substr(0, 12), "notAProgram"},
        {"a folder", "<dir>", "notAFile"},
        {"nothing there", "<none>", "missing"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path / ("tool-" + std::to_string(n++));
        if (c.bytes == "<dir>") {
            fs::create_directories(path);
        } else if (c.bytes != "<none>") {
            made(path, c.bytes);
        }
        const auto problem = toolProblem("VICE", path.string());
        if (*c.reason == '\0') {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        json expected = {{"tool", "VICE"}, {"path", path.string()}, {"reason", c.reason}};
        if (!c.interpreter.empty()) expected["interpreter"] = c.interpreter;
        EXPECT_EQ(*problem, expected);
        // the product's own words name the file, and never the system's error
        const std::string text = toolProblemText(*problem);
        EXPECT_NE(text.find(path.string()), std::string::npos) << text;
        EXPECT_EQ(text.find("os error"), std::string::npos) << text;
        if (!c.interpreter.empty()) {
            EXPECT_NE(text.find(c.interpreter), std::string::npos) << text;
        }
    }
}

TEST(ToolChecks, AStartTheSystemRefusesIsToldAsTheToolsProblem) {
    testing::TempDir dir;
    // changed since the check: what it is now says why
    const fs::path script = made(dir.path / "x64sc", "#!/nowhere/sh\n");
    EXPECT_EQ(startFailure("VICE", script.string(), ENOENT)["toolProblem"]["reason"],
              "interpreterMissing");
    // a program that passes every check: the system's reason, named with the file
    const json failed = startFailure("c1541", "/bin/sh", E2BIG);
    EXPECT_EQ(failed["toolProblem"], json({{"tool", "c1541"},
                                           {"path", "/bin/sh"},
                                           {"reason", "startFailed"},
                                           {"detail", "Argument list too long (os error 7)"}}));
    EXPECT_EQ(failed["error"],
              "c1541 could not be started: /bin/sh (Argument list too long (os error 7)). (c1541 "
              "is taken from the folder of the VICE chosen in Settings.)");
}

// The commands: a program that cannot start is refused when chosen and
// before each launch, with the record the page words in the user's language.
TEST(ToolChecks, ChoosingAndLaunchingRefuseAProgramThatCannotStart) {
    testing::TempDir programs;
    const fs::path text = made(programs.path / "x64sc", "not a program\n");
    const fs::path script = made(programs.path / "debugger", "#!/nowhere/python9\n");
    const json textProblem = {{"tool", "VICE"}, {"path", text.string()}, {"reason", "notAProgram"}};

    testing::Host chooser({testing::chooseStep(text)});
    writeFile(chooser.configFile(), R"({"vicePath":"/bin/sh"})");
    const json chosen = chooser.ok("choose_vice_executable");
    EXPECT_EQ(chosen["canceled"], true);
    EXPECT_EQ(chosen["toolProblem"], textProblem);
    EXPECT_EQ(json::parse(readFile(chooser.configFile()))["vicePath"], "/bin/sh");

    testing::ToolHost host(1, {}, std::chrono::seconds(5));
    host.config({{"vicePath", text.string()},
                 {"debuggerPath", script.string()},
                 {"exomizerPath", text.string()}});
    const json vice = host.answer("launch_vice", {{"bytes", kPrg}});
    EXPECT_EQ(vice["ok"], false);
    EXPECT_EQ(vice["toolProblem"], textProblem);
    EXPECT_EQ(vice["error"], "VICE cannot be started: " + text.string() +
                                 " is neither a program nor a script that names its "
                                 "interpreter. Choose the program itself in Settings.");
    EXPECT_EQ(host.answer("launch_debugger", {{"bytes", kPrg}})["toolProblem"],
              json({{"tool", "RetroDebugger"},
                    {"path", script.string()},
                    {"reason", "interpreterMissing"},
                    {"interpreter", "/nowhere/python9"}}));
    EXPECT_EQ(host.answer("build_exomizer_prg", {{"bytes", kPrg}})["toolProblem"]["reason"],
              "notAProgram");
}

// c1541 is taken from VICE's folder: a folder or a non-program there is named
// before any image is built, for the save, the run and the hardware run.
TEST(ToolChecks, AC1541BesideViceThatCannotStartIsNamed) {
    testing::TempDir vice;
    made(vice.path / "x64sc", "#!/bin/sh\nexit 0\n");
    fs::create_directories(vice.path / "c1541");
    const json files = {{{"name", "prog"}, {"bytes", kPrg}}};
    const json problem = {
        {"tool", "c1541"}, {"path", (vice.path / "c1541").string()}, {"reason", "notAFile"}};
    const std::pair<const char*, json> commands[] = {
        {"save_d64", {{"files", files}}},
        {"run_d64", {{"files", files}}},
        {"run_d64_on_ultimate", {{"files", files}, {"host", "127.0.0.1:9"}}},
    };
    for (const auto& [command, payload] : commands) {
        SCOPED_TRACE(command);
        testing::ToolHost host(1, {}, std::chrono::seconds(5));
        host.config({{"vicePath", (vice.path / "x64sc").string()}});
        const json answer = host.answer(command, payload);
        EXPECT_EQ(answer["toolProblem"], problem);
        EXPECT_EQ(answer["error"], "c1541 cannot be started: " + (vice.path / "c1541").string() +
                                       " is a folder or a device, not a program. Choose the "
                                       "program in Settings. (c1541 is taken from the folder "
                                       "of the VICE chosen in Settings.)");
        EXPECT_FALSE(fs::exists(host.work()));
    }
}

}  // namespace tool_checks_test
}  // namespace quorvel
