#pragma once
// The last step of writing a file (tryWriteFileAtomically in atomic_file.h, which
// decides where and refuses what is no file): a temporary file beside it,
// flushed, then renamed over it, so the old file is either kept whole or
// replaced whole; a symbolic link in its place is replaced too, never followed.
// The rename is flushed to the folder. The error is the system's, for its own
// text. While it is written the temporary file is noted (leftovers.h), so that
// one left by a kill is removed at the next start.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvel {

// `mode`: the permission bits the new file gets; below zero, those an
// ordinary new file would get.
std::error_code replaceFile(const std::filesystem::path& path, std::string_view bytes,
                            int mode = -1);

class UnfinishedWrite;

// The same replacement given its bytes in parts: `start` makes the noted
// temporary file, each `append` adds to it, and `finish` puts it in place as
// replaceFile does. Dropped before it is finished, or after a failed step,
// its temporary file goes and the file at the path stays as it was.
class PartReplacement {
  public:
    PartReplacement();
    ~PartReplacement();
    PartReplacement(const PartReplacement&) = delete;
    PartReplacement& operator=(const PartReplacement&) = delete;

    // `mode` as for replaceFile.
    std::error_code start(const std::filesystem::path& path, int mode = -1);
    std::error_code append(std::string_view bytes);
    std::error_code finish();

  private:
    std::error_code failed(int error);

    std::filesystem::path path_;
    std::string temporary_;
    std::unique_ptr<UnfinishedWrite> note_;
    int fd_ = -1;
    int mode_ = -1;
};

}  // namespace quorvel
