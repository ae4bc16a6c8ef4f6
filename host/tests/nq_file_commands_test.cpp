// The Orvane editor's file commands on temporary folders with scripted
// dialogs, and the manual's cached copy with an opener that looks at the file
// the moment it is asked to open it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>

#include "bridge_test_support.h"
#include "commands/orvane_manual.h"

namespace quorvel {
namespace nq_file_commands_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Step = ScriptedDialogs::Step;
using testing::readFile;
using testing::writeFile;
const auto choose = testing::chooseStep;

// Copies the built-in manual into a string so that it can be compared byte for byte with what
// readFile returns.
std::string manualBytes() {
    const auto pdf = orvaneManualPdf();
    return {reinterpret_cast<const char*>(pdf.data()), pdf.size()};
}

// Keeps what the file held when it was handed over, or fails with a text.
class SnapshotOpener final : public DesktopOpener {
  public:
    // The two unchecked ways to open record nothing. A manual opened through them would be missing
    // from `paths` and fail the tests.
    void open(const std::string&) override {}
    void openPath(const fs::path&) override {}
    std::optional<std::string> openPathChecked(const fs::path& path) override {
        // Several commands may call the opener at once, and the lock keeps entry i of `paths` and
        // entry i of `contents` from the same call.
        std::lock_guard lock(mutex);
        paths.push_back(path);
        // The file is read during the call, not at the end of the test, because a later call may
        // have replaced the copy by then.
        contents.push_back(readFile(path));
        return failure;
    }
    std::mutex mutex;
    // Empty means that opening succeeds. A test sets a text before the call to make each opening
    // fail with it.
    std::optional<std::string> failure;
    std::vector<fs::path> paths;
    std::vector<std::string> contents;
};

struct NqHost : testing::HostWith<SnapshotOpener> {
    // The steps are the dialog answers in the order they are used, and Step{} is a canceled
    // dialog. For the cache, nullopt keeps the host's own folder under its temporary one, while an
    // empty path stands for a cache folder that could not be found.
    explicit NqHost(std::vector<Step> steps = {}, std::optional<fs::path> cache = std::nullopt)
        : HostWith(std::move(steps), {}, std::move(cache)) {}

    void config(const json& value) { writeFile(configFile(), value.dump()); }
};

// The asked folder is trimmed and used only if it is an existing folder. Otherwise the configured
// one is trimmed and used without that test, so "/cfg/gone" stands. With neither, the start folder
// is empty. For example, "@/src/a.nq" is a file, so " /cfg " takes its place as "/cfg".
TEST(NqOpen, StartFolderFollowsTheAskedFolderThenTheConfiguredOne) {
    struct Row {
        const char* name;
        std::string initialDir;  // "@" stands for the temporary folder
        json configured;         // nqWorkingFolder, or null for none
        std::string expected;    // "@" as above
    };
    const std::vector<Row> rows = {
        {"blanks around a folder", "  @/src\t", "/cfg", "@/src"},
        {"a file", "@/src/a.nq", " /cfg ", "/cfg"},
        {"a missing path", "@/none", "/cfg/gone", "/cfg/gone"},
        {"blanks only", "   ", "/cfg", "/cfg"},
        {"nothing asked", "", "/cfg", "/cfg"},
        {"configured value not text", "", 5, ""},
        {"configured value blank", "", " \t", ""},
        {"no configured value", "@/none", nullptr, ""},
    };
    for (const Row& r : rows) {
        // The one step cancels the dialog, which is enough here: the request is recorded before
        // the answer and is all that this test looks at.
        NqHost host({Step{}});
        fs::create_directories(host.at("src"));
        writeFile(host.at("src/a.nq"), "print 1\n");
        const auto fill = [&](std::string text) {
            // Only the first "@" is replaced, which suffices because no row has more than one.
            if (text.find('@') != std::string::npos)
                text.replace(text.find('@'), 1, host.dir.path.string());
            return text;
        };
        // A null row leaves the key out of the file altogether, so "no configured value" differs
        // from a value of the wrong type such as 5.
        host.config(r.configured.is_null() ? json::object()
                                           : json{{"nqWorkingFolder", r.configured}});
        EXPECT_EQ(host.ok("choose_nq_file", {{"initialDir", fill(r.initialDir)}}),
                  (json{{"canceled", true}}))
            << r.name;
        const auto requests = host.dialogs->fileRequests();
        ASSERT_EQ(requests.size(), 1u) << r.name;
        EXPECT_EQ(requests[0].startFolder, fs::path(fill(r.expected))) << r.name;
        EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::OpenFile);
        ASSERT_EQ(requests[0].filters.size(), 2u);
        EXPECT_EQ(requests[0].filters[0].name, "Orvane Source");
        EXPECT_EQ(requests[0].filters[0].extensions, std::vector<std::string>{"nq"});
        EXPECT_EQ(requests[0].filters[1].name, "All files");
        EXPECT_EQ(requests[0].filters[1].extensions, std::vector<std::string>{"*"});
    }
}

TEST(NqOpen, ReadsTextAndRefusesWhatIsNoSource) {
    // This host is used for its temporary folder. It outlives the short-lived hosts below, each of
    // which has a folder of its own.
    NqHost probe;
    const fs::path good = probe.at("game.nq");
    writeFile(good, "print \"GR\xC3\x9C\xC3\x9F\"\n");
    EXPECT_EQ(NqHost({choose(good)}).ok("choose_nq_file"),
              (json{{"ok", true}, {"filePath", good.string()}, {"content", readFile(good)}}));

    const fs::path latin1 = probe.at("latin1.nq");
    // In UTF-8 the byte 0xE9 opens a three-byte character, but a plain quote follows, so the text
    // is invalid.
    writeFile(latin1, "print \"\xE9\"\n");
    const fs::path fifo = probe.at("pipe.nq");
    // Opening a pipe for reading normally blocks until someone writes to it. Nobody does here, so
    // the command has to refuse it by its kind or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = probe.at("huge.nq");
    writeFile(huge, "");
    // Sets the size to one byte over 64 MiB without writing that much data.
    fs::resize_file(huge, 64 * 1024 * 1024 + 1);
    for (const fs::path& bad : {latin1, fifo, huge, probe.dir.path}) {
        // The refusal is an ordinary result with "ok" set to false, not a rejected call, so the
        // page can show the reason.
        const json answer = NqHost({choose(bad)}).ok("choose_nq_file");
        EXPECT_EQ(answer.at("ok"), false) << bad;
        EXPECT_FALSE(answer.at("error").get<std::string>().empty()) << bad;
    }
    EXPECT_EQ(NqHost({choose(latin1)}).ok("choose_nq_file").at("error"),
              "The file is not UTF-8 text, so it is not opened: " + latin1.string());
}

// A source beyond what the editor holds is refused with how large it is,
// before any of it reaches the page; one at the limit opens.
TEST(NqOpen, ASourceBeyondWhatTheEditorHoldsIsRefused) {
    NqHost probe;
    std::string line = "print 1\n";
    std::string atLimit;
    // 5,000 × 8 = 40,000 bytes, far below 256 KiB, so only the line limit decides the rows built
    // on this text alone.
    for (int i = 0; i < 5'000; ++i) atLimit += line;
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // "" when it opens
    };
    const Case cases[] = {
        {"5,000 lines", atLimit, ""},
        {"5,000 lines, the last without a break", atLimit.substr(0, atLimit.size() - 1), ""},
        {"a million lines",
         [&] {
             std::string text;
             // 200 × 5,000 gives the million lines. At 8,000,000 bytes the text also breaks the
             // size limit, so this row fixes that the line count is the reason given when both
             // apply.
             for (int i = 0; i < 200; ++i) text += atLimit;
             return text;
         }(),
         "The file has 1000000 lines; the editor opens files of at most 5000 lines, so it is "
         "not opened."},
        {"5,001 lines", atLimit + "x",
         "The file has 5001 lines; the editor opens files of "
         "at most 5000 lines, so it is not opened."},
        {"one byte over 256 KiB on one line", std::string(256 * 1024 + 1, 'x'),
         "The file is 262145 bytes; the editor opens files of at most 256 KiB, so it is not "
         "opened."},
        {"5,000 lines of 52 bytes, one over 256 KiB",
         std::string(262'145 - 5'000 * 52, 'x') +
             [] {
                 std::string text;
                 // Each line is 51 + 1 = 52 bytes, 260,000 in all. The 2,145 x put in front join
                 // the first line, so the text has 262,145 bytes and still 5,000 lines: only the
                 // size is over.
                 for (int i = 0; i < 5'000; ++i) text += std::string(51, 'y') + "\n";
                 return text;
             }(),
         "The file is 262145 bytes; the editor opens files of at most 256 KiB, so it is not "
         "opened."},
        {"exactly 256 KiB", std::string(256 * 1024 - 1, 'x') + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = probe.at("big.nq");
        writeFile(file, c.text);
        const json answer = NqHost({choose(file)}).ok("choose_nq_file");
        if (c.error.empty()) {
            // Comparing sizes is enough to show that nothing was cut, and a failure does not print
            // the whole text.
            EXPECT_EQ(answer.at("content").get<std::string>().size(), c.text.size());
            continue;
        }
        EXPECT_EQ(answer, (json{{"ok", false}, {"error", c.error}}));
        // the assembly editor holds as much as the Orvane editor
        writeFile(probe.at("big.asm"), c.text);
        // Only refused rows get here, since the accepted ones have left through `continue`. Both
        // commands must give the same words for the same text.
        NqHost asmHost({choose(probe.at("big.asm"))});
        EXPECT_EQ(asmHost.ok("choose_asm_file"), (json{{"ok", false}, {"error", c.error}}));
    }
}

TEST(NqOpen, ImportIntoBlocksReadsMoreThanTheTextEditorHolds) {
    NqHost probe;
    // Each line takes 4 bytes, so even 20,001 lines are just 80,004 bytes and only the line limit
    // can refuse them.
    const auto lines = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "nop\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool import;
        std::string error;  // "" when it is read
    };
    const Case cases[] = {
        {"5,001 lines into blocks", lines(5'001), true, ""},
        {"20,000 lines into blocks", lines(20'000), true, ""},
        {"20,001 lines into blocks", lines(20'001), true,
         "The file has 20001 lines; the editor opens files of at most 20000 lines, so it is not "
         "opened."},
        {"one byte over 1 MiB into blocks", std::string(1024 * 1024 + 1, 'x'), true,
         "The file is 1048577 bytes; the editor opens files of at most 1024 KiB, so it is not "
         "opened."},
        {"5,001 lines into the text editor", lines(5'001), false,
         "The file has 5001 lines; the editor opens files of at most 5000 lines, so it is not "
         "opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(probe.at("big.asm"), c.text);
        NqHost host({choose(probe.at("big.asm"))});
        // The argument `import` alone raises the limits to 20,000 lines and 1 MiB. The two rows of
        // 5,001 lines differ only in it, and one is read while the other is refused.
        const json answer =
            c.import ? host.ok("choose_asm_file", {{"import", true}}) : host.ok("choose_asm_file");
        if (c.error.empty())
            EXPECT_EQ(answer.at("content").get<std::string>(), c.text);
        else
            EXPECT_EQ(answer, (json{{"ok", false}, {"error", c.error}}));
    }
}

TEST(NqSave, AGivenPathIsUsedAsItStands) {
    NqHost host;
    // " " is a file name: written where the process stands, with no dialog
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is put back right after the call and
    // before any check; otherwise later tests would resolve relative paths here.
    fs::current_path(host.dir.path);
    const json answer = host.ok("save_nq_file", {{"path", " "}, {"content", "cls\n"}});
    fs::current_path(before);
    EXPECT_EQ(answer, (json{{"ok", true}, {"filePath", " "}}));
    // The single blank was neither trimmed away nor taken for an empty path, which would have
    // opened a dialog.
    EXPECT_EQ(readFile(host.at(" ")), "cls\n");
    // no extension is added and no folder is made
    EXPECT_EQ(host.ok("save_nq_file", {{"path", host.at("plain").string()}, {"content", "x"}}),
              (json{{"ok", true}, {"filePath", host.at("plain").string()}}));
    EXPECT_EQ(readFile(host.at("plain")), "x");
    // A missing parent folder is reported in the system's words and not created, as the next check
    // confirms.
    EXPECT_EQ(host.ok("save_nq_file", {{"path", host.at("no/such.nq").string()}, {"content", ""}}),
              (json{{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
    EXPECT_FALSE(fs::exists(host.at("no")));
    EXPECT_TRUE(host.dialogs->fileRequests().empty());
}

TEST(NqSave, AnEmptyPathAsksWithTheOrvaneFilterOnly) {
    NqHost probe;
    const fs::path target = probe.at("chosen.nq");
    // The first save takes the chosen file and the second is canceled, so one host covers both
    // outcomes.
    NqHost host({choose(target), Step{}});
    // Both folder settings are present to show that `nqWorkingFolder` wins, with its blanks
    // trimmed, and that `workingFolder` plays no part.
    host.config({{"nqWorkingFolder", "  /home/c64/nq "}, {"workingFolder", "/elsewhere"}});
    EXPECT_EQ(host.ok("save_nq_file", {{"path", ""}, {"content", "bye\n"}}),
              (json{{"ok", true}, {"filePath", target.string()}}));
    EXPECT_EQ(readFile(target), "bye\n");
    EXPECT_EQ(host.ok("save_nq_file", {{"path", ""}, {"content", "x"}}),
              (json{{"canceled", true}}));
    const auto requests = host.dialogs->fileRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::SaveFile);
    EXPECT_EQ(requests[0].suggestedName, "program.nq");
    EXPECT_EQ(requests[0].startFolder, fs::path("/home/c64/nq"));
    // Unlike the open dialog, which offers two filters, the save dialog must not offer "All
    // files".
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].name, "Orvane Source");
}

// The page names the file type in the user's language; a name that is no
// plain text of a sensible length falls back on the product's own.
TEST(NqFiles, TheFileTypeIsNamedAsThePageNamesIt) {
    // The given name is trimmed first. An empty one, one with a line break and one of 121
    // characters all fall back on "Orvane Source".
    const std::pair<json, std::string> cases[] = {
        {"Orvane-Quelltext", "Orvane-Quelltext"},
        {"  Orvane-bron ", "Orvane-bron"},
        {"", "Orvane Source"},
        {"two\nlines", "Orvane Source"},
        {std::string(121, 'x'), "Orvane Source"},
    };
    for (const auto& [given, shown] : cases) {
        SCOPED_TRACE(given.dump());
        // One canceled step for each of the two commands, which must both treat the name in the
        // same way.
        NqHost host({Step{}, Step{}});
        EXPECT_EQ(host.ok("choose_nq_file", {{"typeName", given}}), (json{{"canceled", true}}));
        EXPECT_EQ(host.ok("save_nq_file", {{"path", ""}, {"content", "x"}, {"typeName", given}}),
                  (json{{"canceled", true}}));
        const auto requests = host.dialogs->fileRequests();
        ASSERT_EQ(requests.size(), 2u);
        // Only the shown name may change. The extension stays "nq" whatever the page sends, and
        // the type stays the first filter in both dialogs.
        for (const auto& request : requests) {
            EXPECT_EQ(request.filters[0].name, shown);
            EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"nq"});
        }
    }
}

TEST(NqSave, SaveAsProposesTheGivenFileOrNameInTheOrvaneFolder) {
    struct Row {
        std::string suggested;
        std::string name;
        fs::path folder;
    };
    // A full path is split into name and folder, and its folder takes precedence over the
    // configured one. A bare name keeps the configured folder, and an empty suggestion becomes
    // "program.nq".
    const std::vector<Row> rows = {
        {"/home/c64/src/lib.nq", "lib.nq", "/home/c64/src"},
        {"Untitled 3.nq", "Untitled 3.nq", "/home/c64/nq"},
        {"", "program.nq", "/home/c64/nq"},
    };
    for (const Row& row : rows) {
        NqHost host({Step{}});
        host.config({{"nqWorkingFolder", "/home/c64/nq"}});
        EXPECT_EQ(
            host.ok("save_nq_file", {{"path", ""}, {"content", "x"}, {"suggested", row.suggested}}),
            (json{{"canceled", true}}));
        const auto requests = host.dialogs->fileRequests();
        ASSERT_EQ(requests.size(), 1u) << row.suggested;
        EXPECT_EQ(requests[0].suggestedName, row.name) << row.suggested;
        EXPECT_EQ(requests[0].startFolder, row.folder) << row.suggested;
    }
}

// As root a read-only folder stops nobody: the save then runs in a child
// that has given up root.
TEST(NqSave, AReadOnlyFolderGivesTheSystemText) {
    testing::TempDir dir;
    const fs::path file = dir.path / "ro" / "game.nq";
    writeFile(file, "old");
    // Lets the child reach the file after it has changed its user id; a temporary folder open only
    // to its owner would stop it one level too early.
    fs::permissions(dir.path, fs::perms(0755));
    // Has to come after the file is written, since a folder without write permission takes no new
    // entries.
    fs::permissions(dir.path / "ro", fs::perms(0555));
    const auto leaveRoot = [] {
        // The group is given up first, because after setuid the process no longer has the right to
        // change it. _exit ends the child without running the cleanup it inherited from the test
        // process.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    };
    EXPECT_TRUE(testing::passesInChild(leaveRoot, [&] {
        // The host is made inside the child, so its own temporary folder belongs to the user that
        // the save runs as.
        return NqHost().ok("save_nq_file", {{"path", file.string()}, {"content", "new"}}) ==
               json{{"ok", false}, {"error", "Permission denied (os error 13)"}};
    }));
    EXPECT_EQ(readFile(file), "old");
}

// A save in a child whose files may not grow past 16 bytes fails and leaves
// the old source as it was, with no temporary file beside it.
TEST(NqSave, AFailedWriteKeepsTheOldSource) {
    testing::TempDir dir;
    const fs::path file = dir.path / "game.nq";
    // These are exactly 16 bytes, as many as a file may hold in the child, while the new content
    // of 4096 bytes cannot fit.
    const std::string old = "print \"KEEP ME\"\n";
    writeFile(file, old);
    EXPECT_TRUE(testing::passesInChild(testing::limitFileSizes, [&] {
        return NqHost().ok("save_nq_file",
                           {{"path", file.string()}, {"content", std::string(4096, 'x')}}) ==
               json{{"ok", false}, {"error", "File too large (os error 27)"}};
    }));
    EXPECT_EQ(readFile(file), old);
    // Counts the folder's entries: a single one means that just the source is left and the partly
    // written temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(NqManual, TheCachedCopyIsWrittenWhenItsSizeDiffers) {
    const std::string pdf = manualBytes();
    // Makes sure that a real manual is built in; with an empty one the comparisons below would
    // prove little.
    ASSERT_GT(pdf.size(), 1000u);
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    struct Row {
        const char* name;
        std::optional<std::string> before;  // none: no copy yet
        bool rewritten;
    };
    std::string sameSize = pdf;
    // XOR with a value other than zero always changes the byte, so the copy differs while its size
    // stays the same.
    sameSize[sameSize.size() / 2] ^= 0x55;
    const std::vector<Row> rows = {
        {"missing", std::nullopt, true},
        {"truncated", pdf.substr(0, pdf.size() / 3), true},
        {"longer", pdf + "x", true},
        {"same size, other bytes", sameSize, false},
    };
    // Only the size is compared. A copy that is one byte longer is replaced, so the sizes must be
    // equal, but one with a changed byte in the middle is kept and opened as it is.
    for (const Row& r : rows) {
        NqHost host;
        const fs::path copy = host.at("cache/Orvane-MANUAL.pdf");
        if (r.before) writeFile(copy, *r.before);
        EXPECT_EQ(host.call("open_orvane_manual"), (json{{"ok", nullptr}})) << r.name;
        // Comparing two bools keeps a failure from printing the whole PDF.
        EXPECT_EQ(readFile(copy) == pdf, r.rewritten) << r.name;
        if (!r.rewritten) {
            EXPECT_EQ(readFile(copy), *r.before) << r.name;
        }
        // The copy is opened exactly once, whether or not it had to be written first.
        EXPECT_EQ(host.opener->paths, std::vector<fs::path>{copy}) << r.name;
    }
}

TEST(NqManual, FailuresRejectTheCall) {
    {
        NqHost probe;
        writeFile(probe.at("file"), "in the way");
        // The cache folder would lie below a regular file, so it cannot be made and the system
        // answers with error 20.
        NqHost host({}, probe.at("file/cache"));
        const json answer = host.call("open_orvane_manual");
        // With value(), an answer without "err" gives an empty text and a readable failure instead
        // of an exception.
        EXPECT_EQ(answer.value("err", ""), "Not a directory (os error 20)");
        // When the copy cannot be written, nothing may be handed to a viewer.
        EXPECT_TRUE(host.opener->paths.empty());
    }
    {
        NqHost host({}, fs::path());
        EXPECT_EQ(host.call("open_orvane_manual"),
                  (json{{"err", "The application's cache folder could not be determined."}}));
    }
    {
        NqHost host;
        // The opener's text must come back unchanged as the rejection of the call.
        host.opener->failure = "No application is registered as handling this file";
        EXPECT_EQ(host.call("open_orvane_manual"),
                  (json{{"err", "No application is registered as handling this file"}}));
    }
}

// Quick clicks: every viewer is handed a whole manual, never a half-written one.
TEST(NqManual, CallsAtOnceOpenOnlyWholeCopies) {
    NqHost host;
    const std::string pdf = manualBytes();
    // The copy starts out cut to ten bytes, so the calls find one that must be rewritten while
    // others may be about to open it.
    writeFile(host.at("cache/Orvane-MANUAL.pdf"), pdf.substr(0, 10));
    std::vector<testing::Call> calls(10);
    // All ten calls are started before the first wait, which gives them the chance to overlap.
    for (auto& c : calls) host.handler->handle("open_orvane_manual", "{}", c.reply());
    for (auto& c : calls) EXPECT_EQ(c.wait(), R"({"ok":null})");
    // Each reply has been waited for, so `contents` no longer changes and can be read without the
    // lock. Ten entries mean that no click was dropped.
    ASSERT_EQ(host.opener->contents.size(), 10u);
    for (const std::string& seen : host.opener->contents) EXPECT_TRUE(seen == pdf);
    // the copy and the host's own folder of unfinished saves, no temporary copy
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(host.at("cache"))) left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"Orvane-MANUAL.pdf", "unfinished-saves"}));
}

}  // namespace nq_file_commands_test
}  // namespace quorvel
