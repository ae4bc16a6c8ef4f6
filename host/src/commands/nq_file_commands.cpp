// The Orvane editor's file commands: opening and saving .nq sources through
// the native dialogs, and the Orvane manual, which is stored in the program
// and copied into the user's cache folder before the desktop opens it.
#include <algorithm>
#include <future>
#include <memory>
#include <mutex>

#include "bridge/dispatcher.h"
#include "commands/command_support.h"
#include "commands/file_support.h"
#include "commands/orvane_manual.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The same cap as every other text the page opens.
inline constexpr std::size_t kMaxNqFileBytes = 64 * kMiB;
inline constexpr const char* kNqWorkingFolderKey = "nqWorkingFolder";
inline constexpr const char* kManualFileName = "Orvane-MANUAL.pdf";
// A launcher that has not answered by then is not going to.
inline constexpr std::chrono::seconds kLaunchWait{30};

constexpr std::size_t kMaxTypeNameBytes = 120;

// The dialog's file type, named as the page names it in the user's language
// (plain text of a sensible length); "Orvane Source" when it names none.
FileFilter nqFilter(const Arguments& args) {
    std::string name = trimmedText(validUtf8(args.optionalText("typeName").value_or("")));
    const bool plain = std::none_of(name.begin(), name.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (name.empty() || !plain || name.size() > kMaxTypeNameBytes) name = "Orvane Source";
    return {name, {"nq"}};
}

// The folder the page asked for when it exists, else the configured Orvane
// folder as it stands (a folder that went away is the dialog's business).
fs::path startFolder(const std::string& asked, Services& s) {
    return askedOrFallbackFolder(asked, trimmedConfigText(s.config.read(), kNqWorkingFolderKey));
}

json chooseNqFile(const Arguments& args, Services& s) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::OpenFile;
    request.filters = {nqFilter(args), kAllFiles};
    request.startFolder = startFolder(args.optionalText("initialDir").value_or(""), s);
    const auto chosen = s.env.dialogs->chooseFile(request);
    if (!chosen) return {{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
    std::string text;
    if (const auto error = readRegularFile(*chosen, kMaxNqFileBytes, text))
        return failedAnswer(*error);
    if (!isUtf8(text)) return failedAnswer(notUtf8Text(*chosen));
    if (auto error = tooLargeForEditor(text)) return failedAnswer(*error);
    return {{"ok", true}, {"filePath", validUtf8(chosen->native())}, {"content", std::move(text)}};
}

json saveNqFile(const Arguments& args, Services& s) {
    // a path the page gives is taken as it is: " " is a file name like any other
    fs::path target = args.text("path");
    if (target.empty()) {
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::SaveFile;
        request.filters = {nqFilter(args)};
        // the page proposes the source's own file, or its tab's name in the Orvane folder
        const fs::path proposed = args.optionalText("suggested").value_or("");
        request.suggestedName =
            proposed.filename().empty() ? "program.nq" : proposed.filename().string();
        request.startFolder =
            proposed.has_parent_path()
                ? proposed.parent_path()
                : fs::path(trimmedConfigText(s.config.read(), kNqWorkingFolderKey));
        const auto chosen = s.env.dialogs->chooseFile(request);
        if (!chosen) return {{"canceled", true}};
        if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
        target = *chosen;
    }
    // replaced whole or not at all: a full disk never leaves half a source
    if (const auto error = saveChosenFile(target, args.text("content")))
        return failedAnswer(*error);
    return {{"ok", true}, {"filePath", validUtf8(target.native())}};
}

// Two quick clicks on a manual button start two calls: one of them writes the
// copy while the other waits, so no viewer ever opens half a file.
std::mutex& manualWriter() {
    static std::mutex writer;
    return writer;
}

// The desktop's launcher belongs to the main loop; the call waits for the
// launch (not for the viewer) so that its failure reaches the page.
std::optional<std::string> openOnMainThread(DesktopOpener& opener, const fs::path& file,
                                            MainThread& mainThread) {
    auto outcome = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = outcome->get_future();
    mainThread.post([&opener, file, outcome] {
        try {
            outcome->set_value(opener.openPathChecked(file));
        } catch (const std::exception& e) {
            outcome->set_value(std::string(e.what()));
        }
    });
    if (answer.wait_for(kLaunchWait) != std::future_status::ready)
        return std::string("The desktop did not open the manual.");
    return answer.get();
}

json openOrvaneManual(Services& s) {
    if (s.env.cacheDir.empty())
        throw std::runtime_error("The application's cache folder could not be determined.");
    std::error_code ec;
    fs::create_directories(s.env.cacheDir, ec);
    if (ec) throw std::runtime_error(osErrorText(ec));
    const fs::path target = s.env.cacheDir / kManualFileName;
    const std::span<const unsigned char> pdf = orvaneManualPdf();
    {
        std::lock_guard lock(manualWriter());
        // the size alone tells a current copy from an old or broken one
        const auto size = fs::file_size(target, ec);
        if (ec || size != pdf.size()) {
            const std::string_view bytes(reinterpret_cast<const char*>(pdf.data()), pdf.size());
            if (const auto failed =
                    saveFile(target, bytes, MissingFolders::Fail, SymbolicLink::WriteThrough))
                throw std::runtime_error(*failed);
        }
    }
    if (!s.env.opener) throw std::runtime_error("No desktop opener.");
    if (const auto error = openOnMainThread(*s.env.opener, target, s.env.mainThread))
        throw std::runtime_error(*error);
    return nullptr;
}

}  // namespace

void registerNqFileCommands(Dispatcher& d) {
    d.add("choose_nq_file", chooseNqFile);
    d.add("save_nq_file", saveNqFile);
    d.add("open_orvane_manual", [](const Arguments&, Services& s) { return openOrvaneManual(s); });
}

}  // namespace quorvel
