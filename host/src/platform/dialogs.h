#pragma once
// Native dialogs as the commands see them. Every call blocks the calling
// worker until the user closes the dialog; the window stays responsive.
// Never call these on the main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

// Offered last in every file dialog: a file of any name.
inline const FileFilter kAllFiles{"All files", {"*"}};

struct FileDialogRequest {
    enum class Mode { OpenFile, PickFolder, SaveFile };
    Mode mode = Mode::OpenFile;
    std::string title;  // empty: the dialog's own default
    std::vector<FileFilter> filters;
    std::string suggestedName;          // for SaveFile
    std::filesystem::path startFolder;  // empty: the dialog's own default
};

struct MessageRequest {
    std::string title;
    std::string text;
};

class DialogService {
  public:
    virtual ~DialogService() = default;
    // The chosen path, or nothing when the dialog was closed without a choice.
    virtual std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) = 0;
    // A Yes / No question; true for Yes.
    virtual bool ask(const MessageRequest& request) = 0;
    // Closes every open dialog as cancelled, so waiting workers can end.
    // Called once on the main thread when the application ends.
    virtual void shutdown() {}
};

}  // namespace quorvel
