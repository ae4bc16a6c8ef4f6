// The build commands with a fake exomizer and scripted save dialogs: the
// command lines, the answers, the failures, the work folder under attack, and
// the files a save writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "bridge_test_support.h"
#include "commands/exomizer.h"
#include "commands/sidecar_files.h"
#include "platform/atomic_file.h"
#include "platform/host_texts.h"

namespace quorvel {
namespace build_commands_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Step = ScriptedDialogs::Step;

// Sends the build and save commands as JSON through a command handler and checks what comes back
// and what is left on disk. A test sets up a BuildHost, usually writes a config.json through it,
// then sends a command. The build tests compare the answer with the argument lists a fake exomizer
// logs, and the save tests feed the handler scripted dialog steps in order. A few tests call the
// helper functions directly, without a host. The fake is steered through environment variables,
// which belong to the whole process, so BuildHost sets them up and clears them again.
const fs::path kFake = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "tools" / "fake-exomizer";
// The clock is frozen here so that names built from the time can be predicted, such as
// exomizer-sfx-1700000000123.prg.
constexpr std::int64_t kNow = 1700000000123;

using testing::readFile;
using testing::writeFile;

// A host whose temporary directory, clock and tool time limit are the test's.
struct BuildHost {
    // Declared first because log is built from its path, and because members are destroyed in
    // reverse order, so the folder outlives the handler.
    testing::TempDir dir;
    testing::FakeApp app;
    testing::InlineMainThread mainThread;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<CommandHandler> handler;
    fs::path log = dir.path / "exomizer-log.jsonl";

    // Steps are the dialog answers in the order they will be used; the build tests need none. The
    // default limit of twenty seconds is generous, so only a test that passes a shorter one is
    // meant to reach it.
    explicit BuildHost(std::vector<Step> steps = {},
                       std::chrono::milliseconds limit = std::chrono::seconds(20))
        : dialogs(std::make_shared<ScriptedDialogs>(std::move(steps))) {
        HostEnvironment env{app,     mainThread, dir.path / "config", dir.path / "cache",
                            dialogs, nullptr};
        // Temporary folder, clock and time limit are replaced before env goes to
        // makeCommandHandler, so the handler is built with the test's values from the start.
        env.tempDir = dir.path / "tmp";
        env.clockMs = [] { return kNow; };
        env.toolTimeLimit = limit;
        handler = makeCommandHandler(env);
        ::setenv("FAKE_EXOMIZER_LOG", log.c_str(), 1);
        ::unsetenv("FAKE_EXOMIZER_FAIL");
    }
    // The variables would otherwise stay set for later tests in the same process, and a leftover
    // failure mode would make their runs fail too.
    ~BuildHost() {
        ::unsetenv("FAKE_EXOMIZER_LOG");
        ::unsetenv("FAKE_EXOMIZER_FAIL");
    }

    // Only computes the path. Nothing creates the folder here, so a test can check whether a
    // command did, or put something else in its place first.
    fs::path work() const { return dir.path / "tmp" / "c64-quorvel"; }

    void config(const json& value) { writeFile(dir.path / "config" / "config.json", value.dump()); }
    // Adds the fake's path to the given settings and replaces the whole config.json; an
    // exomizerPath already in extra is overwritten.
    void useFake(json extra = json::object()) {
        extra["exomizerPath"] = kFake.string();
        config(extra);
    }
    // Blocks until the reply arrives and returns its raw text, for tests where the order of the
    // keys matters.
    std::string envelope(const std::string& command, const json& args) {
        testing::Call call;
        handler->handle(command, args.dump(), call.reply());
        return call.wait();
    }
    // Unwraps the outer "ok" of the envelope, which is separate from the "ok" flag many answers
    // carry inside. A reply with "err" instead makes at() throw, which fails the test.
    json answer(const std::string& command, const json& args) {
        return json::parse(envelope(command, args)).at("ok");
    }
    // The argument lists the fake was started with.
    std::vector<json> runs() const {
        // The log holds one JSON array per line. If the file does not exist the loop ends at once,
        // so an empty result means that the fake was never started.
        std::vector<json> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
};

// The bytes are a tiny program: load address $0801 with its low byte first, then LDA #$00 and RTS.
// An empty name leaves fileName out of the payload altogether instead of sending an empty text.
json prgPayload(const std::string& name = "") {
    json p = {{"bytes", {1, 8, 0xA9, 0x00, 0x60}}};
    if (!name.empty()) p["fileName"] = name;
    return {{"payload", p}};
}

TEST(HostTexts, ErrorFormats) {
    EXPECT_EQ(osErrorText(2), "No such file or directory (os error 2)");
    EXPECT_EQ(osErrorText(13), "Permission denied (os error 13)");
    EXPECT_EQ(quotedText("/tmp/c64-quorvel"), "\"/tmp/c64-quorvel\"");
    EXPECT_EQ(quotedText("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
    // The byte FF can never occur in UTF-8 and is replaced by U+FFFD, whose encoding is EF BF BD.
    EXPECT_EQ(quotedText("bad\xff"), "\"bad\xEF\xBF\xBD\"");
    EXPECT_EQ(argumentListText({"sfx", "sys", "-x1"}), "[\"sfx\", \"sys\", \"-x1\"]");
    EXPECT_EQ(argumentListText({}), "[]");
    EXPECT_EQ(exitStatusText(2), "Some(2)");
    EXPECT_EQ(exitStatusText(std::nullopt), "None");
    // C3 A9 is a complete character and stays. The second C3 lacks its continuation byte, so it
    // alone is replaced and the parenthesis after it survives.
    EXPECT_EQ(validUtf8("caf\xc3\xa9 \xc3("), "caf\xc3\xa9 \xEF\xBF\xBD(");
}

struct AddressCase {
    const char* name;
    // nullopt stands for a field that was not sent, which is a different input from an empty text
    // even though both give the default.
    std::optional<std::string> text;
    const char* declared;  // the suffix of the last argument
};

TEST(Exomizer, DecompressAddressIsDeclaredTwoBytesHigher) {
    // The text is read as hexadecimal after leading dollar signs are dropped, and 2 is added: c000
    // gives $C002, and +10 gives $12, padded to $0012. Text that is no such number, or does not
    // fit in 32 bits like the nine digits, falls back to $2000 and so $2002. The sum is not cut to
    // 16 bits, so FFFF gives $10001, while FFFFFFFF stays at its maximum instead of wrapping to 1.
    const AddressCase cases[] = {
        {"plain", "2000", "$2002"},
        {"dollar", "$2000", "$2002"},
        {"two dollars", "$$2000", "$2002"},
        {"absent", std::nullopt, "$2002"},
        {"lower case", "c000", "$C002"},
        {"plus sign", "+10", "$0012"},
        {"minus sign", "-5", "$2002"},
        {"letters", "xyz", "$2002"},
        {"empty", "", "$2002"},
        {"lone sign", "+", "$2002"},
        {"top of memory", "FFFF", "$10001"},
        {"nine digits", "123456789", "$2002"},
        {"saturates", "FFFFFFFF", "$FFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrunchRequest r;
        r.mode = CrunchMode::Mem;
        r.decompressAddress = c.text;
        const auto args = exomizerArguments(r, "/w/in.bin", "/w/out.exo");
        // Input path and address share the last argument, joined by a comma.
        EXPECT_EQ(args.back(), std::string("/w/in.bin,") + c.declared);
    }
}

TEST(Exomizer, CommandLinesPerMode) {
    BuildHost host;
    // The settings record lacks exomizerBorderFlash, so the sfx run has to fall back to -x1.
    host.useFake({{"uiSettings", {{"zoom", 1}}}});
    const auto work = host.work().string();
    host.answer("build_exomizer_prg", prgPayload("game.prg"));
    host.answer("build_exomizer_raw", {{"payload", {{"bytes", {1, 2, 3}}}}});
    host.answer(
        "build_exomizer_raw",
        {{"payload", {{"bytes", {1}}, {"targetAddress", "0801"}, {"decompressAddress", "c000"}}}});
    host.answer("build_exomizer_raw", {{"payload", {{"bytes", {1}}, {"targetAddress", "zz"}}}});
    const auto ms = std::to_string(kNow);
    // Without addresses a raw run uses $C000 as target and $2002 as declared address. The two
    // fields are treated differently: targetAddress only gains a dollar sign, so zz arrives as
    // $zz, while decompressAddress is parsed and raised by 2, so c000 arrives as $C002. Inputs
    // sent without a name are called data- plus the clock.
    const std::vector<json> expected = {
        {"sfx", "sys", "-x1", "-o", work + "/exomizer-sfx-" + ms + ".prg", work + "/game.prg"},
        {"mem", "-l", "$C000", "-o", work + "/exomizer-raw-" + ms + ".exo",
         work + "/data-" + ms + ".bin,$2002"},
        {"mem", "-l", "$0801", "-o", work + "/exomizer-raw-" + ms + ".exo",
         work + "/data-" + ms + ".bin,$C002"},
        {"mem", "-l", "$zz", "-o", work + "/exomizer-raw-" + ms + ".exo",
         work + "/data-" + ms + ".bin,$2002"},
    };
    // Comparing the whole list also pins the number of runs and their order.
    EXPECT_EQ(host.runs(), expected);
}

TEST(Exomizer, BorderFlashFollowsTheSetting) {
    // Only the boolean false turns the flash off. The text "false", a missing key and a uiSettings
    // that is no object all keep the default -x1.
    const std::pair<json, const char*> cases[] = {
        {json::object(), "-x1"},
        {{{"uiSettings", {{"exomizerBorderFlash", false}}}}, "-n"},
        {{{"uiSettings", {{"exomizerBorderFlash", "false"}}}}, "-x1"},
        {{{"uiSettings", {{"exomizerBorderFlash", true}}}}, "-x1"},
        {{{"uiSettings", "not a record"}}, "-x1"},
    };
    for (const auto& [config, flag] : cases) {
        SCOPED_TRACE(config.dump());
        // A new host per case starts with an empty log, which is why exactly one run is expected
        // below.
        BuildHost host;
        host.useFake(config);
        host.answer("build_exomizer_prg", prgPayload());
        ASSERT_EQ(host.runs().size(), 1u);
        EXPECT_EQ(host.runs()[0][2], flag);
    }
}

TEST(Exomizer, AnswersThePackedFileWithKeysInOrder) {
    BuildHost host;
    host.useFake();
    // The raw text is compared because parsed JSON objects are equal whatever the order of their
    // keys.
    const std::string text = host.envelope("build_exomizer_prg", prgPayload("p.prg"));
    const auto work = host.work().string();
    const std::string packed = "[70,65,75,69,83,70,88,1,8,169,0,96]";  // "FAKESFX" and the input
    EXPECT_EQ(text, "{\"ok\":{\"bytes\":" + packed + ",\"exomizerPath\":\"" + kFake.string() +
                        "\",\"filePath\":\"" + work + "/exomizer-sfx-" + std::to_string(kNow) +
                        ".prg\",\"ok\":true,\"sourceFilePath\":\"" + work + "/p.prg\"}}");
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    EXPECT_EQ(readFile(host.work() / "p.prg"), std::string("\x01\x08\xA9\x00\x60", 5));

    const json raw = host.answer("build_exomizer_raw",
                                 {{"payload", {{"bytes", {7, 8}}, {"targetAddress", "0801"}}}});
    // The target address 0801 comes back as the first two bytes, low byte first, followed by the
    // two input bytes.
    EXPECT_EQ(raw["bytes"], json({0x01, 0x08, 7, 8}));
}

struct FailCase {
    const char* mode;
    std::string error;
};

TEST(Exomizer, FailuresSayWhy) {
    const std::string output = "<output>";
    // The cases go from the most telling source to the least: text on stderr, then text on stdout,
    // then the bare exit status. A process ended by a signal has no exit code, hence None. In the
    // last case the complaint is about the output file that could not be read.
    const FailCase cases[] = {
        {"stderr", "error: cannot crunch this file"},
        {"stdout", "only stdout says why"},
        {"silent", "Exomizer exit Some(2)"},
        {"signal", "Exomizer exit None"},
        {"no-output", "read \"" + output + "\": No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        BuildHost host;
        host.useFake();
        ::setenv("FAKE_EXOMIZER_FAIL", c.mode, 1);
        // The expected path lies in this host's temporary folder, which is unknown when the table
        // is built, so the placeholder is swapped for it here.
        std::string error = c.error;
        if (const auto at = error.find(output); at != std::string::npos) {
            error.replace(
                at, output.size(),
                (host.work() / ("exomizer-sfx-" + std::to_string(kNow) + ".prg")).string());
        }
        // A failed run is still an ordinary answer: the outer envelope is "ok" and the flag inside
        // it is false.
        EXPECT_EQ(host.answer("build_exomizer_prg", prgPayload()),
                  json({{"ok", false}, {"error", error}}));
    }
}

TEST(Exomizer, AHungExomizerIsKilledAtTheTimeLimit) {
    // With 300 milliseconds the limit is reached long before the wait for the reply gives up. The
    // killed process has no exit code, so the text is the same as for one ended by a signal.
    BuildHost host({}, std::chrono::milliseconds(300));
    host.useFake();
    ::setenv("FAKE_EXOMIZER_FAIL", "hang", 1);
    // an answer at all shows the kill: the call waits for at most ten seconds
    EXPECT_EQ(host.answer("build_exomizer_prg", prgPayload()),
              json({{"ok", false}, {"error", "Exomizer exit None"}}));
}

TEST(Exomizer, MissingOrUnsetExomizer) {
    BuildHost host;
    host.config({{"exomizerPath", ""}});
    EXPECT_EQ(host.answer("build_exomizer_prg", prgPayload())["error"],
              "Exomizer is not set. Choose it in Settings.");
    // The missing setting is noticed before the work folder is created.
    EXPECT_FALSE(fs::exists(host.work()));
    // A path that is not a string must lead to a refusal instead of an error envelope, which
    // answer() would throw on.
    host.config({{"exomizerPath", 5}});
    EXPECT_EQ(host.answer("build_exomizer_raw", {{"payload", {{"bytes", json::array()}}}})["ok"],
              false);

    host.config({{"exomizerPath", "/nowhere/exomizer"}});
    EXPECT_EQ(host.answer("build_exomizer_prg", prgPayload())["error"],
              "Exomizer executable not found: /nowhere/exomizer");

    // there but not a program
    writeFile(host.dir.path / "not-a-program", "text");
    host.config({{"exomizerPath", (host.dir.path / "not-a-program").string()}});
    // named before anything is written, in the product's words, with why for the page
    const json answer = host.answer("build_exomizer_prg", prgPayload("x.prg"));
    EXPECT_EQ(answer["error"],
              "Exomizer cannot be started: " + (host.dir.path / "not-a-program").string() +
                  " is not executable. Make it executable or choose another "
                  "program in Settings.");
    EXPECT_EQ(answer["toolProblem"]["reason"], "notExecutable");
    // The program is checked before the input is written, so the refused build leaves no x.prg
    // behind.
    EXPECT_FALSE(fs::exists(host.work() / "x.prg"));
}

TEST(Exomizer, InputNamesStayInTheWorkFolder) {
    const std::string fallback = "program-" + std::to_string(kNow) + ".prg";
    // Only the last path component is kept, so ../x becomes x inside the work folder. Names with
    // nothing usable left, and a name with a zero byte in it, get the fallback built from the
    // clock. A backslash is an ordinary character in a file name here and stays.
    const std::pair<std::string, std::string> cases[] = {
        {"game.prg", "game.prg"},
        {"../x", "x"},
        {"/etc/x", "x"},
        {"a/b", "b"},
        {"", fallback},
        {".", fallback},
        {"..", fallback},
        {"dir/", fallback},
        {std::string("a\0b", 3), fallback},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [given, kept] : cases) {
        SCOPED_TRACE(given);
        BuildHost host;
        host.useFake();
        // For the empty case prgPayload leaves the name out, so this call covers the absent field
        // and the one below the empty text. Both have to end at the same fallback.
        const json a = host.answer("build_exomizer_prg", prgPayload(given.empty() ? "" : given));
        if (given.empty()) {
            // sent as an empty text, not left out
            const json b = host.answer("build_exomizer_prg",
                                       {{"payload", {{"bytes", {1, 8}}, {"fileName", ""}}}});
            EXPECT_EQ(b["sourceFilePath"], (host.work() / kept).string());
        }
        EXPECT_EQ(a["sourceFilePath"], (host.work() / kept).string());
        EXPECT_TRUE(fs::exists(host.work() / kept));
    }
}

TEST(WorkFolder, RefusesAFolderItCannotTrust) {
    {
        SCOPED_TRACE("a symbolic link at the folder's name");
        BuildHost host;
        host.useFake();
        const fs::path elsewhere = host.dir.path / "elsewhere";
        fs::create_directories(elsewhere);
        // The parent folder is made by hand because the link has to be in place before the first
        // command runs.
        fs::create_directories(host.work().parent_path());
        fs::create_directory_symlink(elsewhere, host.work());
        const std::string error = host.answer("build_exomizer_prg", prgPayload())["error"];
        EXPECT_NE(error.find("\"" + host.work().string() + "\""), std::string::npos) << error;
        // An empty target shows that nothing was written through the link, and the empty log below
        // that the build stopped before starting the program.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_TRUE(host.runs().empty());
    }
    {
        SCOPED_TRACE("writable by everyone");
        BuildHost host;
        host.useFake();
        fs::create_directories(host.work());
        fs::permissions(host.work(), fs::perms::all);
        const std::string error = host.answer("build_exomizer_prg", prgPayload())["error"];
        EXPECT_EQ(error,
                  "work folder \"" + host.work().string() + "\" can be changed by other users");
        EXPECT_TRUE(fs::is_empty(host.work()));
    }
    // Only the superuser may give a folder to another user, so this case is left out in ordinary
    // runs.
    if (::geteuid() == 0) {
        SCOPED_TRACE("another user's folder");
        BuildHost host;
        host.useFake();
        fs::create_directories(host.work());
        // The mode is set to 0700 explicitly, so that ownership is the only reason left to refuse
        // the folder.
        fs::permissions(host.work(), fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(::chown(host.work().c_str(), 65534, 65534), 0);
        const std::string error = host.answer("build_exomizer_prg", prgPayload())["error"];
        EXPECT_EQ(error, "work folder \"" + host.work().string() + "\" belongs to another user");
        EXPECT_TRUE(fs::is_empty(host.work()));
    }
    {
        SCOPED_TRACE("a new folder is the user's alone");
        BuildHost host;
        host.useFake();
        ::umask(0);
        // The umask is zero during this call and removes no permission bits, so the 0700 expected
        // below must come from the host itself.
        host.answer("build_exomizer_prg", prgPayload());
        ::umask(022);
        // lstat describes the entry itself, so a link in the folder's place would not pass for a
        // folder.
        struct stat st {};
        ASSERT_EQ(::lstat(host.work().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(WorkFolder, LinksPlantedAtTheNextNamesChangeNothingOutside) {
    BuildHost host;
    host.useFake();
    const fs::path outside = host.dir.path / "outside";
    writeFile(outside / "victim-out", "keep me");
    writeFile(outside / "victim-in", "keep me too");
    fs::create_directories(host.work());
    // Owned by the user and closed to others, the folder is accepted, which lets the build get as
    // far as the two links.
    fs::permissions(host.work(), fs::perms::owner_all, fs::perm_options::replace);
    // The frozen clock makes the output name known in advance, so a link can wait there before the
    // build.
    const auto output = host.work() / ("exomizer-sfx-" + std::to_string(kNow) + ".prg");
    fs::create_symlink(outside / "victim-out", output);
    fs::create_symlink(outside / "victim-in", host.work() / "game.prg");

    const json a = host.answer("build_exomizer_prg", prgPayload("game.prg"));
    EXPECT_EQ(a["ok"], true) << a.dump();
    EXPECT_EQ(readFile(outside / "victim-out"), "keep me");
    EXPECT_EQ(readFile(outside / "victim-in"), "keep me too");
    // The build succeeds by putting regular files where the links were, not by writing through
    // them.
    EXPECT_FALSE(fs::is_symlink(output));
    EXPECT_FALSE(fs::is_symlink(host.work() / "game.prg"));
}

TEST(Exomizer, RealExomizerWhenOneIsNamed) {
    const char* real = std::getenv("QUORVEL_REAL_EXOMIZER");
    if (!real || !*real)
        GTEST_SKIP() << "no exomizer on this machine: set QUORVEL_REAL_EXOMIZER to its path";
    BuildHost host;
    host.config({{"exomizerPath", real}});
    // 10 SYS2061 : INC $D020 : RTS
    const json prg = {1,   8,   11, 8, 10, 0,    0x9E, '2',  '0',
                      '6', '1', 0,  0, 0,  0xEE, 0x20, 0xD0, 0x60};
    // The BASIC line fills $0801 to $080C, so the machine code starts at $080D, which is 2061, the
    // number after SYS.
    const json sfx = host.answer("build_exomizer_prg", {{"payload", {{"bytes", prg}}}});
    ASSERT_EQ(sfx["ok"], true) << sfx.dump();
    EXPECT_EQ(sfx["bytes"][0], 1);
    EXPECT_EQ(sfx["bytes"][1], 8);
    const json mem = host.answer("build_exomizer_raw", {{"payload", {{"bytes", {1, 2, 3, 4}}}}});
    ASSERT_EQ(mem["ok"], true) << mem.dump();
}

// ---- saving ----

Step chooses(const fs::path& path) {
    Step s;
    s.choose = path;
    return s;
}

TEST(SaveCommands, DialogFiltersStartFolderAndSuggestedName) {
    // A default Step stands for a cancelled dialog, one for each of the four calls below.
    BuildHost host({Step{}, Step{}, Step{}, Step{}});
    // The blanks around the folder are there to be trimmed: the dialogs must open in
    // /home/user/c64.
    host.config({{"workingFolder", "  /home/user/c64  "}});
    EXPECT_EQ(host.answer("save_prg", {{"payload", {{"bytes", {1, 8}}}}}),
              json({{"canceled", true}}));
    EXPECT_EQ(host.answer("save_crt", {{"payload", {{"bytes", {1}}, {"fileName", "demo.crt"}}}}),
              json({{"canceled", true}}));
    host.answer("save_bin", {{"payload", {{"bytes", {1}}, {"fileName", "table.bin"}}}});
    host.answer("save_bin", {{"payload", {{"bytes", {1}}, {"fileName", ""}}}});
    const auto requests = host.dialogs->fileRequests();
    ASSERT_EQ(requests.size(), 4u);
    const std::pair<const char*, const char*> filters[] = {
        {"Commodore 64 PRG", "prg"}, {"Commodore 64 cartridge", "crt"}, {"Binary", "bin"}};
    const char* suggested[] = {"", "demo.crt", "table.bin", ""};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = requests[i];
        EXPECT_EQ(r.mode, FileDialogRequest::Mode::SaveFile);
        EXPECT_EQ(r.title, "");
        EXPECT_EQ(r.startFolder, "/home/user/c64");
        EXPECT_EQ(r.suggestedName, suggested[i]);
        ASSERT_EQ(r.filters.size(), 2u);
        // There are three filters for four requests; the last two calls are both save_bin, so
        // index 3 is held at 2.
        const auto& f = filters[std::min<std::size_t>(i, 2)];
        EXPECT_EQ(r.filters[0].name, f.first);
        EXPECT_EQ(r.filters[0].extensions, std::vector<std::string>{f.second});
        EXPECT_EQ(r.filters[1].name, "All files");
        EXPECT_EQ(r.filters[1].extensions, std::vector<std::string>{"*"});
    }
    // a cancelled dialog wrote nothing anywhere
    EXPECT_FALSE(fs::exists(host.work()));
}

TEST(SaveCommands, WriteReplaceAndFail) {
    testing::TempDir out;
    const fs::path target = out.path / "game.crt";
    // The old content is longer than the three new bytes, so any remainder of it would show in the
    // comparison.
    writeFile(target, "an older, longer file");
    BuildHost saving({chooses(target), chooses(out.path / "missing" / "x.bin")});
    const json ok = saving.answer("save_crt", {{"payload", {{"bytes", {0x43, 0x36, 0x34}}}}});
    EXPECT_EQ(ok, json({{"ok", true}, {"filePath", target.string()}}));
    EXPECT_EQ(readFile(target), "C64");
    // The target must be the only entry, which shows that no temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path().filename(), "game.crt");

    // The second scripted choice lies in a folder that does not exist; the save reports this
    // instead of creating the folder.
    EXPECT_EQ(saving.answer("save_bin", {{"payload", {{"bytes", {1}}}}}),
              json({{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
}

// Save PRG, CRT and BIN never write over a pipe (a link the user picks: save_rule_test.cpp).
TEST(SaveCommands, APipeIsNeverWrittenOver) {
    testing::TempDir out;
    const fs::path pipe = out.path / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const json payload = {{"payload", {{"bytes", {1, 8}}}}};
    for (const char* command : {"save_prg", "save_crt", "save_bin"}) {
        SCOPED_TRACE(command);
        // The script holds a single choice, so each command gets a host of its own.
        BuildHost saving({chooses(pipe)});
        EXPECT_EQ(saving.answer(command, payload),
                  json({{"ok", false},
                        {"error",
                         "Not a regular file (a device, a pipe or a socket is not written over): " +
                             pipe.string()}}));
        // Replacing the pipe by a rename would also avoid writing into it, so its type is checked
        // as well as the error.
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

TEST(SaveCommands, PrgWithSidecarsInOrder) {
    testing::TempDir out;
    const fs::path folder = out.path;
    BuildHost saving({chooses(folder / "demo.prg"), chooses(folder / "second.prg"),
                      chooses(folder / "plain.prg")});
    // Empty text and null differ: sym gets an empty file, while asm gets none.
    const json sidecars = {
        {"dbg", "<C64debugger/>"}, {"sym", ""}, {"vs", "al C:c000 .start"}, {"asm", nullptr}};
    EXPECT_EQ(saving.answer("save_prg",
                            {{"payload", {{"bytes", {0, 0xC0, 0x60}}, {"sidecars", sidecars}}}}),
              json({{"ok", true}, {"filePath", (folder / "demo.prg").string()}}));
    EXPECT_EQ(readFile(folder / "demo.prg"), std::string("\x00\xC0\x60", 3));
    EXPECT_EQ(readFile(folder / "demo.dbg"), "<C64debugger/>");
    EXPECT_TRUE(fs::exists(folder / "demo.sym"));  // an empty text still writes a file
    EXPECT_EQ(readFile(folder / "demo.sym"), "");
    EXPECT_EQ(readFile(folder / "demo.vs"), "al C:c000 .start");
    EXPECT_FALSE(fs::exists(folder / "demo.asm"));

    // the first failure stops: dbg written, sym fails, vs never written, the PRG stays
    fs::create_directories(folder / "second.sym" / "in-the-way");
    const json failed = saving.answer(
        "save_prg",
        {{"payload",
          {{"bytes", {1, 8}}, {"sidecars", {{"dbg", "d"}, {"sym", "s"}, {"vs", "v"}}}}}});
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["error"], "Is a directory (os error 21)");
    EXPECT_TRUE(fs::exists(folder / "second.prg"));
    EXPECT_EQ(readFile(folder / "second.dbg"), "d");
    EXPECT_FALSE(fs::exists(folder / "second.vs"));

    // A null in place of the whole sidecars record counts as no sidecars, and the program is still
    // saved.
    saving.answer("save_prg", {{"payload", {{"bytes", {1, 8}}, {"sidecars", nullptr}}}});
    EXPECT_TRUE(fs::exists(folder / "plain.prg"));
    EXPECT_FALSE(fs::exists(folder / "plain.dbg"));
}

TEST(SaveCommands, BadPayloadsAreRejectedBeforeTheDialog) {
    // The scripted choice is there so that a dialog opened by mistake would be answered, and then
    // be caught by the empty request list at the end.
    BuildHost host({chooses("/tmp/never")});
    for (const char* args : {R"({"payload":{}})", R"({"payload":{"bytes":[256]}})",
                             R"({"payload":{"bytes":"abc"}})"}) {
        SCOPED_TRACE(args);
        testing::Call call;
        // The handler is called directly because these replies carry "err", on which answer()
        // would throw.
        host.handler->handle("save_crt", args, call.reply());
        EXPECT_TRUE(json::parse(call.wait()).contains("err"));
    }
    EXPECT_TRUE(host.dialogs->fileRequests().empty());
}

TEST(Sidecars, PathsBesideTheProgram) {
    // Only the last extension is replaced, so archive.tar.gz becomes archive.tar.vs, and a name
    // without one gets it appended. A bare file name is placed in the current folder as
    // ./demo.sym. Where no usable name is left, as with a trailing slash, two dots or invalid
    // UTF-8, the name program is used.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/d/demo.prg", "dbg", "/d/demo.dbg"},
        {"demo.prg", "sym", "./demo.sym"},
        {"/d/archive.tar.gz", "vs", "/d/archive.tar.vs"},
        {"/d/noext", "asm", "/d/noext.asm"},
        {"/d/", "dbg", "/d/program.dbg"},
        {"/d/bad\xff.prg", "dbg", "/d/program.dbg"},
        {"/d/..", "dbg", "/d/program.dbg"},
    };
    for (const auto& [file, ext, expected] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(debuggerSidecarPath(file, ext).string(), expected);
    }
}

}  // namespace build_commands_test
}  // namespace quorvel
