#pragma once
// Routes page calls by name to the command bodies that have been registered.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/arguments.h"
#include "bridge/command_handler.h"
#include "bridge/command_table.h"
#include "commands/config_store.h"
#include "platform/leftovers.h"
#include "platform/task_pool.h"

namespace quorvel {

// What a command body works with.
struct Services {
    HostEnvironment env;
    ConfigStore config;
};

// A body returns the command's answer. A body that throws is answered in its
// command's shape (see failureAnswer); it never leaves a call unanswered.
using CommandBody = std::function<nlohmann::json(const Arguments& args, Services& services)>;

class Dispatcher final : public CommandHandler {
  public:
    explicit Dispatcher(HostEnvironment env);
    ~Dispatcher() override;

    // Registers the body of a command of the table; a family that is not
    // registered leaves its names unknown.
    void add(std::string_view name, CommandBody body);

    void handle(std::string_view command, std::string_view argsJson, Reply reply) override;

    Services& services() { return services_; }

  private:
    void run(const CommandInfo& info, const CommandBody& body, std::string_view argsJson,
             const Reply& reply);

    Services services_;
    std::unique_ptr<InstanceLock> instance_;
    std::vector<CommandBody> bodies_;  // by table row
    std::unique_ptr<TaskPool> pool_;
};

// The envelope of a body that failed with `text`, in the command's own shape.
std::string failureAnswer(AnswerShape shape, const std::string& text);

// The envelopes of an answer and of a rejection.
std::string okEnvelope(const nlohmann::json& value);
std::string errEnvelope(const std::string& text);

// Registration of the command families.
void registerHostCommands(Dispatcher& dispatcher);
void registerConfigCommands(Dispatcher& dispatcher);
void registerOrvaneCommands(Dispatcher& dispatcher);
void registerBuildCommands(Dispatcher& dispatcher);
void registerRunCommands(Dispatcher& dispatcher);
void registerFileCommands(Dispatcher& dispatcher);
void registerNqFileCommands(Dispatcher& dispatcher);
void registerAssetCommands(Dispatcher& dispatcher);
void registerDiskCommands(Dispatcher& dispatcher);
void registerUltimateCommands(Dispatcher& dispatcher);

}  // namespace quorvel
