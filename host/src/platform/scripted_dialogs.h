#pragma once
// Dialogs that answer from a script instead of a user: for unit tests, and in
// the real window for tests only, when the test names a script.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace quorvel {

class ScriptedDialogs final : public DialogService {
  public:
    struct Step {
        std::optional<std::filesystem::path>
            choose;        // the path a file dialog answers; none: cancelled
        bool yes = false;  // the answer of a question
        // Keeps the dialog "open" until this file exists, as a user would.
        std::filesystem::path holdUntil;
    };

    explicit ScriptedDialogs(std::vector<Step> steps = {}, std::filesystem::path log = {});

    // Reads a script: a JSON array of {"choose": path} | {"cancel": true} |
    // {"answer": true|false}, each with an optional "holdUntil": path.
    // Each request is appended to `log` as one JSON line when it is given.
    static std::vector<Step> readScript(const std::filesystem::path& file);

    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) override;
    bool ask(const MessageRequest& request) override;
    void shutdown() override { stopped_ = true; }

    std::vector<FileDialogRequest> fileRequests() const;
    std::vector<MessageRequest> messages() const;

  private:
    Step next();
    void hold(const Step& step) const;
    void record(const std::string& line) const;

    mutable std::mutex mutex_;
    std::vector<Step> steps_;
    std::size_t used_ = 0;
    std::filesystem::path log_;
    std::vector<FileDialogRequest> fileRequests_;
    std::vector<MessageRequest> messages_;
    std::atomic<bool> stopped_{false};
};

}  // namespace quorvel
