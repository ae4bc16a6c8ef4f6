/*
 * Checks that answerPageFileChoice turns a dialog's outcome into a list holding one path, or into
 * nullopt when there is no file. ScriptedDialogs plays its steps one per call and records each
 * request, so the order of calls matters. A small failing dialog service covers the outcomes a
 * script doesn't give here.
 */
#include "app/page_file_chooser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/scripted_dialogs.h"

namespace quorvel {
namespace page_file_chooser_test {

using Files = std::optional<std::vector<std::string>>;

// Passing nullopt makes a step in which the user cancels.
ScriptedDialogs::Step choose(std::optional<std::filesystem::path> path) {
    ScriptedDialogs::Step step;
    step.choose = std::move(path);
    return step;
}

TEST(PageFileChooser, AnswersFromTheDialogScript) {
    ScriptedDialogs dialogs({choose("/tmp/a.bin"), choose(std::nullopt), choose("/x/b c.bin")});
    // one choice per input, in the script's order; past its end every choice is cancelled
    EXPECT_EQ(answerPageFileChoice(dialogs), Files(std::vector<std::string>{"/tmp/a.bin"}));
    EXPECT_EQ(answerPageFileChoice(dialogs), std::nullopt);
    EXPECT_EQ(answerPageFileChoice(dialogs), Files(std::vector<std::string>{"/x/b c.bin"}));
    EXPECT_EQ(answerPageFileChoice(dialogs), std::nullopt);
    // Four requests for three steps: the call past the script's end still asked the dialog.
    const auto asked = dialogs.fileRequests();
    ASSERT_EQ(asked.size(), 4u);
    for (const auto& r : asked) {
        EXPECT_EQ(r.mode, FileDialogRequest::Mode::OpenFile);
        ASSERT_EQ(r.filters.size(), 1u);
        EXPECT_EQ(r.filters[0].extensions, std::vector<std::string>{"*"});
    }
}

TEST(PageFileChooser, AFailedOrClosedDialogIsACancel) {
    // One object plays both failures, with throws choosing between an exception and an empty path.
    struct Broken final : DialogService {
        bool throws = true;
        std::optional<std::filesystem::path> chooseFile(const FileDialogRequest&) override {
            if (throws) throw std::runtime_error("no display");
            return std::filesystem::path();
        }
        bool ask(const MessageRequest&) override { return false; }
    } broken;
    EXPECT_EQ(answerPageFileChoice(broken), std::nullopt);
    broken.throws = false;  // an empty path is no file
    EXPECT_EQ(answerPageFileChoice(broken), std::nullopt);

    ScriptedDialogs closing({choose("/tmp/a.bin")});
    // The script still has a step left, so the nullopt comes from the shutdown and not from
    // running out of steps.
    closing.shutdown();  // the application is ending
    EXPECT_EQ(answerPageFileChoice(closing), std::nullopt);
}

}  // namespace page_file_chooser_test
}  // namespace quorvel
