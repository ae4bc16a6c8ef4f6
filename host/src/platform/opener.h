#pragma once
// Hands an outside address (a web page, a mail address) or a local file (the
// product manual) to the desktop's default application.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

class DesktopOpener {
  public:
    virtual ~DesktopOpener() = default;
    // Opens `uri` without waiting for the application to start.
    virtual void open(const std::string& uri) = 0;
    // Opens the file at `path` with the default application for its kind.
    virtual void openPath(const std::filesystem::path& path) = 0;
    // Opens the file at `path` and says whether the desktop took it: the
    // launcher's error text, or nothing. Waits for the launch, not for the
    // application. Called on the main thread.
    virtual std::optional<std::string> openPathChecked(const std::filesystem::path& path) {
        openPath(path);
        return std::nullopt;
    }
};

// Records each request as one line of a file instead of opening it: test runs
// use it to see what would have been opened.
class LoggingOpener final : public DesktopOpener {
  public:
    explicit LoggingOpener(std::filesystem::path log) : log_(std::move(log)) {}
    void open(const std::string& uri) override;
    void openPath(const std::filesystem::path& path) override;

  private:
    std::mutex mutex_;
    std::filesystem::path log_;
};

// The desktop's opener, or a LoggingOpener when `testLog` is not empty.
std::shared_ptr<DesktopOpener> makeDesktopOpener(const std::filesystem::path& testLog);

}  // namespace quorvel
