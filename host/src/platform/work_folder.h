#pragma once
// The work folder "c64-quorvel" in the system's temporary directory, where
// crunching, disk building and the launches put their files. The temporary
// directory is shared with every user and the names in it are predictable, so
// the folder is the user's own (0700) and files in it are never reached
// through a symbolic link.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvel {

class WorkFolder {
  public:
    // `tempDir` empty: the system's temporary directory (TMPDIR, else /tmp).
    explicit WorkFolder(std::filesystem::path tempDir = {});

    const std::filesystem::path& path() const { return path_; }

    // A path inside the folder for a file name; only the name's last
    // component is kept, and a name that is empty, ".", "..", or holds a NUL
    // byte gives `fallback`.
    std::filesystem::path file(std::string_view name, std::string_view fallback) const;

    // Creates the folder (with missing parents) or checks the one that is
    // there. The error text is ready for the page.
    std::optional<std::string> prepare() const;

    // Writes a file in the folder through a temporary file and a rename; the
    // rename replaces a symbolic link at `path` instead of following it.
    std::error_code write(const std::filesystem::path& path, std::string_view bytes) const;

    // Reads a file of the folder; a symbolic link is refused.
    std::error_code read(const std::filesystem::path& path, std::string& out) const;

    // Takes away whatever sits at `path` before a program is told to write there.
    void clear(const std::filesystem::path& path) const;

  private:
    std::filesystem::path path_;
};

// The last component of a file name as `WorkFolder::file` keeps it; empty when
// the name gives none.
std::string lastNameComponent(std::string_view name);

}  // namespace quorvel
