#pragma once
// Disk images built with VICE's c1541: the names as they go onto the disk,
// where c1541 is found, and the one procedure that writes the member files,
// runs c1541 once on them and cleans up. The commands that save a disk, run
// it in VICE or send it to hardware differ only in their names and texts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/records.h"
#include "commands/exomizer.h"

namespace quorvel {

// The size of the 35-track image c1541 writes for "d64".
inline constexpr std::uintmax_t kD64ImageSize = 174'848;
// The ID every disk is formatted with.
inline constexpr std::string_view kDiskId = "01";

// A disk or file name as it goes onto the disk: only the characters 1 to 127
// that are none of " , / : \ are kept, at most `limit` of them, lower-cased;
// an empty result is "disk".
std::string sanitizeDiskName(std::string_view name, std::size_t limit = 16);

// Why these names cannot go onto a disk, as sanitised: a name that starts
// with "-" would reach c1541 as one of its commands; the disk's DOS reads one
// starting with "$" as the directory, "@" as "replace" and "#" as a buffer
// of the drive (c1541 then writes no file and says nothing), and "*", "?" and
// "=" in a file name as a pattern; a control character (a line break, an
// escape) is no part of a name anyone means. A disk name gets the same
// checks: the DOS's format command reads it the same way (a disk named "="
// is left unformatted, one named "level=2" loses its ID). Two files whose
// names come out the same ("ünïcödé" and "ncd") cannot both be on the disk.
// Nothing when every name is fine.
std::optional<std::string> unsafeDiskNames(const std::optional<std::string>& diskName,
                                           std::span<const D64FileEntry> files);

// The names of the closed files in a D64 image's directory, as the disk
// holds them (without the padding). Empty for anything that is no image.
std::vector<std::string> d64DirectoryNames(std::string_view image);

// The sanitised `names` that the image's directory does not hold, in order.
std::vector<std::string> missingFromDirectory(std::string_view image,
                                              const std::vector<std::string>& names);

// A file as it was handed to c1541: its sanitised name and every byte of it,
// load address included.
struct WrittenFile {
    std::string name;
    std::string bytes;
};

// What keeps the image from being read back as written, one line each, in
// the order a drive meets it: a header (track 18, sector 0) that is no
// formatted disk's or holds another name or ID than `diskName` and `id`, a
// file the directory lacks, and a file whose chain of blocks leaves the
// disk, loops, runs through a block the map holds free or another file's, or
// holds other bytes than were written. Empty for a sound image.
std::vector<std::string> d64ReadBackProblems(std::string_view image, std::string_view diskName,
                                             std::string_view id,
                                             const std::vector<WrittenFile>& files);

// c1541 beside the VICE executable, when an entry of that name is there.
std::optional<std::filesystem::path> resolveC1541Path(std::string_view vicePath);

// c1541's command line: format the image, then write each member file. A
// path that does not start with "/" gets "./" in front, so that no path is
// ever read as a command.
struct DiskMember {
    std::filesystem::path file;
    std::string name;  // sanitised
};
std::vector<std::string> c1541Arguments(const std::string& diskName,
                                        const std::filesystem::path& image,
                                        const std::vector<DiskMember>& members);

struct DiskImageRequest {
    std::filesystem::path c1541;
    std::string diskName;  // sanitised
    std::span<const D64FileEntry> files;
    std::string memberPrefix;  // "d64-export-": members "d64-export-{ms}-{i}.prg"
    std::int64_t ms = 0;       // the call's milliseconds since the Unix epoch
    // The image's bytes go into the result and the image itself is removed,
    // both while the build's folder is still locked (see buildDiskImage).
    bool takeImage = false;
};

struct DiskImageResult {
    enum class Failure {
        None,
        Name,         // a name unsafeDiskNames refuses: `systemError`
        MemberWrite,  // `entryName` and `systemError`
        Start,        // c1541 could not be started: `systemError`, `startError`
        C1541,        // c1541 failed, or left no usable image: `output`
    };
    Failure failure = Failure::None;
    std::string entryName;
    std::string systemError;
    int startError = 0;                  // the system's error number of a failed start
    std::string output;                  // standard output, then standard error, as text
    std::vector<std::string> fileNames;  // sanitised, in order
    std::filesystem::path image;         // claimed for the build; empty when none could be
    std::string imageBytes;              // with takeImage, the image that was checked
};

// Writes each entry (its load address first when it has one) to a member
// file of a folder of its own inside the work folder, each created
// exclusively, claims the image's name (claimImageName, "{prefix}{ms}"),
// runs c1541 once within the tools' time limit, and removes the member files
// and their folder on every path. A c1541 that ends well but leaves no
// regular file of kD64ImageSize bytes at the image path, or one that does not
// read back as written (d64ReadBackProblems), has failed. A name that cannot be claimed is a
// MemberWrite failure of the first entry.
// The folder is locked from before the image's name is claimed until after
// the image is read: another instance's start-up cleaner never takes an image
// in between. Without takeImage the image is left as c1541 left it (the
// caller removes it); with it, the image is gone on every path.
DiskImageResult buildDiskImage(const DiskImageRequest& request, const ToolContext& tools);

// "c1541 hiba: " and what c1541 said.
std::string c1541FailureText(const std::string& output);

// Claims a new file in the work folder exclusively for an image: `stem` and
// ".d64", or when that is taken `stem`, "-2" ... and ".d64". Empty when no
// name could be had; `error` is the system's error then.
std::filesystem::path claimImageName(const WorkFolder& folder, const std::string& stem, int& error);

}  // namespace quorvel
