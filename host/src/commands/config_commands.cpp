// The configuration commands: the getters and the setter of config.json, and
// the pickers that store a tool path or a working folder chosen in a dialog.
#include "bridge/dispatcher.h"
#include "bridge/json_text.h"
#include "commands/command_support.h"
#include "commands/file_support.h"

namespace quorvel {

namespace {

constexpr std::size_t kMaxUiSettingsBytes = 1024 * 1024;

struct Picker {
    const char* command;
    FileDialogRequest::Mode mode;
    const char* title;
    const char* startKey;
    const char* storedKey;
    const char* resultKey;
    const char* tool;  // a program that is started later; nullptr for a folder
};

constexpr Picker kPickers[] = {
    {"choose_vice_executable", FileDialogRequest::Mode::OpenFile, "", "workingFolder", "vicePath",
     "vicePath", "VICE"},
    {"choose_exomizer_executable", FileDialogRequest::Mode::OpenFile, "", "workingFolder",
     "exomizerPath", "exomizerPath", "Exomizer"},
    {"choose_debugger_executable", FileDialogRequest::Mode::OpenFile, "", "workingFolder",
     "debuggerPath", "debuggerPath", "RetroDebugger"},
    {"choose_working_folder", FileDialogRequest::Mode::PickFolder, "Choose ZK working folder",
     "workingFolder", "workingFolder", "workingFolder", nullptr},
    // the page reads the Orvane folder under `workingFolder` too
    {"choose_nq_working_folder", FileDialogRequest::Mode::PickFolder,
     "Choose Orvane working folder", "nqWorkingFolder", "nqWorkingFolder", "workingFolder",
     nullptr},
};

nlohmann::json pick(const Picker& p, Services& s) {
    FileDialogRequest request;
    request.mode = p.mode;
    request.title = p.title;
    request.startFolder = trimmedText(s.config.text(p.startKey));
    const auto chosen = s.env.dialogs->chooseFile(request);
    if (!chosen) return {{"canceled", true}};
    // stored as text, a name that is not UTF-8 would name another file
    if (const auto error = unkeepablePathText(*chosen))
        return {{"canceled", true}, {"error", *error}};
    const std::string path = pathText(*chosen);
    // a program that could never be started is not stored: the choice is
    // answered as not made, with why
    if (p.tool) {
        if (auto problem = toolProblem(p.tool, chosen->native())) {
            nlohmann::json answer = toolFailure(*problem);
            answer.erase("ok");
            answer["canceled"] = true;
            return answer;
        }
    }
    s.config.update([&](nlohmann::json& config) { config[p.storedKey] = path; });
    return {{"canceled", false}, {p.resultKey, path}};
}

}  // namespace

void registerConfigCommands(Dispatcher& d) {
    d.services().config.removeStaleTemporaries();
    d.add("get_ui_settings", [](const Arguments&, Services& s) -> nlohmann::json {
        const nlohmann::json config = s.config.read();
        if (!config.is_object()) return nullptr;
        const auto it = config.find("uiSettings");
        return it == config.end() ? nlohmann::json(nullptr) : *it;
    });
    d.add("save_ui_settings", [](const Arguments& args, Services& s) -> nlohmann::json {
        const nlohmann::json& settings = args.json("settings");
        // The page's record is a few kilobytes; a bound keeps config.json small
        // enough to be read at every start.
        if (toJsonText(settings).size() > kMaxUiSettingsBytes)
            throw std::runtime_error("settings not saved: the settings record is larger than " +
                                     std::to_string(kMaxUiSettingsBytes / 1024) + " KiB");
        s.config.update([&](nlohmann::json& config) { config["uiSettings"] = settings; });
        return nullptr;
    });
    // a program's path comes with `toolProblem` when what it names cannot be
    // started (deleted, or no longer executable, since it was chosen)
    const auto getter = [](std::vector<const char*> keys, const char* tool = nullptr) {
        return [keys, tool](const Arguments&, Services& s) -> nlohmann::json {
            const nlohmann::json config = s.config.read();
            nlohmann::json out = nlohmann::json::object();
            for (const char* key : keys) {
                const auto it = config.is_object() ? config.find(key) : config.end();
                out[key] =
                    it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
            }
            if (tool) {
                if (auto problem = toolProblem(tool, out[keys.front()].get<std::string>()))
                    out["toolProblem"] = std::move(*problem);
            }
            return out;
        };
    };
    d.add("get_vice_config", getter({"vicePath"}, "VICE"));
    d.add("get_exomizer_config", getter({"exomizerPath"}, "Exomizer"));
    d.add("get_debugger_config", getter({"debuggerPath"}, "RetroDebugger"));
    d.add("get_working_folder", getter({"workingFolder", "nqWorkingFolder"}));
    for (const Picker& p : kPickers) {
        d.add(p.command, [&p](const Arguments&, Services& s) { return pick(p, s); });
    }
}

}  // namespace quorvel
