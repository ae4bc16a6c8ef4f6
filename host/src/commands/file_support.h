#pragma once
// What the document and asset command families share: the size caps of the
// files they read, the check of a program file, and byte contents as the page
// takes them.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_read.h"

namespace quorvel {

inline constexpr std::size_t kMaxTextFileBytes = 64 * kMiB;
inline constexpr std::size_t kMaxBinaryFileBytes = 16 * kMiB;
// Program files nest a few levels; this many is no program file, and the
// page refuses the same.
inline constexpr std::size_t kMaxProgramFileDepth = 512;

inline constexpr const char* kNotAProgramText = "Not a valid C64 Quorvel project.";

// A project file lists at most this many entries (the page keeps the same
// limit), in a file of at most this size: room for every entry's name and a
// long path many times over.
inline constexpr std::size_t kMaxProjectEntries = 2000;
inline constexpr std::size_t kMaxProjectFileBytes = 4 * kMiB;

// The most blocks a program file may hold: many times what anyone writes by
// hand, and few enough that the block editor opens it without freezing.
inline constexpr std::size_t kMaxProgramBlocks = 50'000;

// A pass over JSON text that keeps nothing: every scalar value goes to
// `value()`, which answers whether the pass goes on, and a parse error ends
// it. The passes that count what a file lists see the objects and arrays.
class ScalarSax : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool null() final { return value(); }
    bool boolean(bool) final { return value(); }
    bool number_integer(number_integer_t) final { return value(); }
    bool number_unsigned(number_unsigned_t) final { return value(); }
    bool number_float(number_float_t, const string_t&) final { return value(); }
    bool string(string_t&) final { return value(); }
    bool binary(binary_t&) final { return value(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) final {
        return false;
    }

  protected:
    virtual bool value() = 0;
};

// Reads a regular UTF-8 text file of at most kMaxTextFileBytes into `text`;
// on failure answers the text the page shows.
std::optional<std::string> readUtf8File(const std::filesystem::path& path, std::string& text);

// The most a text editor opens. The editors' text field lays its whole text
// out again when it takes a file and on every keystroke, so the time of each
// grows with the file: beyond this many lines or bytes opening or typing
// would hold the window for more than a fifth of a second. Such a file is
// refused before any of it reaches the page.
inline constexpr std::size_t kKiB = 1024;
inline constexpr std::size_t kMaxEditorLines = 5'000;
inline constexpr std::size_t kMaxEditorBytes = 256 * kKiB;

// The most Import ASM reads into blocks while the text editor is not shown: the
// block list draws only the cards in view, so a source larger than a text field
// holds is read; the page still refuses one that makes more blocks than a
// program holds.
inline constexpr std::size_t kMaxImportLines = 20'000;
inline constexpr std::size_t kMaxImportBytes = 1024 * kKiB;

// Why a source text cannot be opened in an editor; nothing when it can.
std::optional<std::string> tooLargeForEditor(std::string_view text,
                                             std::size_t maxLines = kMaxEditorLines,
                                             std::size_t maxBytes = kMaxEditorBytes);

// Reads a regular UTF-8 text file for an editor into `text`, or answers why
// it cannot be opened there. A file over kMaxEditorBytes is refused by its
// size before any of it is read.
std::optional<std::string> readEditorFile(const std::filesystem::path& path, std::string& text);

// Parses the text of the program file at `path` into `project`: JSON whose
// `app` is "c64-quorvel" and whose `program` is a list of block objects, at
// most kMaxProgramBlocks of them. On failure answers why the file is no
// program (jsonFileErrorText), kNotAProgramText, or how many blocks there
// are. The list's shape and size are checked in one pass over the text
// before any of it is built in memory.
std::optional<std::string> parseProgramFile(std::string_view text, nlohmann::json& project,
                                            const std::filesystem::path& path);

// Why the JSON text of the file at `path` cannot be read, in the product's
// words from the JSON reader's `readerError`: empty, nested too deep, or
// broken at a line and column; the file is named.
std::string jsonFileErrorText(const std::string& readerError, std::string_view text,
                              const std::filesystem::path& path);

// Bytes as the page takes them: a list of numbers 0 to 255.
nlohmann::json byteList(std::string_view bytes);

// A path as text for an answer, invalid UTF-8 replaced by U+FFFD.
std::string pathText(const std::filesystem::path& path);

// Why a path chosen in a dialog cannot go to the page: a name that is not
// valid UTF-8 would come back as another name (the page keeps text), and a
// save would land on a file the user never chose. Nothing when it can.
// The path is named as the file dialog shows it.
std::optional<std::string> unkeepablePathText(const std::filesystem::path& path);

}  // namespace quorvel
