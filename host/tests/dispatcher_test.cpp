// The command channel without a window: routing, named arguments, answer
// shapes, the host commands, and calls that run on the task pool.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "bridge/json_text.h"
#include "bridge_test_support.h"
#include "command_rows.h"

namespace quorvel {
namespace dispatcher_test {

using nlohmann::json;
using testing::Call;
using testing::findCommand;
using testing::Host;

// Both counts and uniqueness are pinned here, so adding or removing a command means updating these
// numbers along with the contract test at the end, which also expects 59.
TEST(CommandTable, HasTheFiftyNineCommandsWithTheirThreads) {
    const auto& table = commandTable();
    ASSERT_EQ(table.size(), 59u);
    int sync = 0;
    // A repeated name would shrink its set below 59, so comparing the set sizes with the table
    // size shows that no two commands share a name or a bridge method.
    std::set<std::string_view> names, methods;
    for (const auto& c : table) {
        // The comparison adds 1 for a command that runs on the main thread and 0 otherwise; 14 of
        // 59 leaves 45 that do not.
        sync += c.runOn == RunOn::MainThread;
        names.insert(c.name);
        methods.insert(c.bridgeMethod);
    }
    EXPECT_EQ(sync, 14);
    EXPECT_EQ(names.size(), 59u);
    EXPECT_EQ(methods.size(), 59u);
    int payloads = 0;
    // This counts arguments rather than commands, so a command with two arguments named payload
    // would add 2.
    for (const auto& c : table) {
        for (const auto& a : c.args) payloads += a.name == "payload";
    }
    EXPECT_EQ(payloads, 12);
}

TEST(HostCommands, AnswerTheirValues) {
    Host host;
    EXPECT_EQ(host.call("get_app_version"), json({{"ok", "2.3.7"}}));
    // Arguments sent to a command that takes none do not cause a rejection.
    EXPECT_EQ(host.call("get_orvane_version", R"({"any":[1,2]})"), json({{"ok", "1.5.5"}}));
    // The key the command does not declare, `extra`, is ignored rather than refused.
    EXPECT_EQ(host.call("set_title", R"({"title":"C64 Quorvel - demo.json","extra":{}})"),
              json({{"ok", nullptr}}));
    EXPECT_EQ(host.app.title, "C64 Quorvel - demo.json");
    // An empty title is a valid string and replaces the old one; only a missing, null or
    // non-string title is an argument error.
    EXPECT_EQ(host.call("set_title", R"({"title":""})"), json({{"ok", nullptr}}));
    EXPECT_EQ(host.app.title, "");
    // The fake app records the exit code instead of ending the test process. Comparing the whole
    // vector also shows that quitting was asked for exactly once.
    EXPECT_EQ(host.call("quit_app"), json({{"ok", nullptr}}));
    EXPECT_EQ(host.app.exitCodes, std::vector<int>{0});
}

TEST(Routing, UnknownNamesAreRejectedAsSent) {
    Host host;
    // Names match exactly: another case, a trailing space and the empty name all miss, and the
    // answer repeats the name unaltered, so the stray space stays visible in the message.
    for (const char* name : {"GET_APP_VERSION", "get_app_version ", "", "no_such_command"}) {
        EXPECT_EQ(host.call(name), json({{"err", std::string("command ") + name + " not found"}}))
            << name;
    }
}

struct ArgCase {
    const char* command;
    const char* args;
    const char* rejection;  // "" when the arguments fit
};

// Decodes without a dispatcher or a body, so the result depends on the command's table row and the
// text alone. Success gives "", which lets accepted and rejected cases share one comparison. The
// command must be in the table, since the lookup is dereferenced unchecked, and any exception
// other than ArgumentError escapes and fails the test.
std::string argumentError(const ArgCase& c) {
    try {
        decodeArguments(*findCommand(c.command), c.args);
        return "";
    } catch (const ArgumentError& e) {
        return e.what();
    }
}

TEST(NamedArguments, EveryKindAcceptsAndRejects) {
    const ArgCase cases[] = {
        {"set_title", R"({})",
         "invalid argument `title` of command `set_title`: missing required key `title`"},
        {"set_title", R"({"title":5})",
         "invalid argument `title` of command `set_title`: invalid type: integer `5`, expected a "
         "string"},
        {"set_title", R"({"title":null})",
         "invalid argument `title` of command `set_title`: invalid type: null, expected a string"},
        {"set_title", R"([1])",
         "invalid argument `title` of command `set_title`: missing required key `title`"},
        {"set_title", R"({"title":)", "invalid arguments of command `set_title`: "},
        {"reload_incbin_file", R"({"filePath":"a.bin"})", ""},
        {"reload_incbin_file", R"({"filePath":"a.bin","baseDir":null})", ""},
        {"reload_incbin_file", R"({"filePath":"a.bin","baseDir":3})",
         "invalid argument `baseDir` of command `reload_incbin_file`: invalid type: integer `3`, "
         "expected a string"},
        // decoded in the order of the table: the first failure is reported
        {"save_proj_file", R"({"initialDir":1})",
         "invalid argument `path` of command `save_proj_file`: missing required key `path`"},
        {"compile_orvane", R"({"source":"10 PRINT 1"})", ""},
        {"compile_orvane", R"({"source":"","sourcePath":null,"explicit":null})", ""},
        {"compile_orvane", R"({"source":"","explicit":"yes"})",
         "invalid argument `explicit` of command `compile_orvane`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"run_on_ultimate", R"({"host":"h","prgBytes":[1,256]})",
         "invalid argument `prgBytes` of command `run_on_ultimate`: invalid value: integer `256`, "
         "expected a byte (an "
         "integer from 0 to 255)"},
        {"run_on_ultimate", R"({"host":"h","prgBytes":{}})",
         "invalid argument `prgBytes` of command `run_on_ultimate`: invalid type: an object, "
         "expected a list of bytes"},
        {"run_on_ultimate", R"({"host":"h"})",
         "invalid argument `prgBytes` of command `run_on_ultimate`: missing required key "
         "`prgBytes`"},
        {"save_ui_settings", R"({"settings":null})", ""},
        {"save_ui_settings", R"({})",
         "invalid argument `settings` of command `save_ui_settings`: missing required key "
         "`settings`"},
        {"save_project", R"({"payload":[1,"two",null]})", ""},
    };
    for (const auto& c : cases) {
        const std::string error = argumentError(c);
        // A rejection ending in ": " is compared as a prefix, which leaves the detail after it
        // unpinned; the cut-off JSON `{"title":` is such a case. Every other case, including the
        // empty text for accepted arguments, must match in full.
        if (std::string_view(c.rejection).ends_with(": ")) {
            EXPECT_TRUE(error.starts_with(c.rejection)) << error;
        } else {
            EXPECT_EQ(error, c.rejection) << c.command << " " << c.args;
        }
    }
    // commands without arguments never read the object
    EXPECT_EQ(argumentError({"get_app_version", "not json at all", ""}), "");
}

TEST(NamedArguments, ABadArgumentRejectsWithoutRunningTheBody) {
    Host host;
    const json answer = host.call("set_title", R"({"title":5})");
    // Stops the test here if there is no `err`, because indexing a const json object with a
    // missing key is undefined behaviour.
    ASSERT_TRUE(answer.contains("err"));
    EXPECT_TRUE(answer["err"].is_string());
    // The title still holds its starting value, which shows that the body did not run before the
    // argument was refused.
    EXPECT_EQ(host.app.title, "C64 Quorvel");
    EXPECT_TRUE(host.call("save_ui_settings", "{}").contains("err"));
    // A settings save that got past decoding would have left a config file behind.
    EXPECT_FALSE(std::filesystem::exists(host.configFile()));
}

TEST(AnswerShapes, AFailedBodyAnswersInItsCommandsShape) {
    struct ShapeCase {
        AnswerShape shape;
        const char* envelope;
    };
    const ShapeCase cases[] = {
        {AnswerShape::Value, R"({"err":"disk full"})"},
        {AnswerShape::Null, R"({"ok":null})"},
        {AnswerShape::NullOrRejection, R"({"err":"disk full"})"},
        {AnswerShape::Picker, R"({"ok":{"canceled":true,"error":"disk full"}})"},
        {AnswerShape::PickerOrError, R"({"ok":{"canceled":false,"error":"disk full"}})"},
        {AnswerShape::Dialog, R"({"ok":{"error":"disk full","ok":false}})"},
        {AnswerShape::Operation, R"({"ok":{"error":"disk full","ok":false}})"},
        {AnswerShape::Loader, R"({"ok":{"error":"disk full"}})"},
    };
    // The same message goes through each shape. Null drops it and answers a plain null, while
    // Picker and PickerOrError both keep it and differ in `canceled`. The comparison is on text,
    // so key order counts: `error` comes before `ok`.
    for (const auto& c : cases) EXPECT_EQ(failureAnswer(c.shape, "disk full"), c.envelope);
}

TEST(AnswerShapes, EnvelopesKeepKeyOrderAndSurviveBadText) {
    // The default json type keeps object keys sorted, so z before a in the input comes out as a
    // before z, at the nested level too.
    EXPECT_EQ(okEnvelope(json::parse(R"({"z":1,"a":{"y":2,"b":3}})")),
              R"({"ok":{"a":{"b":3,"y":2},"z":1}})");
    // bytes that are not UTF-8 (a path, a message of the system) still make an answer
    EXPECT_EQ(errEnvelope(std::string("bad \xff name")), "{\"err\":\"bad \xEF\xBF\xBD name\"}");
}

// A dispatcher with bodies of the test's own on commands no family registers yet.
struct BareHost {
    testing::TempDir dir;
    testing::FakeApp app;
    testing::InlineMainThread mainThread;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    Dispatcher dispatcher{HostEnvironment{app, mainThread, dir.path, dir.path, dialogs, nullptr}};
};

TEST(TaskPool, AThrowingAsyncBodyAnswersOnceInItsShape) {
    BareHost host;
    host.dispatcher.add("launch_vice", [](const Arguments& args, Services&) -> json {
        EXPECT_EQ(args.record<LaunchVicePayload>().bytes.size(), 3u);
        throw std::runtime_error("VICE not found");
    });
    // An int carries no message, so the answer falls back to a text built from the command's name.
    host.dispatcher.add("open_external", [](const Arguments&, Services&) -> json { throw 42; });
    host.dispatcher.add("load_sid_sample", [](const Arguments& a, Services&) -> json {
        // Putting the argument into the message shows that the decoded arguments reached the body.
        throw std::runtime_error("no sample " + a.text("fileName"));
    });

    Call vice, open, sid;
    host.dispatcher.handle("launch_vice", R"({"payload":{"bytes":[1,8,96]}})", vice.reply());
    host.dispatcher.handle("open_external", R"({"url":"https://example.invalid"})", open.reply());
    host.dispatcher.handle("load_sid_sample", R"({"fileName":"tune.sid"})", sid.reply());
    EXPECT_EQ(vice.wait(), R"({"ok":{"error":"VICE not found","ok":false}})");
    EXPECT_EQ(open.wait(), R"({"err":"command open_external failed"})");
    EXPECT_EQ(sid.wait(), R"({"ok":{"error":"no sample tune.sid"}})");
    // Each wait above is satisfied by a first answer. The pause gives a duplicate one 50 ms to
    // arrive before the counts are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(vice.count(), 1u);
    EXPECT_EQ(open.count(), 1u);
    EXPECT_EQ(sid.count(), 1u);
}

TEST(TaskPool, AsyncBodiesRunOffTheCallingThreadAndAnswerIndependently) {
    BareHost host;
    // Atomic because the test thread sets it while a pool task polls it.
    std::atomic<bool> release{false};
    const auto caller = std::this_thread::get_id();
    // The body captures this test's locals by reference, so the slow call has to finish before the
    // test returns.
    host.dispatcher.add("load_sample", [&](const Arguments& a, Services&) -> json {
        EXPECT_NE(std::this_thread::get_id(), caller);
        if (a.text("sampleName") == "slow") {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {{"ok", true}, {"sample", a.text("sampleName")}};
    });
    host.dispatcher.add("read_text_file", [&](const Arguments&, Services&) -> json {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        return {{"ok", true}, {"content", ""}};
    });
    Call slow, fast, sync;
    // The slow call goes first and holds its task until released. The fast one can then be
    // answered only if the pool runs a second task beside it.
    host.dispatcher.handle("load_sample", R"({"sampleName":"slow"})", slow.reply());
    host.dispatcher.handle("load_sample", R"({"sampleName":"fast"})", fast.reply());
    EXPECT_EQ(fast.wait(), R"({"ok":{"ok":true,"sample":"fast"}})");
    // a sync command is answered before it returns, even with work in flight
    host.dispatcher.handle("read_text_file", R"({"path":"x"})", sync.reply());
    // Read without waiting: the answer must already be there when handle returns.
    EXPECT_EQ(sync.count(), 1u);
    // This check has to come before the release, while the slow body is still certain to be
    // looping.
    EXPECT_EQ(slow.count(), 0u);
    release = true;
    // Besides checking the answer, this keeps the captured locals alive until the slow body is
    // done with them.
    EXPECT_EQ(slow.wait(), R"({"ok":{"ok":true,"sample":"slow"}})");
}

TEST(TaskPool, AsyncArgumentsAreCheckedOnTheTaskAndRejectOnce) {
    BareHost host;
    std::atomic<int> ran{0};
    host.dispatcher.add("save_bin", [&](const Arguments&, Services&) -> json {
        ++ran;
        return {{"canceled", true}};
    });
    Call call;
    // 300 does not fit a byte, whose range is 0 to 255, so decoding the record fails.
    host.dispatcher.handle("save_bin", R"({"payload":{"bytes":[300]}})", call.reply());
    // The expected text contains a closing parenthesis followed by a quote, which would end a
    // plain raw string early; hence the x delimiter.
    EXPECT_EQ(
        call.wait(),
        R"x({"err":"invalid argument `payload` of command `save_bin`: invalid value: integer `300`, expected a byte (an integer from 0 to 255)"})x");
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(call.count(), 1u);
}

TEST(Registration, OnlyTableNamesOnce) {
    BareHost host;
    EXPECT_THROW(host.dispatcher.add("no_such", nullptr), std::logic_error);
    host.dispatcher.add("save_crt", [](const Arguments&, Services&) -> json { return nullptr; });
    // A second body for the same name is refused rather than replacing the first.
    EXPECT_THROW(host.dispatcher.add("save_crt", nullptr), std::logic_error);
}

// The bridge's 59 methods, as the page script gets them written from the table the build
// printed, against the compiled table.
TEST(Contract, BridgeMethodsMatchTheCommandTable) {
    const std::string script =
        std::string(QUORVEL_SOURCE_DIR) + "/tests/page/bridge/describe-bridge.mjs";
    const std::string table = QUORVEL_COMMAND_TABLE_JSON;
    // The shell gets the table and the script path in single quotes, so the JSON's double quotes
    // pass through untouched; neither text may contain a single quote itself.
    FILE* pipe =
        popen(("QUORVEL_COMMAND_TABLE='" + table + "' node '" + script + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // The exit status is checked before parsing, so a missing node or a failing script is reported
    // with its output rather than as a JSON parse error.
    ASSERT_EQ(pclose(pipe), 0) << out;
    const json methods = json::parse(out);
    ASSERT_EQ(methods.size(), 59u);
    std::set<std::string> seen;
    for (const auto& m : methods) {
        const std::string cmd = m["command"];
        const CommandInfo* info = findCommand(cmd);
        // Must be an ASSERT, since info is dereferenced below.
        ASSERT_NE(info, nullptr) << cmd;
        seen.insert(cmd);
        EXPECT_EQ(m["method"], info->bridgeMethod) << cmd;
        std::vector<std::string> expected;
        for (const auto& a : info->args) expected.emplace_back(a.name);
        // Vectors compare element by element, so the argument order must agree as well as the
        // names.
        EXPECT_EQ(m["args"].get<std::vector<std::string>>(), expected) << cmd;
    }
    // With 59 rows, 59 distinct commands means that no command is listed twice. Each was also
    // found in the table, which itself holds 59, so the two sides match one to one.
    EXPECT_EQ(seen.size(), 59u);
}

}  // namespace dispatcher_test
}  // namespace quorvel
