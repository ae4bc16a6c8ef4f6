#pragma once
// The last step of writing a file (tryWriteFileAtomically in atomic_file.h, which
// decides where and refuses what is no file): a temporary file beside it,
// flushed, then renamed over it, so the old file is either kept whole or
// replaced whole; a symbolic link in its place is replaced too, never followed.
// The rename is flushed to the folder. The error is the system's, for its own
// text. While it is written the temporary file is noted (leftovers.h), so that
// one left by a kill is removed at the next start.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvel {

// `mode`: the permission bits the new file gets; below zero, those an
// ordinary new file would get.
std::error_code replaceFile(const std::filesystem::path& path, std::string_view bytes,
                            int mode = -1);

}  // namespace quorvel
