// Running on and testing a C64 Ultimate, against the pretend device.
#ifdef QUORVEL_HAS_FAKE_ULTIMATE
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "bridge_test_support.h"
#include "commands/ultimate_device.h"
#include "fake_ultimate.h"

namespace quorvel {
namespace ultimate_commands_test {

using namespace std::chrono_literals;
using fake_ultimate::Behaviour;
using fake_ultimate::Route;
using nlohmann::json;

// The limits the commands ask their clients for; `shortLimit` replaces them
// so that slow devices fail quickly.
struct ClientLog {
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> asked;
    std::optional<std::chrono::milliseconds> shortLimit;
};

struct UltimateHost : testing::ToolHost {
    std::shared_ptr<ClientLog> log;
    explicit UltimateHost(std::shared_ptr<ClientLog> clients = std::make_shared<ClientLog>())
        : ToolHost(1'700'000'000'000, {}, 10s,
                   [clients](const HttpLimits& limits, std::string& error) {
                       std::lock_guard lock(clients->mutex);
                       clients->asked.push_back(limits.timeLimit);
                       HttpLimits used = limits;
                       if (clients->shortLimit) used.timeLimit = *clients->shortLimit;
                       return makeSystemHttpClient(used, error);
                   }),
          log(std::move(clients)) {}

    json call(const std::string& command, const json& args) {
        return testing::callCommand(*handler, command, args);
    }
};

json test(UltimateHost& host, const json& args) {
    return host.call("test_ultimate_connection", args).at("ok");
}
json run(UltimateHost& host, const json& args) {
    return host.call("run_on_ultimate", args).at("ok");
}

TEST(UltimateTest, AsksForTheInfoAtTheCleanedAddress) {
    fake_ultimate::Device device;
    device.route("GET", "/v1/info", Route{200, R"({"product":"Ultimate 64","firmware":"3.11"})"});
    UltimateHost host;
    const auto answer = test(host, {{"host", "  " + device.host() + "// "}, {"password", nullptr}});
    EXPECT_EQ(answer, json::parse(R"({"ok":true,"info":{"product":"Ultimate 64",
                                     "firmware":"3.11"}})"));
    const auto seen = device.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/v1/info");
    EXPECT_EQ(seen[0].header("Host"), device.host());
    EXPECT_FALSE(seen[0].header("X-Password"));
    EXPECT_EQ(host.log->asked, std::vector{5000ms});
}

// An address copied from a browser's address bar names the device all the same.
TEST(UltimateTest, AnAddressWrittenAsAWebAddressReachesTheDevice) {
    fake_ultimate::Device device;
    device.route("GET", "/v1/info", Route{200, R"({"product":"Ultimate 64"})"});
    device.route("POST", "/v1/runners:run_prg", Route{200, R"({"errors":[]})"});
    UltimateHost host;
    for (const std::string scheme : {"http://", "HTTP://", " https://"}) {
        EXPECT_EQ(test(host, {{"host", scheme + device.host() + "/"}})["ok"], true) << scheme;
        EXPECT_EQ(run(host, {{"host", scheme + device.host()}, {"prgBytes", {1, 8, 0x60}}}),
                  json({{"ok", true}}))
            << scheme;
    }
    for (const auto& seen : device.requests()) EXPECT_EQ(seen.header("Host"), device.host());
}

TEST(UltimateTest, AnswersByStatusAndBody) {
    const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* what;
        Route route;
        json expected;
    };
    const Case cases[] = {
        {"404", {404, "nope", "text/plain"}, {{"ok", false}, {"error", "HTTP 404"}}},
        {"403",
         {403, "", "text/plain"},
         {{"ok", false}, {"error", "Authentication failed (wrong password?)"}}},
        {"plain text",
         {200, "Ultimate 64\n", "text/plain"},
         {{"ok", true}, {"info", {{"product", "Ultimate 64"}}}}},
        {"JSON without the known keys",
         {200, " {\"x\": 1}\n"},
         {{"ok", true}, {"info", {{"x", 1}}}}},
        {"JSON of another kind", {200, "[1, \"a\"]"}, {{"ok", true}, {"info", {1, "a"}}}},
        {"invalid UTF-8",
         {200, "U64 \xff\xfe\n", "text/plain"},
         {{"ok", true}, {"info", {{"product", "U64 \xEF\xBF\xBD\xEF\xBF\xBD"}}}}},
        {"chunked",
         {200, "{\"product\":\"C64U\"}", "application/json", Behaviour::Chunked},
         {{"ok", true}, {"info", {{"product", "C64U"}}}}},
        {"close-delimited",
         {200, "{\"product\":\"C64U\"}", "application/json", Behaviour::CloseDelimited},
         {{"ok", true}, {"info", {{"product", "C64U"}}}}},
        {"empty", {200, "", "text/plain"}, {{"ok", true}, {"info", {{"product", ""}}}}},
        {"nested too deep",
         {200, kDeep, "text/plain"},
         {{"ok", true}, {"info", {{"product", std::string(300, '[') + "\xE2\x80\xA6"}}}}},
        {"escape sequences and a huge string in JSON",
         {200, "{\"product\":\"\\u001b[31mU64\\u001b[0m\\n\", \"\\u0007k\": [\"" +
                   std::string(5000, 'y') + "\"]}"},
         {{"ok", true},
          {"info",
           {{"product", "\xEF\xBF\xBD[31mU64\xEF\xBF\xBD[0m"},
            {"\xEF\xBF\xBDk", {std::string(300, 'y') + "\xE2\x80\xA6"}}}}}},
    };
    for (const auto& c : cases) {
        fake_ultimate::Device device;
        device.route("GET", "/v1/info", c.route);
        UltimateHost host;
        EXPECT_EQ(test(host, {{"host", device.host()}}), c.expected) << c.what;
    }
}

TEST(UltimateTest, SendsThePasswordOnlyWhenThereIsOne) {
    fake_ultimate::Device device;
    device.route("GET", "/v1/info", Route{200, "U64"});
    device.requirePassword("sesame");
    UltimateHost host;
    EXPECT_EQ(test(host, {{"host", device.host()}, {"password", "sesame"}})["ok"], true);
    EXPECT_EQ(test(host, {{"host", device.host()}, {"password", "wrong"}})["error"],
              "Authentication failed (wrong password?)");
    test(host, {{"host", device.host()}, {"password", ""}});
    test(host, {{"host", device.host()}});
    const auto seen = device.requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].header("X-Password"), "sesame");
    EXPECT_FALSE(seen[2].header("X-Password"));
    EXPECT_FALSE(seen[3].header("X-Password"));
}

TEST(UltimateRun, PostsTheProgramAsItStands) {
    fake_ultimate::Device device;
    device.route("POST", "/v1/runners:run_prg", Route{200, "{}"});
    UltimateHost host;
    EXPECT_EQ(
        run(host, {{"host", device.host() + "/"}, {"password", "pw"}, {"prgBytes", {1, 8, 1, 2}}}),
        json({{"ok", true}}));
    const auto seen = device.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/v1/runners:run_prg");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(seen[0].header("X-Password"), "pw");
    EXPECT_EQ(seen[0].body, std::string("\x01\x08\x01\x02", 4));
    EXPECT_EQ(host.log->asked, std::vector{15000ms});
}

TEST(UltimateRun, ARefusedRunTellsTheStatusAndBody) {
    struct Case {
        const char* what;
        Route route;
        std::string error;
    };
    const Case cases[] = {
        {"one word", {500, "word\n", "text/plain"}, "HTTP 500: word"},
        {"invalid UTF-8", {500, "bad \xc3", "text/plain"}, "HTTP 500: bad \xEF\xBF\xBD"},
        {"redirect", {301, "", "text/plain"}, "HTTP 301: "},
        {"body broken off",
         {500, std::string(100000, 'e'), "text/plain", Behaviour::ResetMidBody},
         "HTTP 500: "},
    };
    for (const auto& c : cases) {
        fake_ultimate::Device device;
        device.route("POST", "/v1/runners:run_prg", c.route);
        UltimateHost host;
        EXPECT_EQ(run(host, {{"host", device.host()}, {"prgBytes", {1, 8}}}),
                  json({{"ok", false}, {"error", c.error}}))
            << c.what;
    }
}

// A device's words reach the page as a short line of text: a few hundred
// characters at most, no control character, no escape sequence.
TEST(UltimateRun, AHugeRefusalIsCutToAShortText) {
    fake_ultimate::Device device;
    device.route("POST", "/v1/runners:run_prg", Route{500, "", "text/plain", Behaviour::Huge});
    UltimateHost host;
    const auto answer = run(host, {{"host", device.host()}, {"prgBytes", {1, 8}}});
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "HTTP 500: " + std::string(300, 'x') + "\xE2\x80\xA6");
}

TEST(DeviceTexts, ControlCharactersAreReplacedAndLongTextsCut) {
    const std::string kBad = "\xEF\xBF\xBD", kMore = "\xE2\x80\xA6";
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b[1;31mERROR\x1b[0m", kBad + "[1;31mERROR" + kBad + "[0m"},
        {" line one\r\nline\ttwo \n", "line one  line two"},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         "nul" + kBad + "bell" + kBad + "del" + kBad},
        {"c1 \xC2\x9B"
         "2J",
         "c1 " + kBad + "2J"},  // the one-character escape of C1
        {std::string(300, 'a'), std::string(300, 'a')},
        {std::string(301, 'a'), std::string(300, 'a') + kMore},
        {std::string(200, 'a') + std::string(200, '\xC3'), std::string(200, 'a') +
                                                               [&] {
                                                                   std::string r;
                                                                   for (int i = 0; i < 100; ++i)
                                                                       r += kBad;
                                                                   return r + kMore;
                                                               }()},
        {"\xF0\x9F\x98\x80" + std::string(400, 'b'),
         "\xF0\x9F\x98\x80" + std::string(299, 'b') + kMore},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(deviceText(raw), shown) << raw.substr(0, 40);
}

// Devices that are slow, absent or answer nonsense: an answer, never a hang.
TEST(UltimateRun, BadDevicesGetAClearAnswer) {
    struct Case {
        const char* what;
        Behaviour behaviour;
        const char* errorPart;
    };
    const Case cases[] = {
        {"silent", Behaviour::Silent, "timed out"},
        {"dripping", Behaviour::Drip, "timed out"},
        {"malformed status line", Behaviour::MalformedStatus, "HTTP"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"run_on_ultimate", "test_ultimate_connection"}) {
            fake_ultimate::Device device;
            Route route{200, "{}", "application/json", c.behaviour};
            route.dripEvery = 100ms;
            device.route("POST", "/v1/runners:run_prg", route);
            device.route("GET", "/v1/info", route);
            auto log = std::make_shared<ClientLog>();
            log->shortLimit = 300ms;
            UltimateHost host(log);
            const auto answer =
                host.call(command, {{"host", device.host()}, {"prgBytes", {1}}}).at("ok");
            EXPECT_EQ(answer["ok"], false) << c.what << " " << command;
            EXPECT_NE(answer["error"].get<std::string>().find(c.errorPart), std::string::npos)
                << c.what << " " << command << ": " << answer["error"];
        }
    }
    UltimateHost host;
    EXPECT_EQ(run(host, {{"host", "127.0.0.1:1"}, {"prgBytes", {1}}})["ok"], false);
    EXPECT_EQ(test(host, {{"host", " // "}})["ok"], false);
}

// A line break in the address or password would split the request's header
// lines: nothing is sent, and the password is not repeated.
TEST(UltimateRun, ControlCharactersAreRefusedBeforeAnyRequest) {
    fake_ultimate::Device device;
    device.route("POST", "/v1/runners:run_prg", Route{200, "{}"});
    device.route("GET", "/v1/info", Route{200, "{}"});
    const json inputs[] = {
        {{"host", device.host() + "\r\nX-Injected: 1"}},
        {{"host", "127.0.0.1\x7f"}},
        {{"host", device.host()}, {"password", "se\ncret"}},
        {{"host", device.host()}, {"password", "se\tcret"}},
    };
    UltimateHost host;
    for (json args : inputs) {
        args["prgBytes"] = {1, 8};
        for (const char* command : {"run_on_ultimate", "test_ultimate_connection"}) {
            const auto answer = host.call(command, args).at("ok");
            EXPECT_EQ(answer["ok"], false) << args;
            const auto error = answer["error"].get<std::string>();
            EXPECT_NE(error.find("control character"), std::string::npos) << error;
            EXPECT_EQ(error.find("cret"), std::string::npos) << error;
        }
    }
    EXPECT_TRUE(device.requests().empty());
    EXPECT_TRUE(host.log->asked.empty());
}

TEST(UltimateRun, ProgramBytesOutOfRangeAreRejected) {
    UltimateHost host;
    const auto answer = host.call("run_on_ultimate", {{"host", "x"}, {"prgBytes", {1, 256}}});
    ASSERT_TRUE(answer.contains("err")) << answer;
    EXPECT_TRUE(host.log->asked.empty());
}

}  // namespace ultimate_commands_test
}  // namespace quorvel
#endif
