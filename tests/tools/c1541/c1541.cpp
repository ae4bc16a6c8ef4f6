// The emulator's disk tool as the tests need it: a D64 writer for the one
// command line the host runs,
//   c1541 -format NAME,ID d64 IMAGE [-write FILE NAME]...
// It formats a fresh 35-track image and writes each file as a closed PRG, in
// order. As the real tool, it writes no file for a name starting with "#"
// (the drive opens a buffer for it) and still ends well, and refuses a name
// holding "*" or "?". A disk name holding "=" is read by the format command as
// a copy's pattern and still ends well: with nothing before the "=" the
// header and the block map are never written (track 18, sector 0 stays
// zeros) and each file gets its directory entry but no blocks (it starts at
// track 0, sector 0); otherwise the disk loses its ID. Any other command line, a name that is too
// long or already on the disk, a full directory, a full disk or an unreadable file ends it with a
// message on standard error and a non-zero status; the image then holds what
// was written before, as the real tool leaves it. The image is written through
// a temporary file beside it and a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kTracks = 35;
constexpr int kDirTrack = 18;
constexpr int kInterleave = 10;
constexpr std::size_t kImageSize = 174'848;
constexpr std::size_t kMaxName = 16;
constexpr std::uint8_t kPad = 0xA0;
constexpr std::uint8_t kClosedPrg = 0x82;
// the directory's sectors on its track, in the order they are taken
constexpr std::array<int, 18> kDirSectors = {1,  4,  7,  10, 13, 16, 2,  5,  8,
                                             11, 14, 17, 3,  6,  9,  12, 15, 18};
constexpr std::size_t kDirEntries = kDirSectors.size() * 8;

int sectorsOn(int track) {
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

std::size_t offsetOf(int track, int sector) {
    std::size_t before = 0;
    for (int t = 1; t < track; ++t) before += static_cast<std::size_t>(sectorsOn(t));
    return (before + static_cast<std::size_t>(sector)) * 256;
}

// ASCII as the disk shows it: lower case becomes the PETSCII capitals,
// capitals the shifted letters.
std::string petscii(std::string_view ascii) {
    std::string out;
    for (const char ch : ascii) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c - 0x20);
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c + 0x80);
        else
            out += ch;
    }
    return out;
}

class Disk {
  public:
    Disk(std::string_view name, std::string_view id) : image_(kImageSize, 0) {
        const auto copy = name.find('=');
        unformatted_ = copy == 0;
        if (copy != std::string_view::npos) id = "";
        used_[kDirTrack][0] = used_[kDirTrack][1] = true;
        std::uint8_t* bam = sector(kDirTrack, 0);
        bam[0] = kDirTrack;
        bam[1] = 1;
        bam[2] = 'A';
        std::memset(bam + 0x90, kPad, 0x1B);
        const std::string petName = petscii(name);
        std::memcpy(bam + 0x90, petName.data(), petName.size());
        const std::string petId = petscii(id);
        std::memcpy(bam + 0xA2, petId.data(), petId.size());
        bam[0xA5] = '2';
        bam[0xA6] = 'A';
        sector(kDirTrack, 1)[1] = 0xFF;
    }

    // "" when the file is on the disk, else why not.
    std::string add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < entries_; ++i) {
            if (std::memcmp(entry(i) + 5, paddedName(name).data(), kMaxName) == 0)
                return "a file of that name is already on the disk";
        }
        if (entries_ == kDirEntries) return "the directory is full (144 files)";
        const std::size_t blocks = bytes.empty() ? 1 : (bytes.size() + 253) / 254;
        if (blocks > freeBlocks()) {
            return "disk full: " + std::to_string(blocks) + " blocks needed, " +
                   std::to_string(freeBlocks()) + " free";
        }
        if (entries_ % 8 == 0 && entries_ > 0) {
            const int previous = kDirSectors[entries_ / 8 - 1], next = kDirSectors[entries_ / 8];
            used_[kDirTrack][next] = true;
            sector(kDirTrack, previous)[0] = kDirTrack;
            sector(kDirTrack, previous)[1] = static_cast<std::uint8_t>(next);
            sector(kDirTrack, next)[1] = 0xFF;
        }
        if (unformatted_) {
            std::uint8_t* e = entry(entries_++);
            e[2] = kClosedPrg;
            std::memcpy(e + 5, paddedName(name).data(), kMaxName);
            e[30] = static_cast<std::uint8_t>(blocks & 0xFF);
            e[31] = static_cast<std::uint8_t>(blocks >> 8);
            return "";
        }
        std::vector<std::pair<int, int>> chain;
        for (std::size_t i = 0; i < blocks; ++i) chain.push_back(nextFree());
        for (std::size_t i = 0; i < blocks; ++i) {
            std::uint8_t* data = sector(chain[i].first, chain[i].second);
            const std::size_t from = i * 254,
                              count = std::min<std::size_t>(254, bytes.size() - from);
            if (i + 1 < blocks) {
                data[0] = static_cast<std::uint8_t>(chain[i + 1].first);
                data[1] = static_cast<std::uint8_t>(chain[i + 1].second);
            } else {
                data[0] = 0;
                data[1] = static_cast<std::uint8_t>(count + 1);
            }
            if (count > 0) std::memcpy(data + 2, bytes.data() + from, count);
        }
        std::uint8_t* e = entry(entries_++);
        e[2] = kClosedPrg;
        e[3] = static_cast<std::uint8_t>(chain[0].first);
        e[4] = static_cast<std::uint8_t>(chain[0].second);
        std::memcpy(e + 5, paddedName(name).data(), kMaxName);
        e[30] = static_cast<std::uint8_t>(blocks & 0xFF);
        e[31] = static_cast<std::uint8_t>(blocks >> 8);
        return "";
    }

    // The image with the block availability map brought up to date.
    const std::vector<std::uint8_t>& bytes() {
        std::uint8_t* bam = sector(kDirTrack, 0);
        if (unformatted_) {
            std::memset(bam, 0, 256);
            return image_;
        }
        for (int t = 1; t <= kTracks; ++t) {
            std::uint8_t* row = bam + 4 * t;
            row[0] = row[1] = row[2] = row[3] = 0;
            for (int s = 0; s < sectorsOn(t); ++s) {
                if (used_[t][s]) continue;
                ++row[0];
                row[1 + s / 8] |= static_cast<std::uint8_t>(1 << (s % 8));
            }
        }
        return image_;
    }

  private:
    std::uint8_t* sector(int track, int s) { return image_.data() + offsetOf(track, s); }
    // Directory entry i: eight to a sector, 32 bytes each.
    std::uint8_t* entry(std::size_t i) {
        return sector(kDirTrack, kDirSectors[i / 8]) + 32 * (i % 8);
    }
    static std::string paddedName(const std::string& name) {
        std::string out = petscii(name);
        out.resize(kMaxName, static_cast<char>(kPad));
        return out;
    }
    std::size_t freeBlocks() const {
        std::size_t n = 0;
        for (int t = 1; t <= kTracks; ++t) {
            if (t == kDirTrack) continue;
            for (int s = 0; s < sectorsOn(t); ++s) n += used_[t][s] ? 0 : 1;
        }
        return n;
    }
    // Files fill the tracks next to the directory first, outwards: 17 down
    // to 1, then 19 up to 35; on a track every tenth sector, the gap the
    // drive needs between two blocks it reads.
    std::pair<int, int> nextFree() {
        static constexpr auto order = [] {
            std::array<int, kTracks - 1> o{};
            std::size_t i = 0;
            for (int t = kDirTrack - 1; t >= 1; --t) o[i++] = t;
            for (int t = kDirTrack + 1; t <= kTracks; ++t) o[i++] = t;
            return o;
        }();
        for (; orderIndex_ < order.size(); ++orderIndex_, lastSector_ = -1) {
            const int t = order[orderIndex_], n = sectorsOn(t);
            const int start = lastSector_ < 0 ? 0 : (lastSector_ + kInterleave) % n;
            for (int k = 0; k < n; ++k) {
                const int s = (start + k) % n;
                if (used_[t][s]) continue;
                used_[t][s] = true;
                lastSector_ = s;
                return {t, s};
            }
        }
        return {0, 0};  // not reached: the free blocks were counted first
    }

    std::vector<std::uint8_t> image_;
    bool unformatted_ = false;
    bool used_[kTracks + 1][21] = {};
    std::size_t entries_ = 0;
    std::size_t orderIndex_ = 0;
    int lastSector_ = -1;
};

bool readMember(const char* path, std::vector<std::uint8_t>& out, std::string& why) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // nothing bigger than the disk fits: the rest of an endless file is never read
    std::uint8_t buf[65536];
    while (out.size() <= kImageSize) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

bool writeImage(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = folder + "/.c1541-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        std::fprintf(stderr, "c1541: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const int error = done == bytes.size() ? 0 : errno;
    if (::close(fd) != 0 || error != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "c1541: cannot write %s: %s\n", path.c_str(),
                     std::strerror(error ? error : errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int usage() {
    std::fputs("usage: c1541 -format NAME,ID d64 IMAGE [-write FILE NAME]...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4 || args[0] != "-format" || args[2] != "d64" || (args.size() - 4) % 3 != 0)
        return usage();
    for (std::size_t i = 4; i < args.size(); i += 3) {
        if (args[i] != "-write") return usage();
    }
    const std::string& label = args[1];
    const auto comma = label.find(',');
    if (comma == std::string::npos || label.size() - comma - 1 < 1 ||
        label.size() - comma - 1 > 2 || comma > kMaxName) {
        std::fprintf(stderr, "c1541: bad disk name and ID \"%s\"\n", label.c_str());
        return usage();
    }
    const std::string& image = args[3];
    Disk disk(std::string_view(label).substr(0, comma), std::string_view(label).substr(comma + 1));

    int status = 0;
    for (std::size_t i = 4; i < args.size() && status == 0; i += 3) {
        const std::string &file = args[i + 1], &name = args[i + 2];
        std::vector<std::uint8_t> bytes;
        std::string why;
        // as the drive's DOS reads a name: "#" opens a buffer of the drive,
        // not a file, and nothing is said; "*" and "?" are patterns
        if (name.starts_with('#')) continue;
        if (name.find_first_of("*?") != std::string::npos) {
            std::fprintf(stderr, "cannot open `%s' for writing on image\n", name.c_str());
            status = 1;
            continue;
        }
        if (name.empty() || name.size() > kMaxName) {
            why = "a file name has 1 to 16 characters";
        } else if (readMember(file.c_str(), bytes, why)) {
            why = disk.add(name, bytes);
        } else {
            why = "cannot read " + file + ": " + why;
        }
        if (!why.empty()) {
            std::fprintf(stderr, "c1541: cannot write \"%s\": %s\n", name.c_str(), why.c_str());
            status = 1;
        }
    }
    if (!writeImage(image, disk.bytes())) return 1;
    return status;
}
