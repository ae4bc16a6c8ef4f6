// The run commands with a fake VICE and a fake RetroDebugger, which log how
// they were started. The host does not wait for them, so the tests poll the
// logs: the command lines, the environment and descriptors the programs get,
// the files written beside the program, the list files, and that every
// started program is reaped.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "bridge_test_support.h"
#include "commands/debugger_lists.h"
#include "platform/atomic_file.h"

namespace quorvel {
namespace run_commands_test {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kTools = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "tools";
// Pins the clock, so names made from the time can be spelled out in advance: a launch without a
// fileName writes program-1700000000123.prg.
constexpr std::int64_t kNow = 1700000000123;
const std::string kMs = std::to_string(kNow);

using testing::jsonLines;
using testing::readFile;
using testing::waitForLines;
using testing::writeFile;

// The processes whose parent is this one, with their state letter.
std::vector<std::pair<int, char>> children() {
    std::vector<std::pair<int, char>> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        // Entries of /proc that are not processes give no text with a ")" here and are skipped.
        // /proc/self is this process itself, whose parent is another one, so it never reaches the
        // stoi below.
        const std::string stat = readFile(entry.path() / "stat");
        // The command name stands in parentheses and may itself hold spaces or a ")", so parsing
        // starts after the last one. In "12 (a) b) S 7" the first ")" would give "b" as the state.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        // A child that has ended but was not waited for is still listed in /proc, with state Z, so
        // it counts here until it is reaped.
        if (parent == ::getpid()) out.emplace_back(std::stoi(entry.path().filename()), state);
    }
    return out;
}

// Gives lowercase hex, the form the fake's log is compared with. Each int is narrowed to one byte
// first, so values must lie in 0 to 255.
std::string sha256(const std::vector<int>& bytes) {
    std::string data(bytes.begin(), bytes.end());
    gchar* sum = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size());
    std::string out(sum);
    // The checksum string is allocated by GLib and belongs to the caller. It is copied into out
    // before it is freed.
    g_free(sum);
    return out;
}

// One temporary folder, one handler and the paths of the fakes' logs. Member order matters: the
// log paths are built from dir, and handler is destroyed before the folder, app and main thread it
// was made with. The log variables are process-wide, so two of these must not be alive at once.
struct RunHost {
    testing::TempDir dir;
    testing::FakeApp app;
    testing::InlineMainThread mainThread;
    std::unique_ptr<CommandHandler> handler;
    fs::path viceLog = dir.path / "vice-log.jsonl";
    fs::path debuggerLog = dir.path / "debugger-log.jsonl";

    RunHost() {
        HostEnvironment env{app,
                            mainThread,
                            dir.path / "config",
                            dir.path / "cache",
                            std::make_shared<ScriptedDialogs>(),
                            nullptr};
        // Must agree with work(), which looks for the launch files in c64-quorvel below this
        // folder.
        env.tempDir = dir.path / "tmp";
        env.clockMs = [] { return kNow; };
        handler = makeCommandHandler(env);
        ::setenv("FAKE_VICE_LOG", viceLog.c_str(), 1);
        ::setenv("FAKE_DEBUGGER_LOG", debuggerLog.c_str(), 1);
        ::setenv("FAKE_EXOMIZER_LOG", (dir.path / "exomizer-log.jsonl").c_str(), 1);
        // The default for every test: both programs set, exomizer not. Tests that need another
        // state call config again, and the handler sees the change at its next command.
        config({{"vicePath", (kTools / "fake-vice").string()},
                {"debuggerPath", (kTools / "fake-retrodebugger").string()}});
    }
    ~RunHost() {
        for (const char* name : {"FAKE_VICE_LOG", "FAKE_DEBUGGER_LOG", "FAKE_EXOMIZER_LOG"})
            ::unsetenv(name);
    }

    fs::path work() const { return dir.path / "tmp" / "c64-quorvel"; }
    // Writes the whole settings, without merging: config(json::object()) leaves no program set,
    // and a config with only exomizerPath drops vicePath.
    void config(const json& value) { writeFile(dir.path / "config" / "config.json", value.dump()); }
    // Returns the reply as raw text, for tests that compare it to the byte. The payload is wrapped
    // as the command's arguments, and wait gives the reply once the handler has sent it.
    std::string envelope(const std::string& command, const json& payload) {
        testing::Call call;
        handler->handle(command, json{{"payload", payload}}.dump(), call.reply());
        return call.wait();
    }
    // The outer "ok" means the command replied, and a refused launch is still such a reply, with
    // "ok": false and an error inside. A reply without the outer key makes at throw, which fails
    // the test.
    json answer(const std::string& command, const json& payload) {
        return json::parse(envelope(command, payload)).at("ok");
    }
    // A set, because directory order is unspecified. The iterator throws if the work folder does
    // not exist, so call this only after a launch that wrote files.
    std::set<std::string> workFiles() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(work())) out.insert(e.path().filename());
        return out;
    }
};

const std::vector<int> kPrg = {1, 8, 0xA9, 0x00, 0x60};

TEST(ViceLaunch, StartsTheProgramDetachedWithTheSessionVariables) {
    RunHost host;
    ::setenv("DISPLAY", ":77", 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus", 1);
    ::unsetenv("GDK_BACKEND");
    // descriptors the host holds open, one of them without close-on-exec
    const int leaky = ::open("/dev/zero", O_RDONLY);
    // Plain pipe, like plain open, sets no close-on-exec flag. The fake would inherit these ends
    // unless the launch closes them, which is what the empty extraFds below proves.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);

    const std::string text = host.envelope("launch_vice", {{"bytes", kPrg}});
    const std::string prg = (host.work() / ("program-" + kMs + ".prg")).string();
    const std::string vice = (kTools / "fake-vice").string();
    // The keys stand in alphabetical order because nlohmann::json sorts object keys. With no
    // fileName in the payload the program gets its name from the clock.
    EXPECT_EQ(text,
              "{\"ok\":{\"filePath\":\"" + prg + "\",\"ok\":true,\"vicePath\":\"" + vice + "\"}}");

    // The descriptors are closed only after the fake has logged. Closed sooner, they might be gone
    // before it starts, and the extraFds check would prove nothing.
    const auto runs = waitForLines(host.viceLog, 1);
    ::close(leaky);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ASSERT_EQ(runs.size(), 1u);
    const json& run = runs[0];
    EXPECT_EQ(run["argv"], json({"-autostartprgmode", "1", prg}));
    // GDK_BACKEND is unset in this process, so null here shows that the launch does not add one of
    // its own.
    EXPECT_EQ(run["env"], json({{"DISPLAY", ":77"},
                                {"WAYLAND_DISPLAY", "wayland-test"},
                                {"XDG_RUNTIME_DIR", "/run/user/test"},
                                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus"},
                                {"GDK_BACKEND", nullptr}}));
    EXPECT_EQ(run["stdio"], json({"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(run["extraFds"], json::object());
    EXPECT_EQ(run["file"]["sha256"], sha256(kPrg));

    // the fake has ended by now, or soon; nothing of it may stay behind as a zombie
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The log line is written while the fake still runs, so its end and its reaping come later.
    // Polling stops as soon as no child is left, and after ten seconds the check below reports
    // what remains.
    while (!children().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(children().empty()) << children().front().first << " " << children().front().second;
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
        ::unsetenv(name);
}

TEST(ViceLaunch, WritesOnlyTheSidecarsThatArePresent) {
    RunHost host;
    // A sidecar takes the program's stem and its own key as extension: demo.prg with "sym" gives
    // demo.sym. No empty demo.dbg or demo.vs may appear for the absent ones.
    host.answer(
        "launch_vice",
        {{"bytes", kPrg}, {"fileName", "demo.prg"}, {"sidecars", {{"sym", ".label a=$c000"}}}});
    EXPECT_EQ(host.workFiles(), std::set<std::string>({"demo.prg", "demo.sym"}));
    EXPECT_EQ(readFile(host.work() / "demo.sym"), ".label a=$c000");
    waitForLines(host.viceLog, 1);
}

TEST(ViceLaunch, RefusalsAndFailures) {
    RunHost host;
    host.config(json::object());
    EXPECT_EQ(host.answer("launch_vice", {{"bytes", kPrg}})["error"],
              "VICE is not set. Choose it in Settings.");
    // An unset path is refused before anything is written, so not even the work folder is made. A
    // path that is set but wrong is found later, as the next case shows.
    EXPECT_FALSE(fs::exists(host.work()));

    // a missing emulator is found after the files are written; they stay
    host.config({{"vicePath", "/nowhere/x64sc"}});
    const json missing = host.answer(
        "launch_vice", {{"bytes", kPrg}, {"fileName", "a.prg"}, {"sidecars", {{"dbg", "<x/>"}}}});
    EXPECT_EQ(missing,
              json({{"ok", false},
                    {"error", "VICE executable not found at the set path: /nowhere/x64sc"},
                    {"toolProblem",
                     {{"tool", "VICE"}, {"path", "/nowhere/x64sc"}, {"reason", "missing"}}}}));
    EXPECT_EQ(host.workFiles(), std::set<std::string>({"a.prg", "a.dbg"}));

    // an entry that exists but cannot be started says which and why, in the
    // product's words, with the reason for the page
    const fs::path plain = host.dir.path / "x64sc.txt";
    writeFile(plain, "not a program");
    // The text file fails twice over, since it has no execute permission and its content is no
    // program. The expected words show that the permission is reported first.
    const std::pair<fs::path, std::string> broken[] = {
        {host.dir.path, "VICE cannot be started: " + host.dir.path.string() +
                            " is a folder or a device, not a program. Choose the program in "
                            "Settings."},
        {plain, "VICE cannot be started: " + plain.string() +
                    " is not executable. Make it executable or choose another program in "
                    "Settings."},
    };
    for (const auto& [vice, error] : broken) {
        if (vice == plain && ::geteuid() == 0) continue;  // root may run anything
        host.config({{"vicePath", vice.string()}});
        const json answer = host.answer("launch_vice", {{"bytes", kPrg}});
        EXPECT_EQ(answer["error"], error);
        EXPECT_EQ(answer["toolProblem"]["path"], vice.string());
    }
}

TEST(ViceLaunch, FileNamesStayInTheWorkFolder) {
    // Only the last part of a given name is kept. ".." and "" leave no usable name, so the clock
    // name takes their place.
    const std::pair<const char*, const char*> cases[] = {
        {"../../escaped.prg", "escaped.prg"},
        {"/etc/quorvel-test.prg", "quorvel-test.prg"},
        {"..", "program-1700000000123.prg"},
        {"", "program-1700000000123.prg"},
    };
    for (const auto& [name, kept] : cases) {
        SCOPED_TRACE(name);
        // A new host for each case, so that the work folder holds the file of this case alone.
        RunHost host;
        const json answer = host.answer("launch_vice", {{"bytes", kPrg}, {"fileName", name}});
        EXPECT_EQ(answer["filePath"], (host.work() / kept).string());
        EXPECT_EQ(host.workFiles(), std::set<std::string>({kept}));
        // Where the first name would land if it were followed: tmp/c64-quorvel/../../escaped.prg
        // is escaped.prg directly in the host's folder.
        EXPECT_FALSE(fs::exists(host.dir.path / "escaped.prg"));
        waitForLines(host.viceLog, 1);
    }
}

TEST(ExomizerLaunch, ChecksExomizerFirstThenPacksAndStartsThePackedFile) {
    RunHost host;
    host.config(json::object());
    const std::string exomizerText = "Exomizer is not set. Choose it in Settings.";
    // Both programs are unset here, yet only Exomizer is named, which fixes the order of the
    // checks. With Exomizer set, the same call goes on to name VICE.
    EXPECT_EQ(host.answer("launch_exomizer", {{"bytes", kPrg}})["error"], exomizerText);
    host.config({{"exomizerPath", (kTools / "fake-exomizer").string()}});
    EXPECT_EQ(host.answer("launch_exomizer", {{"bytes", kPrg}})["error"],
              "VICE is not set. Choose it in Settings.");

    host.config({{"exomizerPath", (kTools / "fake-exomizer").string()},
                 {"vicePath", (kTools / "fake-vice").string()}});
    const json answer = host.answer(
        "launch_exomizer", {{"bytes", kPrg}, {"fileName", "in.prg"}, {"sidecars", {{"vs", ""}}}});
    const std::string packed = (host.work() / ("exomizer-sfx-" + kMs + ".prg")).string();
    EXPECT_EQ(answer, json({{"ok", true},
                            {"exomizerPath", (kTools / "fake-exomizer").string()},
                            {"vicePath", (kTools / "fake-vice").string()},
                            {"sourceFilePath", (host.work() / "in.prg").string()},
                            {"filePath", packed}}));
    // The sidecar must also exist under the packed file's stem, because that is the file VICE is
    // given.
    EXPECT_TRUE(fs::exists(host.work() / ("exomizer-sfx-" + kMs + ".vs")));
    const auto runs = waitForLines(host.viceLog, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["argv"], json({"-autostartprgmode", "1", packed}));
}

// The tail is compared as a list, so the order of the options counts as well as their presence.
struct ArgvCase {
    const char* name;
    json payload;                   // beside bytes and fileName "d.prg"
    std::vector<std::string> tail;  // the arguments after "-pass -prg PRG", with
                                    // W standing for the work folder
    const char* symbolList;         // what debug-symbols.txt holds afterwards ("" none)
};

TEST(DebuggerLaunch, CommandLines) {
    const json sidecars = {
        {"dbg", "<C64debugger/>"}, {"sym", ".label a=$c000"}, {"vs", "al C:c000 .a"}};
    // The inner braces make one object with name and address, the outer pair an array holding it.
    // The symbol list file turns this entry into "al C:c000 .my_label".
    const json symbols = {{{"name", "My-Label"}, {"address", 0xC000}}};
    // A "vs" sidecar wins over the symbols of the payload: -symbols names d.vs and
    // debug-symbols.txt is not written. The "sym" sidecar gives no option. Without "vs" the list
    // file is used, and its option then follows -breakpoints. A waitMs of 0 gives no -wait. Jump
    // addresses are padded to four hex digits but never cut: 2049 becomes $0801 and 0x1C000 stays
    // $1C000. -autojmp comes last.
    const ArgvCase cases[] = {
        {"full payload",
         {{"sidecars", sidecars},
          {"symbols", symbols},
          {"breakpoints", {0xC000, 0xC00A}},
          {"waitMs", 3000},
          {"autoJmp", true}},
         {"-debuginfo", "W/d.dbg", "-symbols", "W/d.vs", "-breakpoints", "W/debug-breakpoints.txt",
          "-wait", "3000", "-autojmp"},
         ""},
        {"no vs: the symbol list instead",
         {{"sidecars", {{"dbg", "<x/>"}}}, {"symbols", symbols}, {"breakpoints", {0xC000}}},
         {"-debuginfo", "W/d.dbg", "-breakpoints", "W/debug-breakpoints.txt", "-symbols",
          "W/debug-symbols.txt"},
         "al C:c000 .my_label"},
        {"empty lists give no options",
         {{"symbols", json::array()}, {"breakpoints", json::array()}},
         {},
         ""},
        {"waitMs 0 and unpause", {{"waitMs", 0}, {"unpause", true}}, {"-unpause"}, ""},
        {"jmp", {{"jmpAddress", 2049}}, {"-jmp", "$0801"}, ""},
        {"jmp with autojmp",
         {{"jmpAddress", 0x1C000}, {"autoJmp", true}},
         {"-jmp", "$1C000", "-autojmp"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunHost host;
        json payload = c.payload;
        payload["bytes"] = kPrg;
        payload["fileName"] = "d.prg";
        // Unlike the VICE reply, this one carries no paths, so the file names can be checked only
        // through the logged arguments.
        EXPECT_EQ(host.envelope("launch_debugger", payload), "{\"ok\":{\"ok\":true}}");
        const auto runs = waitForLines(host.debuggerLog, 1);
        ASSERT_EQ(runs.size(), 1u);
        const std::string w = host.work().string();
        json expected = {"-pass", "-prg", w + "/d.prg"};
        for (std::string a : c.tail) {
            // Only arguments that begin with "W/" are paths: "W/d.dbg" loses its W and becomes the
            // work folder plus "/d.dbg". Options and numbers pass unchanged.
            if (a.starts_with("W/")) a = w + a.substr(1);
            expected.push_back(a);
        }
        EXPECT_EQ(runs[0]["argv"], expected);
        // The file must be absent as well as present when expected. The host is new for each case,
        // so a file found here was written by this launch.
        EXPECT_EQ(fs::exists(host.work() / "debug-symbols.txt"), *c.symbolList != '\0');
        if (*c.symbolList) {
            EXPECT_EQ(readFile(host.work() / "debug-symbols.txt"), c.symbolList);
        }
    }
}

TEST(DebuggerLaunch, ListFilesAreRewrittenOnlyByLaunchesThatWriteThem) {
    RunHost host;
    host.answer("launch_debugger", {{"bytes", kPrg}, {"breakpoints", {0xC000, 0xC00A}}});
    EXPECT_EQ(readFile(host.work() / "debug-breakpoints.txt"), "break C000\nbreak C00A");
    ASSERT_EQ(waitForLines(host.debuggerLog, 1).size(), 1u);  // the launches log in order
    host.answer("launch_debugger", {{"bytes", kPrg}, {"breakpoints", json::array()}});
    // An empty list neither empties nor removes the old file. The second launch is not affected by
    // it, since it gets no -breakpoints option, as the last check shows.
    EXPECT_EQ(readFile(host.work() / "debug-breakpoints.txt"), "break C000\nbreak C00A");
    const auto runs = waitForLines(host.debuggerLog, 2);
    ASSERT_EQ(runs.size(), 2u);
    // the fake copied the list of the first launch as it was then
    EXPECT_EQ(readFile(runs[0]["copies"]["-breakpoints"][0].get<std::string>()),
              "break C000\nbreak C00A");
    EXPECT_EQ(runs[1]["copies"].count("-breakpoints"), 0u);
}

TEST(DebuggerLaunch, PlantedLinksAreReplacedNotFollowed) {
    RunHost host;
    const fs::path victim = host.dir.path / "victim.txt";
    writeFile(victim, "keep me");
    fs::create_directories(host.work());
    // Sets the mode to exactly 0700, whatever the umask gave the new folder.
    fs::permissions(host.work(), fs::perms::owner_all);
    fs::create_symlink(victim, host.work() / "debug-breakpoints.txt");
    fs::create_symlink(victim, host.work() / "debug-symbols.txt");
    host.answer(
        "launch_debugger",
        {{"bytes", kPrg}, {"breakpoints", {1}}, {"symbols", {{{"name", "a"}, {"address", 1}}}}});
    // A writer that opened the link would have put "break 0001" or the symbol line into this file.
    EXPECT_EQ(readFile(victim), "keep me");
    // Reading the list back would succeed through a link too, so its being a regular file is
    // checked separately.
    EXPECT_FALSE(fs::is_symlink(host.work() / "debug-breakpoints.txt"));
    EXPECT_EQ(readFile(host.work() / "debug-breakpoints.txt"), "break 0001");
    EXPECT_EQ(readFile(host.work() / "debug-symbols.txt"), "al C:0001 .a");
    waitForLines(host.debuggerLog, 1);
}

TEST(DebuggerLaunch, RefusalsAndFailures) {
    RunHost host;
    host.config(json::object());
    EXPECT_EQ(host.answer("launch_debugger", {{"bytes", kPrg}})["error"],
              "RetroDebugger is not set. Choose it in Settings.");
    // a missing program is checked before the start and named
    host.config({{"debuggerPath", "/nowhere/retrodebugger"}});
    EXPECT_EQ(host.answer("launch_debugger", {{"bytes", kPrg}, {"fileName", "x.prg"}}),
              json({{"ok", false},
                    {"error",
                     "RetroDebugger was not found: there is no file /nowhere/retrodebugger. "
                     "Choose the program again in Settings."},
                    {"toolProblem",
                     {{"tool", "RetroDebugger"},
                      {"path", "/nowhere/retrodebugger"},
                      {"reason", "missing"}}}}));
    // As with VICE, the program file is written before the debugger's path is checked, and it
    // stays after the failure.
    EXPECT_TRUE(fs::exists(host.work() / "x.prg"));
}

TEST(DebuggerLists, Texts) {
    // The order given is kept, not sorted. Digits are uppercase, at least four and more when
    // needed: 0xC000 + 10 is C00A, 0 is 0000, and 0x1C000 keeps all five.
    const std::uint32_t breakpoints[] = {0xC000 + 10, 0x1C000, 0};
    EXPECT_EQ(formatDebuggerBreakpoints(breakpoints), "break C00A\nbreak C000\nbreak 0000");
    EXPECT_EQ(formatDebuggerBreakpoints({}), "");
    const DebugSymbol symbols[] = {{"start", 0xC000}, {"low", 0x0A}, {"Far", 0x12345}};
    // Symbol addresses use lowercase digits, unlike breakpoints, with the same padding: 0x0A
    // becomes 000a. Names are cleaned on the way, so "Far" becomes "far".
    EXPECT_EQ(formatDebuggerSymbols(symbols), "al C:c000 .start\nal C:000a .low\nal C:12345 .far");
    EXPECT_EQ(debuggerLaunchArgs("/w/p.prg", {"-wait", "5"}, true),
              (std::vector<std::string>{"-pass", "-prg", "/w/p.prg", "-wait", "5", "-autojmp"}));
}

// Expected names as python3 gives them: ''.join(c if c == '_' or c.isalnum()
// else '_' for c in name.lower()).
TEST(DebuggerLists, SymbolNamesFollowUnicodeCaseAndClasses) {
    const std::pair<const char*, const char*> cases[] = {
        {"My-Label", "my_label"},
        {"\xC3\x89lan-Vit\xC3\xA9", "\xC3\xA9lan_vit\xC3\xA9"},  // Élan-Vité
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3_\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",  // ΟΔΟΣ_ΣΟΦΙΑ
         "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82_\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},
        {"\xCE\xA3", "\xCF\x83"},  // a lone sigma is not final
        {"a\xCE\xA3"
         "b",
         "a\xCF\x83"
         "b"},
        {"\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB",  // 漢字ラベル
         "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB"},
        {"\xC4\xB0stanbul", "i_stanbul"},              // İ lowers to i and a combining dot
        {"x\xC2\xB2+\xC2\xBD", "x\xC2\xB2_\xC2\xBD"},  // x²+½: numbers stay
        {"Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e"},
        {"\xC7\x85"
         "emal",
         "\xC7\x86"
         "emal"},  // titlecase ǅ
        {"a.b c", "a_b_c"},
    };
    // These fixed expectations are checked first, so they hold even where python3 is missing.
    for (const auto& [name, cleaned] : cases) EXPECT_EQ(debuggerSymbolName(name), cleaned) << name;

    // and python3 itself agrees, where it is installed
    const auto python = makeSystemProcessRunner();
    for (const auto& [name, cleaned] : cases) {
        // The name is passed as an argument, not pasted into the script, so it needs no quoting.
        // write adds no newline, which lets the output be compared as it is.
        const ProcessResult r = python->run(
            {"/usr/bin/python3",
             {"-c",
              "import sys; n = sys.argv[1].lower(); "
              "sys.stdout.write(''.join(c if c == '_' or c.isalnum() else '_' for c in n))",
              name},
             std::chrono::seconds(20)});
        // The skip leaves the test at once, but a mismatch already recorded by the first loop
        // still makes it fail.
        if (!r.started()) GTEST_SKIP() << "python3 is not installed";
        EXPECT_EQ(r.out, cleaned) << name;
    }
}

}  // namespace run_commands_test
}  // namespace quorvel
