#include "bridge/dispatcher.h"

#include <malloc.h>

#include <cstdio>
#include <stdexcept>

#include "bridge/json_text.h"
#include "platform/leftovers.h"

namespace quorvel {

std::string okEnvelope(const nlohmann::json& value) {
    return "{\"ok\":" + toJsonText(value) + "}";
}

std::string errEnvelope(const std::string& text) {
    return "{\"err\":" + toJsonText(text) + "}";
}

std::string failureAnswer(AnswerShape shape, const std::string& text) {
    switch (shape) {
        case AnswerShape::Value:
        case AnswerShape::NullOrRejection:
            return errEnvelope(text);
        case AnswerShape::Null:
            return okEnvelope(nullptr);
        // a config picker's caller reads any uncancelled answer as a path
        case AnswerShape::Picker:
            return okEnvelope({{"canceled", true}, {"error", text}});
        case AnswerShape::PickerOrError:
            return okEnvelope({{"canceled", false}, {"error", text}});
        case AnswerShape::Dialog:
        case AnswerShape::Operation:
            return okEnvelope({{"ok", false}, {"error", text}});
        case AnswerShape::Loader:
            return okEnvelope({{"error", text}});
    }
    return errEnvelope(text);
}

namespace {

// Answers above this size are followed by returning freed memory to the system.
constexpr std::size_t kLargeAnswerBytes = 4 * 1024 * 1024;

std::filesystem::path unfinishedSavesFolder(const HostEnvironment& env) {
    return env.cacheDir.empty() ? std::filesystem::path() : env.cacheDir / "unfinished-saves";
}

}  // namespace

Dispatcher::Dispatcher(HostEnvironment env)
    : services_{env, ConfigStore(env.configDir)},
      instance_(std::make_unique<InstanceLock>(unfinishedSavesFolder(env))),
      bodies_(commandTable().size()),
      pool_(std::make_unique<TaskPool>()) {
    // what a killed instance left goes before this one writes anything
    const std::filesystem::path records = unfinishedSavesFolder(env);
    removeLeftovers(*instance_, WorkFolder(env.tempDir), records);
    noteUnfinishedWritesIn(records);
}

Dispatcher::~Dispatcher() {
    // Waiting dialogs are closed first so that no task blocks the join.
    if (services_.env.dialogs) services_.env.dialogs->shutdown();
    pool_.reset();
}

void Dispatcher::add(std::string_view name, CommandBody body) {
    const auto& table = commandTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != name) continue;
        if (bodies_[i]) throw std::logic_error("command registered twice: " + std::string(name));
        bodies_[i] = std::move(body);
        return;
    }
    throw std::logic_error("command not in the table: " + std::string(name));
}

void Dispatcher::handle(std::string_view command, std::string_view argsJson, Reply reply) {
    const auto& table = commandTable();
    std::size_t row = table.size();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == command) row = i;
    }
    if (row == table.size() || !bodies_[row]) {
        reply(errEnvelope("command " + std::string(command) + " not found"));
        return;
    }
    const CommandInfo& info = table[row];
    if (info.runOn == RunOn::MainThread) {
        run(info, bodies_[row], argsJson, reply);
        return;
    }
    pool_->submit([this, &info, row, args = std::string(argsJson), reply = std::move(reply)] {
        run(info, bodies_[row], args, reply);
    });
}

void Dispatcher::run(const CommandInfo& info, const CommandBody& body, std::string_view argsJson,
                     const Reply& reply) {
    std::string envelope;
    try {
        const Arguments args = decodeArguments(info, argsJson);
        try {
            envelope = okEnvelope(body(args, services_));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorvel: command %s failed: %s\n", std::string(info.name).c_str(),
                         e.what());
            envelope = failureAnswer(info.answer, e.what());
        } catch (...) {
            std::fprintf(stderr, "quorvel: command %s failed\n", std::string(info.name).c_str());
            envelope = failureAnswer(info.answer, "command " + std::string(info.name) + " failed");
        }
    } catch (const std::exception& e) {
        envelope = errEnvelope(e.what());  // the arguments did not fit
    }
    const bool large = envelope.size() > kLargeAnswerBytes;
    reply(std::move(envelope));
    // a large file read and answered leaves its memory with the allocator of
    // this thread; it goes back to the system rather than staying with the host
    if (large) ::malloc_trim(0);
}

}  // namespace quorvel
