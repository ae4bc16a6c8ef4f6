#include "app/window_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvel {
namespace window_state_test {

namespace fs = std::filesystem;

class WindowStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quorvel-ws-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path file() const { return dir_ / ".window-state.json"; }
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    fs::path dir_;
};

TEST_F(WindowStateTest, SavedSizeAndVisibilityRoundTrip) {
    WindowStateStore store(file());
    store.record("main", WindowState{1300, 800, true});
    ASSERT_TRUE(store.save());
    WindowStateStore again(file());
    again.load();
    const auto s = again.restorable("main");
    ASSERT_TRUE(s);
    EXPECT_EQ(*s->width, 1300);
    EXPECT_EQ(*s->height, 800);
    EXPECT_TRUE(s->visible);
}

TEST_F(WindowStateTest, NothingToRestore) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        const char* label;
    };
    const Case cases[] = {
        {"no file", nullptr, "main"},
        {"empty file", "", "main"},
        {"not json", "{{{", "main"},
        {"an array", "[1,2]", "main"},
        {"default state", R"({"main":{"visible":true}})", "main"},
        {"about is never restored", R"({"about":{"width":300,"height":200,"visible":true}})",
         "about"},
        {"other label", R"({"other":{"width":300,"height":200,"visible":true}})", "main"},
        {"nonsense sizes", R"({"main":{"width":-5,"height":"x"}})", "main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        if (c.text) write(c.text);
        WindowStateStore store(file());
        store.load();
        EXPECT_FALSE(store.restorable(c.label));
    }
}

TEST_F(WindowStateTest, HiddenStateIsRestoredHidden) {
    write(R"({"main":{"width":1400,"height":900,"visible":false}})");
    WindowStateStore store(file());
    store.load();
    const auto s = store.restorable("main");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->visible);
}

TEST_F(WindowStateTest, FailedSaveLeavesOldFile) {
    write(R"({"main":{"width":1400,"height":900,"visible":true}})");
    fs::create_directories(dir_ / "blocked");
    WindowStateStore store(dir_ / "blocked");  // a folder where the file should be
    store.record("main", WindowState{1300, 800, true});
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(fs::is_directory(dir_ / "blocked"));
}

}  // namespace window_state_test
}  // namespace quorvel
