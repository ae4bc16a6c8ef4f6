#pragma once
// Writing files so that a crash or a full disk never leaves half a file behind.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_replace.h"

namespace quorvel {

// A save command that writes a path the user chose (in a save dialog, or a
// document's own file saved again) takes both policies below from one rule,
// saveChosenFile: the link stays a link (WriteThrough) and a missing folder is
// refused (Fail). Only the product's own files choose otherwise.
//
// What a write does where a folder on the way is missing.
enum class MissingFolders { Create, Fail };

// What a write does with a symbolic link at the path it is given.
enum class SymbolicLink {
    WriteThrough,  // the file the link names is written; the link stays a link
    Replace,       // the link gives way to the new file; what it named is left as it was
};

// Writes `bytes` to a temporary file beside the file `path` names and renames
// it into place, so the old file is kept whole or replaced whole and no
// temporary file stays behind. A symbolic link at `path` is handled as
// `links` says; an existing file keeps its permission bits. With
// MissingFolders::Fail a missing folder fails with the system's error. A
// name holding a NUL fails with EINVAL, a folder at the target with EISDIR
// and any other entry that is not a regular file (a device, a pipe, a socket)
// with ENODEV, and a file marked read-only (the user's own without its
// owner's write bit, anyone's without any write bit) with EACCES: nothing is
// written then.
std::error_code tryWriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       MissingFolders folders = MissingFolders::Create,
                                       SymbolicLink links = SymbolicLink::WriteThrough);

// As tryWriteFileAtomically; on failure answers the text the page shows, in
// the words the readers use for a NUL in a name and for a device, and
// "The file is read-only, so it was not replaced: " and the path.
std::optional<std::string> saveFile(const std::filesystem::path& path, std::string_view bytes,
                                    MissingFolders folders = MissingFolders::Create,
                                    SymbolicLink links = SymbolicLink::WriteThrough);

// The checks and the place of saveFile for a file written in parts: starts
// `file` on the file the path names (see PartReplacement), or answers the
// text saveFile would.
std::optional<std::string> startSaving(const std::filesystem::path& path, PartReplacement& file,
                                       MissingFolders folders = MissingFolders::Create,
                                       SymbolicLink links = SymbolicLink::WriteThrough);

// The write of a file the user chose, the same for every save command
// (program, project, assembly and Orvane sources, PRG, cartridge, binary and
// disk image): a symbolic link the user picked stays a link and the file it
// names gets the new bytes, as any editor saving through a link does; and a
// missing folder is refused with the system's error, never created, since
// the dialog only hands back folders that are there and a stored path whose
// folder is gone names a place the user no longer has.
std::optional<std::string> saveChosenFile(const std::filesystem::path& path,
                                          std::string_view bytes);

// As saveFile, creating missing folders. Throws std::runtime_error with the
// text on failure; the old file is then left untouched.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The file a path finally names after following its symbolic links.
std::filesystem::path linkTarget(std::filesystem::path path);

// Reads a whole regular file into `out`; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace quorvel
