// The disk commands with the D64 writer that stands in for c1541 beside a
// fake VICE, and with small c1541 scripts for the ways a c1541 can fail:
// the names on the disk, the member files and their clean-up on every path,
// the run image, the side files and how VICE is started.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "bridge_test_support.h"
#include "commands/d64_image.h"
#include "platform/atomic_file.h"
#include "platform/host_texts.h"

namespace quorvel {
namespace disk_commands_test {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::jsonLines;
using testing::readFile;
using testing::waitForLines;
using testing::writeFile;

const fs::path kViceDir = QUORVEL_FAKE_VICE_DIR;
constexpr std::int64_t kNow = 1700000000123;
const std::string kMs = std::to_string(kNow);
const std::vector<int> kPrg = {0x01, 0x08, 0xA9, 0x00, 0x60};

// The bytes of the first file of a D64 image, following its chain of sectors.
std::string firstFile(const std::string& image) {
    const auto offset = [](int track, int sector) {
        static const int spt[] = {0,  21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
                                  21, 21, 21, 21, 21, 21, 19, 19, 19, 19, 19, 19,
                                  19, 18, 18, 18, 18, 18, 18, 17, 17, 17, 17, 17};
        std::size_t before = 0;
        for (int t = 1; t < track; ++t) before += spt[t];
        return (before + sector) * 256;
    };
    if (image.size() != kD64ImageSize) return "";
    const auto* d = reinterpret_cast<const unsigned char*>(image.data());
    const std::size_t entry = offset(18, 1);
    int t = d[entry + 3], s = d[entry + 4];
    std::string out;
    for (int guard = 0; t != 0 && guard < 683; ++guard) {
        const std::size_t at = offset(t, s);
        const int next = d[at], link = d[at + 1];
        const std::size_t used = next == 0 ? std::size_t(link) - 1 : 254;
        out.append(image, at + 2, used);
        t = next;
        s = link;
    }
    return out;
}

struct DiskHost : testing::ToolHost {
    fs::path viceLog = dir.path / "vice-log.jsonl";

    explicit DiskHost(std::vector<ScriptedDialogs::Step> steps = {},
                      std::chrono::milliseconds timeLimit = std::chrono::seconds(20))
        : ToolHost(kNow, std::move(steps), timeLimit) {
        ::setenv("FAKE_VICE_LOG", viceLog.c_str(), 1);
        vice(kViceDir / "x64sc");
    }
    ~DiskHost() { ::unsetenv("FAKE_VICE_LOG"); }

    void vice(const fs::path& path) { config({{"vicePath", path.string()}}); }
    // A VICE folder of the test's own, whose c1541 is a script with `body`.
    void scriptedC1541(const std::string& body) {
        const fs::path folder = dir.path / "vice";
        fs::create_directories(folder);
        fs::remove(folder / "x64sc");
        fs::create_symlink(kViceDir / "x64sc", folder / "x64sc");
        writeFile(folder / "c1541", "#!/bin/sh\n" + body + "\n");
        fs::permissions(folder / "c1541", fs::perms::owner_all);
        vice(folder / "x64sc");
    }
    std::set<std::string> workFiles() const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(work(), ec)) out.insert(e.path().filename());
        return out;
    }
};

TEST(DiskNames, Sanitised) {
    const std::pair<std::string, std::string> cases[] = {
        {"My Disk: Part/2", "my disk part2"},
        {"???", "???"},
        {"//", "disk"},
        {"", "disk"},
        {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnop"},
        {"a,b\"c\\d:e", "abcde"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "gre"},                                     // non-ASCII is dropped
        {std::string("a\0b", 3), "ab"},              // so is NUL
        {"\x01tab\there\x7f", "\x01tab\there\x7f"},  // other control characters stay
        {"\xC3\xA9\xC3\xA9\xC3\xA9/////abcdefghijklmnopq", "abcdefghijklmnop"},
    };
    for (const auto& [name, kept] : cases) EXPECT_EQ(sanitizeDiskName(name), kept) << name;
}

TEST(DiskNames, C1541IsFoundBesideVice) {
    testing::TempDir dir;
    writeFile(dir.path / "with" / "c1541", "");
    fs::create_directories(dir.path / "dangling");
    fs::create_symlink(dir.path / "nowhere", dir.path / "dangling" / "c1541");
    fs::create_directories(dir.path / "without");
    const std::pair<std::string, std::optional<fs::path>> cases[] = {
        {"", std::nullopt},
        {"x64sc", std::nullopt},  // no folder
        {(dir.path / "with" / "x64sc").string(), dir.path / "with" / "c1541"},
        {(dir.path / "dangling" / "x64sc").string(), dir.path / "dangling" / "c1541"},
        {(dir.path / "without" / "x64sc").string(), std::nullopt},
    };
    for (const auto& [vice, found] : cases) EXPECT_EQ(resolveC1541Path(vice), found) << vice;
}

TEST(SaveD64, RefusesBeforeAnyDialog) {
    DiskHost host;
    EXPECT_EQ(host.answer("save_d64", {{"files", json::array()}}),
              json({{"ok", false}, {"error", "No files to write to the D64."}}));
    host.vice(host.dir.path / "novice" / "x64sc");
    const json file = {{"name", "a"}, {"bytes", kPrg}};
    EXPECT_EQ(host.answer("save_d64", {{"files", {file}}})["error"],
              "c1541 not found. Set the VICE path (c1541 is in VICE's bin/ folder).");
    EXPECT_EQ(host.answer("run_d64", {{"files", {file}}})["error"],
              "c1541 not found. Set the VICE path.");
    EXPECT_TRUE(host.dialogs->fileRequests().empty());
    EXPECT_FALSE(fs::exists(host.work()));
}

TEST(SaveD64, WritesTheDiskWhereTheUserPicks) {
    testing::TempDir target;
    const fs::path image = target.path / "demo.d64";
    DiskHost host({testing::chooseStep(image)});
    writeFile(
        host.dir.path / "config" / "config.json",
        json({{"vicePath", (kViceDir / "x64sc").string()}, {"workingFolder", "  /w  "}}).dump());
    const json answer = host.answer(
        "save_d64", {{"files",
                      {{{"name", "Intro"}, {"bytes", {1, 2}}, {"loadAddress", 49152}},
                       {{"name", "DATA/1"}, {"bytes", {1, 2}}, {"loadAddress", nullptr}}}},
                     {"sidecars", {{"sym", ".label a=$c000"}}}});
    EXPECT_EQ(answer, json({{"ok", true},
                            {"filePath", image.string()},
                            {"diskName", "demo"},
                            {"fileCount", 2},
                            {"fileNames", {"intro", "data1"}}}));
    const std::string bytes = readFile(image);
    EXPECT_EQ(bytes.size(), kD64ImageSize);
    EXPECT_EQ(firstFile(bytes), std::string("\x00\xC0\x01\x02", 4));
    EXPECT_EQ(readFile(target.path / "demo.sym"), ".label a=$c000");
    // the dialog: a disk image filter, the working folder, no suggested name
    const auto requests = host.dialogs->fileRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].startFolder, "/w");
    EXPECT_EQ(requests[0].suggestedName, "");
    ASSERT_EQ(requests[0].filters.size(), 2u);
    EXPECT_EQ(requests[0].filters[0].name, "Commodore 64 disk image");
    EXPECT_EQ(host.workFiles(), std::set<std::string>{});
}

TEST(SaveD64, CancelWritesNothing) {
    DiskHost host({ScriptedDialogs::Step{}});
    EXPECT_EQ(host.answer("save_d64", {{"files", {{{"name", "a"}, {"bytes", kPrg}}}}}),
              json({{"canceled", true}}));
    EXPECT_EQ(host.workFiles(), std::set<std::string>{});
}

// A c1541 script that keeps its arguments and the member files it is given.
std::string recordingC1541(const fs::path& log, const std::string& then) {
    return "copy() { n=0; while [ $# -gt 0 ]; do if [ \"$1\" = -write ]; then cp \"$2\" \"" +
           log.string() + "/member-$n\"; n=$((n+1)); shift 3; else shift; fi; done; }\n" +
           "printf '%s\\n' \"$@\" > \"" + log.string() + "/argv\"\ncopy \"$@\"\n" + then;
}

// run_d64 of two files through the stand-in that records its command line in
// `log`, with `name` as the disk's name or as the second file's.
json runWithName(DiskHost& host, const fs::path& log, const std::string& name, bool asDisk) {
    fs::create_directories(log);
    host.scriptedC1541(recordingC1541(log, "exec '" + (kViceDir / "c1541").string() + "' \"$@\""));
    json payload = {{"files",
                     {{{"name", "first"}, {"bytes", kPrg}},
                      {{"name", asDisk ? "second" : name}, {"bytes", {1, 2}}}}}};
    if (asDisk) payload["diskName"] = name;
    return host.answer("run_d64", payload);
}

TEST(RunD64, BuildsTheImageAndStartsViceFromDrive8) {
    DiskHost host;
    const fs::path log = host.dir.path / "c1541-log";
    fs::create_directories(log);
    host.scriptedC1541(recordingC1541(log, "exec '" + (kViceDir / "c1541").string() + "' \"$@\""));
    ::setenv("DISPLAY", ":71", 1);
    ::unsetenv("GDK_BACKEND");
    const json answer =
        host.answer("run_d64", {{"files",
                                 {{{"name", "PROG"}, {"bytes", kPrg}},
                                  {{"name", "Data"}, {"bytes", {1, 2}}, {"loadAddress", 0x2000}}}},
                                {"sidecars", {{"vs", "al C:0801 .start"}, {"dbg", "<x/>"}}}});
    ::unsetenv("DISPLAY");
    const std::string image = (host.work() / ("run-d64-" + kMs + ".d64")).string();
    EXPECT_EQ(answer, json({{"ok", true},
                            {"filePath", image},
                            {"vicePath", (host.dir.path / "vice" / "x64sc").string()}}));

    // c1541's command line: members in a folder of this call, named by the call
    std::vector<std::string> argv;
    std::ifstream in(log / "argv");
    for (std::string line; std::getline(in, line);) argv.push_back(line);
    ASSERT_EQ(argv.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 4),
              (std::vector<std::string>{"-format", "disk,01", "d64", image}));
    EXPECT_EQ(argv[4], "-write");
    EXPECT_EQ(fs::path(argv[5]).filename(), "run-d64-" + kMs + "-0.prg");
    EXPECT_EQ(fs::path(argv[5]).parent_path().parent_path(), host.work());
    EXPECT_EQ(argv[6], "prog");
    EXPECT_EQ(fs::path(argv[8]).filename(), "run-d64-" + kMs + "-1.prg");
    EXPECT_EQ(argv[9], "data");
    EXPECT_EQ(readFile(log / "member-0"), std::string(kPrg.begin(), kPrg.end()));
    EXPECT_EQ(readFile(log / "member-1"), std::string("\x00\x20\x01\x02", 4));
    // nothing of the members stays; the image and its side files do
    EXPECT_EQ(host.workFiles(),
              (std::set<std::string>{"run-d64-" + kMs + ".d64", "run-d64-" + kMs + ".vs",
                                     "run-d64-" + kMs + ".dbg"}));
    EXPECT_EQ(readFile(host.work() / ("run-d64-" + kMs + ".vs")), "al C:0801 .start");

    const auto runs = waitForLines(host.viceLog, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["argv"], json({"-drive8type", "1541", image}));
    EXPECT_EQ(runs[0]["env"]["DISPLAY"], ":71");
    EXPECT_EQ(runs[0]["env"]["GDK_BACKEND"], nullptr);
    EXPECT_EQ(runs[0]["stdio"], json({"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(runs[0]["extraFds"], json::object());
    EXPECT_EQ(runs[0]["file"]["size"], kD64ImageSize);
}

TEST(RunD64, TwoRunsInOneMillisecondGetTwoImages) {
    DiskHost host;
    const json payload = {{"files", {{{"name", "a"}, {"bytes", kPrg}}}}, {"diskName", "Demo"}};
    const json first = host.answer("run_d64", payload);
    const json second = host.answer("run_d64", payload);
    EXPECT_EQ(first["filePath"], (host.work() / ("run-d64-" + kMs + ".d64")).string());
    EXPECT_EQ(second["filePath"], (host.work() / ("run-d64-" + kMs + "-2.d64")).string());
    const auto runs = waitForLines(host.viceLog, 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1]["file"]["size"], kD64ImageSize);
    EXPECT_EQ(host.workFiles().size(), 2u);
}

struct FailureCase {
    const char* name;
    std::string script;     // c1541's body; "" for the D64 writer given too much
    std::string saveError;  // the answers, with {C} for the c1541 path and {I}
    std::string runError;   // for the image path; "" when both are the same
};

std::string filled(std::string text, const std::string& c1541, const std::string& image) {
    for (const auto& [key, value] : {std::pair{"{C}", c1541}, std::pair{"{I}", image}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, 3, value);
    }
    return text;
}

// Every way c1541 can fail: the answer, no member file left, no run image,
// and the image save_d64 was to replace kept whole.
TEST(DiskCommands, C1541Failures) {
    const std::vector<int> tooBig(665 * 254, 0x55);
    const std::string standIn = "'" + (kViceDir / "c1541").string() + "'";
    // the stand-in, with the disk named `name`
    const auto namedDisk = [&](const std::string& name) {
        return "exec " + standIn + " \"$1\" '" + name +
               ",01' \"$3\" \"$4\" \"$5\" \"$6\" \"$7\" \"$8\" \"$9\" \"${10}\"";
    };
    // the stand-in, then `bytes` (as printf writes them) over the image at `offset`
    const auto poked = [&](int offset, const std::string& bytes) {
        return standIn + " \"$@\" && printf '" + bytes +
               "' | dd of=\"$4\" bs=1 seek=" + std::to_string(offset) + " conv=notrunc 2>/dev/null";
    };
    const std::string notAsWritten =
        "c1541 error: \"prog\" does not read back from the disk as it was written.";
    const FailureCase cases[] = {
        {"disk full, reported on stderr only", "",
         "c1541 error: c1541: cannot write \"big\": disk full: 665 blocks needed, 663 free\n", ""},
        {"its account on stdout, then its errors, untrimmed",
         "echo ' out '; printf 'err\\n\\n' >&2; echo x > \"$4\"; exit 3",
         "c1541 error:  out \nerr\n\n", ""},
        {"ends well but leaves a file off the disk (a name the drive opens a buffer for)",
         "exec '" + (kViceDir / "c1541").string() +
             "' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" \"$6\" \"$7\" "
             "\"$8\" \"$9\" '#'",
         "c1541 error: \"big\" is not in the disk's directory: c1541 did not write it.", ""},
        // a disk name the DOS reads as a copy's pattern: the stand-in writes
        // what the real one does, and the image is read back before it counts
        {"ends well but leaves the disk unformatted (the disk named \"=\")", namedDisk("="),
         "c1541 error: The disk's header (track 18, sector 0) is not that of a formatted disk: "
         "no drive can read the image.",
         ""},
        {"ends well but the disk loses its ID (the disk named \"level=2\")", namedDisk("level=2"),
         // the disk is named after the chosen file when saved, "disk" when run
         "c1541 error: The disk's header does not hold the name \"out\" and the ID \"01\" "
         "asked for.",
         "c1541 error: The disk's header does not hold the name \"disk\" and the ID \"01\" "
         "asked for."},
        // the first file's one block is track 17, sector 0 (byte 86016 of the
        // image); the map's bits of track 17 are at byte 91461
        {"ends well but a file holds other bytes", poked(86018, "X"), notAsWritten, ""},
        {"ends well but a file's chain of blocks comes back to itself", poked(86016, "\\021\\000"),
         notAsWritten, ""},
        {"ends well but the map holds a file's block free", poked(91461, "\\377"), notAsWritten,
         ""},
        {"silent failure", "exit 4", "c1541 error: exit Some(4)", ""},
        {"success without an image", "printf done; exit 0",
         "c1541 error: done\nno 174848-byte D64 image was made: {I}", ""},
        {"success with a short image", "printf abc > \"$4\"; exit 0",
         "c1541 error: no 174848-byte D64 image was made: {I}", ""},
        {"never ends", "echo working; exec sleep 30",
         "c1541 error: working\nc1541 did not finish within 1 seconds and was stopped.", ""},
        {"cannot be started", "exit 0",
         "c1541 cannot be started: {C} is not executable. Make it executable or choose another "
         "program in Settings. (c1541 is taken from the folder of the VICE chosen in Settings.)",
         ""},
    };
    for (const auto& c : cases) {
        for (const bool save : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (save ? " save_d64" : " run_d64"));
            testing::TempDir target;
            const fs::path chosen = target.path / "out.d64";
            const std::string old(kD64ImageSize, 'o');  // the user's image, to be replaced
            writeFile(chosen, old);
            const bool hangs = c.script.find("sleep") != std::string::npos;
            DiskHost host({testing::chooseStep(chosen)},
                          hangs ? std::chrono::seconds(1) : std::chrono::seconds(20));
            if (!c.script.empty()) host.scriptedC1541(c.script);
            const fs::path c1541 = host.dir.path / "vice" / "c1541";
            const bool notRunnable = std::string(c.name) == "cannot be started";
            if (notRunnable) fs::permissions(c1541, fs::perms::owner_read | fs::perms::owner_write);
            // c1541 builds every image in the work folder
            const std::string image =
                (host.work() / ((save ? "d64-export-" : "run-d64-") + kMs + ".d64")).string();
            const std::string& error = save || c.runError.empty() ? c.saveError : c.runError;

            const json answer =
                host.answer(save ? "save_d64" : "run_d64",
                            {{"files",
                              {{{"name", "prog"}, {"bytes", kPrg}},
                               {{"name", "big"}, {"bytes", c.script.empty() ? tooBig : kPrg}}}}});
            json expected = {{"ok", false}, {"error", filled(error, c1541, image)}};
            // one that cannot start is named before anything is built, with why for the page
            if (notRunnable)
                expected["toolProblem"] = {
                    {"tool", "c1541"}, {"path", c1541.string()}, {"reason", "notExecutable"}};
            EXPECT_EQ(answer, expected);
            EXPECT_EQ(host.workFiles(), std::set<std::string>{});
            EXPECT_FALSE(fs::exists(image));
            EXPECT_EQ(readFile(chosen), old);
        }
    }
}

// c1541 reads every word that starts with "-" as one of its commands, and the
// disk's DOS reads a name starting with "$" as the directory and one
// starting with "@" as "replace". What breaks these rules in a command line
// of the form -format NAME,ID d64 IMAGE (-write FILE NAME)...; "" when none.
std::string brokenC1541Rule(const std::vector<std::string>& argv) {
    if (argv.size() < 4 || (argv.size() - 4) % 3 != 0) return "wrong length";
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const bool command = i == 0 || (i >= 4 && (i - 4) % 3 == 0);
        const std::string& word = argv[i];
        if (command != word.starts_with('-')) return "word " + std::to_string(i) + ": " + word;
        const bool name = i == 1 || (i >= 4 && (i - 4) % 3 == 2);
        if (name && (word.empty() || word[0] == '$' || word[0] == '@'))
            return "name " + std::to_string(i) + ": " + word;
    }
    if (argv[0] != "-format" || argv[2] != "d64") return "not a format";
    return "";
}

TEST(DiskNames, HostileNamesNeverBecomeC1541CommandsOrDosSpecials) {
    struct Case {
        std::string name;
        const char* refusal;  // the leading character named, or "" when the name is taken
    };
    const Case cases[] = {
        {"-extract", "-"}, {"--help", "-"}, {"-x", "-"},         {"-attach", "-"},
        {"/-list", "-"},   {"$", "$"},      {"$abc", "$"},       {"@0:game", "@"},
        {"\"@x", "@"},     {" -x", ""},     {"a-b", ""},         {"x$@", ""},
        {"d64", ""},       {"-", "-"},      {"\xC3\xA9-x", "-"}, {"", ""},
    };
    for (const auto& c : cases) {
        for (const bool asDisk : {false, true}) {
            SCOPED_TRACE((asDisk ? "disk name " : "file name ") + quotedText(c.name));
            DiskHost host;
            const fs::path log = host.dir.path / "c1541-log";
            const json answer = runWithName(host, log, c.name, asDisk);
            if (*c.refusal) {
                const std::string shown = quotedText(sanitizeDiskName(c.name));
                EXPECT_EQ(
                    answer,
                    json({{"ok", false},
                          {"error", std::string(asDisk ? "The disk name" : "The file name") +
                                        " may not start with \"" + c.refusal + "\": " + shown}}));
                EXPECT_FALSE(fs::exists(log / "argv"));
                EXPECT_TRUE(host.workFiles().empty());
                continue;
            }
            EXPECT_EQ(answer["ok"], true) << answer;
            std::vector<std::string> argv;
            std::ifstream in(log / "argv");
            for (std::string line; std::getline(in, line);) argv.push_back(line);
            EXPECT_EQ(brokenC1541Rule(argv), "");
        }
    }
    // a path is never taken for a command either, wherever the work folder is
    const auto argv = c1541Arguments("disk", "-image.d64", {{"-member.prg", "prog"}});
    EXPECT_EQ(argv, (std::vector<std::string>{"-format", "disk,01", "d64", "./-image.d64", "-write",
                                              "./-member.prg", "prog"}));
    EXPECT_EQ(brokenC1541Rule(argv), "");
}

// Names the disk's DOS reads as something other than a plain name: refused
// with the product's words before c1541 runs (c1541 would open a buffer for
// "#" and end well, or fail with its own words for a pattern); the
// separators the name rule drops never reach it; two names that come out the
// same are told as such.
TEST(DiskNames, NamesTheDrivesDosReadsAsSpecialsAreRefused) {
    struct Case {
        const char* what;
        std::string name;
        std::string refusal;  // what a file name and a disk name may not; "" when taken
    };
    const Case cases[] = {
        {"a buffer", "#", "start with \"#\": \"#\""},
        {"a buffer by number", "#1", "start with \"#\": \"#1\""},
        {"a buffer after dropped characters", "\xC3\xBC#x", "start with \"#\": \"#x\""},
        {"a pattern", "*", "hold \"*\": \"*\""},
        {"a pattern inside", "ga?e", "hold \"?\": \"ga?e\""},
        {"a copy's separator", "new=old", "hold \"=\": \"new=old\""},
        {"the separator alone", "=", "hold \"=\": \"=\""},
        {"a line break", "two\nlines", "hold control characters: \"two\\nlines\""},
        {"an escape", "\x1b[2Jx", "hold control characters: \"\\u{1b}[2jx\""},
        {"a buffer not at the start", "a#1", ""},
        {"separators are dropped", "0:a,p,w\"", ""},
    };
    for (const auto& c : cases) {
        for (const bool asDisk : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asDisk ? " as the disk name" : " as a file name"));
            DiskHost host;
            const fs::path log = host.dir.path / "c1541-log";
            const json answer = runWithName(host, log, c.name, asDisk);
            const std::string error =
                c.refusal.empty()
                    ? ""
                    : (asDisk ? "The disk name may not " : "The file name may not ") + c.refusal;
            if (!error.empty()) {
                EXPECT_EQ(answer, json({{"ok", false}, {"error", error}}));
                EXPECT_FALSE(fs::exists(log / "argv"));
                EXPECT_TRUE(host.workFiles().empty());
                continue;
            }
            ASSERT_EQ(answer["ok"], true) << answer;
            std::string image;
            ASSERT_TRUE(readWholeFile(answer["filePath"].get<std::string>(), image));
            EXPECT_EQ(d64DirectoryNames(image).size(), 2u);
            EXPECT_TRUE(
                missingFromDirectory(image, {"first", asDisk ? "second" : sanitizeDiskName(c.name)})
                    .empty());
        }
    }
    {
        // a disk named after the chosen file is checked as a typed name is
        testing::TempDir target;
        DiskHost host({testing::chooseStep(target.path / "level=2.d64")});
        EXPECT_EQ(
            host.answer("save_d64", {{"files", {{{"name", "prog"}, {"bytes", kPrg}}}}}),
            json({{"ok", false}, {"error", "The disk name may not hold \"=\": \"level=2\""}}));
        EXPECT_TRUE(host.workFiles().empty());
        EXPECT_FALSE(fs::exists(target.path / "level=2.d64"));
    }
    DiskHost host;
    const json twins = {{"files",
                         {{{"name",
                            "\xC3\xBCn\xC3\xAF"
                            "c\xC3\xB6"
                            "d\xC3\xA9"},
                           {"bytes", kPrg}},
                          {{"name", "NCD"}, {"bytes", {1, 2}}}}}};
    EXPECT_EQ(host.answer("run_d64", twins)["error"],
              "Two files would have the same name on the disk, \"ncd\": "
              "\"\xC3\xBCn\xC3\xAF"
              "c\xC3\xB6"
              "d\xC3\xA9\" and \"NCD\".");
    EXPECT_TRUE(host.workFiles().empty());
}

// The stand-in c1541 the tests run behaves as the real one for the names it
// cannot write, and the directory reader reads what an independent D64
// writer (cc1541, where installed) makes.
TEST(DiskNames, TheDirectoryShowsWhatEachWriterReallyWrote) {
    testing::TempDir dir;
    writeFile(dir.path / "a.prg", std::string("\x01\x08\x60", 3));
    const auto run = [&](const std::string& args) {
        const std::string line = "cd '" + dir.path.string() + "' && '" +
                                 (kViceDir / "c1541").string() + "' " + args + " 2>err";
        return WEXITSTATUS(std::system(line.c_str()));
    };
    const auto image = [&] { return readFile(dir.path / "t.d64"); };
    EXPECT_EQ(run("-format t,01 d64 t.d64 -write a.prg first -write a.prg '#'"), 0);
    EXPECT_EQ(d64DirectoryNames(image()), std::vector<std::string>{"FIRST"});
    EXPECT_EQ(missingFromDirectory(image(), {"first", "#"}), std::vector<std::string>{"#"});
    EXPECT_NE(run("-format t,01 d64 t.d64 -write a.prg first -write a.prg '*'"), 0);
    EXPECT_EQ(readFile(dir.path / "err"), "cannot open `*' for writing on image\n");

    if (std::system("command -v cc1541 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cc1541";
    fs::remove(dir.path / "t.d64");
    const std::string line = "cd '" + dir.path.string() +
                             "' && cc1541 -n disk -f first -w a.prg -f 'se-c.x 2' -w a.prg "
                             "-f third -w a.prg t.d64 >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(d64DirectoryNames(image()).size(), 3u);
    EXPECT_TRUE(missingFromDirectory(image(), {"first", "third", "se-c.x 2"}).empty());
    EXPECT_EQ(missingFromDirectory(image(), {"first", "first", "fourth"}),
              (std::vector<std::string>{"first", "fourth"}));
    EXPECT_TRUE(d64DirectoryNames(std::string(kD64ImageSize - 1, '\0')).empty());
}

// The read-back takes an image an independent writer made, one block or
// many, and tells a header of another name or ID and a file that differs.
TEST(DiskNames, TheReadBackTakesWhatAnIndependentWriterWrote) {
    if (std::system("command -v cc1541 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cc1541";
    testing::TempDir dir;
    const std::string small("\x01\x08\x60", 3);
    std::string large(1000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    writeFile(dir.path / "a.prg", small);
    writeFile(dir.path / "b.prg", large);
    const std::string line = "cd '" + dir.path.string() +
                             "' && cc1541 -n 'my disk' -i 01 -f first -w a.prg -f 'se-c.x 2' "
                             "-w b.prg t.d64 >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    const std::string image = readFile(dir.path / "t.d64");
    const std::vector<WrittenFile> files = {{"first", small}, {"se-c.x 2", large}};
    EXPECT_EQ(d64ReadBackProblems(image, "my disk", "01", files), std::vector<std::string>{});
    EXPECT_EQ(d64ReadBackProblems(image, "my disk", "02", files),
              std::vector<std::string>{
                  "The disk's header does not hold the name \"my disk\" and the ID \"02\" asked "
                  "for."});
    std::string other = large;
    other[700] = static_cast<char>(other[700] + 1);
    EXPECT_EQ(d64ReadBackProblems(image, "my disk", "01", {{"first", small}, {"se-c.x 2", other}}),
              std::vector<std::string>{
                  "\"se-c.x 2\" does not read back from the disk as it was written."});
}

// Another instance started and gone again: one with a cache of its own that
// shares the temporary directory of `host`, alone in its cache, so that its
// start-up cleaner runs.
void startAnotherInstance(const DiskHost& host) {
    testing::FakeApp app;
    testing::InlineMainThread mainThread;
    HostEnvironment env{app,     mainThread, host.dir.path / "config-b", host.dir.path / "cache-b",
                        nullptr, nullptr};
    env.tempDir = host.dir.path / "tmp";
    const auto starting = makeCommandHandler(env);
}

// Runs `command` in `host`, whose c1541 waits for the file `go`, once
// `held()` finds 1 of what the build holds, starts another instance, which
// leaves it so, and lets c1541 go on; the command's answer.
json buildWhileAnotherInstanceStarts(DiskHost& host, const char* command, const fs::path& go,
                                     const std::function<std::size_t()>& held) {
    auto building = std::async(std::launch::async, [&] {
        return host.answer(command, {{"files", {{{"name", "prog"}, {"bytes", kPrg}}}}});
    });
    for (int i = 0; i < 1000 && held() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(held(), 1u);
    startAnotherInstance(host);
    EXPECT_EQ(held(), 1u);
    writeFile(go, "");
    return building.get();
}

// Two instances with caches of their own share the temporary directory: one
// that starts while the other's disk build waits for c1541 is alone in its
// own cache, and its start-up cleaner still leaves that build's members.
TEST(RunD64, AnotherInstanceStartingMidBuildLeavesItsMembersAlone) {
    DiskHost host;
    const fs::path go = host.dir.path / "go";
    host.scriptedC1541("while [ ! -e '" + go.string() + "' ]; do sleep 0.02; done\nexec '" +
                       (kViceDir / "c1541").string() + "' \"$@\"");
    const auto memberFolders = [&] {
        std::size_t n = 0;
        for (const auto& name : host.workFiles()) n += name.ends_with(".d64") ? 0 : 1;
        return n;
    };
    const json answer = buildWhileAnotherInstanceStarts(host, "run_d64", go, memberFolders);
    EXPECT_EQ(answer["ok"], true) << answer;
    EXPECT_EQ(memberFolders(), 0u);
}

// The same for the image of a Build D64: c1541 has written it and not yet
// ended when the other instance starts; the build still saves it.
TEST(SaveD64, AnotherInstanceStartingMidBuildLeavesItsImageAlone) {
    testing::TempDir target;
    DiskHost host({testing::chooseStep(target.path / "game.d64")});
    const fs::path go = host.dir.path / "go";
    host.scriptedC1541("'" + (kViceDir / "c1541").string() + "' \"$@\" || exit $?\nwhile [ ! -e '" +
                       go.string() + "' ]; do sleep 0.02; done");
    const auto images = [&] {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& name : host.workFiles())
            n += name.ends_with(".d64") && fs::file_size(host.work() / name, ec) == kD64ImageSize;
        return n;
    };
    const json answer = buildWhileAnotherInstanceStarts(host, "save_d64", go, images);
    EXPECT_EQ(answer["ok"], true) << answer;
    std::error_code ec;
    EXPECT_EQ(fs::file_size(target.path / "game.d64", ec), kD64ImageSize);
    EXPECT_TRUE(host.workFiles().empty());
}

// The same names are refused before the save dialog opens, and a disk named
// after a chosen file that starts with "-" after it.
TEST(SaveD64, HostileNamesAreRefusedAndNothingIsWritten) {
    testing::TempDir target;
    const fs::path chosen = target.path / "-x.d64";
    DiskHost host({testing::chooseStep(chosen)});
    EXPECT_EQ(host.answer("save_d64", {{"files", {{{"name", "$dir"}, {"bytes", kPrg}}}}})["error"],
              "The file name may not start with \"$\": \"$dir\"");
    EXPECT_TRUE(host.dialogs->fileRequests().empty());
    EXPECT_EQ(host.answer("save_d64", {{"files", {{{"name", "prog"}, {"bytes", kPrg}}}}})["error"],
              "The disk name may not start with \"-\": \"-x\"");
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_TRUE(host.workFiles().empty());
}

// A save through a link to a pipe leaves the pipe as it is and says why.
TEST(SaveD64, APipeAtTheChosenPathIsNotReplaced) {
    testing::TempDir target;
    ::mkfifo((target.path / "pipe").c_str(), 0600);
    fs::create_symlink(target.path / "pipe", target.path / "game.d64");
    DiskHost host({testing::chooseStep(target.path / "game.d64")});
    const json answer = host.answer("save_d64", {{"files", {{{"name", "prog"}, {"bytes", kPrg}}}}});
    EXPECT_EQ(answer["error"],
              "Not a regular file (a device, a pipe or a socket is not written over): " +
                  (target.path / "game.d64").string());
    EXPECT_TRUE(fs::is_fifo(target.path / "pipe"));
    EXPECT_TRUE(host.workFiles().empty());
}

TEST(DiskCommands, AWorkFolderThatCannotBeUsedFailsTheFirstWrite) {
    for (const char* command : {"save_d64", "run_d64"}) {
        testing::TempDir target;
        DiskHost host({testing::chooseStep(target.path / "x.d64")});
        writeFile(host.work(), "a file where the folder belongs");
        const json answer =
            host.answer(command, {{"files", {{{"name", "My Prog"}, {"bytes", kPrg}}}}});
        const std::string why = "mkdir \"" + host.work().string() + "\": File exists (os error 17)";
        EXPECT_EQ(answer["error"], std::string(command) == "save_d64"
                                       ? "Could not write a temporary file (My Prog): " + why
                                       : why);
        EXPECT_FALSE(fs::exists(target.path / "x.d64"));
    }
}

// A member that cannot be written (here: larger than the process may write)
// ends the call; the members written before it go too.
TEST(DiskCommands, AFailedMemberWriteRemovesTheOnesBefore) {
    for (const bool save : {true, false}) {
        testing::TempDir target;
        DiskHost host({testing::chooseStep(target.path / "x.d64")});
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const json answer =
            host.answer(save ? "save_d64" : "run_d64",
                        {{"files",
                          {{{"name", "Small"}, {"bytes", kPrg}},
                           {{"name", "Big:One"}, {"bytes", std::vector<int>(2000, 1)}}}}});
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        const std::string why = "File too large (os error 27)";
        EXPECT_EQ(
            answer,
            json({{"ok", false},
                  {"error", save ? "Could not write a temporary file (Big:One): " + why : why}}));
        EXPECT_EQ(host.workFiles(), std::set<std::string>{});
        EXPECT_FALSE(fs::exists(target.path / "x.d64"));
    }
}

// A VICE that is gone is told, by name, before any image is built for it.
TEST(RunD64, AViceThatCannotStartIsToldBeforeTheImageIsBuilt) {
    DiskHost host;
    host.scriptedC1541("exec '" + (kViceDir / "c1541").string() + "' \"$@\"");
    const fs::path vice = host.dir.path / "vice" / "x64sc";
    fs::remove(vice);
    const json answer = host.answer("run_d64", {{"files", {{{"name", "a"}, {"bytes", kPrg}}}}});
    EXPECT_EQ(answer, json({{"ok", false},
                            {"error", "VICE was not found: there is no file " + vice.string() +
                                          ". Choose the program again in Settings."},
                            {"toolProblem",
                             {{"tool", "VICE"}, {"path", vice.string()}, {"reason", "missing"}}}}));
    EXPECT_EQ(host.workFiles(), std::set<std::string>{});
}

TEST(RunD64, AFailedSideFileDropsTheImage) {
    DiskHost host;
    // a folder where the side file goes: it cannot be replaced by a file
    fs::create_directories(host.work() / ("run-d64-" + kMs + ".sym") / "x");
    fs::permissions(host.work(), fs::perms::owner_all);
    const json answer = host.answer(
        "run_d64", {{"files", {{{"name", "a"}, {"bytes", kPrg}}}}, {"sidecars", {{"sym", "x"}}}});
    EXPECT_EQ(answer["ok"], false);
    EXPECT_FALSE(answer["error"].get<std::string>().empty());
    EXPECT_FALSE(fs::exists(host.work() / ("run-d64-" + kMs + ".d64")));
    EXPECT_TRUE(jsonLines(host.viceLog).empty());
}

}  // namespace disk_commands_test
}  // namespace quorvel

#ifdef QUORVEL_HAS_FAKE_ULTIMATE
#include "fake_ultimate.h"

namespace quorvel {
namespace disk_commands_test {

using fake_ultimate::Route;
using nlohmann::json;

json ultimatePayload(const std::string& host) {
    return {{"host", host},
            {"password", "pw"},
            {"diskName", "Demo"},
            {"files",
             {{{"name", "Main"}, {"bytes", {1, 2}}, {"loadAddress", 2049}},
              {{"name", "Data"}, {"bytes", {7, 7, 7}}}}}};
}

bool leftUltimateFiles(const DiskHost& host) {
    for (const auto& name : host.workFiles()) {
        if (name.starts_with("ultimate-d64-")) return true;
    }
    return false;
}

TEST(UltimateD64, ChecksFilesThenHostThenC1541) {
    DiskHost host;
    host.vice("/nowhere/x64sc");
    json noFiles = ultimatePayload(" / ");
    noFiles["files"] = json::array();
    EXPECT_EQ(host.answer("run_d64_on_ultimate", noFiles)["error"],
              "No files to write to the D64.");
    EXPECT_EQ(host.answer("run_d64_on_ultimate", ultimatePayload("  //"))["error"],
              "The C64 Ultimate address is not set.");
    EXPECT_EQ(host.answer("run_d64_on_ultimate", ultimatePayload("10.0.0.9"))["error"],
              "c1541 not found. Set the VICE path.");
}

// The device takes an image's type from its file name's extension, and an
// upload has none: like the device, the pretend one refuses an untyped mount.
TEST(UltimateD64, MountsTheImageThenRunsTheFirstFile) {
    fake_ultimate::Device device;
    device.route("POST", "/v1/drives/a:mount", Route{400, R"({"errors":["Invalid Type ''"]})"});
    device.route("POST", "/v1/drives/a:mount?type=d64", Route{200, R"({"errors":[]})"});
    device.route("POST", "/v1/runners:run_prg", Route{200, "{}"});
    DiskHost host;
    EXPECT_EQ(host.answer("run_d64_on_ultimate", ultimatePayload(device.host() + "/")),
              json({{"ok", true}}));
    const auto seen = device.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/v1/drives/a:mount?type=d64");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(seen[0].header("X-Password"), "pw");
    ASSERT_EQ(seen[0].body.size(), kD64ImageSize);
    EXPECT_EQ(firstFile(seen[0].body), std::string("\x01\x08\x01\x02", 4));
    EXPECT_EQ(seen[1].path, "/v1/runners:run_prg");
    EXPECT_EQ(seen[1].body, std::string("\x01\x08\x01\x02", 4));
    EXPECT_FALSE(leftUltimateFiles(host));
}

// A line break in the address or password would split the request's header
// lines: nothing is built or sent, and the password is not repeated.
TEST(UltimateD64, ControlCharactersAreRefusedBeforeTheImageIsBuilt) {
    fake_ultimate::Device device;
    DiskHost host;
    json badPassword = ultimatePayload(device.host());
    badPassword["password"] = "se\r\ncret";
    for (const json& payload : {ultimatePayload(device.host() + "\nX-Injected: 1"), badPassword}) {
        const auto answer = host.answer("run_d64_on_ultimate", payload);
        EXPECT_EQ(answer["ok"], false);
        const auto error = answer["error"].get<std::string>();
        EXPECT_NE(error.find("control character"), std::string::npos) << error;
        EXPECT_EQ(error.find("cret"), std::string::npos) << error;
    }
    EXPECT_TRUE(device.requests().empty());
    EXPECT_TRUE(host.workFiles().empty());
}

// Whatever the outcome, no file of the call is left in the work folder.
TEST(UltimateD64, FailuresAreToldApartAndLeaveNoFiles) {
    struct Case {
        const char* what;
        int mountStatus, runStatus;
        bool failingC1541, deviceAway;
        std::string errorStart;
    };
    const Case cases[] = {
        {"mount refused", 500, 200, false, false, "D64 mount HTTP 500: busy"},
        {"run refused", 200, 500, false, false, "HTTP 500: busy"},
        {"no device", 200, 200, false, true, "D64 mount: "},
        {"c1541 fails", 200, 200, true, false, "c1541 error: "},
    };
    for (const auto& c : cases) {
        fake_ultimate::Device device;
        device.route("POST", "/v1/drives/a:mount?type=d64",
                     Route{c.mountStatus, "busy\n", "text/plain"});
        device.route("POST", "/v1/runners:run_prg", Route{c.runStatus, "busy\n", "text/plain"});
        DiskHost host;
        if (c.failingC1541) host.scriptedC1541("echo broken >&2; exit 1");
        const auto answer = host.answer(
            "run_d64_on_ultimate", ultimatePayload(c.deviceAway ? "127.0.0.1:1" : device.host()));
        EXPECT_EQ(answer["ok"], false) << c.what;
        EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.errorStart))
            << c.what << ": " << answer["error"];
        EXPECT_FALSE(leftUltimateFiles(host)) << c.what;
    }
}

}  // namespace disk_commands_test
}  // namespace quorvel
#endif
