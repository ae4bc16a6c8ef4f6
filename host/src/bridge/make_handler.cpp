/*
 * Creates the dispatcher and lets the command families add their bodies before the caller receives
 * it as a CommandHandler.
 */
#include "bridge/command_handler.h"
#include "bridge/dispatcher.h"

namespace quorvel {

std::unique_ptr<CommandHandler> makeCommandHandler(HostEnvironment env) {
    auto dispatcher = std::make_unique<Dispatcher>(std::move(env));
    registerHostCommands(*dispatcher);
    registerConfigCommands(*dispatcher);
    registerBuildCommands(*dispatcher);
    registerRunCommands(*dispatcher);
    registerFileCommands(*dispatcher);
    registerNqFileCommands(*dispatcher);
    registerAssetCommands(*dispatcher);
    registerDiskCommands(*dispatcher);
    registerUltimateCommands(*dispatcher);
#ifdef QUORVEL_HAS_ORVANE
    // Without this family its names stay in the table without bodies and are answered as not
    // found.
    registerOrvaneCommands(*dispatcher);
#endif
    return dispatcher;
}

}  // namespace quorvel
