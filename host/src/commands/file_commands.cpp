// The document commands: the program file, the multi-file project file and
// its members, plain text and binary files, the assembly sources with their
// dialogs, and the product manual. Every write
// goes to a temporary file beside the target that is renamed into place, so a
// crash or a full disk never costs the user the old file; every read takes
// regular files up to a limit, so no file can hang or freeze the window.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "bridge/dispatcher.h"
#include "bridge/json_text.h"
#include "commands/command_support.h"
#include "commands/file_support.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr const char* kProgramFilterName = "C64 Quorvel Project";
inline constexpr const char* kAsmFilterName = "Assembly Source";

const FileFilter kProgramFilter{kProgramFilterName, {"json", "c64zk"}};
const FileFilter kAsmFilter{kAsmFilterName, {"asm", "s", "a65"}};
// sources opened or imported: ACME's own examples end in ".a"
const FileFilter kAsmOpenFilter{kAsmFilterName, {"asm", "s", "a", "a65"}};
const FileFilter kProjFilter{"Quorvel Project", {"proj"}};
// a project member: a program file or any assembly source, includes too
const FileFilter kMemberAsmFilter{kAsmFilterName, {"asm", "s", "a65", "inc"}};

FileDialogRequest dialog(FileDialogRequest::Mode mode, std::vector<FileFilter> filters,
                         std::string suggested, Services& s) {
    FileDialogRequest r;
    r.mode = mode;
    r.filters = std::move(filters);
    r.suggestedName = std::move(suggested);
    r.startFolder = workingFolder(s.config.read());
    return r;
}

// The text of a file, or the failure answer.
std::optional<json> readText(const fs::path& path, std::string& text) {
    if (const auto error = readUtf8File(path, text)) return failedAnswer(*error);
    return std::nullopt;
}

// Writes a file the user chose (saveChosenFile); the answer on failure.
std::optional<json> writeText(const fs::path& path, std::string_view text) {
    if (const auto error = saveChosenFile(path, text)) return failedAnswer(*error);
    return std::nullopt;
}

json saveProject(const Arguments& args, Services& s) {
    json payload = args.json("payload");
    std::string target;
    std::string suggested = "program.json";
    if (payload.is_object()) {
        const auto path = payload.find("_filePath");
        if (path != payload.end() && path->is_string()) target = path->get<std::string>();
        const auto name = payload.find("_defaultName");
        if (name != payload.end() && name->is_string()) suggested = name->get<std::string>();
        payload.erase("_filePath");
        payload.erase("_defaultName");
    }
    if (target.empty()) {
        // a proposed path (the document's own file) opens the dialog in its folder
        const fs::path proposed(suggested);
        FileDialogRequest request = dialog(FileDialogRequest::Mode::SaveFile, {kProgramFilter},
                                           proposed.filename().string(), s);
        if (proposed.has_parent_path()) request.startFolder = proposed.parent_path();
        const auto chosen = s.env.dialogs->chooseFile(request);
        if (!chosen) return {{"canceled", true}};
        if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
        target = chosen->native();
    }
    if (auto failed = writeText(target, toIndentedJsonText(payload))) return *failed;
    return {{"ok", true}, {"filePath", validUtf8(target)}};
}

json loadProject(Services& s) {
    const auto chosen = s.env.dialogs->chooseFile(
        dialog(FileDialogRequest::Mode::OpenFile, {kProgramFilter}, "", s));
    if (!chosen) return {{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
    std::string text;
    if (auto failed = readText(*chosen, text)) return *failed;
    json project;
    if (const auto error = parseProgramFile(text, project, *chosen)) return failedAnswer(*error);
    return {{"ok", true}, {"filePath", pathText(*chosen)}, {"project", std::move(project)}};
}

// The project dialogs start in the folder the page asks for when it exists,
// else in the working folder.
FileDialogRequest projDialog(FileDialogRequest::Mode mode, std::vector<FileFilter> filters,
                             std::string suggested, const Arguments& args, Services& s) {
    FileDialogRequest r = dialog(mode, std::move(filters), std::move(suggested), s);
    r.startFolder =
        askedOrFallbackFolder(args.optionalText("initialDir").value_or(""), r.startFolder.native());
    return r;
}

// One pass over a project file's text that keeps nothing but counts the
// entries the page reads: those of the top-level `files` list and of each
// entry's `children`. Stops at the first entry too many.
class ProjectEntryCount final : public ScalarSax {
  public:
    std::size_t entries = 0;
    bool tooMany() const { return entries > kMaxProjectEntries; }

    bool start_object(std::size_t) override {
        const bool entry = inEntries();
        if (!value()) return false;
        frames_.push_back({false, entry, {}});
        return true;
    }
    bool key(string_t& key) override {
        frames_.back().key = key;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (!value()) return false;
        bool entries = false;
        if (!frames_.empty() && !frames_.back().array) {
            const Frame& owner = frames_.back();
            entries = (frames_.size() == 1 && owner.key == "files") ||
                      (owner.entry && owner.key == "children");
        }
        frames_.push_back({true, entries, {}});
        return true;
    }
    bool end_array() override { return close(); }

  private:
    // an object: whether it is an entry; an array: whether it lists entries
    struct Frame {
        bool array;
        bool entry;
        std::string key;
    };
    bool inEntries() const {
        return !frames_.empty() && frames_.back().array && frames_.back().entry;
    }
    bool value() override {
        if (inEntries()) ++entries;
        return !tooMany() && frames_.size() < kMaxProgramFileDepth;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }
    std::vector<Frame> frames_;
};

// Where `path` really is: links followed and "." and ".." steps taken (a ".."
// above "/" stays at "/"), as text for the page.
std::string realPathText(const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return pathText(ec ? path.lexically_normal() : real);
}

// Every file entry of a project (the top-level `files` and each entry's
// `children`) gets `realPath`: where its path, relative to `folder` or
// absolute, really leads. The page tells the members outside the project's
// folder by them, so a link to a file elsewhere counts as elsewhere.
void addRealPaths(json& entries, const fs::path& folder, std::size_t depth = 0) {
    if (!entries.is_array() || depth > kMaxProgramFileDepth) return;
    for (json& entry : entries) {
        if (!entry.is_object()) continue;
        if (const auto children = entry.find("children"); children != entry.end())
            addRealPaths(*children, folder, depth + 1);
        const auto path = entry.find("path");
        if (path == entry.end() || !path->is_string()) continue;
        std::string text = path->get<std::string>();
        std::replace(text.begin(), text.end(), '\\', '/');
        // a drive letter names no file here
        if (text.empty() || (text.size() > 1 && text[1] == ':')) continue;
        entry["realPath"] = realPathText(text[0] == '/' ? fs::path(text) : folder / text);
    }
}

// The project file as JSON, unchecked beyond its size, its nesting and the
// number of its entries: the page reads it entry by entry. A file too big for
// any project is refused before it is read, one listing too many entries
// before it is built in memory.
json openProjFile(const Arguments& args, Services& s) {
    const auto chosen = s.env.dialogs->chooseFile(
        projDialog(FileDialogRequest::Mode::OpenFile, {kProjFilter, kAllFiles}, "", args, s));
    if (!chosen) return {{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
    std::string text;
    if (const auto error = readRegularFile(*chosen, kMaxProjectFileBytes, text))
        return failedAnswer(*error);
    if (!isUtf8(text)) return failedAnswer(notUtf8Text(*chosen));
    ProjectEntryCount count;
    nlohmann::json::sax_parse(text, &count, nlohmann::json::input_format_t::json, false);
    if (count.tooMany()) {
        return failedAnswer("The project lists more than " + std::to_string(kMaxProjectEntries) +
                            " entries.");
    }
    json project;
    std::string error;
    if (!parseJson(text, project, error))
        return failedAnswer(jsonFileErrorText(error, text, *chosen));
    const fs::path folder = chosen->parent_path();
    if (project.is_object() && project.contains("files")) addRealPaths(project["files"], folder);
    return {{"ok", true},
            {"filePath", pathText(*chosen)},
            {"realFolder", realPathText(folder)},
            {"project", std::move(project)}};
}

// The page builds the text in its own key order; it is written unchanged.
json saveProjFile(const Arguments& args, Services& s) {
    fs::path target = args.text("path");
    if (target.empty()) {
        const auto chosen = s.env.dialogs->chooseFile(
            projDialog(FileDialogRequest::Mode::SaveFile, {kProjFilter}, "project.proj", args, s));
        if (!chosen) return {{"canceled", true}};
        if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
        target = *chosen;
    }
    if (auto failed = writeText(target, args.text("content"))) return *failed;
    return {{"ok", true}, {"filePath", pathText(target)}};
}

json chooseProjMember(Services& s) {
    const auto chosen = s.env.dialogs->chooseFile(
        dialog(FileDialogRequest::Mode::OpenFile, {kProgramFilter, kMemberAsmFilter}, "", s));
    if (!chosen) return {{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen))
        return {{"canceled", false}, {"error", *error}};
    const std::string name = chosen->filename().native();
    return {{"canceled", false},
            {"filePath", pathText(*chosen)},
            {"realPath", realPathText(*chosen)},
            {"fileName", isUtf8(name) ? name : std::string()}};
}

// `editor`: the text goes into an editor, which refuses a file over its limit
// (readEditorFile): such a file is refused before it is read.
json readTextFile(const Arguments& args) {
    std::string text;
    if (args.optionalFlag("editor").value_or(false)) {
        if (auto error = readEditorFile(args.text("path"), text)) return failedAnswer(*error);
        return {{"ok", true}, {"content", std::move(text)}};
    }
    if (auto failed = readText(args.text("path"), text)) return *failed;
    return {{"ok", true}, {"content", std::move(text)}};
}

json readBinFile(const Arguments& args) {
    std::string bytes;
    if (const auto error = readRegularFile(args.text("path"), kMaxBinaryFileBytes, bytes))
        return failedAnswer(*error);
    return {{"ok", true}, {"bytes", byteList(bytes)}};
}

json saveTextFile(const Arguments& args) {
    const std::string& path = args.text("path");
    if (path.empty()) return failedAnswer("Empty path");
    // the page's own files (the snapshot lists beside a document or in the configuration
    // folder, which a first start has not made yet): no save command of the user's
    if (const auto error = saveFile(path, args.text("content"), MissingFolders::Create))
        return failedAnswer(*error);
    return {{"ok", true}, {"path", validUtf8(path)}};
}

// The files the page reads or writes a part at a time, each under an id of
// its own until its last part. A page that went away mid-way never comes
// back for the rest: beyond `limit` open at once, the one least recently
// used goes to make room.
template <class Item>
class OpenParts {
  public:
    explicit OpenParts(std::size_t limit) : limit_(limit) {}

    std::string add(std::shared_ptr<Item> item) {
        std::lock_guard lock(lock_);
        if (items_.size() >= limit_) {
            auto oldest = items_.begin();
            for (auto it = items_.begin(); it != items_.end(); ++it) {
                if (it->second.used < oldest->second.used) oldest = it;
            }
            items_.erase(oldest);
        }
        const std::string id = std::to_string(++count_);
        items_.emplace(id, Entry{std::move(item), count_});
        return id;
    }
    // The item, taken out of the list with `remove`; null when none is open under `id`.
    std::shared_ptr<Item> find(const std::string& id, bool remove) {
        std::lock_guard lock(lock_);
        const auto it = items_.find(id);
        if (it == items_.end()) return nullptr;
        auto item = it->second.item;
        if (remove)
            items_.erase(it);
        else
            it->second.used = ++count_;
        return item;
    }

  private:
    struct Entry {
        std::shared_ptr<Item> item;
        std::uint64_t used;  // when it was last used, counted in uses
    };
    std::size_t limit_;
    std::mutex lock_;
    std::map<std::string, Entry> items_;
    std::uint64_t count_ = 0;
};

json notOpen(const std::string& id, const char* what) {
    return failedAnswer("No file is being " + std::string(what) + " as " + quotedText(id) +
                        ": it was finished, failed or never started.");
}

// Text files the page writes a part at a time, so that no one message holds
// a long text whole: a write is started on a path, given its parts in order
// and finished, and only a finished write replaces the file, whole. A part
// that fails or comes out of order, a text over the size a text file may
// have, the app's end or a kill before the finish (the next start removes
// the temporary file) all leave the file at the path as it was.
class PartWrites {
  public:
    json start(const Arguments& args) {
        const std::string& path = args.text("path");
        if (path.empty()) return failedAnswer("Empty path");
        auto write = std::make_shared<Write>();
        write->path = path;
        if (const auto error = startSaving(path, write->file)) return failedAnswer(*error);
        return {{"ok", true}, {"write", writes_.add(std::move(write))}};
    }

    // `part`: the parts count from 1.
    json add(const Arguments& args) {
        const std::string& id = args.text("write");
        auto write = writes_.find(id, false);
        if (!write) return notOpen(id, "written");
        std::lock_guard lock(write->lock);
        const json& part = args.json("part");
        const std::string& content = args.text("content");
        std::optional<std::string> error;
        if (!part.is_number_unsigned() || part.get<std::uint64_t>() != write->parts + 1) {
            error = "Part " + part.dump() + " came where part " + std::to_string(write->parts + 1) +
                    " was expected; the file was not written: " + validUtf8(write->path);
        } else if (content.size() > kMaxTextFileBytes - write->bytes) {
            error =
                "The text is longer than the " + std::to_string(kMaxTextFileBytes / kMiB) +
                " MiB a text file may hold; the file was not written: " + validUtf8(write->path);
        } else if (const auto ec = write->file.append(content)) {
            error = osErrorText(ec);
        }
        if (error) {
            writes_.find(id, true);
            return failedAnswer(*error);
        }
        ++write->parts;
        write->bytes += content.size();
        return {{"ok", true}};
    }

    json finish(const Arguments& args) {
        const std::string& id = args.text("write");
        auto write = writes_.find(id, true);
        if (!write) return notOpen(id, "written");
        std::lock_guard lock(write->lock);
        if (const auto ec = write->file.finish()) return failedAnswer(osErrorText(ec));
        return {{"ok", true}, {"path", validUtf8(write->path)}};
    }

  private:
    struct Write {
        std::mutex lock;
        PartReplacement file;
        std::string path;
        std::uint64_t parts = 0;
        std::size_t bytes = 0;
    };
    OpenParts<Write> writes_{16};
};

// Text files the page reads a part at a time, so that no one answer holds a
// long text whole: the file is read and checked whole when it is opened, as
// read_text_file reads it, and handed out in parts of at most kPartBytes,
// none ending inside a character; the read ends with its last part.
class PartReads {
  public:
    static constexpr std::size_t kPartBytes = kMiB;

    json open(const Arguments& args) {
        auto read = std::make_shared<Read>();
        if (auto failed = readText(args.text("path"), read->text)) return *failed;
        const std::size_t size = read->text.size();
        return {{"ok", true}, {"read", reads_.add(std::move(read))}, {"size", size}};
    }

    json part(const Arguments& args) {
        const std::string& id = args.text("read");
        auto read = reads_.find(id, false);
        if (!read) return notOpen(id, "read");
        std::lock_guard lock(read->lock);
        const std::string_view text = read->text;
        std::size_t end = std::min(text.size(), read->at + kPartBytes);
        // back to the first byte of a character
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        json answer = {{"ok", true},
                       {"content", text.substr(read->at, end - read->at)},
                       {"done", end == text.size()}};
        read->at = end;
        if (end == text.size()) reads_.find(id, true);
        return answer;
    }

  private:
    struct Read {
        std::mutex lock;
        std::string text;
        std::size_t at = 0;
    };
    // each holds its whole text until read: a few
    OpenParts<Read> reads_{4};
};

json saveAsmFile(const Arguments& args, Services& s) {
    fs::path target = args.text("path");
    // the save dialog asks itself before it hands back a file that is there
    bool asked = false;
    if (target.empty()) {
        const auto chosen = s.env.dialogs->chooseFile(
            dialog(FileDialogRequest::Mode::SaveFile, {kAsmFilter, kAllFiles}, "program.asm", s));
        if (!chosen) return {{"canceled", true}};
        if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
        target = *chosen;
        asked = true;
    }
    std::error_code ec;
    if (!asked && fs::exists(target, ec)) {
        const std::string shown = pathText(target);
        if (!s.env.dialogs->ask({"Overwrite existing file?",
                                 "The file already exists:\n\n" + shown + "\n\nOverwrite it?"}))
            return {{"canceled", true}};
    }
    if (auto failed = writeText(target, args.text("content"))) return *failed;
    return {{"ok", true}, {"filePath", pathText(target)}};
}

// `import`: the file is read into blocks, not into the text editor (see kMaxImportLines).
json chooseAsmFile(const Arguments& args, Services& s) {
    const auto chosen = s.env.dialogs->chooseFile(
        dialog(FileDialogRequest::Mode::OpenFile, {kAsmOpenFilter, kAllFiles}, "", s));
    if (!chosen) return {{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen)) return failedAnswer(*error);
    std::string text;
    if (auto failed = readText(*chosen, text)) return *failed;
    const auto error = args.optionalFlag("import").value_or(false)
                           ? tooLargeForEditor(text, kMaxImportLines, kMaxImportBytes)
                           : tooLargeForEditor(text);
    if (error) return failedAnswer(*error);
    return {{"ok", true}, {"filePath", pathText(*chosen)}, {"content", std::move(text)}};
}

json openManual(Services& s) {
    if (s.env.resourceDir.empty())
        throw std::runtime_error("The application's resource folder could not be determined.");
    if (!s.env.opener) throw std::runtime_error("No desktop opener.");
    const fs::path manual = s.env.resourceDir / "docs" / "Quorvel Manual.pdf";
    // the desktop's launcher belongs to the main loop
    s.env.mainThread.post([opener = s.env.opener, manual] { opener->openPath(manual); });
    return nullptr;
}

}  // namespace

void registerFileCommands(Dispatcher& d) {
    d.add("save_project", saveProject);
    d.add("load_project", [](const Arguments&, Services& s) { return loadProject(s); });
    d.add("open_proj_file", openProjFile);
    d.add("save_proj_file", saveProjFile);
    d.add("choose_proj_member", [](const Arguments&, Services& s) { return chooseProjMember(s); });
    d.add("read_text_file", [](const Arguments& a, Services&) { return readTextFile(a); });
    d.add("read_bin_file", [](const Arguments& a, Services&) { return readBinFile(a); });
    d.add("save_text_file", [](const Arguments& a, Services&) { return saveTextFile(a); });
    auto parts = std::make_shared<PartWrites>();
    d.add("start_text_file", [parts](const Arguments& a, Services&) { return parts->start(a); });
    d.add("add_text_file_part", [parts](const Arguments& a, Services&) { return parts->add(a); });
    d.add("finish_text_file", [parts](const Arguments& a, Services&) { return parts->finish(a); });
    auto reads = std::make_shared<PartReads>();
    d.add("open_text_file", [reads](const Arguments& a, Services&) { return reads->open(a); });
    d.add("read_text_file_part", [reads](const Arguments& a, Services&) { return reads->part(a); });
    d.add("save_asm_file", saveAsmFile);
    d.add("choose_asm_file", chooseAsmFile);
    d.add("open_manual", [](const Arguments&, Services& s) { return openManual(s); });
}

}  // namespace quorvel
