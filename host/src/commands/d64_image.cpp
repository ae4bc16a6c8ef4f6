#include "commands/d64_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
// when it does.
class MemberFolder {
  public:
    ~MemberFolder() {
        for (const auto& m : members) ::unlink(m.file.c_str());
        if (!path.empty()) ::rmdir(path.c_str());
    }
    std::filesystem::path path;
    std::vector<DiskMember> members;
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
    const auto check = [](const std::string& given,
                          const char* what) -> std::optional<std::string> {
        const std::string name = sanitizeDiskName(given);
        const char first = name.front();
        if (first != '-' && first != '$' && first != '@') return std::nullopt;
        return std::string(what) + " may not start with \"" + first + "\": " + quotedText(name);
    };
    if (diskName) {
        if (auto error = check(*diskName, "The disk name")) return error;
    }
    for (const auto& entry : files) {
        if (auto error = check(entry.name, "The file name")) return error;
    }
    return std::nullopt;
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
    std::vector<std::string> args{"-format", diskName + ",01", "d64", pathWord(image)};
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
    std::string pattern = (tools.folder.path() / (base + "-XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr)
        return memberWriteFailed(files.front(), osErrorText(errno));
    folder.path = pattern;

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

    const auto args = c1541Arguments(request.diskName, request.image, folder.members);
    const ProcessResult run = tools.processes.run({request.c1541, args, tools.timeLimit});
    if (!run.started()) {
        result.failure = DiskImageResult::Failure::Start;
        result.systemError = osErrorText(run.spawnError);
        result.startError = run.spawnError;
        return result;
    }
    result.output = validUtf8(run.err) + validUtf8(run.out);
    if (!run.succeeded()) {
        result.failure = DiskImageResult::Failure::C1541;
        if (run.timedOut)
            addNote(result.output, stoppedText(tools.timeLimit));
        else if (result.output.empty())
            result.output = "exit " + exitStatusText(run.exitCode);
        return result;
    }
    struct stat st {};
    if (::stat(request.image.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) != kD64ImageSize) {
        result.failure = DiskImageResult::Failure::C1541;
        addNote(result.output, noImageText(request.image));
        return result;
    }
    result.output.clear();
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
