#include "app/page_file_chooser.h"

namespace quorvel {

std::optional<std::vector<std::string>> answerPageFileChoice(DialogService& dialogs) {
    FileDialogRequest ask;
    ask.mode = FileDialogRequest::Mode::OpenFile;
    // the engine hands over the input's MIME types only, not its file name
    // patterns ("accept=.bin"), so every file is offered
    ask.filters = {{"All files", {"*"}}};
    std::optional<std::filesystem::path> chosen;
    try {
        chosen = dialogs.chooseFile(ask);
    } catch (...) {
        return std::nullopt;  // a failed dialog is a cancelled choice
    }
    if (!chosen || chosen->empty()) return std::nullopt;
    return std::vector<std::string>{chosen->string()};
}

}  // namespace quorvel
