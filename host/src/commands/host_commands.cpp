// The commands of the host itself: versions, the window title, the exit.
#include "app/app_config.h"
#include "bridge/dispatcher.h"

namespace quorvel {

// The version of the Orvane compiler built into the program.
constexpr const char* kOrvaneVersion = "1.5.5";

void registerHostCommands(Dispatcher& d) {
    d.add("get_app_version",
          [](const Arguments&, Services&) -> nlohmann::json { return config::kVersion; });
    d.add("get_orvane_version",
          [](const Arguments&, Services&) -> nlohmann::json { return kOrvaneVersion; });
    d.add("set_title", [](const Arguments& args, Services& s) -> nlohmann::json {
        s.env.app.setWindowTitle(config::kWindowLabel, args.text("title"));
        return nullptr;
    });
    d.add("quit_app", [](const Arguments&, Services& s) -> nlohmann::json {
        s.env.app.quit(0);
        return nullptr;
    });
}

}  // namespace quorvel
