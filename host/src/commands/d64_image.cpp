#include "commands/d64_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/atomic_file.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

// What is added to c1541's own words when they do not say what went wrong.
std::string stoppedText(std::chrono::milliseconds limit) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit.count()) / 1000);
    return std::string("c1541 did not finish within ") + seconds + " seconds and was stopped.";
}

std::string noImageText(const std::filesystem::path& image) {
    return "no " + std::to_string(kD64ImageSize) +
           "-byte D64 image was made: " + validUtf8(image.native());
}

std::string notOnDiskText(const std::string& name) {
    return quotedText(name) + " is not in the disk's directory: c1541 did not write it.";
}

std::string noHeaderText() {
    return "The disk's header (track 18, sector 0) is not that of a formatted disk: no drive "
           "can read the image.";
}

std::string otherHeaderText(std::string_view name, std::string_view id) {
    return "The disk's header does not hold the name " + quotedText(name) + " and the ID " +
           quotedText(id) + " asked for.";
}

std::string notAsWrittenText(const std::string& name) {
    return quotedText(name) + " does not read back from the disk as it was written.";
}

// The 35-track disk: 21 sectors a track on the outside, 17 on the inside.
constexpr int kTracks = 35;
constexpr int kDirTrack = 18;

int sectorsOn(int track) {
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

bool onDisk(int track, int sector) {
    return track >= 1 && track <= kTracks && sector >= 0 && sector < sectorsOn(track);
}

std::size_t sectorOffset(int track, int sector) {
    std::size_t before = 0;
    for (int t = 1; t < track; ++t) before += static_cast<std::size_t>(sectorsOn(t));
    return (before + static_cast<std::size_t>(sector)) * 256;
}

// The directory as a drive walks it from track 18, sector 1: the closed
// files' entries (32 bytes each) and the sectors it passed through. A chain
// that leaves the track or comes back to a sector ends there.
struct Directory {
    std::vector<std::string_view> entries;
    std::set<std::pair<int, int>> sectors;
};

Directory readDirectory(std::string_view image) {
    Directory dir;
    if (image.size() != kD64ImageSize) return dir;
    for (int s = 1; onDisk(kDirTrack, s) && dir.sectors.insert({kDirTrack, s}).second;) {
        const std::string_view block = image.substr(sectorOffset(kDirTrack, s), 256);
        for (std::size_t e = 0; e < 8; ++e) {
            const std::string_view entry = block.substr(e * 32, 32);
            if (static_cast<unsigned char>(entry[2]) & 0x80) dir.entries.push_back(entry);
        }
        if (block[0] != kDirTrack) break;
        s = static_cast<unsigned char>(block[1]);
    }
    return dir;
}

// A name as the disk holds it, without the padding.
std::string unpadded(std::string_view field) {
    std::string name(field);
    while (!name.empty() && static_cast<unsigned char>(name.back()) == 0xA0) name.pop_back();
    return name;
}

// c1541's words, then ours on a line of their own.
void addNote(std::string& output, const std::string& note) {
    if (!output.empty() && output.back() != '\n') output += '\n';
    output += note;
}

// Creates the file exclusively and writes all of it; the errno of a failure.
int writeNewFile(const std::filesystem::path& path, const Bytes& header, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = 0;
    for (const Bytes* part : {&header, &bytes}) {
        std::size_t done = 0;
        while (error == 0 && done < part->size()) {
            const ssize_t n = ::write(fd, part->data() + done, part->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error = n < 0 ? errno : EIO;
            else
                done += static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(path.c_str());
    return error;
}

// The member files of one call, in a folder nobody else writes to; both go
// when it does. While the call works the folder is locked: the start-up
// cleaner of another instance (one with a cache of its own shares the work
// folder all the same) leaves a locked folder alone.
class MemberFolder {
  public:
    ~MemberFolder() {
        for (const auto& m : members) ::unlink(m.file.c_str());
        if (!path.empty()) ::rmdir(path.c_str());
        if (lock >= 0) ::close(lock);
    }
    // Makes and locks a new folder from `pattern` ("...-XXXXXX"); the errno
    // of a failure.
    int create(const std::string& pattern) {
        for (int tries = 0; tries < 3; ++tries) {
            std::string name = pattern;
            if (::mkdtemp(name.data()) == nullptr) return errno;
            lock = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (lock < 0) {
                const int error = errno;
                ::rmdir(name.c_str());
                return error;
            }
            // a cleaner that took the folder first has removed it when it lets go
            ::flock(lock, LOCK_EX);
            struct stat st {};
            if (::fstat(lock, &st) == 0 && st.st_nlink > 0) {
                path = name;
                return 0;
            }
            ::close(lock);
            lock = -1;
        }
        return ENOENT;
    }
    std::filesystem::path path;
    std::vector<DiskMember> members;
    int lock = -1;
};

// Removes the image at `path` (none when empty) when it goes out of scope.
class RemovedImage {
  public:
    explicit RemovedImage(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemovedImage() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    RemovedImage(const RemovedImage&) = delete;
    RemovedImage& operator=(const RemovedImage&) = delete;

  private:
    std::filesystem::path path_;
};

}  // namespace

std::string sanitizeDiskName(std::string_view name, std::size_t limit) {
    std::string out;
    for (const char ch : name) {
        if (out.size() == limit) break;
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0 || c > 127) continue;
        if (c == '"' || c == ',' || c == '/' || c == ':' || c == '\\') continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch;
    }
    return out.empty() ? "disk" : out;
}

std::optional<std::string> unsafeDiskNames(const std::optional<std::string>& diskName,
                                           std::span<const D64FileEntry> files) {
    const auto check = [](const std::string& given, bool file) -> std::optional<std::string> {
        const std::string name = sanitizeDiskName(given);
        const std::string what = file ? "The file name" : "The disk name";
        for (const char c : name) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return what + " may not hold control characters: " + quotedText(name);
        }
        const char first = name.front();
        if (first == '-' || first == '$' || first == '@' || first == '#')
            return what + " may not start with \"" + first + "\": " + quotedText(name);
        for (const char c : name) {
            if (c == '*' || c == '?' || c == '=')
                return what + " may not hold \"" + c + "\": " + quotedText(name);
        }
        return std::nullopt;
    };
    if (diskName) {
        if (auto error = check(*diskName, false)) return error;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto error = check(files[i].name, true)) return error;
        const std::string name = sanitizeDiskName(files[i].name);
        for (std::size_t j = 0; j < i; ++j) {
            if (sanitizeDiskName(files[j].name) != name) continue;
            return "Two files would have the same name on the disk, " + quotedText(name) + ": " +
                   quotedText(files[j].name) + " and " + quotedText(files[i].name) + ".";
        }
    }
    return std::nullopt;
}

std::vector<std::string> d64DirectoryNames(std::string_view image) {
    std::vector<std::string> names;
    for (const auto entry : readDirectory(image).entries)
        names.push_back(unpadded(entry.substr(5, 16)));
    return names;
}

namespace {

// A name's character as a directory shows it, letters in either of the
// disk's cases taken as one; 0 for a character whose form on the disk the
// tools do not agree on, which then matches any.
char directoryChar(unsigned char c, bool onDisk) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (onDisk && c >= 0xC1 && c <= 0xDA) return static_cast<char>(c - 0xC1 + 'a');
    if (c >= 0x20 && c <= 0x40) return static_cast<char>(c);
    return 0;
}

bool sameDirectoryName(std::string_view onDisk, std::string_view wanted) {
    if (onDisk.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const char d = directoryChar(static_cast<unsigned char>(onDisk[i]), true);
        const char w = directoryChar(static_cast<unsigned char>(wanted[i]), false);
        if (d != 0 && w != 0 && d != w) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> missingFromDirectory(std::string_view image,
                                              const std::vector<std::string>& names) {
    std::vector<std::string> directory = d64DirectoryNames(image);
    std::vector<std::string> missing;
    for (const auto& name : names) {
        const auto found = std::find_if(directory.begin(), directory.end(), [&](const auto& entry) {
            return sameDirectoryName(entry, name);
        });
        if (found == directory.end())
            missing.push_back(name);
        else
            directory.erase(found);  // each entry answers for one file
    }
    return missing;
}

namespace {

// Whether the file of directory entry `entry` reads back as `bytes`: its
// chain of blocks stays on the disk, meets no block twice or one that is
// free in the map or `taken` by another file, and holds exactly these bytes
// in as many blocks as the entry says.
bool readsBack(std::string_view image, std::string_view entry, const std::string& bytes,
               std::set<std::pair<int, int>>& taken) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(image[at]); };
    const std::size_t map = sectorOffset(kDirTrack, 0);
    const auto freeInMap = [&](int t, int s) {
        return ((byte(map + 4 * static_cast<std::size_t>(t) + 1 +
                      static_cast<std::size_t>(s) / 8) >>
                 (s % 8)) &
                1) != 0;
    };
    const auto entryByte = [&](std::size_t i) { return static_cast<unsigned char>(entry[i]); };
    const std::size_t blocksListed = entryByte(30) | (static_cast<std::size_t>(entryByte(31)) << 8);
    int t = entryByte(3), s = entryByte(4);
    // an empty file may have no block at all
    if (bytes.empty() && t == 0 && blocksListed == 0) return true;
    std::string got;
    std::size_t blocks = 0;
    for (;;) {
        if (!onDisk(t, s) || freeInMap(t, s) || !taken.insert({t, s}).second) return false;
        ++blocks;
        const std::size_t at = sectorOffset(t, s);
        const int next = byte(at), link = byte(at + 1);
        if (next == 0) {
            if (link < 1) return false;
            got.append(image.substr(at + 2, static_cast<std::size_t>(link) - 1));
            break;
        }
        got.append(image.substr(at + 2, 254));
        if (got.size() > bytes.size()) return false;
        t = next;
        s = link;
    }
    return got == bytes && blocks == blocksListed;
}

}  // namespace

std::vector<std::string> d64ReadBackProblems(std::string_view image, std::string_view diskName,
                                             std::string_view id,
                                             const std::vector<WrittenFile>& files) {
    std::vector<std::string> problems;
    const std::size_t map = sectorOffset(kDirTrack, 0);
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(image[at]); };
    // the header: the first directory sector's link and the DOS version of a formatted disk
    if (image.size() != kD64ImageSize || byte(map) != kDirTrack || byte(map + 1) != 1 ||
        byte(map + 2) != 'A') {
        problems.push_back(noHeaderText());
        return problems;
    }
    if (!sameDirectoryName(unpadded(image.substr(map + 0x90, 16)), diskName) ||
        image.substr(map + 0xA2, 2) != id)
        problems.push_back(otherHeaderText(diskName, id));
    Directory dir = readDirectory(image);
    std::set<std::pair<int, int>> taken = dir.sectors;
    taken.insert({kDirTrack, 0});
    for (const auto& file : files) {
        const auto found = std::find_if(dir.entries.begin(), dir.entries.end(), [&](auto entry) {
            return sameDirectoryName(unpadded(entry.substr(5, 16)), file.name);
        });
        if (found == dir.entries.end()) {
            problems.push_back(notOnDiskText(file.name));
            continue;
        }
        const std::string_view entry = *found;
        dir.entries.erase(found);  // each entry answers for one file
        if (!readsBack(image, entry, file.bytes, taken))
            problems.push_back(notAsWrittenText(file.name));
    }
    return problems;
}

std::optional<std::filesystem::path> resolveC1541Path(std::string_view vicePath) {
    if (vicePath.empty()) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(vicePath).parent_path();
    if (folder.empty()) return std::nullopt;
    std::filesystem::path candidate = folder / "c1541";
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) return std::nullopt;
    return candidate;
}

std::vector<std::string> c1541Arguments(const std::string& diskName,
                                        const std::filesystem::path& image,
                                        const std::vector<DiskMember>& members) {
    const auto pathWord = [](const std::filesystem::path& path) {
        return path.native().starts_with('/') ? path.native() : "./" + path.native();
    };
    std::vector<std::string> args{"-format", diskName + "," + std::string(kDiskId), "d64",
                                  pathWord(image)};
    for (const auto& m : members) {
        args.emplace_back("-write");
        args.push_back(pathWord(m.file));
        args.push_back(m.name);
    }
    return args;
}

std::string c1541FailureText(const std::string& output) {
    return "c1541 error: " + output;
}

DiskImageResult buildDiskImage(const DiskImageRequest& request, const ToolContext& tools) {
    DiskImageResult result;
    const auto files = request.files;
    const std::string base = request.memberPrefix + std::to_string(request.ms);
    const auto memberWriteFailed = [&](const D64FileEntry& entry, std::string error) {
        result.failure = DiskImageResult::Failure::MemberWrite;
        result.entryName = entry.name;
        result.systemError = std::move(error);
        return result;
    };

    if (auto error = unsafeDiskNames(request.diskName, files)) {
        result.failure = DiskImageResult::Failure::Name;
        result.systemError = std::move(*error);
        return result;
    }
    MemberFolder folder;
    if (auto error = tools.folder.prepare()) return memberWriteFailed(files.front(), *error);
    if (const int error = folder.create((tools.folder.path() / (base + "-XXXXXX")).native()))
        return memberWriteFailed(files.front(), osErrorText(error));
    // a cleaner leaves the image of a build whose folder is locked: the name
    // is taken only now, and a taken image goes before the folder is let go
    int claimError = 0;
    result.image = claimImageName(tools.folder, base, claimError);
    if (result.image.empty()) return memberWriteFailed(files.front(), osErrorText(claimError));
    const RemovedImage removed(request.takeImage ? result.image : std::filesystem::path());

    for (std::size_t i = 0; i < files.size(); ++i) {
        const D64FileEntry& entry = files[i];
        Bytes header;
        if (entry.loadAddress) {
            header = {static_cast<std::uint8_t>(*entry.loadAddress & 0xFF),
                      static_cast<std::uint8_t>(*entry.loadAddress >> 8)};
        }
        const auto file = folder.path / (base + "-" + std::to_string(i) + ".prg");
        if (const int error = writeNewFile(file, header, entry.bytes))
            return memberWriteFailed(entry, osErrorText(error));
        folder.members.push_back({file, sanitizeDiskName(entry.name)});
    }
    for (const auto& m : folder.members) result.fileNames.push_back(m.name);

    const auto args = c1541Arguments(request.diskName, result.image, folder.members);
    const ProcessResult run = tools.processes.run({request.c1541, args, tools.timeLimit});
    if (!run.started()) {
        result.failure = DiskImageResult::Failure::Start;
        result.systemError = osErrorText(run.spawnError);
        result.startError = run.spawnError;
        return result;
    }
    // c1541 tells what it does on standard output and what went wrong on
    // standard error, which reaches us first: its account, then its errors
    result.output = validUtf8(run.out) + validUtf8(run.err);
    if (!run.succeeded()) {
        result.failure = DiskImageResult::Failure::C1541;
        if (run.timedOut)
            addNote(result.output, stoppedText(tools.timeLimit));
        else if (result.output.empty())
            result.output = "exit " + exitStatusText(run.exitCode);
        return result;
    }
    struct stat st {};
    if (::stat(result.image.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) != kD64ImageSize) {
        result.failure = DiskImageResult::Failure::C1541;
        addNote(result.output, noImageText(result.image));
        return result;
    }
    // c1541 ends well also when a name made it open something other than a
    // file, or read the disk's name as a pattern and left the disk unformatted:
    // the image is read back as a drive would before it counts as made
    std::string image;
    std::vector<WrittenFile> written;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const D64FileEntry& entry = files[i];
        std::string bytes;
        if (entry.loadAddress) {
            bytes.push_back(static_cast<char>(*entry.loadAddress & 0xFF));
            bytes.push_back(static_cast<char>(*entry.loadAddress >> 8));
        }
        bytes.append(entry.bytes.begin(), entry.bytes.end());
        written.push_back({result.fileNames[i], std::move(bytes)});
    }
    const auto problems = readWholeFile(result.image, image)
                              ? d64ReadBackProblems(image, request.diskName, kDiskId, written)
                              : std::vector<std::string>{noImageText(result.image)};
    if (!problems.empty()) {
        result.failure = DiskImageResult::Failure::C1541;
        for (const auto& problem : problems) addNote(result.output, problem);
        return result;
    }
    result.output.clear();
    if (request.takeImage) result.imageBytes = std::move(image);
    return result;
}

std::filesystem::path claimImageName(const WorkFolder& folder, const std::string& stem,
                                     int& error) {
    constexpr int kTries = 100;
    for (int n = 1; n <= kTries; ++n) {
        const auto path = folder.path() / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".d64");
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    return {};
}

}  // namespace quorvel
