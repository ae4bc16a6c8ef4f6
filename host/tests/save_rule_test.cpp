// The one rule of every save command that writes a file the user chose: a
// symbolic link picked in the dialog stays a link and the file it names gets
// the new bytes; a missing folder is refused, never created.
#include <gtest/gtest.h>

#include "bridge_test_support.h"

namespace quorvel {
namespace save_rule_test {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::readFile;
using testing::writeFile;

const fs::path kViceDir = QUORVEL_FAKE_VICE_DIR;

struct SaveCommand {
    const char* command;
    const char* extension;
    json args;  // the call's arguments; the path comes from the dialog
};

const std::vector<SaveCommand>& saveCommands() {
    static const std::vector<SaveCommand> commands = {
        {"save_prg", "prg", {{"payload", {{"bytes", {1, 8, 0x60}}}}}},
        {"save_crt", "crt", {{"payload", {{"bytes", {0x43, 0x36, 0x34}}}}}},
        {"save_bin", "bin", {{"payload", {{"bytes", {0xEA}}}}}},
        {"save_d64", "d64", {{"payload", {{"files", {{{"name", "demo"}, {"bytes", {1, 8}}}}}}}}},
        {"save_project", "json", {{"payload", json::object()}}},
        {"save_proj_file", "proj", {{"path", ""}, {"content", "{\"files\":[]}"}}},
        {"save_asm_file", "asm", {{"path", ""}, {"content", "  lda #1\n"}}},
        {"save_nq_file", "nq", {{"path", ""}, {"content", "10 PRINT 1\n"}}},
    };
    return commands;
}

// A host whose dialog answers `chosen`, with a VICE whose c1541 writes disk images.
struct SavingHost : testing::ToolHost {
    explicit SavingHost(const fs::path& chosen)
        : ToolHost(1700000000123, {testing::chooseStep(chosen)}, std::chrono::seconds(20)) {
        config({{"vicePath", (kViceDir / "x64sc").string()}});
    }
    json save(const SaveCommand& c) { return testing::callCommand(*handler, c.command, c.args); }
};

TEST(SaveRule, AChosenLinkStaysALinkToTheFileItNames) {
    testing::TempDir dir;
    for (const auto& c : saveCommands()) {
        SCOPED_TRACE(c.command);
        const fs::path real = dir.path / "elsewhere" / (std::string("real.") + c.extension);
        const fs::path link = dir.path / "chosen" / (std::string("link.") + c.extension);
        fs::create_directories(real.parent_path());
        fs::create_directories(link.parent_path());
        writeFile(real, "the user's old file");
        fs::create_symlink(real, link);
        SavingHost host(link);
        const json answer = host.save(c);
        EXPECT_EQ(answer["ok"]["ok"], true) << answer;
        EXPECT_EQ(answer["ok"]["filePath"], link.string());
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(link, ec), real);
        const std::string written = readFile(real);
        EXPECT_FALSE(written.empty());
        EXPECT_NE(written, "the user's old file");
    }
}

TEST(SaveRule, AMissingFolderIsRefusedAndNotCreated) {
    testing::TempDir dir;
    for (const auto& c : saveCommands()) {
        SCOPED_TRACE(c.command);
        const fs::path gone = dir.path / (std::string("gone-") + c.extension);
        SavingHost host(gone / "deeper" / (std::string("file.") + c.extension));
        EXPECT_EQ(
            host.save(c),
            json({{"ok", {{"ok", false}, {"error", "No such file or directory (os error 2)"}}}}));
        EXPECT_FALSE(fs::exists(gone));
    }
}

}  // namespace save_rule_test
}  // namespace quorvel
