#include "bridge/command_handler.h"
#include "bridge/dispatcher.h"

namespace quorvel {

std::unique_ptr<CommandHandler> makeCommandHandler(HostEnvironment env) {
    auto dispatcher = std::make_unique<Dispatcher>(std::move(env));
    registerHostCommands(*dispatcher);
    registerConfigCommands(*dispatcher);
    return dispatcher;
}

}  // namespace quorvel
