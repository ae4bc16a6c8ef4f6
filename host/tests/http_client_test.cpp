// The HTTP client against the pretend device on the loopback interface.
#ifdef QUORVEL_HAS_FAKE_ULTIMATE
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "fake_ultimate.h"

namespace quorvel {
namespace http_client_test {

using namespace std::chrono_literals;
using fake_ultimate::Behaviour;
using fake_ultimate::Route;

// The ASSERT macros need a function returning void, so a client that cannot be made is recorded
// with EXPECT and its reason printed. Without an argument the client runs with the default limits.
std::unique_ptr<HttpClient> client(HttpLimits limits = {}) {
    std::string error;
    auto made = makeSystemHttpClient(limits, error);
    EXPECT_TRUE(made) << error;
    return made;
}

TEST(HttpClient, PostsTheBodyOnTheLiteralPathWithItsHeaders) {
    fake_ultimate::Device device;
    device.route("POST", "/v1/runners:run_prg", Route{200, "{}"});
    // The length is given because the third byte is zero: built from the literal alone, the string
    // would end after two bytes. The 0xFF and the line break check that the body is sent as raw
    // bytes.
    const std::string prg("\x01\x08\x00\xff\r\n", 6);
    const auto answer =
        client()->send({"POST",
                        "http://" + device.host() + "/v1/runners:run_prg",
                        {{"Content-Type", "application/octet-stream"}, {"X-Password", "secret"}},
                        prg});
    ASSERT_TRUE(answer.sent()) << answer.error;
    EXPECT_EQ(answer.status, 200);
    const auto seen = device.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The colon must arrive as it was written, not percent-encoded.
    EXPECT_EQ(seen[0].path, "/v1/runners:run_prg");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(seen[0].header("X-Password"), "secret");
    EXPECT_EQ(seen[0].body, prg);
}

TEST(HttpClient, GetSendsNoBodyAndFollowsNoRedirect) {
    fake_ultimate::Device device;
    // The redirect is itself the result: its status and body come back to the caller, and the
    // single recorded request shows that no second one was made.
    device.route("GET", "/v1/info", Route{302, "moved", "text/plain"});
    const auto answer = client()->send({"GET", "http://" + device.host() + "/v1/info", {}, {}});
    ASSERT_TRUE(answer.sent()) << answer.error;
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.body, "moved");
    ASSERT_EQ(device.requests().size(), 1u);
    EXPECT_EQ(device.requests()[0].method, "GET");
    // A header the caller did not give must be absent, not present with an empty value.
    EXPECT_FALSE(device.requests()[0].header("X-Password"));
}

// How the body arrives changes nothing about what is read.
TEST(HttpClient, ReadsTheBodyWhateverItsFraming) {
    // The 0xFF byte is not valid UTF-8 and the text ends in a line break, so any decoding or
    // trimming on the way would show in the comparison.
    const std::string body = "{\"product\":\"Ultimate \xff\"}\n";
    for (Behaviour framing : {Behaviour::Answer, Behaviour::Chunked, Behaviour::CloseDelimited}) {
        // A new device for each framing keeps one connection's end, which is what marks the end of
        // the body in the close-delimited case, from affecting the next round.
        fake_ultimate::Device device;
        device.route("GET", "/v1/info", Route{200, body, "text/plain", framing});
        const auto answer = client()->send({"GET", "http://" + device.host() + "/v1/info", {}, {}});
        ASSERT_TRUE(answer.sent()) << answer.error;
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, body) << static_cast<int>(framing);
    }
}

TEST(HttpClient, KeepsAtMostTheCapOfAHugeBody) {
    fake_ultimate::Device device;
    // The route's own body is empty here; the run of x comes from the Huge behaviour.
    device.route("GET", "/v1/info", Route{200, "", "text/plain", Behaviour::Huge});
    const auto answer =
        client({5s, 1000})->send({"GET", "http://" + device.host() + "/v1/info", {}, {}});
    ASSERT_TRUE(answer.sent()) << answer.error;
    EXPECT_EQ(answer.status, 200);
    // Reaching the cap is no error: the answer counts as sent, keeps its status and holds exactly
    // the first 1000 bytes.
    EXPECT_EQ(answer.body, std::string(1000, 'x'));
}

TEST(HttpClient, AStatusWithABrokenBodyKeepsItsStatus) {
    fake_ultimate::Device device;
    device.route("POST", "/v1/runners:run_prg",
                 Route{500, std::string(200000, 'e'), "text/plain", Behaviour::ResetMidBody});
    const auto answer =
        client({5s})->send({"POST", "http://" + device.host() + "/v1/runners:run_prg", {}, "x"});
    // Once the status has arrived the exchange counts as sent, even though the body broke off. The
    // loss is told by `bodyReadFailed` alone, so a caller can still act on the 500.
    ASSERT_TRUE(answer.sent()) << answer.error;
    EXPECT_EQ(answer.status, 500);
    EXPECT_TRUE(answer.bodyReadFailed);
}

// The time limit covers the whole exchange: a device that never answers and
// one that answers a byte at a time both end at the limit.
TEST(HttpClient, SlowDevicesFailAtTheTimeLimit) {
    for (Behaviour slow : {Behaviour::Silent, Behaviour::Drip}) {
        fake_ultimate::Device device;
        Route route{200, "{\"product\":\"slow\"}"};
        route.behaviour = slow;
        // The body has 18 bytes, so at one byte every 50 ms it needs about 900 ms, well over the
        // limit of 400 ms. No single pause comes near the limit, so a limit on idle time alone
        // would let this device through.
        route.dripEvery = 50ms;
        device.route("GET", "/v1/info", route);
        const auto answer =
            client({400ms})->send({"GET", "http://" + device.host() + "/v1/info", {}, {}});
        // Running out of time makes the whole exchange fail, unlike a connection that breaks off
        // after the status.
        EXPECT_FALSE(answer.sent()) << static_cast<int>(slow);
        EXPECT_NE(answer.error.find("timed out"), std::string::npos) << answer.error;
    }
}

// What went wrong is said about the device, never in the library's words
// ("Received HTTP/0.9 when not allowed", "Out of memory").
TEST(HttpClient, FailuresAreSaidInTheProductsWords) {
    struct Case {
        const char* what;
        Behaviour behaviour;
        const char* form;  // "@" stands for the device's address
    };
    const Case cases[] = {
        {"an answer without status line", Behaviour::NoStatusLine,
         "The device at @ did not send an HTTP answer that can be read."},
        {"a header line of 10 MB", Behaviour::HugeHeader,
         "The device at @ did not send an HTTP answer that can be read."},
        {"a status line that is no HTTP", Behaviour::MalformedStatus,
         "The device at @ did not send an HTTP answer that can be read."},
        {"no answer in time", Behaviour::Silent,
         "The device at @ did not answer in time (timed out after 400 ms)."},
    };
    for (const auto& c : cases) {
        fake_ultimate::Device device;
        device.route("GET", "/v1/info",
                     Route{200, "{\"product\":\"x\"}", "text/plain", c.behaviour});
        // the silent device is waited for briefly; the others answer at once
        const auto limit = c.behaviour == Behaviour::Silent ? 400ms : 20000ms;
        const auto answer =
            client({limit})->send({"GET", "http://" + device.host() + "/v1/info", {}, {}});
        std::string expected = c.form;
        // Every form needs an "@": without one, find returns npos and replace throws
        // std::out_of_range.
        expected.replace(expected.find('@'), 1, device.host());
        EXPECT_EQ(answer.error, expected) << c.what;
    }
    // Port 1 on the loopback interface stands for an address where nothing listens, so the refusal
    // comes at once and the 2 s are only an upper bound.
    const auto refused = client({2s})->send({"GET", "http://127.0.0.1:1/v1/info", {}, {}});
    EXPECT_EQ(refused.error,
              "The device at 127.0.0.1:1 cannot be reached or refused the connection.");
}

TEST(HttpClient, UnusableAnswersAndAddressesAreErrors) {
    // All rows share this device, so its request count at the end covers them together. Only the
    // row with the malformed status line may get through; the ftp row names the same device and
    // would be counted if it were sent.
    fake_ultimate::Device device;
    device.route("GET", "/v1/info", Route{200, "x", "text/plain", Behaviour::MalformedStatus});
    const std::string base = "http://" + device.host();
    struct Case {
        const char* what;
        HttpRequest request;
    };
    const Case cases[] = {
        {"malformed status line", {"GET", base + "/v1/info", {}, {}}},
        {"no host", {"GET", "http:///v1/info", {}, {}}},
        {"nothing listening", {"GET", "http://127.0.0.1:1/v1/info", {}, {}}},
        {"not http", {"GET", "ftp://" + device.host() + "/v1/info", {}, {}}},
        {"line break in a header", {"GET", base + "/v1/info", {{"X-Password", "a\r\nX: b"}}, {}}},
        {"control character in the address", {"GET", base + "/v1/in\nfo", {}, {}}},
    };
    for (const auto& c : cases) {
        const auto answer = client({2s})->send(c.request);
        EXPECT_FALSE(answer.sent()) << c.what;
        EXPECT_FALSE(answer.error.empty()) << c.what;
        // The text after the line break in the header value must not turn up in the error either,
        // so a refused header value is not repeated to the user.
        EXPECT_EQ(answer.error.find("X: b"), std::string::npos) << c.what;
    }
    // the refused requests never reached the device
    EXPECT_EQ(device.requests().size(), 1u);
}

}  // namespace http_client_test
}  // namespace quorvel
#endif
