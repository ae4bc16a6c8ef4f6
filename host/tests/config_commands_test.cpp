// config.json and its commands: bad files, the written bytes, concurrent
// writers and the pickers with scripted dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "bridge_test_support.h"
#include "commands/config_store.h"
#include "platform/atomic_file.h"

namespace quorvel {
namespace config_commands_test {

using nlohmann::json;
using testing::Host;
using Step = ScriptedDialogs::Step;

// Exercises config.json and the commands that read and write it, mostly through a Host that sends
// a command and returns the parsed envelope. A typical test puts a file in place with writeFile,
// issues commands, then compares the answers and the bytes read back with readFile. Picker tests
// hand the Host scripted steps, such as the ones made here, which are used up in order. The tests
// on concurrent writing go to ConfigStore directly, from threads of one process and from forked
// processes, and count the keys that remain.
Step chooses(const std::string& path) {
    Step s;
    s.choose = std::filesystem::path(path);
    return s;
}

// The result of readWholeFile is not checked, so a failed read shows up only as a mismatch in the
// caller's comparison.
std::string readFile(const std::filesystem::path& p) {
    std::string s;
    readWholeFile(p, s);
    return s;
}

// Creates the parent folders first, as a new host may not have its config folder yet. The stream
// is a temporary that closes at the end of the statement, so the bytes are written out before the
// next command reads them.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Builds the success envelope to compare with; ok(nullptr) is {"ok":null}, which is what a save
// with nothing to report answers.
json ok(const json& value) {
    return json{{"ok", value}};
}

TEST(ConfigFile, NoFileAnswersEmptyValues) {
    Host host;
    EXPECT_EQ(host.call("get_vice_config"), ok({{"vicePath", ""}}));
    EXPECT_EQ(host.call("get_exomizer_config"), ok({{"exomizerPath", ""}}));
    EXPECT_EQ(host.call("get_debugger_config"), ok({{"debuggerPath", ""}}));
    EXPECT_EQ(host.call("get_working_folder"),
              ok({{"nqWorkingFolder", ""}, {"workingFolder", ""}}));
    // Settings never saved are null, unlike the paths, which read as empty texts.
    EXPECT_EQ(host.call("get_ui_settings"), ok(nullptr));
    // Reading alone must not create the file.
    EXPECT_FALSE(std::filesystem::exists(host.configFile()));
}

struct BadFile {
    const char* name;
    std::string bytes;         // the file's content; "<dir>" for a folder in its place
    bool movedAside;           // the next write keeps it as config.json.bad
    const char* keptVicePath;  // vicePath after the write, as JSON
};

TEST(ConfigFile, BadFilesReadAsEmptyAndAreNeverLost) {
    // Whether a file is moved aside depends on its being a JSON object. Empty and blank files hold
    // nothing worth keeping and are simply replaced. An object with values of the wrong type stays
    // in use: its path 5 reads as empty but is still 5 after the write. Broken text, other JSON
    // types and invalid UTF-8 go to config.json.bad.
    const BadFile cases[] = {
        {"empty", "", false, "null"},
        {"blank", " \n", false, "null"},
        {"not JSON", "{\"vicePath\": \"/usr/bin/x64sc\",", true, "null"},
        {"a JSON array", "[\"/usr/bin/x64sc\"]", true, "null"},
        {"a JSON string", "\"x64sc\"", true, "null"},
        {"a non-string path",
         R"({"vicePath": 5, "workingFolder": ["a"], "uiSettings": {"zoom": 1}})", false, "5"},
        {"invalid UTF-8", "{\"vicePath\": \"/home/j\xe9r\xf4me/x64sc\"}", true, "null"},
        {"a folder in its place", "<dir>", false, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const auto file = host.configFile();
        if (c.bytes == "<dir>")
            std::filesystem::create_directories(file / "inside");
        else
            writeFile(file, c.bytes);

        EXPECT_EQ(host.call("get_vice_config"), ok({{"vicePath", ""}}));
        EXPECT_EQ(host.call("get_working_folder"),
                  ok({{"nqWorkingFolder", ""}, {"workingFolder", ""}}));
        const json ui = host.call("get_ui_settings");
        // Only the object with the wrongly typed path is still readable, so it alone yields its
        // settings.
        EXPECT_EQ(ui, std::string(c.name) == "a non-string path" ? ok({{"zoom", 1}}) : ok(nullptr));

        // a write that fails is answered as a failure (and said on the error output)
        ::testing::internal::CaptureStderr();
        // Reads do not move anything; this first write is what has to deal with the bad file.
        const json saved = host.call("save_ui_settings", R"({"settings":{"basicSys":true}})");
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        if (c.bytes == "<dir>")
            EXPECT_TRUE(saved.value("err", "").starts_with("settings not saved")) << saved;
        else
            EXPECT_EQ(saved, ok(nullptr));
        // The warning on stderr must appear exactly when the write fails, which is only the case
        // with a folder in the way.
        EXPECT_EQ(warnings.find("settings not saved") != std::string::npos, c.bytes == "<dir>")
            << warnings;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << entry.path();
        }
        // A copy of the path is extended, so file itself stays usable. The += operator adds no
        // separator, which gives config.json.bad instead of an entry inside config.json.
        const auto aside = std::filesystem::path(file) += ".bad";
        EXPECT_EQ(std::filesystem::exists(aside), c.movedAside);
        if (c.movedAside) {
            EXPECT_EQ(readFile(aside), c.bytes);
        }
        if (c.bytes == "<dir>") {
            // The folder is not empty, so this also shows that its content was left alone.
            EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
            continue;
        }
        const json written = json::parse(readFile(file));
        EXPECT_EQ(written["uiSettings"], json({{"basicSys", true}}));
        // A key that is absent takes the default null, so its dump matches the "null" in the
        // table.
        EXPECT_EQ(written.value("vicePath", json()).dump(), c.keptVicePath);
    }
}

// Every way the settings cannot be written answers the failure's text; the
// page shows it. Nothing the link points at is replaced.
TEST(ConfigFile, AFailedSettingsSaveIsAnsweredAsAFailure) {
    struct Case {
        const char* name;
        // Puts the obstacle in place before the save; the oversized record needs none.
        std::function<void(const Host&)> prepare;
        std::string settings;
        std::string errorPart;
    };
    // The oversized text has 1,048,576 letters, exactly 1024 KiB, so its two quotes alone take it
    // over the bound. In the read-only folder no new file can be created beside config.json.
    const Case cases[] = {
        {"a read-only folder",
         [](const Host& h) {
             std::filesystem::create_directories(h.configFile().parent_path());
             std::filesystem::permissions(
                 h.configFile().parent_path(),
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         },
         R"({"zoom":1})", "Permission denied"},
        {"a record over the bound", [](const Host&) {}, "\"" + std::string(1024 * 1024, 'x') + "\"",
         "larger than 1024 KiB"},
        {"a link to a pipe",
         [](const Host& h) {
             std::filesystem::create_directories(h.configFile().parent_path());
             ::mkfifo(h.at("pipe").c_str(), 0600);
             std::filesystem::create_symlink(h.at("pipe"), h.configFile());
         },
         R"({"zoom":1})", "Not a regular file"},
    };
    for (const auto& c : cases) {
        // The text after "settings not saved" differs from case to case and is matched only in
        // part, since the rest may hold paths of this host.
        SCOPED_TRACE(c.name);
        // permissions do not hold back the superuser
        if (::geteuid() == 0 && std::string(c.name) == "a read-only folder") continue;
        Host host;
        c.prepare(host);
        ::testing::internal::CaptureStderr();
        const json answer = host.call("save_ui_settings", R"({"settings":)" + c.settings + "}");
        ::testing::internal::GetCapturedStderr();
        const std::string error = answer.value("err", "");
        EXPECT_TRUE(error.starts_with("settings not saved")) << answer;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        std::error_code ec;
        // Write permission is given back so that the temporary folder can be cleared. The error
        // code is ignored because the oversized case may have no config folder at all.
        std::filesystem::permissions(host.configFile().parent_path(),
                                     std::filesystem::perms::owner_all, ec);
        if (std::string(c.name) == "a link to a pipe") {
            // Both the link and the pipe must survive: a rename would have replaced the one and a
            // write gone into the other.
            EXPECT_TRUE(std::filesystem::is_symlink(host.configFile()));
            EXPECT_TRUE(std::filesystem::is_fifo(host.at("pipe")));
        }
    }
}

TEST(ConfigFile, AFileMovedAsideBeforeKeepsItsPlace) {
    Host host;
    const auto file = host.configFile();
    // The text is not valid JSON, so the next save moves it aside. Repeating this with other
    // content shows that the second copy takes the name .bad-2 and does not replace the first.
    writeFile(file, "first {");
    host.call("save_ui_settings", R"({"settings":1})");
    writeFile(file, "second {");
    host.call("save_ui_settings", R"({"settings":2})");
    EXPECT_EQ(readFile(std::filesystem::path(file) += ".bad"), "first {");
    EXPECT_EQ(readFile(std::filesystem::path(file) += ".bad-2"), "second {");
}

// What Python's json.dumps(obj, indent=2, sort_keys=True, ensure_ascii=False)
// writes for each document, in one run of Debian's python3 (a python3 found first on the path
// may be a version manager's script that starts dozens of processes before Python).
std::vector<std::string> pythonDumps(const std::vector<std::string>& documents) {
    testing::TempDir dir;
    std::string list = "[";
    // Joins the documents into one JSON array; the list is longer than its opening bracket from
    // the second document on, which is when a comma is needed.
    for (const auto& d : documents) list += (list.size() > 1 ? "," : "") + d;
    writeFile(dir.path / "in.json", list + "]");
    const std::string cmd =
        "/usr/bin/python3 -c 'import json,sys; docs = json.load(open(sys.argv[1], "
        "encoding=\"utf-8\")); "
        "sys.stdout.write(json.dumps([json.dumps(d, indent=2, sort_keys=True, ensure_ascii=False) "
        "for d in docs]))' '" +
        (dir.path / "in.json").string() + "'";
    // The script prints a JSON array of strings, so the line breaks inside each dump survive the
    // pipe. Any failure returns an empty list, which the caller catches by comparing sizes.
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    if (pclose(pipe) != 0) return {};
    return json::parse(out).get<std::vector<std::string>>();
}

TEST(ConfigFile, WrittenBytesMatchPythonsIndentedSortedDump) {
    if (std::system("/usr/bin/python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // The samples aim at the places where JSON writers differ: key order by code point, with Z
    // before _ before z before é; escapes for control characters; empty arrays and objects;
    // integers at the 64-bit limits; and numbers around the point where Python changes to an
    // exponent. It writes 1e15 as 1000000000000000.0 but 1e16 as 1e+16.
    const std::vector<std::string> settings = {
        R"({"zoom":1.08,"basicSys":true})",
        R"({"dialogPositions":{"settings":{"x":120,"y":-4},"about":{}},"recent":[],"theme":"dark","x":null})",
        R"({"nevek":["Ödön","Šárka","日本","😀"],"é":1,"z":2,"Z":3,"_":4,"quote\"back\\slash":"tab\tnl\nctl\u0001\u007f"})",
        R"({"n":[0,-1,42,9007199254740993,18446744073709551615,-9223372036854775808,1.5,0.1,-0.0,1e-7,0.0001,1e15,-1.5e15,1234567890123456.8,9.999999999999998e15,1e16,123456789.125,1.7976931348623157e308,5e-324,2.5e-5,100.0,0.30000000000000004,1e22,-2.5e-300,3.0e5,12345678.9e-20]})",
        R"({"deep":[[[[]]],[{}],{"a":[{"b":{"c":[1,{"d":"e"}]}}]}]})",
        R"("just text")",
        R"([])",
    };
    std::vector<std::string> documents;
    for (const auto& s : settings) {
        // These are the full files expected after the save: the two keys already stored plus the
        // settings. The keys are not in sorted order here, since Python sorts them.
        documents.push_back(
            R"({"vicePath":"/usr/bin/x64sc","workingFolder":"/home/c64","uiSettings":)" + s + "}");
    }
    const auto expected = pythonDumps(documents);
    ASSERT_EQ(expected.size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        SCOPED_TRACE(settings[i]);
        Host host;
        // The file starts with the other two keys, so the comparison also shows that the save
        // keeps them.
        writeFile(host.configFile(),
                  R"({"vicePath":"/usr/bin/x64sc","workingFolder":"/home/c64"})");
        ASSERT_EQ(host.call("save_ui_settings", R"({"settings":)" + settings[i] + "}"),
                  ok(nullptr));
        EXPECT_EQ(readFile(host.configFile()), expected[i]);
    }
}

TEST(ConfigFile, UiSettingsKeysComeOutSortedAndIndented) {
    Host host;
    host.call("save_ui_settings", R"({"settings":{"zoom":1,"basicSys":false}})");
    EXPECT_EQ(readFile(host.configFile()),
              "{\n  \"uiSettings\": {\n    \"basicSys\": false,\n    \"zoom\": 1\n  }\n}");
    EXPECT_EQ(host.call("get_ui_settings"), ok({{"basicSys", false}, {"zoom", 1}}));
    // Null is stored as a value; the key is not removed, as the bytes below show.
    host.call("save_ui_settings", R"({"settings":null})");
    EXPECT_EQ(host.call("get_ui_settings"), ok(nullptr));
    EXPECT_EQ(readFile(host.configFile()), "{\n  \"uiSettings\": null\n}");
}

TEST(ConfigFile, ConcurrentWritersLoseNoKey) {
    testing::TempDir dir;
    // One store is shared by all the threads, so this tests its protection between threads, while
    // the fork test at the end covers separate processes.
    const ConfigStore store(dir.path);
    constexpr int kWriters = 4, kKeys = 60;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The writer number is captured by value because the loop variable changes while the
        // threads run. The rest is captured by reference and outlives them, as they are joined
        // before the test ends.
        writers.emplace_back([&, w] {
            for (int k = 0; k < kKeys; ++k) {
                store.update(
                    [&](json& c) { c["w" + std::to_string(w) + "-" + std::to_string(k)] = k; });
            }
        });
    }
    // readers meanwhile never see half a file
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(store.read().is_object());
    for (auto& t : writers) t.join();
    const json config = store.read();
    // Four writers with 60 different keys each make 240. An update based on an outdated read would
    // drop another writer's key and lower the count.
    EXPECT_EQ(config.size(), static_cast<std::size_t>(kWriters * kKeys));
    // A half-written file would have been taken for a bad one and moved aside, so no such copy may
    // exist.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "config.json.bad"));
}

TEST(ConfigFile, APickerAndTheUiSettingsSaveKeepEachOthersKeys) {
    testing::TempDir release;
    const auto gate = release.path / "close-dialog";
    // The third value is a file the scripted dialog waits for, which keeps the picker open until
    // the test creates it.
    Host host({Step{std::filesystem::path("/bin/sh"), false, gate}});
    // start() returns without waiting for the reply, so the settings can be saved while the picker
    // is still pending.
    auto picker = host.start("choose_vice_executable");
    // while the dialog is open the page saves its settings
    EXPECT_EQ(host.call("save_ui_settings", R"({"settings":{"zoom":1.1}})"), ok(nullptr));
    EXPECT_EQ(picker.count(), 0u);
    writeFile(gate, "");
    EXPECT_EQ(json::parse(picker.wait()), ok({{"canceled", false}, {"vicePath", "/bin/sh"}}));
    const json config = json::parse(readFile(host.configFile()));
    // The picker has to take the file's state from after the dialog closed. Writing back what it
    // read before opening would drop the zoom saved in the meantime.
    EXPECT_EQ(config["vicePath"], "/bin/sh");
    EXPECT_EQ(config["uiSettings"], json({{"zoom", 1.1}}));
}

TEST(Pickers, StoreAndAnswerTheirKeys) {
    struct PickerCase {
        const char* command;
        FileDialogRequest::Mode mode;
        const char* title;
        const char* startFolder;  // opened in, from the file below
        const char* stored;
        const char* answered;
    };
    // For the last picker the two names differ: the choice is stored as nqWorkingFolder but
    // answered as workingFolder. It also opens in its own folder, while the other four open in
    // workingFolder.
    const PickerCase cases[] = {
        {"choose_vice_executable", FileDialogRequest::Mode::OpenFile, "", "/home/c64/work",
         "vicePath", "vicePath"},
        {"choose_exomizer_executable", FileDialogRequest::Mode::OpenFile, "", "/home/c64/work",
         "exomizerPath", "exomizerPath"},
        {"choose_debugger_executable", FileDialogRequest::Mode::OpenFile, "", "/home/c64/work",
         "debuggerPath", "debuggerPath"},
        {"choose_working_folder", FileDialogRequest::Mode::PickFolder, "Choose ZK working folder",
         "/home/c64/work", "workingFolder", "workingFolder"},
        {"choose_nq_working_folder", FileDialogRequest::Mode::PickFolder,
         "Choose Orvane working folder", "/home/c64/orvane", "nqWorkingFolder", "workingFolder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        testing::TempDir programs;
        // stored as chosen, blanks and all; a program must be one that can be started
        std::string chosen = "/chosen/ path ";
        // A chosen program is checked before it is stored, so a real file with execute permission
        // is needed here. A folder choice is stored without existing.
        if (c.mode == FileDialogRequest::Mode::OpenFile) {
            chosen = (programs.path / " path ").string();
            writeFile(chosen, "#!/bin/sh\n");
            std::filesystem::permissions(chosen, std::filesystem::perms::owner_all);
        }
        Host host({chooses(chosen), Step{}});
        // The tab and blanks around the stored folders must be trimmed for the dialog but stay in
        // the file. The unknown key other has to survive the write too.
        const std::string before =
            R"({"nqWorkingFolder":"\t/home/c64/orvane ","workingFolder":"  /home/c64/work  ","other":[1]})";
        writeFile(host.configFile(), before);

        EXPECT_EQ(host.call(c.command), ok({{"canceled", false}, {c.answered, chosen}}));
        const json config = json::parse(readFile(host.configFile()));
        EXPECT_EQ(config[c.stored], chosen);
        EXPECT_EQ(config["other"], json::array({1}));
        if (std::string(c.stored) == "nqWorkingFolder") {
            // Choosing the one folder must not touch the other, not even its blanks.
            EXPECT_EQ(config["workingFolder"], "  /home/c64/work  ");
        }

        // a cancelled dialog leaves the file's bytes as they are
        const std::string after = readFile(host.configFile());
        EXPECT_EQ(host.call(c.command), ok({{"canceled", true}}));
        // Comparing bytes instead of parsed values shows that a cancelled picker does not change
        // even the file's layout.
        EXPECT_EQ(readFile(host.configFile()), after);

        const auto requests = host.dialogs->fileRequests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].mode, c.mode);
        EXPECT_EQ(requests[0].title, c.title);
        EXPECT_EQ(requests[0].startFolder, c.startFolder);
        EXPECT_TRUE(requests[0].filters.empty());
    }
}

TEST(Pickers, BlankStartFolderOpensWithoutOneAndOddPathsStayText) {
    testing::TempDir programs;
    // The bytes E9 and F4 are letters in Latin-1 but not valid UTF-8 in this position. Linux
    // accepts them in a file name, while JSON text cannot hold them.
    const auto vice = programs.path / "j\xe9r\xf4me" / "x64sc";
    writeFile(vice, "#!/bin/sh\n");
    std::filesystem::permissions(vice, std::filesystem::perms::owner_all);
    // Each of the two bad bytes appears as U+FFFD, so this text no longer names the file.
    const std::string shown = programs.path.string() + "/j\xEF\xBF\xBDr\xEF\xBF\xBDme/x64sc";
    Host host({chooses(vice)});
    writeFile(host.configFile(), R"({"workingFolder":"   "})");
    // stored as text the path would name no file: the choice is refused, named as the dialog shows
    // it
    EXPECT_EQ(host.call("choose_vice_executable"),
              ok({{"canceled", true},
                  {"error",
                   "The name is not valid UTF-8, so the file cannot be opened or saved under it: " +
                       shown + " (invalid encoding). Rename the file or choose another name."}}));
    // A working folder made only of blanks is trimmed to nothing, and the dialog gets no start
    // folder.
    EXPECT_EQ(host.dialogs->fileRequests().at(0).startFolder, "");
    EXPECT_EQ(host.call("get_vice_config")["ok"]["vicePath"], "");
}

// A program that cannot be started is never stored, and one that stops
// being startable after it was chosen is reported whenever it is read: which
// file, and why, with the reason for the page to say in the user's language.
TEST(Pickers, AProgramThatCannotBeStartedIsRefusedAndReported) {
    testing::TempDir programs;
    const auto plain = programs.path / "x64sc.txt";
    writeFile(plain, "not a program");
    // Read and write permission without execute is what makes this file the notExecutable case.
    std::filesystem::permissions(
        plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct Case {
        std::filesystem::path path;
        const char* reason;
        std::string error;
    };
    const std::string p = programs.path.string();
    // The folder itself serves as the choice that exists but is not a file.
    std::vector<Case> cases = {
        {programs.path / "gone", "missing",
         "VICE was not found: there is no file " + p +
             "/gone. Choose the program again in Settings."},
        {programs.path, "notAFile",
         "VICE cannot be started: " + p +
             " is a folder or a device, not a program. Choose the program in Settings."},
    };
    // permissions do not hold back the superuser
    if (::geteuid() != 0) {
        cases.push_back({plain, "notExecutable",
                         "VICE cannot be started: " + plain.string() +
                             " is not executable. Make it executable or choose another program "
                             "in Settings."});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Host host({chooses(c.path)});
        // A working program is stored beforehand, so the check below can tell that a refused
        // choice leaves it in place.
        writeFile(host.configFile(), R"({"vicePath":"/bin/sh"})");
        // The same record is expected from both commands: the picker adds a text in error, while
        // reading the config returns the stored path with the record only.
        const json problem = {{"tool", "VICE"}, {"path", c.path.string()}, {"reason", c.reason}};
        EXPECT_EQ(host.call("choose_vice_executable"),
                  ok({{"canceled", true}, {"error", c.error}, {"toolProblem", problem}}));
        EXPECT_EQ(json::parse(readFile(host.configFile()))["vicePath"], "/bin/sh");
        // chosen earlier, broken since
        writeFile(host.configFile(), json({{"vicePath", c.path.string()}}).dump());
        EXPECT_EQ(host.call("get_vice_config"),
                  ok({{"vicePath", c.path.string()}, {"toolProblem", problem}}));
    }
    Host host;
    writeFile(host.configFile(),
              R"({"exomizerPath":"/nowhere/exomizer","debuggerPath":"/bin/sh"})");
    EXPECT_EQ(host.call("get_exomizer_config")["ok"]["toolProblem"]["reason"], "missing");
    // A program that can be started is answered without toolProblem.
    EXPECT_EQ(host.call("get_debugger_config"), ok({{"debuggerPath", "/bin/sh"}}));
}

TEST(ConfigFile, FilesThatCannotBeTakenCountAsUnreadable) {
    // Each level opens one brace, and the closing run has one more for the outer object. The text
    // is valid JSON, but a parser that recurses per level could run out of stack on it.
    std::string deep = R"({"vicePath":"x64sc","uiSettings":)";
    for (int i = 0; i < 100'000; ++i) deep += R"({"a":)";
    deep += "1" + std::string(100'000, '}') + "}";
    const std::pair<const char*, std::string> cases[] = {
        {"nested 100,000 deep", deep},
        {"a number beyond double range", R"({"vicePath":"x64sc","uiSettings":{"zoom":1e400}})"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Host host;
        writeFile(host.configFile(), bytes);
        EXPECT_EQ(host.call("get_ui_settings"), ok(nullptr));
        EXPECT_EQ(host.call("get_vice_config"), ok({{"vicePath", ""}}));
        EXPECT_EQ(host.call("save_ui_settings", R"({"settings":{"zoom":2}})"), ok(nullptr));
        // The unreadable file is kept byte for byte, and the save then starts from an empty
        // record, which the next read confirms.
        EXPECT_EQ(readFile(std::filesystem::path(host.configFile()) += ".bad"), bytes);
        EXPECT_EQ(host.call("get_ui_settings"), ok({{"zoom", 2}}));
    }
}

TEST(ConfigFile, AnOversizedSettingsRecordIsNotStored) {
    Host host;
    EXPECT_EQ(host.call("save_ui_settings", R"({"settings":{"zoom":1}})"), ok(nullptr));
    const std::string before = readFile(host.configFile());
    // Two MiB of text is over the bound of 1024 KiB that the failure test above relies on.
    const json huge = {{"settings", {{"text", std::string(2 * 1024 * 1024, 'x')}}}};
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(host.call("save_ui_settings", huge.dump())
                    .value("err", "")
                    .starts_with("settings not saved"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("settings not saved"),
              std::string::npos);
    // The refusal must come before the file is touched, so the earlier settings are still there
    // unchanged.
    EXPECT_EQ(readFile(host.configFile()), before);
}

TEST(ConfigFile, ChangesMadeOutsideAreSeenBetweenCalls) {
    Host host;
    writeFile(host.configFile(), R"({"vicePath":"/a"})");
    EXPECT_EQ(host.call("get_vice_config")["ok"]["vicePath"], "/a");
    // A cache that compared only size and whole seconds would still answer /a here.
    writeFile(host.configFile(), R"({"vicePath":"/b"})");  // same size, same second
    EXPECT_EQ(host.call("get_vice_config")["ok"]["vicePath"], "/b");
    // Removing the file must also take effect at once; an old value may not linger.
    std::filesystem::remove(host.configFile());
    EXPECT_EQ(host.call("get_vice_config"), ok({{"vicePath", ""}}));
}

TEST(Pickers, AChoiceThatCannotBeStoredIsAnsweredAsAFailure) {
    Host host({chooses("/home/c64/work")});
    // A folder that is not empty stands where the file should be, so the write has to fail after
    // the choice was made.
    std::filesystem::create_directories(host.configFile() / "inside");
    ::testing::internal::CaptureStderr();
    const json answer = host.call("choose_working_folder");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer["ok"].contains("error")) << answer;
    // Unlike save_ui_settings, which answers "err", a picker reports the failure inside "ok" as a
    // cancelled choice with an error text, and it does not name the folder as if it were stored.
    EXPECT_EQ(answer["ok"]["canceled"], true);
    EXPECT_FALSE(answer["ok"].contains("workingFolder"));
    EXPECT_TRUE(std::filesystem::is_directory(host.configFile() / "inside"));
}

TEST(ConfigFile, ASymlinkedFileIsWrittenThroughToItsTarget) {
    Host host;
    const auto dotfiles = host.dir.path / "dotfiles";
    writeFile(dotfiles / "quorvel.json", R"({"vicePath":"/opt/x64sc"})");
    std::filesystem::create_directories(host.configFile().parent_path());
    // The relative target is resolved from the folder holding the link, not from the process's
    // current folder.
    std::filesystem::create_symlink("../dotfiles/quorvel.json", host.configFile());
    EXPECT_EQ(host.call("save_ui_settings", R"({"settings":{"zoom":1}})"), ok(nullptr));
    // Renaming a new file onto config.json itself would replace the link, so the write has to
    // happen at the target. The loop below shows that no temporary stays there either.
    ASSERT_TRUE(std::filesystem::is_symlink(host.configFile()));
    const json stored = json::parse(readFile(dotfiles / "quorvel.json"));
    EXPECT_EQ(stored, json({{"uiSettings", {{"zoom", 1}}}, {"vicePath", "/opt/x64sc"}}));
    for (const auto& entry : std::filesystem::directory_iterator(dotfiles))
        EXPECT_EQ(entry.path().filename(), "quorvel.json");
}

TEST(ConfigFile, TemporariesOfInterruptedWritesGoAtStart) {
    testing::TempDir dir;
    const auto folder = dir.path / "config";
    // One leftover has content and one is empty; both have to go because of their names alone.
    writeFile(folder / "config.json.tmp-a1B2c3", "{\"half");
    writeFile(folder / "config.json.tmp-zzzzzz", "");
    writeFile(folder / "config.json", R"({"vicePath":"/x"})");
    // Ends like a temporary but does not belong to config.json, so it has to stay.
    writeFile(folder / "notes.tmp-a1B2c3", "kept");
    testing::FakeApp app;
    testing::InlineMainThread main;
    // Building the handler is enough to trigger the cleanup; no command is sent.
    auto handler = makeCommandHandler(HostEnvironment{
        app, main, folder, dir.path / "cache", std::make_shared<ScriptedDialogs>(), nullptr});
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"config.json", "config.json.lock", "notes.tmp-a1B2c3"}));
}

// Instances of the app are separate processes: each child here writes its own
// keys through a store of its own, all at once.
TEST(ConfigFile, InstancesInSeparateProcessesLoseNoKey) {
    // in memory where there is such a folder: the writes flush to disk otherwise
    const bool shm = std::filesystem::is_directory("/dev/shm");
    testing::TempDir dir(shm ? "/dev/shm" : std::filesystem::temp_directory_path());
    constexpr int kProcesses = 4, kKeys = 300;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The store is created after the fork, so each child opens its own, as a separate
            // instance of the app would.
            const ConfigStore store(dir.path);
            for (int k = 0; k < kKeys; ++k) {
                store.update(
                    [&](json& c) { c["p" + std::to_string(p) + "-" + std::to_string(k)] = k; });
            }
            // Leaves at once without running destructors or exit handlers. Otherwise the child
            // would clean up the shared folder and carry on with the test run as a second copy.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        // Each child is waited for before the count, and one that crashed or exited with another
        // code fails the test on its own.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Four processes with 300 different keys each make 1200; fewer would mean that one process
    // overwrote another's update.
    EXPECT_EQ(ConfigStore(dir.path).read().size(), static_cast<std::size_t>(kProcesses * kKeys));
}

}  // namespace config_commands_test
}  // namespace quorvel
