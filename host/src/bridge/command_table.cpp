/*
 * Holds the fixed list that ties a command name to its bridge method, the thread its body runs on,
 * its arguments and the shape of its answer. The list is built on the first call of commandTable()
 * and does not change after that, so the dispatcher can keep the registered bodies in a vector
 * indexed by row. A call is looked up here by name; its row then decides between the calling
 * thread and the pool, goes to the argument decoder, and settles the form a failure takes.
 */
#include "bridge/command_table.h"

namespace quorvel {

namespace {

using K = ArgKind;
using S = AnswerShape;
// Dispatcher::handle() runs such a body on the calling thread and replies before it returns, so a
// body that waits holds up its caller for that long.
constexpr RunOn kSync = RunOn::MainThread;
// The body runs as a pool task and may reply after handle() has returned. That is why handle()
// copies the argument text into the task instead of keeping the view.
constexpr RunOn kAsync = RunOn::TaskPool;

// The helpers keep only a view of the name, so it has to outlive the table; string literals do.
// The record member stays at its default and means nothing for this kind.
ArgInfo text(std::string_view n) {
    return {n, K::Text};
}
ArgInfo optText(std::string_view n) {
    return {n, K::OptionalText};
}
// Such an argument is named "payload" in each row that uses this helper; only the record type
// differs, and it selects the decoder. save_project has an argument of the same name but takes any
// JSON, so its row spells it out.
ArgInfo payload(RecordType r) {
    return {"payload", K::Record, r};
}

// Names have to be unique: Dispatcher::add() fills the first row that matches, while handle()
// takes the last, so a name listed twice would be answered as not found. A new row also needs a
// body registered under the same name before it can be called.
std::vector<CommandInfo> buildTable() {
    // The answer shape decides what the page sees when a body throws. With the text "no file",
    // read_bin_file answers {"ok":{"error":"no file","ok":false}}, save_ui_settings answers
    // {"err":"no file"}, and set_title still answers {"ok":null}, leaving the text on stderr only.
    return {
        {"get_app_version", "getAppVersion", kSync, {}, S::Value},
        {"get_orvane_version", "getOrvaneVersion", kSync, {}, S::Value},
        {"set_title", "setWindowTitle", kSync, {text("title")}, S::Null},
        {"open_external", "openExternal", kAsync, {text("url")}, S::NullOrRejection},
        {"quit_app", "quitApp", kSync, {}, S::Null},
        {"get_ui_settings", "getUiSettings", kSync, {}, S::Value},
        {"save_ui_settings",
         "saveUiSettingsGlobal",
         kSync,
         {{"settings", K::AnyJson}},
         S::NullOrRejection},
        {"get_vice_config", "getViceConfig", kSync, {}, S::Value},
        {"get_exomizer_config", "getExomizerConfig", kSync, {}, S::Value},
        {"get_working_folder", "getWorkingFolder", kSync, {}, S::Value},
        {"choose_vice_executable", "chooseViceExecutable", kAsync, {}, S::Picker},
        {"choose_exomizer_executable", "chooseExomizerExecutable", kAsync, {}, S::Picker},
        {"choose_working_folder", "chooseWorkingFolder", kAsync, {}, S::Picker},
        {"choose_nq_working_folder", "chooseNqWorkingFolder", kAsync, {}, S::Picker},
        {"build_exomizer_prg",
         "buildExomizerPrg",
         kAsync,
         {payload(RecordType::LaunchVice)},
         S::Operation},
        {"build_exomizer_raw",
         "buildExomizerRaw",
         kAsync,
         {payload(RecordType::BuildRaw)},
         S::Operation},
        {"launch_vice", "launchVice", kAsync, {payload(RecordType::LaunchVice)}, S::Operation},
        {"launch_exomizer",
         "launchExomizer",
         kAsync,
         {payload(RecordType::LaunchVice)},
         S::Operation},
        {"get_debugger_config", "getDebuggerConfig", kSync, {}, S::Value},
        {"choose_debugger_executable", "chooseDebuggerExecutable", kAsync, {}, S::Picker},
        {"launch_debugger",
         "launchDebugger",
         kAsync,
         {payload(RecordType::LaunchDebugger)},
         S::Operation},
        {"choose_incbin_file", "chooseIncBinFile", kAsync, {}, S::PickerOrError},
        {"load_incbin_sample", "loadIncBinSampleFile", kAsync, {text("fileName")}, S::Loader},
        {"reload_incbin_file",
         "reloadIncBinFile",
         kAsync,
         {text("filePath"), optText("baseDir"), {"outside", K::OptionalFlag}},
         S::Loader},
        {"choose_sid_file", "chooseSidFile", kAsync, {}, S::PickerOrError},
        {"load_sid_sample", "loadSidSampleFile", kAsync, {text("fileName")}, S::Loader},
        {"reload_sid_file",
         "reloadSidFile",
         kAsync,
         {text("filePath"), optText("baseDir"), {"outside", K::OptionalFlag}},
         S::Loader},
        {"choose_include_file", "chooseIncludeFile", kAsync, {}, S::PickerOrError},
        {"reload_include_file",
         "reloadIncludeFile",
         kAsync,
         {text("filePath"), optText("baseDir")},
         S::Loader},
        {"save_prg", "savePrg", kAsync, {payload(RecordType::SavePrg)}, S::Dialog},
        {"save_crt", "saveCrt", kAsync, {payload(RecordType::SaveCrt)}, S::Dialog},
        {"save_bin", "saveBin", kAsync, {payload(RecordType::SaveBin)}, S::Dialog},
        {"save_d64", "saveD64", kAsync, {payload(RecordType::SaveD64)}, S::Dialog},
        {"run_d64", "runD64", kAsync, {payload(RecordType::RunD64)}, S::Operation},
        {"run_d64_on_ultimate",
         "runD64OnUltimate",
         kAsync,
         {payload(RecordType::RunD64Ultimate)},
         S::Operation},
        {"read_bin_file", "readBinFile", kSync, {text("path")}, S::Operation},
        {"save_project", "saveProject", kAsync, {{"payload", K::AnyJson}}, S::Dialog},
        {"load_project", "loadProject", kAsync, {}, S::Dialog},
        {"open_proj_file", "openProjFile", kAsync, {optText("initialDir")}, S::Dialog},
        {"save_proj_file",
         "saveProjFile",
         kAsync,
         {text("path"), text("content"), optText("initialDir")},
         S::Dialog},
        {"read_text_file",
         "readTextFile",
         kSync,
         {text("path"), {"editor", K::OptionalFlag}},
         S::Operation},
        {"save_text_file", "saveTextFile", kAsync, {text("path"), text("content")}, S::Operation},
        {"start_text_file", "startTextFile", kAsync, {text("path")}, S::Operation},
        {"add_text_file_part",
         "addTextFilePart",
         kAsync,
         {text("write"), {"part", K::AnyJson}, text("content")},
         S::Operation},
        {"finish_text_file", "finishTextFile", kAsync, {text("write")}, S::Operation},
        {"open_text_file", "openTextFile", kAsync, {text("path")}, S::Operation},
        {"read_text_file_part", "readTextFilePart", kAsync, {text("read")}, S::Operation},
        {"get_project_snapshot_path",
         "getProjectSnapshotPath",
         kSync,
         {text("projectPath"), text("snapshotId")},
         S::Operation},
        {"save_asm_file", "saveAsmFile", kAsync, {text("path"), text("content")}, S::Dialog},
        {"choose_asm_file", "chooseAsmFile", kAsync, {{"import", K::OptionalFlag}}, S::Dialog},
        {"choose_nq_file",
         "chooseNqFile",
         kAsync,
         {optText("initialDir"), optText("typeName")},
         S::Dialog},
        {"save_nq_file",
         "saveNqFile",
         kAsync,
         {text("path"), text("content"), optText("suggested"), optText("typeName")},
         S::Dialog},
        {"compile_orvane",
         "compileOrvane",
         kSync,
         {text("source"), optText("sourcePath"), {"explicit", K::OptionalFlag}},
         S::Value},
        {"choose_proj_member", "chooseProjMember", kAsync, {}, S::Picker},
        {"load_sample", "loadSample", kAsync, {text("sampleName")}, S::Operation},
        {"open_manual", "openManual", kAsync, {}, S::NullOrRejection},
        {"open_orvane_manual", "openOrvaneManual", kAsync, {}, S::NullOrRejection},
        {"run_on_ultimate",
         "runOnUltimate",
         kAsync,
         {text("host"), optText("password"), {"prgBytes", K::ByteList}},
         S::Operation},
        {"test_ultimate_connection",
         "testUltimateConnection",
         kAsync,
         {text("host"), optText("password")},
         S::Operation},
    };
}

}  // namespace

// The reference stays valid until the program's static objects are destroyed, and rows never move.
// Pool tasks rely on this, as they hold a reference to their row while they wait.
const std::vector<CommandInfo>& commandTable() {
    // A local static is initialised once, even when several threads arrive here together.
    static const std::vector<CommandInfo> table = buildTable();
    return table;
}

}  // namespace quorvel
