/*
 * Checks text and program files before their contents go on to the page, and words each refusal as
 * a sentence. The checks answer that sentence, or std::nullopt when there is nothing to refuse,
 * while what was read comes back through a reference parameter. parseProgramFile goes over the
 * same text twice: a counting pass that builds nothing, then the full parse, whose error is
 * reworded by jsonFileErrorText. No state outlives a call, since the counters live in an object
 * made for each parse.
 */
#include "commands/file_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "bridge/json_text.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

inline constexpr const char* kAppTag = "c64-quorvel";

// One pass over a program file's text that keeps nothing but counts: the
// blocks of the top-level `program` list, and whether each is an object.
// Stops at the first block too many, at a block of another kind, and at
// nesting the parser refuses anyway (which then says why).
class ProgramListShape final : public ScalarSax {
  public:
    std::size_t blocks = 0;
    bool otherBlock = false;
    // The limit itself is allowed: 50,000 blocks pass, and the 50,001st makes this true.
    bool tooMany() const { return blocks > kMaxProgramBlocks; }

    bool start_object(std::size_t) override {
        // The depth counts containers already open: the root object makes it 1 and the program
        // list 2, so an object starting at 2 inside that list is a block, while one nested within
        // a block is not counted.
        if (depth_ == 2 && inProgram_) ++blocks;
        return open();
    }
    bool key(string_t& key) override {
        if (depth_ == 1) programKey_ = key == "program";
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (depth_ == 2 && inProgram_) otherBlock = true;
        if (depth_ == 1 && programKey_) inProgram_ = true;
        return !otherBlock && open();
    }
    bool end_array() override {
        // Tested before close() lowers the depth, so 2 means a list directly under the root is
        // ending; lists inside a block end deeper and leave the flag set.
        if (depth_ == 2) inProgram_ = false;
        return close();
    }

  private:
    bool value() override {
        if (depth_ == 2 && inProgram_) otherBlock = true;
        return !otherBlock;
    }
    bool open() {
        // Raised before the test, so level 512 is still accepted and level 513 ends the pass.
        ++depth_;
        return !tooMany() && depth_ <= kMaxProgramFileDepth;
    }
    bool close() {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
    bool programKey_ = false;
    bool inProgram_ = false;
};

std::string editorBytesText(std::uintmax_t size, std::size_t maxBytes) {
    return "The file is " + std::to_string(size) + " bytes; the editor opens files of at most " +
           std::to_string(maxBytes / kKiB) + " KiB, so it is not opened.";
}

}  // namespace

std::optional<std::string> readUtf8File(const std::filesystem::path& path, std::string& text) {
    if (auto error = readRegularFile(path, kMaxTextFileBytes, text)) return error;
    if (!isUtf8(text)) return notUtf8Text(path);
    return std::nullopt;
}

std::optional<std::string> tooLargeForEditor(std::string_view text, std::size_t maxLines,
                                             std::size_t maxBytes) {
    const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // Text after the last break is a line of its own: "a\nb" has one break and two lines, "a\nb\n"
    // two breaks and two lines, and empty text has none.
    const std::size_t lines = breaks + (text.empty() || text.back() == '\n' ? 0 : 1);
    if (lines > maxLines) {
        return "The file has " + std::to_string(lines) +
               " lines; the editor opens files of at most " + std::to_string(maxLines) +
               " lines, so it is not opened.";
    }
    if (text.size() > maxBytes) return editorBytesText(text.size(), maxBytes);
    return std::nullopt;
}

std::optional<std::string> readEditorFile(const std::filesystem::path& path, std::string& text) {
    struct stat st {};
    // c_str() ends at a NUL inside the path, so stat would look at a different name. A failed stat
    // or anything but a regular file is not refused here; readRegularFile below gives the answer.
    if (path.native().find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kMaxEditorBytes)
        return editorBytesText(static_cast<std::uintmax_t>(st.st_size), kMaxEditorBytes);
    // the read stops at the same limit: a file that grew since is refused by what was read
    if (auto error = readRegularFile(path, kMaxEditorBytes, text)) return error;
    if (!isUtf8(text)) return notUtf8Text(path);
    return tooLargeForEditor(text);
}

std::string jsonFileErrorText(const std::string& readerError, std::string_view text,
                              const std::filesystem::path& path) {
    const std::string shown = validUtf8(path.native());
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return "The file is empty: " + shown;
    std::size_t depth = 0;
    // sscanf answers 1 only when the message starts with these words and a number follows, so any
    // other wording falls through to the next pattern and finally to the answer that quotes the
    // reader's message whole.
    if (std::sscanf(readerError.c_str(), "nested deeper than %zu levels", &depth) == 1)
        return "The file nests its values deeper than " + std::to_string(depth) +
               " levels, so it is not opened: " + shown;
    std::size_t line = 0, column = 0;
    if (std::sscanf(readerError.c_str(), "parse error at line %zu, column %zu", &line, &column) ==
        2)
        return "The file is not readable JSON: it breaks off or goes wrong at line " +
               std::to_string(line) + ", column " + std::to_string(column) + ": " + shown;
    return "The file is not readable JSON (" + readerError + "): " + shown;
}

std::optional<std::string> parseProgramFile(std::string_view text, nlohmann::json& project,
                                            const std::filesystem::path& path) {
    ProgramListShape shape;
    // The result is ignored on purpose: broken syntax is left for parseJson below, which supplies
    // the error text. The last argument turns strict mode off, so text after the root value does
    // not matter to this pass either.
    nlohmann::json::sax_parse(text, &shape, nlohmann::json::input_format_t::json, false);
    if (shape.otherBlock) return std::string(kNotAProgramText);
    if (shape.tooMany()) {
        return "The program has more than " + std::to_string(kMaxProgramBlocks) +
               " blocks; a program file holds at most " + std::to_string(kMaxProgramBlocks) +
               ", so this file is not opened.";
    }
    std::string error;
    if (!parseJson(text, project, error, nullptr, nullptr, kMaxProgramFileDepth))
        return jsonFileErrorText(error, text, path);
    const auto app = project.is_object() ? project.find("app") : project.end();
    const auto program = project.is_object() ? project.find("program") : project.end();
    // Both iterators are end() when the root is no object, so the end tests must come before the
    // dereferences.
    if (app == project.end() || *app != kAppTag || program == project.end() || !program->is_array())
        return std::string(kNotAProgramText);
    return std::nullopt;
}

nlohmann::json byteList(std::string_view bytes) {
    nlohmann::json list = nlohmann::json::array();
    list.get_ref<nlohmann::json::array_t&>().reserve(bytes.size());
    // Where char is signed, the byte 0xFF would otherwise be listed as -1 instead of 255.
    for (const char c : bytes) list.push_back(static_cast<unsigned char>(c));
    return list;
}

std::string pathText(const std::filesystem::path& path) {
    return validUtf8(path.native());
}

std::optional<std::string> unkeepablePathText(const std::filesystem::path& path) {
    if (isUtf8(path.native())) return std::nullopt;
    return "The name is not valid UTF-8, so the file cannot be opened or saved under it: " +
           validUtf8(path.native()) +
           " (invalid encoding). Rename the file or choose another name.";
}

}  // namespace quorvel
