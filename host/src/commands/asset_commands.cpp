// The asset commands: the binary, SID and include files of INCBIN, SID and
// INCLUDE blocks, picked in a dialog, loaded from the samples by name or found
// again by their stored path; the sample programs with their extra disk files;
// and where a document's snapshots are kept.
// Files are read only when they are regular and within the caps of the file
// commands, so a pipe, a device or a huge file never hangs or floods the page.
#include <algorithm>
#include <cctype>
#include <string>

#include "bridge/dispatcher.h"
#include "bridge/json_text.h"
#include "commands/asset_search.h"
#include "commands/command_support.h"
#include "commands/file_support.h"
#include "commands/sid_file.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const FileFilter kBinaryFilter{"Binary files", {"bin", "prg", "sid", "raw"}};
const FileFilter kSidFilter{"SID files", {"sid"}};
const std::vector<FileFilter> kIncludeFilters = {
    {"Include (project or assembly)", {"json", "inc", "asm", "s"}},
    {"C64 Quorvel project", {"json"}},
    {"Assembly source", {"inc", "asm", "s"}},
    kAllFiles,
};

inline constexpr const char* kNoConfigFolderText =
    "The per-user configuration folder could not be determined.";

std::string outsideFileText(const fs::path& real) {
    return "The file lies outside the program's folder and the working folder, so it was not "
           "read: " +
           validUtf8(real.native());
}

json loaderError(const std::string& text) {
    return {{"error", validUtf8(text)}};
}

json pickerError(const std::string& text) {
    return {{"canceled", false}, {"error", validUtf8(text)}};
}

// A name for the page, "" when it is not valid UTF-8.
std::string utf8OrEmpty(const std::string& bytes) {
    return isUtf8(bytes) ? bytes : std::string();
}

std::optional<fs::path> pickFile(std::vector<FileFilter> filters, Services& s) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::OpenFile;
    r.filters = std::move(filters);
    r.startFolder = workingFolder(s.config.read());
    return s.env.dialogs->chooseFile(r);
}

AssetQuery assetQuery(const Arguments& args, std::string workingFolder, const Services& s) {
    return {args.text("filePath"), args.optionalText("baseDir"), std::move(workingFolder),
            s.env.resourceDir};
}

// The sample data file `fileName` and its path, or the loader's error answer.
std::optional<json> readSample(const std::string& fileName, const Services& s, fs::path& path,
                               std::string& bytes) {
    auto resolved = resolveResourceFile(s.env.resourceDir, "samples/" + fileName);
    if (const auto* error = std::get_if<std::string>(&resolved)) return loaderError(*error);
    path = std::get<fs::path>(resolved);
    if (const auto error = readRegularFile(path, kMaxBinaryFileBytes, bytes))
        return loaderError(*error);
    return std::nullopt;
}

// Whether `real` lies inside one of `folders` (each taken as it really is,
// links followed); an empty folder holds nothing.
bool insideAny(const fs::path& real, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
        if (ec) continue;
        const fs::path rel = real.lexically_relative(base);
        if (!rel.empty() && *rel.begin() != ".." && rel != ".") return true;
    }
    return false;
}

// The file a binary or SID reload finds, or the loader's error answer. A
// program names its files itself, so a file outside the program's folder, the
// working folder and the samples is read only when the page says the user
// agreed (`outside`); until then the answer names where it really lies.
std::optional<json> readFoundBinary(const Arguments& args, const Services& s, fs::path& path,
                                    std::string& bytes) {
    const auto found = firstExisting(binaryCandidates(assetQuery(args, "", s)));
    if (!found) return loaderError(assetNotFoundText(args.text("filePath")));
    const std::string base = trimWhiteSpace(args.optionalText("baseDir").value_or(""));
    const std::string working = workingFolder(s.config.read());
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(*found, ec);
    if (!args.optionalFlag("outside").value_or(false) && !ec &&
        !(base.empty() && working.empty()) &&
        !insideAny(real, {base, working, s.env.resourceDir.native()})) {
        json answer = loaderError(outsideFileText(real));
        answer["outsidePath"] = pathText(real);
        return answer;
    }
    path = *found;
    if (const auto error = readRegularFile(path, kMaxBinaryFileBytes, bytes))
        return loaderError(*error);
    return std::nullopt;
}

// The picked file and its bytes, or the picker's answer when there are none.
std::optional<json> pickBinary(std::vector<FileFilter> filters, Services& s, fs::path& path,
                               std::string& bytes) {
    const auto chosen = pickFile(std::move(filters), s);
    if (!chosen) return json{{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen)) return pickerError(*error);
    path = *chosen;
    if (const auto error = readRegularFile(path, kMaxBinaryFileBytes, bytes))
        return pickerError(*error);
    return std::nullopt;
}

// ---- binary files

json chooseIncBinFile(Services& s) {
    fs::path path;
    std::string bytes;
    if (auto answer = pickBinary({kBinaryFilter, kAllFiles}, s, path, bytes)) return *answer;
    return {{"canceled", false},
            {"filePath", pathText(path)},
            {"fileName", utf8OrEmpty(path.filename())},
            {"bytes", byteList(bytes)}};
}

json loadIncBinSample(const Arguments& args, Services& s) {
    const std::string& fileName = args.text("fileName");
    fs::path path;
    std::string bytes;
    if (auto failed = readSample(fileName, s, path, bytes)) return *failed;
    return {{"fileName", fileName}, {"filePath", utf8OrEmpty(path)}, {"bytes", byteList(bytes)}};
}

json reloadIncBinFile(const Arguments& args, Services& s) {
    fs::path path;
    std::string bytes;
    if (auto failed = readFoundBinary(args, s, path, bytes)) return *failed;
    return {{"fileName", utf8OrEmpty(path.filename())},
            {"filePath", pathText(path)},
            {"bytes", byteList(bytes)}};
}

// ---- SID tunes

// The tune's members with the file's path and name, or the loader's error.
json sidAnswer(std::string_view bytes, std::string filePath, std::string fileName) {
    auto parsed = parseSidBuffer(bytes);
    if (const auto* error = std::get_if<std::string>(&parsed)) return loaderError(*error);
    json answer = sidInfoJson(std::get<SidInfo>(parsed));
    answer["filePath"] = std::move(filePath);
    answer["fileName"] = std::move(fileName);
    return answer;
}

json chooseSidFile(Services& s) {
    fs::path path;
    std::string bytes;
    if (auto answer = pickBinary({kSidFilter, kAllFiles}, s, path, bytes)) return *answer;
    json answer = sidAnswer(bytes, pathText(path), utf8OrEmpty(path.filename()));
    answer["canceled"] = false;
    return answer;
}

json loadSidSample(const Arguments& args, Services& s) {
    const std::string& fileName = args.text("fileName");
    fs::path path;
    std::string bytes;
    if (auto failed = readSample(fileName, s, path, bytes)) return *failed;
    return sidAnswer(bytes, utf8OrEmpty(path), fileName);
}

json reloadSidFile(const Arguments& args, Services& s) {
    fs::path path;
    std::string bytes;
    if (auto failed = readFoundBinary(args, s, path, bytes)) return *failed;
    return sidAnswer(bytes, pathText(path), utf8OrEmpty(path.filename()));
}

// ---- sample programs

// A sample is named by the samples folder's own file names: a name that climbs
// out of it, or an absolute path, is refused before anything is read.
bool leavesSamples(std::string_view name) {
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return true;
    std::string slashes(name);
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    return leavesFolder(slashes);
}

const json* stringMember(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

std::string textOrEmpty(const json& object, const char* key) {
    const json* value = stringMember(object, key);
    return value ? value->get<std::string>() : std::string();
}

// The extra disk files a sample names, read relative to its folder. A file
// that cannot be read (missing, not regular, over the binary cap) is left out:
// the disk dialog then simply lacks it.
json sampleExtras(const json& sample, const fs::path& folder) {
    json loaded = json::array();
    const auto d64 = sample.is_object() ? sample.find("d64") : sample.end();
    if (d64 == sample.end() || !d64->is_object()) return loaded;
    const auto extras = d64->find("extras");
    if (extras == d64->end() || !extras->is_array()) return loaded;
    for (const json& extra : *extras) {
        if (!extra.is_object()) continue;
        const json* source = stringMember(extra, "sourcePath");
        if (!source || source->get_ref<const std::string&>().empty()) continue;
        const fs::path given(source->get<std::string>());
        std::string bytes;
        if (readRegularFile(given.is_absolute() ? given : folder / given, kMaxBinaryFileBytes,
                            bytes))
            continue;
        const auto crunch = extra.find("crunch");
        loaded.push_back({{"name", textOrEmpty(extra, "name")},
                          {"sourcePath", *source},
                          {"loadAddress", textOrEmpty(extra, "loadAddress")},
                          {"decompressAddress", textOrEmpty(extra, "decompressAddress")},
                          {"crunch", crunch != extra.end() && *crunch == true},
                          {"bytes", byteList(bytes)}});
    }
    return loaded;
}

json loadSample(const Arguments& args, Services& s) {
    const std::string& name = args.text("sampleName");
    if (leavesSamples(name))
        return failedAnswer("A sample name may not leave the samples folder: " + quotedText(name));
    auto resolved = resolveResourceFile(s.env.resourceDir, "samples/" + name + ".json");
    if (const auto* error = std::get_if<std::string>(&resolved)) return failedAnswer(*error);
    const fs::path path = std::get<fs::path>(resolved);
    std::string text;
    if (const auto error = readUtf8File(path, text)) return failedAnswer(*error);
    json sample;
    std::string error;
    if (!parseJson(text, sample, error, nullptr, nullptr, kMaxProgramFileDepth))
        return failedAnswer(jsonFileErrorText(error, text, path));
    json extras = sampleExtras(sample, path.parent_path());
    return {{"ok", true},
            {"sample", std::move(sample)},
            {"filePath", pathText(path)},
            {"extrasLoaded", std::move(extras)}};
}

// ---- include files

enum class ExpertText { Passed, Dropped };

// An include file's members: `blocks` (and `text` from a program file's
// non-empty `expertText` when passed) for a program file, `text` for an
// assembly source; or {error}.
json includeContent(const fs::path& path, ExpertText expert) {
    std::string text;
    if (const auto error = readUtf8File(path, text)) return loaderError(*error);
    std::string extension = path.extension().native();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".json") return {{"text", std::move(text)}};
    json project;
    if (const auto error = parseProgramFile(text, project, path)) return loaderError(*error);
    json answer = {{"blocks", std::move(project["program"])}};
    const auto saved = project.find("expertText");
    if (expert == ExpertText::Passed && saved != project.end() && saved->is_string() &&
        !saved->get_ref<const std::string&>().empty())
        answer["text"] = std::move(*saved);
    return answer;
}

json chooseIncludeFile(Services& s) {
    const auto chosen = pickFile(kIncludeFilters, s);
    if (!chosen) return {{"canceled", true}};
    if (const auto error = unkeepablePathText(*chosen)) return pickerError(*error);
    json answer = includeContent(*chosen, ExpertText::Dropped);
    answer["canceled"] = false;
    if (answer.contains("error")) return answer;
    answer["filePath"] = pathText(*chosen);
    answer["fileName"] = utf8OrEmpty(chosen->stem());
    return answer;
}

json reloadIncludeFile(const Arguments& args, Services& s) {
    const AssetQuery query = assetQuery(args, workingFolder(s.config.read()), s);
    const auto found = firstExisting(includeCandidates(query));
    if (!found) return loaderError(assetNotFoundText(args.text("filePath")));
    json answer = includeContent(*found, ExpertText::Passed);
    if (answer.contains("error")) return answer;
    answer["filePath"] = pathText(*found);
    answer["fileName"] = utf8OrEmpty(found->filename());
    return answer;
}

// ---- snapshots

// The parts of a document path that name its snapshot file: the folder ("" for
// a bare name) and the name's stem ("" when it has none that can be used).
struct SnapshotPlace {
    std::string folder;
    std::string stem;
};

SnapshotPlace snapshotPlace(std::string_view path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    SnapshotPlace place;
    if (parts.empty()) return place;  // "/" has no folder above it
    const std::string_view name = parts.back();
    parts.pop_back();
    if (!parts.empty() || absolute) {
        place.folder = absolute ? "/" : "";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) place.folder += '/';
            place.folder += parts[i];
        }
    }
    if (name == ".." || !isUtf8(name)) return place;
    const auto dot = name.rfind('.');
    place.stem =
        std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
    return place;
}

json projectSnapshotPath(const Arguments& args, Services& s) {
    const std::string& projectPath = args.text("projectPath");
    const std::string& snapshotId = args.text("snapshotId");
    fs::path folder = s.env.configDir;
    std::string name;
    if (!projectPath.empty()) {
        const SnapshotPlace place = snapshotPlace(projectPath);
        if (!place.folder.empty()) folder = place.folder;
        name = (place.stem.empty() ? "project" : place.stem) + ".snapshots.json";
    } else {
        // the id names a file of the configuration folder and nothing beyond it
        if (snapshotId.find_first_of(std::string("/\0", 2)) != std::string::npos ||
            snapshotId == "." || snapshotId == "..")
            return failedAnswer("Not a usable snapshot id: " + quotedText(snapshotId));
        name = snapshotId.empty() ? "untitled.snapshots.json"
                                  : "tab-" + snapshotId + ".snapshots.json";
    }
    if (folder.empty()) return failedAnswer(kNoConfigFolderText);
    return {{"ok", true}, {"path", pathText(folder / name)}};
}

}  // namespace

void registerAssetCommands(Dispatcher& d) {
    d.add("get_project_snapshot_path", projectSnapshotPath);
    d.add("choose_incbin_file", [](const Arguments&, Services& s) { return chooseIncBinFile(s); });
    d.add("load_incbin_sample", loadIncBinSample);
    d.add("reload_incbin_file", reloadIncBinFile);
    d.add("choose_sid_file", [](const Arguments&, Services& s) { return chooseSidFile(s); });
    d.add("load_sid_sample", loadSidSample);
    d.add("reload_sid_file", reloadSidFile);
    d.add("choose_include_file",
          [](const Arguments&, Services& s) { return chooseIncludeFile(s); });
    d.add("reload_include_file", reloadIncludeFile);
    d.add("load_sample", loadSample);
}

}  // namespace quorvel
