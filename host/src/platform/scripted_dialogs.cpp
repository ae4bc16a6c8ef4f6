/*
 * Answers dialog requests from a prepared list of steps instead of a user. readScript turns a JSON
 * array into that list. Both chooseFile and ask log the request, keep a copy for later inspection,
 * take one step from the same list through next, and then wait in hold. The mutex guards the
 * position, the copies and the log, and is free again before the wait, so one held dialog does not
 * block another. Setting the atomic stop flag ends a wait and turns the answer into a
 * cancellation.
 */
#include "platform/scripted_dialogs.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "platform/atomic_file.h"

namespace quorvel {

ScriptedDialogs::ScriptedDialogs(std::vector<Step> steps, std::filesystem::path log)
    : steps_(std::move(steps)), log_(std::move(log)) {}

std::vector<ScriptedDialogs::Step> ScriptedDialogs::readScript(const std::filesystem::path& file) {
    std::string text;
    if (!readWholeFile(file, text))
        throw std::runtime_error("cannot read dialog script " + file.string());
    // With exceptions off, malformed text parses to a discarded value, which is no array either,
    // so one check covers broken and misshapen scripts.
    const auto script = nlohmann::json::parse(text, nullptr, false);
    if (!script.is_array())
        throw std::runtime_error("dialog script " + file.string() + " is not a JSON array");
    std::vector<Step> steps;
    for (const auto& entry : script) {
        Step step;
        if (!entry.is_object()) throw std::runtime_error("dialog script entries are objects");
        if (entry.contains("choose")) step.choose = entry["choose"].get<std::string>();
        // a name that is not UTF-8, which JSON text cannot hold: its bytes
        if (entry.contains("chooseBytes")) {
            std::string bytes;
            for (const auto& b : entry["chooseBytes"])
                bytes.push_back(static_cast<char>(b.get<int>()));
            // Replaces a "choose" of the same entry; [114, 255] gives the two bytes 0x72 0xFF.
            step.choose = bytes;
        }
        if (entry.contains("answer")) step.yes = entry["answer"].get<bool>();
        if (entry.contains("holdUntil")) step.holdUntil = entry["holdUntil"].get<std::string>();
        steps.push_back(std::move(step));
    }
    return steps;
}

ScriptedDialogs::Step ScriptedDialogs::next() {
    std::lock_guard lock(mutex_);
    if (used_ < steps_.size()) return steps_[used_++];
    return Step{};  // past the end of the script every dialog is cancelled
}

void ScriptedDialogs::hold(const Step& step) const {
    if (step.holdUntil.empty()) return;
    std::error_code ec;
    // Polls every 20 ms. The error code overload keeps a failed check from throwing; it counts as
    // "not there yet".
    while (!stopped_ && !std::filesystem::exists(step.holdUntil, ec)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ScriptedDialogs::record(const std::string& line) const {
    std::lock_guard lock(mutex_);  // dialogs of several tasks log at once
    if (!log_.empty()) std::ofstream(log_, std::ios::app) << line << "\n";
}

std::optional<std::filesystem::path> ScriptedDialogs::chooseFile(const FileDialogRequest& request) {
    // Indexed by the numeric value of the request's mode, so the order must match the enumerators.
    const char* modes[] = {"open", "folder", "save"};
    // The replace handler matters because a path may hold bytes that are not UTF-8, on which dump
    // would otherwise throw.
    record(nlohmann::json{{"dialog", modes[static_cast<int>(request.mode)]},
                          {"title", request.title},
                          {"startFolder", request.startFolder.string()},
                          {"suggestedName", request.suggestedName}}
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    {
        std::lock_guard lock(mutex_);
        fileRequests_.push_back(request);
    }
    const Step step = next();
    hold(step);
    if (stopped_) return std::nullopt;
    return step.choose;
}

bool ScriptedDialogs::ask(const MessageRequest& request) {
    record(nlohmann::json{{"dialog", "message"}, {"title", request.title}, {"text", request.text}}
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(request);
    }
    const Step step = next();
    hold(step);
    return !stopped_ && step.yes;
}

std::vector<FileDialogRequest> ScriptedDialogs::fileRequests() const {
    std::lock_guard lock(mutex_);
    return fileRequests_;
}

std::vector<MessageRequest> ScriptedDialogs::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

}  // namespace quorvel
