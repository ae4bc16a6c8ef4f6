#pragma once
// The receiving end of the page's command channel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/main_thread.h"
#include "platform/opener.h"
#include "platform/process_runner.h"

namespace quorvel {

class CommandHandler {
  public:
    // Answers the page's pending call with a JSON envelope text:
    // {"ok":<value>} resolves it, {"err":"<text>"} rejects it with the text.
    // May be called from any thread; it reaches the page on the main thread.
    using Reply = std::function<void(std::string envelope)>;

    virtual ~CommandHandler() = default;
    // Called on the main thread for every page call. `argsJson` is the JSON text
    // of the argument object ("{}" when the page sent none). `reply` must be
    // called exactly once.
    virtual void handle(std::string_view command, std::string_view argsJson, Reply reply) = 0;
};

// The outside world the command bodies reach.
struct HostEnvironment {
    AppControl& app;
    MainThread& mainThread;
    std::filesystem::path configDir;  // per-user configuration folder
    std::filesystem::path cacheDir;   // per-user cache folder
    std::shared_ptr<DialogService> dialogs;
    std::shared_ptr<DesktopOpener> opener;  // none: nothing is opened
    // Build tools. Left empty: programs run on this machine, the system clock,
    // and the system's temporary directory for the work folder.
    std::shared_ptr<ProcessRunner> processes = nullptr;
    std::function<std::int64_t()> clockMs = nullptr;  // milliseconds since the Unix epoch
    std::filesystem::path tempDir = {};
    std::chrono::milliseconds toolTimeLimit{120'000};
    // HTTP clients for the C64 Ultimate commands. Left empty: real requests
    // with the commands' own limits.
    HttpClientFactory httpClients = nullptr;
    // The application's resource folder (sample programs, the product
    // manual); empty when it could not be found.
    std::filesystem::path resourceDir = {};
};

std::unique_ptr<CommandHandler> makeCommandHandler(HostEnvironment env);

// The dialogs of the running application: GTK's, or in test runs the ones
// that answer from `testScript` when it is not empty.
std::shared_ptr<DialogService> makeDialogService(MainThread& mainThread,
                                                 const std::filesystem::path& testScript);

}  // namespace quorvel
