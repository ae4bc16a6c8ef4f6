#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

// A file marked read-only: the user's own without its owner's write bit, or
// anyone's without a write bit at all. A rename would replace it all the
// same, which the user never meant.
bool readOnlyFile(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) == 0;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::filesystem::path linkTarget(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

namespace {

// Where a write of `path` goes (`target`) and the permission bits the new
// file keeps (`mode`, below zero for none); refuses what
// tryWriteFileAtomically refuses.
std::error_code writeTarget(const std::filesystem::path& path, MissingFolders folders,
                            SymbolicLink links, std::filesystem::path& target, int& mode) {
    const auto fail = [](int err) { return std::error_code(err, std::generic_category()); };
    // the system would take the name only up to the NUL: another file
    if (path.native().find('\0') != std::string::npos) return fail(EINVAL);
    const bool through = links == SymbolicLink::WriteThrough;
    target = through ? linkTarget(path) : path;
    std::error_code ec;
    if (folders == MissingFolders::Create && target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    mode = -1;
    struct stat st {};
    // a link that is replaced is no file the new one takes anything from
    if ((through ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0 &&
        !S_ISLNK(st.st_mode)) {
        // a rename would put a file in place of a device, a pipe or a socket
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (!S_ISREG(st.st_mode)) return fail(ENODEV);
        if (readOnlyFile(st)) return fail(EACCES);
        mode = static_cast<int>(st.st_mode & 07777);
    }
    return {};
}

std::string writeErrorText(const std::filesystem::path& path, const std::error_code& ec,
                           SymbolicLink links) {
    if (path.native().find('\0') != std::string::npos) return nulInNameText(path);
    if (ec.value() == ENODEV) return notRegularFileText(path, true);
    if (ec.value() == EACCES) {
        const std::filesystem::path target =
            links == SymbolicLink::WriteThrough ? linkTarget(path) : path;
        struct stat st {};
        const bool through = links == SymbolicLink::WriteThrough;
        if ((through ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0 &&
            S_ISREG(st.st_mode) && readOnlyFile(st))
            return "The file is read-only, so it was not replaced: " + validUtf8(path.native());
    }
    return osErrorText(ec);
}

}  // namespace

std::error_code tryWriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       MissingFolders folders, SymbolicLink links) {
    std::filesystem::path target;
    int mode = -1;
    if (const auto ec = writeTarget(path, folders, links, target, mode)) return ec;
    return replaceFile(target, bytes, mode);
}

std::optional<std::string> saveFile(const std::filesystem::path& path, std::string_view bytes,
                                    MissingFolders folders, SymbolicLink links) {
    const std::error_code ec = tryWriteFileAtomically(path, bytes, folders, links);
    if (!ec) return std::nullopt;
    return writeErrorText(path, ec, links);
}

std::optional<std::string> startSaving(const std::filesystem::path& path, PartReplacement& file,
                                       MissingFolders folders, SymbolicLink links) {
    std::filesystem::path target;
    int mode = -1;
    std::error_code ec = writeTarget(path, folders, links, target, mode);
    if (!ec) ec = file.start(target, mode);
    if (!ec) return std::nullopt;
    return writeErrorText(path, ec, links);
}

std::optional<std::string> saveChosenFile(const std::filesystem::path& path,
                                          std::string_view bytes) {
    return saveFile(path, bytes, MissingFolders::Fail, SymbolicLink::WriteThrough);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    if (const auto error = saveFile(path, bytes))
        throw std::runtime_error("cannot write " + validUtf8(path.native()) + ": " + *error);
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    out = s.str();
    return true;
}

}  // namespace quorvel
