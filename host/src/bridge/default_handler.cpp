#include <nlohmann/json.hpp>

#include "bridge/command_handler.h"

namespace quorvel {

namespace {

// Until the command families are registered every name is unknown.
class UnknownCommands final : public CommandHandler {
public:
    void handle(std::string_view command, std::string_view, Reply reply) override {
        reply(nlohmann::json{{"err", "command " + std::string(command) + " not found"}}.dump());
    }
};

}  // namespace

std::unique_ptr<CommandHandler> makeCommandHandler(HostEnvironment) { return std::make_unique<UnknownCommands>(); }

}  // namespace quorvel
