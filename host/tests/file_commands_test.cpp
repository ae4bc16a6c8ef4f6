// The document commands on temporary folders with scripted dialogs: the
// program file's form, the project file, the dialogs, hostile files, failed writes that keep
// the old file, and what reaches the desktop opener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "bridge_test_support.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace quorvel {
namespace file_commands_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Step = ScriptedDialogs::Step;
using testing::readFile;
using testing::writeFile;

const auto choose = testing::chooseStep;
Step cancel() {
    return Step{};
}
Step answer(bool yes) {
    Step s;
    s.yes = yes;
    return s;
}

struct FilesHost : testing::Host {
    explicit FilesHost(std::vector<Step> steps = {}, fs::path resources = "/opt/quorvel/resources")
        : HostWith(std::move(steps), std::move(resources)) {}

    void workingFolder(const std::string& folder) {
        writeFile(configFile(), json{{"workingFolder", folder}}.dump());
    }
};

// A file a reader refuses: the file written (or, with `path` set, an existing
// one) and the exact error, or a part of it after "~".
struct BadFile {
    const char* name;
    std::string content;
    fs::path path;
    std::string error;
};

// What no reader takes: a folder, a fifo, a device, a file over the size cap
// (sparse, so the disk is not filled) and a missing file.
std::vector<BadFile> unreadableFiles(const FilesHost& host, const std::string& extension) {
    fs::create_directories(host.at("folder"));
    ::mkfifo(host.at("fifo").c_str(), 0600);
    const fs::path huge = host.at("huge" + extension);
    std::ofstream(huge).put(' ');
    fs::resize_file(huge, 64 * 1024 * 1024 + 1);
    return {
        {"folder", "", host.at("folder"), "Is a directory (os error 21)"},
        {"fifo", "", host.at("fifo"), "~Not a regular file"},
        {"zero device", "", "/dev/zero", "~Not a regular file"},
        {"over the limit", "", huge,
         "The file is 67108865 bytes; files larger than 64 MiB are not read."},
        {"missing", "", host.at("none" + extension), "No such file or directory (os error 2)"},
    };
}

// Each file picked in `command`'s dialog answers ok false with its error.
void expectRefused(const FilesHost& host, const char* command, const std::vector<BadFile>& cases,
                   const std::string& extension) {
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = c.path;
        if (file.empty()) {
            file = host.at(std::string(c.name) + extension);
            writeFile(file, c.content);
        }
        FilesHost one({choose(file)});
        const json a = one.ok(command);
        EXPECT_EQ(a.value("ok", true), false) << a.dump();
        const std::string error = a.value("error", "");
        if (c.error[0] == '~')
            EXPECT_NE(error.find(c.error.substr(1)), std::string::npos) << error;
        else
            EXPECT_EQ(error, c.error);
    }
}

// A program file as the page sends it: nested blocks, empty containers,
// non-ASCII texts and fractions, in the page's own key order.
const char* kPagePayload = R"({
  "version": 1, "app": "c64-quorvel",
  "program": [
    {"id": "a", "isOrgMacro": true, "orgAddress": "0801", "collapsed": false},
    {"macroName": "Grüße ✓ 🎵", "bytes": [], "opts": {}, "nested": {"z": [1, [2, {"b": null, "a": 0.9}]], "k": 13.44},
     "ctl": "tab\tquote\" back\\ nl\n \u0001 \u007f"}
  ],
  "ui": {"zoom": 0.9, "outputMode": "asm", "numberBase": "hex", "theme": "light", "language": "hu", "runMode": "prg", "sample": "basic-colors"},
  "d64": {"diskName": "DEMO", "progName": "DEMO", "extras": []},
  "_filePath": "", "_defaultName": "demo.json"
})";

std::string pythonDump(const std::string& jsonText) {
    const fs::path in = fs::temp_directory_path() / ("quorvel-py-" + std::to_string(::getpid()));
    writeFile(in, jsonText);
    const std::string cmd =
        "/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
        "d.pop(\"_filePath\", None); d.pop(\"_defaultName\", None); "
        "sys.stdout.write(json.dumps(d, indent=2, sort_keys=True, ensure_ascii=False))' " +
        in.string();
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    fs::remove(in);
    return out;
}

TEST(ProgramFile, WrittenAsPythonWritesSortedIndentedJson) {
    const std::string expected = pythonDump(kPagePayload);
    if (expected.empty()) GTEST_SKIP() << "python3 is not installed";
    FilesHost host({choose(fs::path()), cancel()});
    const fs::path file = host.at("demo.json");
    json payload = json::parse(kPagePayload);
    payload["_filePath"] = file.string();
    const json answer = host.ok("save_project", {{"payload", payload}});
    EXPECT_EQ(answer, (json{{"ok", true}, {"filePath", file.string()}}));
    const std::string written = readFile(file);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.find("{\n  \"app\""), 0u);
    EXPECT_NE(written.find("\"version\": 1\n}"), std::string::npos);
    // a file path given: no dialog was opened
    EXPECT_TRUE(host.dialogs->fileRequests().empty());
}

TEST(ProgramFile, DialogsFollowTheTable) {
    struct Row {
        const char* command;
        json args;
        FileDialogRequest::Mode mode;
        std::vector<std::pair<std::string, std::vector<std::string>>> filters;
        std::string suggested;
    };
    using M = FileDialogRequest::Mode;
    const std::vector<std::pair<std::string, std::vector<std::string>>> program = {
        {"C64 Quorvel Project", {"json", "c64zk"}}};
    const std::vector<std::pair<std::string, std::vector<std::string>>> asmFiles = {
        {"Assembly Source", {"asm", "s", "a65"}}, {"All files", {"*"}}};
    const std::vector<Row> rows = {
        {"save_project",
         {{"payload", {{"_defaultName", "demo.json"}}}},
         M::SaveFile,
         program,
         "demo.json"},
        {"save_project", {{"payload", {{"_defaultName", ""}}}}, M::SaveFile, program, ""},
        {"save_project",
         {{"payload", {{"_defaultName", 7}}}},
         M::SaveFile,
         program,
         "program.json"},
        {"save_project", {{"payload", json::array()}}, M::SaveFile, program, "program.json"},
        {"load_project", json::object(), M::OpenFile, program, ""},
        {"save_asm_file", {{"path", ""}, {"content", "x"}}, M::SaveFile, asmFiles, "program.asm"},
        {"choose_asm_file",
         json::object(),
         M::OpenFile,
         {{"Assembly Source", {"asm", "s", "a", "a65"}}, {"All files", {"*"}}},
         ""},
        {"open_proj_file",
         {{"initialDir", ""}},
         M::OpenFile,
         {{"Quorvel Project", {"proj"}}, {"All files", {"*"}}},
         ""},
        {"save_proj_file",
         {{"path", ""}, {"content", "{}"}},
         M::SaveFile,
         {{"Quorvel Project", {"proj"}}},
         "project.proj"},
        {"choose_proj_member",
         json::object(),
         M::OpenFile,
         {{"C64 Quorvel Project", {"json", "c64zk"}},
          {"Assembly Source", {"asm", "s", "a65", "inc"}}},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.args.dump());
        FilesHost host({cancel()});
        host.workingFolder("  /home/c64/work \n");
        EXPECT_EQ(host.ok(row.command, row.args), (json{{"canceled", true}}));
        const auto requests = host.dialogs->fileRequests();
        ASSERT_EQ(requests.size(), 1u);
        const FileDialogRequest& r = requests[0];
        EXPECT_EQ(r.mode, row.mode);
        EXPECT_EQ(r.title, "");
        EXPECT_EQ(r.suggestedName, row.suggested);
        EXPECT_EQ(r.startFolder, fs::path("/home/c64/work"));
        ASSERT_EQ(r.filters.size(), row.filters.size());
        for (std::size_t i = 0; i < r.filters.size(); ++i) {
            EXPECT_EQ(r.filters[i].name, row.filters[i].first);
            EXPECT_EQ(r.filters[i].extensions, row.filters[i].second);
        }
    }
    // no working folder: the dialog opens where the system chooses
    FilesHost host({cancel()});
    host.workingFolder("   ");
    host.ok("load_project");
    EXPECT_EQ(host.dialogs->fileRequests().at(0).startFolder, fs::path());
}

// A program file of `blocks` small blocks, its list last.
std::string manyBlocks(std::size_t blocks) {
    std::string text = R"({"app": "c64-quorvel", "program": [)";
    text.reserve(text.size() + blocks * 21);
    for (std::size_t i = 0; i < blocks; ++i)
        text += i ? R"(, {"mnemonic": "NOP"})" : R"({"mnemonic": "NOP"})";
    return text + "]}";
}

const std::string kTooManyBlocks =
    "The program has more than 50000 blocks; a program file holds at most 50000, so this file "
    "is not opened.";

TEST(ProgramFile, SaveProposesTheDocumentsOwnFolder) {
    FilesHost host({cancel()});
    host.workingFolder("/home/c64/work");
    EXPECT_EQ(
        host.ok("save_project", {{"payload", {{"_defaultName", "/home/me/games/demo.json"}}}}),
        (json{{"canceled", true}}));
    const FileDialogRequest& r = host.dialogs->fileRequests().at(0);
    EXPECT_EQ(r.suggestedName, "demo.json");
    EXPECT_EQ(r.startFolder, fs::path("/home/me/games"));
}

TEST(ProgramFile, LoadAnswersTheParsedFileOrOneClearError) {
    FilesHost host;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::vector<BadFile> cases = {
        {"truncated",
         R"({"app": "c64-quorvel", "program": [)",
         {},
         "The file is not readable JSON: it breaks off or goes wrong at line 1, column 36: " +
             host.at("truncated.json").string()},
        {"empty", " \n", {}, "The file is empty: " + host.at("empty.json").string()},
        {"invalid UTF-8",
         "{\"app\": \"c64-quorvel\", \"program\": [], \"x\": \"\xff\"}",
         {},
         "The file is not UTF-8 text, so it is not opened: " +
             host.at("invalid UTF-8.json").string()},
        {"a list",
         R"([{"app": "c64-quorvel", "program": []}])",
         {},
         "Not a valid C64 Quorvel project."},
        {"program a text",
         R"({"app": "c64-quorvel", "program": "x"})",
         {},
         "Not a valid C64 Quorvel project."},
        {"no program", R"({"app": "c64-quorvel"})", {}, "Not a valid C64 Quorvel project."},
        {"project file",
         R"({"app": "orvane", "program": []})",
         {},
         "Not a valid C64 Quorvel project."},
        {"deep",
         deep,
         {},
         "The file nests its values deeper than 512 levels, so it is not opened: " +
             host.at("deep.json").string()},
        {"a block that is no object",
         R"({"app": "c64-quorvel", "program": [{"mnemonic": "LDA"}, [], {}]})",
         {},
         "Not a valid C64 Quorvel project."},
        {"a block that is a number",
         R"({"program": [7], "app": "c64-quorvel"})",
         {},
         "Not a valid C64 Quorvel project."},
        // refused in one pass, before the two million blocks are built in memory
        {"more blocks than a program holds", manyBlocks(2'000'000), {}, kTooManyBlocks},
        {"one block too many", manyBlocks(50'001), {}, kTooManyBlocks},
    };
    for (BadFile& c : unreadableFiles(host, ".json")) cases.push_back(std::move(c));
    expectRefused(host, "load_project", cases, ".json");
    const fs::path most = host.at("most.json");
    writeFile(most, manyBlocks(50'000));
    FilesHost full({choose(most)});
    EXPECT_EQ(full.ok("load_project")["project"]["program"].size(), 50'000u);
    const fs::path good = host.at("good.c64zk");
    writeFile(good, R"({"app": "c64-quorvel", "program": [{"n": "é"}], "version": 1})");
    FilesHost one({choose(good)});
    EXPECT_EQ(one.ok("load_project"), (json{{"ok", true},
                                            {"filePath", good.string()},
                                            {"project", json::parse(readFile(good))}}));
}

TEST(TextFiles, ReadAndSaveByPath) {
    FilesHost host;
    const fs::path bin = host.at("bin.dat");
    writeFile(bin, std::string("\x00\xff\x41", 3));
    EXPECT_EQ(host.ok("read_bin_file", {{"path", bin}}),
              (json{{"ok", true}, {"bytes", {0, 255, 65}}}));
    EXPECT_EQ(
        host.ok("read_text_file", {{"path", bin}}),
        (json{{"ok", false},
              {"error", "The file is not UTF-8 text, so it is not opened: " + bin.string()}}));
    writeFile(host.at("t.txt"), std::string("a\0b ✓", 7));
    EXPECT_EQ(host.ok("read_text_file", {{"path", host.at("t.txt")}}).at("content"),
              std::string("a\0b ✓", 7));
    EXPECT_EQ(host.ok("read_text_file", {{"path", host.at("gone.txt")}}).at("error"),
              "No such file or directory (os error 2)");
    EXPECT_EQ(host.ok("read_text_file", {{"path", "/dev/zero"}}).value("ok", true), false);
    std::ofstream(host.at("big.bin")).put(' ');
    fs::resize_file(host.at("big.bin"), 16 * 1024 * 1024 + 1);
    EXPECT_EQ(host.ok("read_bin_file", {{"path", host.at("big.bin")}}).at("error"),
              "The file is 16777217 bytes; files larger than 16 MiB are not read.");

    EXPECT_EQ(host.ok("save_text_file", {{"path", ""}, {"content", "x"}}),
              (json{{"ok", false}, {"error", "Empty path"}}));
    const std::string nested = host.at("a/b/c/snap.json").string();
    EXPECT_EQ(host.ok("save_text_file", {{"path", nested}, {"content", "{}"}}),
              (json{{"ok", true}, {"path", nested}}));
    EXPECT_EQ(readFile(nested), "{}");
}

// The bytes this process has read so far, by the system's count.
std::uintmax_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// A file for an editor (a project's source member) over the editor's limit
// is refused by its size: none of it is read, let alone sent to the page.
TEST(TextFiles, AFileForAnEditorIsRefusedByItsSizeBeforeItIsRead) {
    FilesHost host;
    const auto sized = [&](const char* name, std::uintmax_t size) {
        std::ofstream(host.at(name)).put(';');
        fs::resize_file(host.at(name), size);
        return host.at(name);
    };
    const fs::path huge = sized("huge.asm", 66'688'614);
    const std::uintmax_t before = bytesReadSoFar();
    EXPECT_EQ(host.ok("read_text_file", {{"path", huge}, {"editor", true}}),
              (json{{"ok", false},
                    {"error",
                     "The file is 66688614 bytes; the editor opens files of at most 256 KiB, so "
                     "it is not opened."}}));
    EXPECT_LT(bytesReadSoFar() - before, 1024u * 1024u);

    std::string lines;
    for (int i = 0; i < 5001; ++i) lines += "nop\n";
    writeFile(host.at("long.asm"), lines);
    writeFile(host.at("latin1.asm"), "lda #\xe9\n");
    const struct {
        fs::path path;
        std::string error;  // "" when it is read
    } cases[] = {
        {sized("most.asm", 256 * 1024), ""},
        {sized("over.asm", 256 * 1024 + 1),
         "The file is 262145 bytes; the editor opens files of at most 256 KiB, so it is not "
         "opened."},
        {host.at("long.asm"),
         "The file has 5001 lines; the editor opens files of at most 5000 lines, so it is not "
         "opened."},
        {host.at("latin1.asm"),
         "The file is not UTF-8 text, so it is not opened: " + host.at("latin1.asm").string()},
        {host.at("gone.asm"), "No such file or directory (os error 2)"},
        {"/dev/zero", "Not a regular file (a device, a pipe or a socket is not read): /dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const json answer = host.ok("read_text_file", {{"path", c.path}, {"editor", true}});
        if (c.error.empty())
            EXPECT_EQ(answer.at("content").get<std::string>().size(), fs::file_size(c.path));
        else
            EXPECT_EQ(answer, (json{{"ok", false}, {"error", c.error}}));
    }
    // a program file is no editor's text: it is read as before
    EXPECT_EQ(host.ok("read_text_file", {{"path", host.at("long.asm")}}).at("ok"), true);
}

TEST(AsmFiles, OverwriteAsksAndNoKeepsTheFile) {
    const std::string old = "; old source\n";
    {
        FilesHost host({answer(false)});
        const fs::path file = host.at("prog.asm");
        writeFile(file, old);
        EXPECT_EQ(host.ok("save_asm_file", {{"path", file}, {"content", "new"}}),
                  (json{{"canceled", true}}));
        EXPECT_EQ(readFile(file), old);
        const auto asked = host.dialogs->messages();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Overwrite existing file?");
        EXPECT_EQ(asked[0].text,
                  "The file already exists:\n\n" + file.string() + "\n\nOverwrite it?");
    }
    {
        FilesHost host({answer(true)});
        const fs::path file = host.at("prog.asm");
        writeFile(file, old);
        EXPECT_EQ(host.ok("save_asm_file", {{"path", file}, {"content", "new"}}),
                  (json{{"ok", true}, {"filePath", file}}));
        EXPECT_EQ(readFile(file), "new");
    }
    {
        // a new file: no question; a missing folder is not created
        FilesHost host;
        const fs::path file = host.at("new.asm");
        EXPECT_EQ(host.ok("save_asm_file", {{"path", file}, {"content", "x"}}).at("ok"), true);
        EXPECT_TRUE(host.dialogs->messages().empty());
        EXPECT_EQ(host.ok("save_asm_file", {{"path", host.at("no/new.asm")}, {"content", "x"}}),
                  (json{{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
        FilesHost saving;
        EXPECT_EQ(saving.ok("save_project", {{"payload", {{"_filePath", saving.at("no/p.json")}}}})
                      .at("error"),
                  "No such file or directory (os error 2)");
    }
    {
        // the save dialog asked before it handed back a file that is there: no second question
        FilesHost host;
        const fs::path file = host.at("picked.asm");
        writeFile(file, old);
        FilesHost picking({choose(file)});
        EXPECT_EQ(picking.ok("save_asm_file", {{"path", ""}, {"content", "new"}}),
                  (json{{"ok", true}, {"filePath", file}}));
        EXPECT_TRUE(picking.dialogs->messages().empty());
        EXPECT_EQ(readFile(file), "new");
    }
    {
        FilesHost host({choose("")});
        const fs::path file = host.at("pick.s");
        writeFile(file, "lda #1\n");
        FilesHost picking({choose(file)});
        EXPECT_EQ(picking.ok("choose_asm_file"),
                  (json{{"ok", true}, {"filePath", file}, {"content", "lda #1\n"}}));
    }
}

TEST(Writes, LinksAreWrittenAtTheirTargetAndModesKept) {
    FilesHost host;
    const fs::path real = host.at("real.json");
    writeFile(real, "old");
    fs::permissions(real, fs::perms(0640));
    fs::create_symlink("real.json", host.at("link.json"));
    EXPECT_EQ(
        host.ok("save_project", {{"payload", {{"_filePath", host.at("link.json")}}}}).at("ok"),
        true);
    EXPECT_TRUE(fs::is_symlink(host.at("link.json")));
    EXPECT_EQ(readFile(real), "{}");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0640));
}

// A write in a child process whose files may not grow past 16 bytes fails,
// leaving the old file and no temporary file.
TEST(Writes, AFileSizeLimitKeepsTheOldFile) {
    testing::TempDir dir;
    const fs::path file = dir.path / "program.json";
    const std::string old = "{\n  \"app\": \"c64-quorvel\"\n}";
    writeFile(file, old);
    EXPECT_TRUE(testing::passesInChild(testing::limitFileSizes, [&] {
        return tryWriteFileAtomically(file, std::string(4096, 'x'), MissingFolders::Fail) ==
               std::errc::file_too_large;
    }));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(Writes, AReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    const std::string old = "{\n  \"app\": \"c64-quorvel\"\n}";
    FilesHost host;
    const fs::path locked = host.at("ro/p.json");
    writeFile(locked, old);
    fs::permissions(host.at("ro"), fs::perms(0555));
    EXPECT_EQ(host.ok("save_project", {{"payload", {{"_filePath", locked}}}}).at("error"),
              "Permission denied (os error 13)");
    EXPECT_EQ(readFile(locked), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(host.at("ro")), fs::directory_iterator()), 1);
}

// Every save by path refuses a target that is a pipe or a device, reached
// directly or through a link, in the readers' words, and leaves it as it
// was; a NUL in the name gets the readers' text too.
TEST(Writes, ADeviceOrPipeIsNeverReplacedAndANulIsNamed) {
    FilesHost host;
    ::mkfifo(host.at("pipe").c_str(), 0600);
    fs::create_symlink(host.at("pipe"), host.at("pipe-link"));
    // a null device of the test's own where it may make one (as root): a save that wrongly
    // replaced the link's target then never takes the machine's /dev/null with it
    const fs::path ownNull = host.at("null-device");
    const fs::path device = ::mknod(ownNull.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                ? ownNull
                                : fs::path("/dev/null");
    fs::create_symlink(device, host.at("null-link"));
    const std::string nulPath = host.at("a").string() + std::string(1, '\0') + "b.txt";
    struct Save {
        const char* command;
        std::function<json(const std::string&)> args;
    };
    const Save saves[] = {
        {"save_text_file",
         [](const std::string& p) {
             return json{{"path", p}, {"content", "x"}};
         }},
        {"save_nq_file",
         [](const std::string& p) {
             return json{{"path", p}, {"content", "x"}};
         }},
        {"save_proj_file",
         [](const std::string& p) {
             return json{{"path", p}, {"content", "x"}};
         }},
        {"save_project",
         [](const std::string& p) {
             return json{{"payload", {{"_filePath", p}}}};
         }},
    };
    for (const Save& save : saves) {
        for (const fs::path& target :
             {host.at("pipe"), host.at("pipe-link"), host.at("null-link")}) {
            SCOPED_TRACE(std::string(save.command) + " " + target.string());
            const json answer = host.ok(save.command, save.args(target.string()));
            EXPECT_EQ(answer.value("ok", true), false);
            EXPECT_EQ(answer.value("error", ""),
                      "Not a regular file (a device, a pipe or a socket is not written over): " +
                          target.string());
        }
        SCOPED_TRACE(save.command);
        EXPECT_EQ(host.ok(save.command, save.args(nulPath)).value("error", ""),
                  "A file name may not contain a NUL character: " + nulPath);
    }
    EXPECT_TRUE(fs::is_fifo(host.at("pipe")));
    EXPECT_TRUE(fs::is_symlink(host.at("pipe-link")));
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_FALSE(fs::exists(host.at("a")));
    for (const auto& entry : fs::directory_iterator(host.dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
}

TEST(ProjectFile, StartFolderIsAnExistingAskedFolderElseTheWorkingFolder) {
    testing::TempDir dir;
    fs::create_directories(dir.path / "orvane");
    writeFile(dir.path / "plain.txt", "x");
    const std::string existing = (dir.path / "orvane").string();
    struct Case {
        const char* name;
        std::string asked;
        std::string working;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"an existing folder, trimmed", "  " + existing + " \n", "/w", existing},
        {"a missing folder", (dir.path / "gone").string(), "/w", "/w"},
        {"a file is no folder", (dir.path / "plain.txt").string(), "/w", "/w"},
        {"only blanks", "   ", "/w", "/w"},
        // the working folder is taken as it stands, existing or not
        {"a missing working folder", "", " /no/such/place ", "/no/such/place"},
        {"no folder at all", "", "", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* command : {"open_proj_file", "save_proj_file"}) {
            FilesHost host({cancel()});
            host.workingFolder(c.working);
            json args = {{"initialDir", c.asked}};
            if (std::string(command) == "save_proj_file")
                args.update({{"path", ""}, {"content", ""}});
            EXPECT_EQ(host.ok(command, args), (json{{"canceled", true}}));
            EXPECT_EQ(host.dialogs->fileRequests().at(0).startFolder, c.expected) << command;
        }
    }
    // the member picker takes no folder from the page
    FilesHost host({cancel()});
    host.workingFolder(existing);
    host.ok("choose_proj_member", {{"initialDir", "/elsewhere"}});
    EXPECT_EQ(host.dialogs->fileRequests().at(0).startFolder, fs::path(existing));
}

TEST(ProjectFile, SavesTheTextUnchangedAndPicksMembers) {
    FilesHost host;
    const std::string text =
        "{\n  \"name\": \"Démó\",\n  \"files\": [],\n  \"startupFile\": null\n}";
    const fs::path file = host.at("game.proj");
    writeFile(file, "old");
    EXPECT_EQ(host.ok("save_proj_file", {{"path", file}, {"content", text}}),
              (json{{"ok", true}, {"filePath", file}}));
    EXPECT_EQ(readFile(file), text);
    // a path given: no dialog, no question, no folders made
    EXPECT_TRUE(host.dialogs->fileRequests().empty());
    EXPECT_TRUE(host.dialogs->messages().empty());
    EXPECT_EQ(host.ok("save_proj_file", {{"path", host.at("no/p.proj")}, {"content", "{}"}}),
              (json{{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
    EXPECT_FALSE(fs::exists(host.at("no")));

    FilesHost picking({choose(host.at("src/main.asm")), choose(host.at("bad\xff.s"))});
    EXPECT_EQ(picking.ok("choose_proj_member"),
              (json{{"canceled", false},
                    {"filePath", host.at("src/main.asm")},
                    {"realPath", fs::weakly_canonical(host.at("src/main.asm"))},
                    {"fileName", "main.asm"}}));
    // a name that is not UTF-8 would come back as another file's
    const json bad = picking.ok("choose_proj_member");
    EXPECT_FALSE(bad.contains("filePath"));
    EXPECT_EQ(bad.at("canceled"), false);
    EXPECT_NE(bad.value("error", "").find("not valid UTF-8"), std::string::npos);
}

// A write that cannot finish (the process may not grow a file past 16 bytes)
// answers the system's error and leaves the old project file as it was.
TEST(ProjectFile, AFailedWriteKeepsTheOldFileByteForByte) {
    testing::TempDir dir;
    const fs::path file = dir.path / "demo.proj";
    const std::string old =
        "{\n  \"name\": \"demo\",\n  \"files\": [],\n  \"startupFile\": null\n}";
    writeFile(file, old);
    EXPECT_TRUE(testing::passesInChild(testing::limitFileSizes, [&] {
        return FilesHost().ok("save_proj_file",
                              {{"path", file}, {"content", std::string(4096, 'x')}}) ==
               json{{"ok", false}, {"error", "File too large (os error 27)"}};
    }));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(ProjectFile, HostileFilesGiveOneClearError) {
    FilesHost host;
    std::vector<BadFile> cases = {
        {"truncated",
         R"({"name": "x", "files": [)",
         {},
         "~The file is not readable JSON: it breaks off or goes wrong at line 1, column"},
        {"empty", "", {}, "The file is empty: " + host.at("empty.proj").string()},
        {"deep",
         std::string(1000, '[') + std::string(1000, ']'),
         {},
         "The file nests its values deeper than 64 levels, so it is not opened: " +
             host.at("deep.proj").string()},
        {"invalid UTF-8",
         "{\"name\": \"\xfe\"}",
         {},
         "The file is not UTF-8 text, so it is not opened: " +
             host.at("invalid UTF-8.proj").string()},
    };
    for (BadFile& c : unreadableFiles(host, ".proj")) {
        // a project file is small: one of 64 MiB is refused by its size alone
        if (c.error.starts_with("The file is 67108865 bytes"))
            c.error = "The file is 67108865 bytes; files larger than 4 MiB are not read.";
        cases.push_back(std::move(c));
    }
    expectRefused(host, "open_proj_file", cases, ".proj");
    // any JSON value is handed on as it is: the page reads it entry by entry
    for (const std::string text : {"[1, 2]", "42", R"({"files": {"a": 1}, "name": 7})"}) {
        const fs::path file = host.at("odd.proj");
        writeFile(file, text);
        FilesHost one({choose(file)});
        EXPECT_EQ(one.ok("open_proj_file"), (json{{"ok", true},
                                                  {"filePath", file},
                                                  {"realFolder", fs::canonical(host.dir.path)},
                                                  {"project", json::parse(text)}}));
    }
}

// A project lists at most 2000 entries, a folder's children counted with
// them; more are refused before the file is built in memory or sent to the
// page, and so is a file bigger than any project.
TEST(ProjectFile, TooManyEntriesOrBytesAreRefusedInTheHost) {
    const auto entries = [](std::size_t n) {
        std::string list;
        for (std::size_t i = 0; i < n; ++i)
            list += (i ? "," : "") + std::string(R"({"name":"a.asm","path":"a.asm"})");
        return "[" + list + "]";
    };
    const std::string tooMany = "The project lists more than 2000 entries.";
    const struct {
        const char* what;
        std::string text;
        std::string error;  // "" when the file is opened
    } cases[] = {
        {"2000 entries", R"({"name":"p","files":)" + entries(2000) + "}", ""},
        {"2001 entries", R"({"name":"p","files":)" + entries(2001) + "}", tooMany},
        {"a folder's children count",
         R"({"files":[{"type":"folder","name":"f","children":)" + entries(1000) + "}," +
             entries(1000).substr(1) + "}",
         tooMany},
        {"entries of an entry's other lists do not",
         R"({"files":[{"name":"a","path":"a","notes":)" + entries(2500) + "}]}", ""},
        {"lists outside the files do not", R"({"other":)" + entries(2500) + R"(,"files":[]})", ""},
        {"300,000 empty entries",
         R"({"files":[)" +
             [] {
                 std::string list = "{}";
                 for (int i = 1; i < 300'000; ++i) list += ",{}";
                 return list;
             }() +
             "]}",
         tooMany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilesHost host;
        const fs::path file = host.at("big.proj");
        writeFile(file, c.text);
        FilesHost opening({choose(file)});
        const json answer = opening.ok("open_proj_file");
        if (c.error.empty())
            EXPECT_EQ(answer.at("ok"), true);
        else
            EXPECT_EQ(answer, (json{{"ok", false}, {"error", c.error}}));
    }
    FilesHost host;
    const fs::path huge = host.at("huge.proj");
    writeFile(huge, R"({"files":[]})");
    fs::resize_file(huge, 4 * 1024 * 1024 + 1);
    FilesHost opening({choose(huge)});
    EXPECT_EQ(opening.ok("open_proj_file").at("error"),
              "The file is 4194305 bytes; files larger than 4 MiB are not read.");
}

TEST(Opener, ManualAndAddressesReachTheOpenerUnchanged) {
    FilesHost host({}, "/opt/quorvel/resources");
    EXPECT_EQ(host.call("open_manual"), (json{{"ok", nullptr}}));
    EXPECT_EQ(host.call("open_external", json{{"url", "https://example.org/a?x=1#y"}}.dump()),
              (json{{"ok", nullptr}}));
    EXPECT_EQ(host.opener->opened,
              (std::vector<std::string>{"/opt/quorvel/resources/docs/Quorvel Manual.pdf",
                                        "https://example.org/a?x=1#y"}));
    FilesHost lost({}, fs::path());
    EXPECT_EQ(lost.call("open_manual"),
              (json{{"err", "The application's resource folder could not be determined."}}));
    EXPECT_TRUE(lost.opener->opened.empty());
}

// A name the folder takes is saved, however long: the temporary file beside
// it gets a shorter name when the name and the temporary's ending would not
// fit, and none stays behind.
TEST(Writes, NamesUpToTheSystemsLimitAreSaved) {
    const std::string accented = "\xC3\xA9";  // two bytes
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"244 bytes: the temporary name just fits", std::string(240, 'a') + ".asm"},
        {"245 bytes", std::string(241, 'b') + ".asm"},
        {"255 bytes, the longest", std::string(251, 'c') + ".asm"},
        {"a cut inside a character",
         [&] {
             std::string n = "d";
             while (n.size() + accented.size() <= 251) n += accented;
             return n + ".asm";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilesHost host({answer(true)});
        const fs::path file = host.at(c.name);
        EXPECT_EQ(host.ok("save_text_file", {{"path", file}, {"content", "first"}}).at("ok"), true);
        EXPECT_EQ(host.ok("save_asm_file", {{"path", file}, {"content", "second"}}).at("ok"), true);
        EXPECT_EQ(readFile(file), "second");
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    }
}

// A file its owner marked read-only is not replaced by any save, whatever
// writes to its folder are allowed: the user is told, the file keeps its bytes
// and its mode.
TEST(Writes, AReadOnlyFileIsNotReplaced) {
    FilesHost host({answer(true)});
    const fs::path file = host.at("locked.asm");
    const std::string expected = "The file is read-only, so it was not replaced: " + file.string();
    const struct {
        const char* command;
        json args;
    } saves[] = {
        {"save_text_file", {{"path", file}, {"content", "x"}}},
        {"save_asm_file", {{"path", file}, {"content", "x"}}},
        {"save_proj_file", {{"path", file}, {"content", "x"}}},
        {"save_project", {{"payload", {{"_filePath", file}}}}},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.command);
        writeFile(file, "; kept\n");
        fs::permissions(file, fs::perms(0444));
        EXPECT_EQ(host.ok(save.command, save.args), (json{{"ok", false}, {"error", expected}}));
        EXPECT_EQ(readFile(file), "; kept\n");
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
        fs::permissions(file, fs::perms(0644));
        fs::remove(file);
    }
    // made writable again, it is saved as before
    writeFile(file, "; old\n");
    EXPECT_EQ(host.ok("save_text_file", {{"path", file}, {"content", "new"}}).at("ok"), true);
    EXPECT_EQ(readFile(file), "new");
}

// The temporary files beside `file`.
std::vector<std::string> temporaries(const fs::path& file) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) out.push_back(name);
    }
    return out;
}

// A text written in parts replaces the file only when finished, whole, with
// its mode kept; until then, and whenever a part is refused or the app ends,
// the old file stays as it was and no temporary file is left.
TEST(TextFileParts, OnlyAFinishedWriteReplacesTheFile) {
    const std::string old = "[\n  {\"id\": \"old\"}\n]";
    FilesHost host;
    const fs::path file = host.at("list.snapshots.json");
    const auto start = [&](const fs::path& path) {
        return host.ok("start_text_file", {{"path", path}});
    };
    const auto add = [&](const json& write, const json& part, const std::string& content) {
        return host.ok("add_text_file_part",
                       {{"write", write}, {"part", part}, {"content", content}});
    };
    writeFile(file, old);
    fs::permissions(file, fs::perms(0640));

    const json write = start(file).at("write");
    EXPECT_EQ(add(write, 1, "[\n  {\"id\": "), (json{{"ok", true}}));
    EXPECT_EQ(add(write, 2, "\"new \u2713\"}"), (json{{"ok", true}}));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(temporaries(file).size(), 1u);
    EXPECT_EQ(add(write, 3, "\n]"), (json{{"ok", true}}));
    EXPECT_EQ(host.ok("finish_text_file", {{"write", write}}),
              (json{{"ok", true}, {"path", file}}));
    EXPECT_EQ(readFile(file), "[\n  {\"id\": \"new \u2713\"}\n]");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_TRUE(temporaries(file).empty());
    const std::string written = readFile(file);

    // a part out of order, a second part 1 or a part that is no number ends the write
    const std::string notWritten = "; the file was not written: " + file.string();
    const struct {
        json part;
        std::string error;
    } outOfOrder[] = {
        {3, "Part 3 came where part 2 was expected" + notWritten},
        {1, "Part 1 came where part 2 was expected" + notWritten},
        {"2", "Part \"2\" came where part 2 was expected" + notWritten},
        {-1, "Part -1 came where part 2 was expected" + notWritten},
    };
    for (const auto& c : outOfOrder) {
        SCOPED_TRACE(c.error);
        const json w = start(file).at("write");
        EXPECT_EQ(add(w, 1, "[").at("ok"), true);
        EXPECT_EQ(add(w, c.part, "]"), (json{{"ok", false}, {"error", c.error}}));
        EXPECT_EQ(add(w, 2, "]").at("error"), "No file is being written as \"" +
                                                  w.get<std::string>() +
                                                  "\": it was finished, failed or never started.");
        EXPECT_EQ(host.ok("finish_text_file", {{"write", w}}).at("ok"), false);
        EXPECT_EQ(readFile(file), written);
        EXPECT_TRUE(temporaries(file).empty());
    }
    // a write that is never finished leaves the file as it was when the app ends
    {
        FilesHost ending;
        const fs::path kept = ending.at("kept.json");
        writeFile(kept, old);
        const json w = ending.ok("start_text_file", {{"path", kept}}).at("write");
        EXPECT_EQ(
            ending.ok("add_text_file_part", {{"write", w}, {"part", 1}, {"content", "x"}}).at("ok"),
            true);
        ending.handler.reset();
        EXPECT_EQ(readFile(kept), old);
        EXPECT_TRUE(temporaries(kept).empty());
    }
}

// What cannot be written is refused with its reason before anything is, or
// at the part that would pass the size of a text file; the file stays.
TEST(TextFileParts, BadWritesAreRefusedWithTheirReason) {
    FilesHost host;
    ::mkfifo(host.at("pipe").c_str(), 0600);
    const fs::path locked = host.at("locked.json");
    writeFile(locked, "kept");
    fs::permissions(locked, fs::perms(0444));
    const std::pair<fs::path, std::string> refused[] = {
        {"", "Empty path"},
        {host.at("pipe"),
         "Not a regular file (a device, a pipe or a socket is not written over): " +
             host.at("pipe").string()},
        {locked, "The file is read-only, so it was not replaced: " + locked.string()},
        {host.dir.path, "Is a directory (os error 21)"},
    };
    for (const auto& [path, error] : refused) {
        EXPECT_EQ(host.ok("start_text_file", {{"path", path}}),
                  (json{{"ok", false}, {"error", error}}));
    }
    EXPECT_EQ(readFile(locked), "kept");
    EXPECT_EQ(host.ok("finish_text_file", {{"write", "7"}}).at("error"),
              "No file is being written as \"7\": it was finished, failed or never started.");

    // a missing folder is made, as for a text saved whole; a text over 64 MiB is not written
    const fs::path file = host.at("new/big.json");
    const json write = host.ok("start_text_file", {{"path", file}}).at("write");
    const std::string half(32 * 1024 * 1024, 'x');
    EXPECT_EQ(
        host.ok("add_text_file_part", {{"write", write}, {"part", 1}, {"content", half}}).at("ok"),
        true);
    EXPECT_EQ(
        host.ok("add_text_file_part", {{"write", write}, {"part", 2}, {"content", half + "y"}}),
        (json{{"ok", false},
              {"error",
               "The text is longer than the 64 MiB a text file may hold; the file was not "
               "written: " +
                   file.string()}}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(temporaries(file).empty());
}

// A text read in parts comes whole, in parts of at most a MiB that never end
// inside a character, from the file as it was when the read began; a file
// no read takes is refused as read_text_file refuses it.
TEST(TextFileParts, AReadGivesTheFileAsItWasInWholeCharacters) {
    FilesHost host;
    const fs::path file = host.at("list.json");
    // two-byte characters after one byte: a MiB ends inside one
    std::string text = "[";
    while (text.size() < 2 * 1024 * 1024 + 100) text += "\xC3\xA9";
    text += "]";
    writeFile(file, text);
    const json opened = host.ok("open_text_file", {{"path", file}});
    ASSERT_EQ(opened.at("ok"), true) << opened;
    EXPECT_EQ(opened.at("size"), text.size());
    writeFile(file, "changed meanwhile");
    std::string read;
    std::size_t parts = 0;
    for (bool done = false; !done && parts < 10; ++parts) {
        const json part = host.ok("read_text_file_part", {{"read", opened.at("read")}});
        ASSERT_EQ(part.at("ok"), true) << part;
        const std::string content = part.at("content");
        EXPECT_LE(content.size(), 1024u * 1024u);
        EXPECT_TRUE(isUtf8(content));
        read += content;
        done = part.at("done");
    }
    EXPECT_EQ(parts, 3u);
    EXPECT_EQ(read, text);
    // the read ended with its last part
    EXPECT_EQ(host.ok("read_text_file_part", {{"read", opened.at("read")}}).at("error"),
              "No file is being read as \"" + opened.at("read").get<std::string>() +
                  "\": it was finished, failed or never started.");
    // an empty file is one empty part
    writeFile(file, "");
    const json empty = host.ok("open_text_file", {{"path", file}});
    EXPECT_EQ(host.ok("read_text_file_part", {{"read", empty.at("read")}}),
              (json{{"ok", true}, {"content", ""}, {"done", true}}));

    writeFile(host.at("latin1.txt"), "caf\xE9");
    ::mkfifo(host.at("pipe").c_str(), 0600);
    const std::pair<fs::path, std::string> refused[] = {
        {host.at("gone.json"), "No such file or directory (os error 2)"},
        {host.at("latin1.txt"),
         "The file is not UTF-8 text, so it is not opened: " + host.at("latin1.txt").string()},
        {host.at("pipe"), "Not a regular file (a device, a pipe or a socket is not read): " +
                              host.at("pipe").string()},
    };
    for (const auto& [path, error] : refused) {
        EXPECT_EQ(host.ok("open_text_file", {{"path", path}}),
                  (json{{"ok", false}, {"error", error}}));
    }
}

}  // namespace file_commands_test
}  // namespace quorvel

namespace quorvel {
namespace file_commands_test {

// A name the dialog hands over that is not UTF-8 ("bad\xff.nq") would reach
// the page as "bad\u{FFFD}.nq" and come back to the next save as that other
// name: every command that hands a chosen path to the page refuses it with
// the name as the dialog shows it, reads nothing into the page and writes
// nowhere, neither the chosen file nor the one the page would name.
TEST(ChosenNames, ANameThatIsNotUtf8IsRefusedAndNothingIsWritten) {
    struct Row {
        const char* command;
        json args;
        const char* extension;  // "": a folder is chosen
    };
    const std::vector<Row> rows = {
        {"choose_nq_file", json::object(), ".nq"},
        {"save_nq_file", {{"path", ""}, {"content", "print 2\n"}}, ".nq"},
        {"choose_asm_file", json::object(), ".asm"},
        {"save_asm_file", {{"path", ""}, {"content", "nop\n"}}, ".asm"},
        {"load_project", json::object(), ".json"},
        {"save_project",
         {{"payload", {{"app", "c64-quorvel"}, {"program", json::array()}}}},
         ".json"},
        {"open_proj_file", json::object(), ".proj"},
        {"save_proj_file", {{"path", ""}, {"content", "{}"}}, ".proj"},
        {"choose_proj_member", json::object(), ".asm"},
        {"choose_incbin_file", json::object(), ".bin"},
        {"choose_sid_file", json::object(), ".sid"},
        {"choose_include_file", json::object(), ".asm"},
        {"choose_working_folder", json::object(), ""},
    };
    for (const Row& r : rows) {
        FilesHost probe;
        const fs::path chosen = probe.at(std::string("bad\xff") + r.extension);
        const fs::path replaced = probe.at(std::string("bad\xEF\xBF\xBD") + r.extension);
        const std::string original =
            r.extension == std::string(".json") ? R"({"app":"c64-quorvel","program":[]})" : "old\n";
        if (*r.extension == '\0')
            fs::create_directories(chosen);
        else
            writeFile(chosen, original);
        FilesHost host({choose(chosen), answer(true)});
        const json answer = host.ok(r.command, r.args);
        const std::string error = answer.value("error", "");
        EXPECT_EQ(error,
                  "The name is not valid UTF-8, so the file cannot be opened or saved under it: " +
                      replaced.string() +
                      " (invalid encoding). Rename the file or choose another name.")
            << r.command << ": " << answer.dump();
        EXPECT_FALSE(answer.contains("filePath")) << r.command;
        EXPECT_FALSE(answer.contains("content")) << r.command;
        EXPECT_FALSE(fs::exists(replaced)) << r.command;
        if (*r.extension != '\0') {
            EXPECT_EQ(readFile(chosen), original) << r.command;
        }
    }
}

}  // namespace file_commands_test
}  // namespace quorvel

namespace quorvel {
namespace file_commands_test {

// The page tells the members outside a project's folder by where they really
// lead: each member gets its real path (links followed, ".." taken, never
// above "/"), and the answer the folder's.
TEST(ProjectFile, MembersComeWithWhereTheyReallyLead) {
    FilesHost probe;
    const fs::path real = probe.at("real");
    const fs::path folder = probe.at("proj");  // a link to the real folder
    fs::create_directories(real);
    fs::create_symlink(real, folder);
    writeFile(probe.at("outside/secret.asm"), "; secret\n");
    fs::create_symlink(probe.at("outside/secret.asm"), real / "link.asm");
    writeFile(real / "main.asm", "rts\n");
    fs::create_symlink("loop.asm", real / "loop.asm");
    const json members = json::array({
        {{"name", "link.asm"}, {"path", "link.asm"}},
        {{"name", "main.asm"}, {"path", "main.asm"}},
        {{"name", "up.asm"}, {"path", "../outside/secret.asm"}},
        {{"name", "root.asm"}, {"path", "/../../etc/hostname"}},
        {{"name", "gone.asm"}, {"path", "sub/../gone.asm"}},
        {{"name", "loop.asm"}, {"path", "loop.asm"}},
        {{"type", "folder"}, {"children", {{{"path", "link.asm"}}}}},
        {{"name", "drive.asm"}, {"path", "C:\\x.asm"}},
    });
    writeFile(folder / "demo.proj", json{{"name", "demo"}, {"files", members}}.dump());
    const json answer = FilesHost({choose(folder / "demo.proj")}).ok("open_proj_file");
    ASSERT_EQ(answer.value("ok", false), true) << answer.dump();
    EXPECT_EQ(answer.at("realFolder"), real.string());
    const json& files = answer.at("project").at("files");
    const std::string secret = probe.at("outside/secret.asm").string();
    EXPECT_EQ(files[0].at("realPath"), secret);
    EXPECT_EQ(files[1].at("realPath"), (real / "main.asm").string());
    EXPECT_EQ(files[2].at("realPath"), secret);
    EXPECT_EQ(files[3].at("realPath"), "/etc/hostname");
    EXPECT_EQ(files[4].at("realPath"), (real / "gone.asm").string());
    // a link that leads round in a loop leads nowhere: its path as written
    EXPECT_EQ(files[5].at("realPath"), (folder / "loop.asm").string());
    EXPECT_EQ(files[6].at("children")[0].at("realPath"), secret);
    EXPECT_FALSE(files[7].contains("realPath"));

    // a member added later comes with its real path too
    const json picked = FilesHost({choose(real / "link.asm")}).ok("choose_proj_member");
    EXPECT_EQ(picked.at("realPath"), secret);
}

}  // namespace file_commands_test
}  // namespace quorvel
