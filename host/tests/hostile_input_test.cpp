// Input meant to hurt the host: nesting deep enough to exhaust a stack,
// numbers and texts that cannot be taken, oversized titles, addresses the
// desktop must not open, and a flood of waiting tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge/json_text.h"
#include "bridge_test_support.h"
#include "platform/task_pool.h"

namespace quorvel {
namespace hostile_input_test {

using nlohmann::json;
using testing::Host;

// The depth is the number of open brackets around `inner`: nested(3) gives [[[1]]], and a limit of
// N levels is met exactly by nested(N).
std::string nested(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Each round opens one more object under the key "a", so a depth of 2 gives {"a":{"a":1}}. It
// shows that objects count towards the limit just as arrays do.
std::string nestedObjects(std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += R"({"a":)";
    return out + "1" + std::string(depth, '}');
}

TEST(JsonLimits, NestingIsBoundedWithoutRecursing) {
    struct DepthCase {
        const char* name;
        std::string text;
        bool accepted;
    };
    const DepthCase cases[] = {
        {"at the limit", nested(kMaxJsonDepth), true},
        {"one past", nested(kMaxJsonDepth + 1), false},
        {"objects", nestedObjects(80'000), false},
        {"a stack's worth", nested(1'000'000), false},
        {"unclosed", std::string(500'000, '['), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json out;
        std::string error, where;
        EXPECT_EQ(parseJson(c.text, out, error, nullptr, &where), c.accepted) << error;
        // Only the long texts must also give this exact message. At a limit of 64 the "one past"
        // text has 65 + 1 + 65 = 131 characters, so just its refusal is checked. The unclosed text
        // must give the same message, so the depth has to be noticed before the missing brackets
        // are.
        if (!c.accepted && c.text.size() > 1000) {
            EXPECT_EQ(error, "nested deeper than 64 levels");
        }
    }
}

TEST(JsonLimits, BadArgumentsAreRejectedInOwnWordsNamingTheArgument) {
    struct ArgCase {
        const char* command;
        std::string args;
        const char* rejection;
    };
    const ArgCase cases[] = {
        {"save_ui_settings", R"({"settings":)" + nested(16'000) + "}",
         "invalid argument `settings` of command `save_ui_settings`: nested deeper than 64 levels"},
        {"save_ui_settings", R"({"settings":{"zoom":1e400}})",
         "invalid argument `settings` of command `save_ui_settings`: the number 1e400 is out of "
         "range"},
        {"set_title", R"({"title":"cut \ud83d here"})",
         "invalid argument `title` of command `set_title`: invalid text: surrogate U+D800..U+DBFF "
         "must be followed by U+DC00..U+DFFF"},
        {"compile_orvane", R"({"source":"\udc00"})",
         "invalid argument `source` of command `compile_orvane`: invalid text: surrogate "
         "U+DC00..U+DFFF must follow U+D800..U+DBFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each row gets its own host, so the check for a configuration file below speaks about
        // this row alone.
        Host host;
        EXPECT_EQ(host.call(c.command, c.args), json({{"err", c.rejection}}));
        // A refused argument must stop the command before it writes: for `save_ui_settings` a file
        // here would mean that part of the bad settings had been stored.
        EXPECT_FALSE(std::filesystem::exists(host.configFile()));
    }
}

TEST(HostCommands, AnOversizedTitleIsCutAtACharacterBoundary) {
    Host host;
    // Each round of the loop adds 4 + 3 + 1 = 8 bytes, so the title ends at exactly 2,000,000
    // bytes, far above the 1024 that are kept.
    std::string title;
    while (title.size() < 2'000'000) title += "C64 \xE2\x82\xAC ";  // a three-byte euro sign
    EXPECT_EQ(host.call("set_title", json{{"title", title}}.dump()), json({{"ok", nullptr}}));
    ASSERT_LE(host.app.title.size(), 1024u);
    // A UTF-8 character has at most four bytes, so stepping back from 1024 to a character boundary
    // costs three bytes at most. A shorter title would mean that more was cut than needed.
    EXPECT_GE(host.app.title.size(), 1020u);
    // What is kept must be the unchanged start of the given title, so no ellipsis or other mark
    // may be put at the cut.
    EXPECT_EQ(title.compare(0, host.app.title.size(), host.app.title), 0);
    EXPECT_NE(json(host.app.title).dump(), "");  // still whole UTF-8: dump would throw otherwise
}

TEST(HostCommands, OpenExternalHandsOnlyWebAndMailAddressesToTheDesktop) {
    Host host;
    // The scheme is matched without regard to case, and the list compared at the end shows that
    // the address is handed on in its given spelling, not in lower case.
    for (const char* url : {"https://example.org/page?x=1", "http://example.org", "HTTPS://e.org",
                            "mailto:someone@example.org"}) {
        EXPECT_EQ(host.call("open_external", json{{"url", url}}.dump()), json({{"ok", nullptr}}))
            << url;
    }
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/x",
                            "https://", "mailto:", "/usr/bin/xterm", "", "tel:123"}) {
        const json answer = host.call("open_external", json{{"url", url}}.dump());
        // This has to be an ASSERT, because reading a missing key of a const json with [] is
        // undefined behaviour.
        ASSERT_TRUE(answer.contains("err")) << url;
        EXPECT_NE(answer["err"].get<std::string>().find("only web"), std::string::npos);
    }
    // The comparison covers order and number, so it also proves that none of the refused addresses
    // reached the opener.
    EXPECT_EQ(host.opener->opened,
              (std::vector<std::string>{"https://example.org/page?x=1", "http://example.org",
                                        "HTTPS://e.org", "mailto:someone@example.org"}));
}

TEST(TaskPool, GrowsToItsCapAndGivesIdleThreadsBack) {
    // As the checks below use them, the limits are two threads that stay, eight at most, and 30 ms
    // of idling before an extra thread ends.
    TaskPool pool(TaskPool::Limits{2, 8, std::chrono::milliseconds(30)});
    std::atomic<bool> release{false};
    std::atomic<int> done{0}, running{0}, most{0};
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i) {
        pool.submit([&] {
            const int now = ++running;
            // Raises `most` to `now` without a lock. A failed exchange loads the current value
            // into m: with now = 5 and another thread having just stored 6, m becomes 6 and the
            // loop ends without lowering the maximum.
            for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
            }
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
            ++done;
        });
    }
    // a loaded machine may start the last threads late: wait for them, bounded
    for (int i = 0; i < 1000 && running < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No task can end before `release` is set, so the 200 tasks keep all eight threads busy while
    // the other 192 wait. That makes the count stable enough to compare exactly.
    EXPECT_EQ(pool.threadCount(), 8u);
    release = true;
    for (int i = 0; i < 1000 && done < kTasks; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(done, kTasks);
    // Exactly 8 says two things: the pool reached its cap, and at no time did more tasks run
    // together.
    EXPECT_EQ(most, 8);
    // Idle threads end on their own time, so the count is polled for up to 200 × 10 ms = 2 s
    // instead of being read once after 30 ms.
    for (int i = 0; i < 200 && pool.threadCount() > 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pool.threadCount(), 2u);
    // and it grows again for the next wave
    std::atomic<int> second{0};
    for (int i = 0; i < 20; ++i) pool.submit([&] { ++second; });
    // All twenty must be done within about 400 × 5 ms = 2 s, which shows that the pool still takes
    // work after giving threads back.
    for (int i = 0; i < 400 && second < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(second, 20);
}

}  // namespace hostile_input_test
}  // namespace quorvel
