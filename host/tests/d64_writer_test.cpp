// The D64 writer that stands in for c1541 in the tests, checked from outside
// with Debian's disk tools: cbmconvert extracts every file byte for byte,
// cc1541 validates the image, lists the same names and block counts, and can
// add a file without harming the ones already there. Fixed cases and a seeded
// random set of disks; the limits of the disk fail with a message.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "bridge_test_support.h"
#include "commands/d64_image.h"
#include "platform/process_runner.h"

namespace quorvel {
namespace d64_writer_test {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

const fs::path kWriter = fs::path(QUORVEL_FAKE_VICE_DIR) / "c1541";

struct DiskFile {
    std::string name;  // as given to the writer: lower-case ASCII
    std::string bytes;
};

ProcessResult run(const fs::path& program, const std::vector<std::string>& args) {
    static const auto runner = makeSystemProcessRunner();
    return runner->run({program, args, std::chrono::seconds(60)});
}

// Writes the files as the host does: each one a file of its own, one run.
ProcessResult writeDisk(const fs::path& folder, const std::string& label,
                        const std::vector<DiskFile>& files) {
    std::vector<std::string> args{"-format", label, "d64", (folder / "disk.d64").string()};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path member = folder / ("member-" + std::to_string(i));
        writeFile(member, files[i].bytes);
        args.insert(args.end(), {"-write", member.string(), files[i].name});
    }
    return run(kWriter, args);
}

// cbmconvert's files of the image, by the names it gave them.
std::map<std::string, std::string> extracted(const fs::path& image, const fs::path& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    const ProcessResult r = run("/bin/sh", {"-c", "cd \"$1\" && exec cbmconvert -N -d \"$2\"", "sh",
                                            into.string(), image.string()});
    EXPECT_TRUE(r.succeeded()) << r.err;
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(into))
        out[e.path().filename().string()] = readFile(e.path());
    return out;
}

// What cc1541 lists of a valid image: "name|id" first, then "blocks name" per
// file, then the blocks free; empty when it finds the image invalid.
std::vector<std::string> listing(const fs::path& image) {
    const ProcessResult r = run("/usr/bin/cc1541", {"-V", image.string()});
    if (!r.succeeded()) return {};
    std::vector<std::string> out;
    static const std::regex header(R"r("(.{16})" (..) 2a)r"), entry(R"r(^(\d+) +"(.*)" +prg *$)r"),
        free(R"r(^(\d+) blocks free)r");
    std::istringstream in(r.out);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, header))
            out.push_back(m[1].str() + "|" + m[2].str());
        else if (std::regex_search(line, m, entry))
            out.push_back(m[1].str() + " " + m[2].str());
        else if (std::regex_search(line, m, free))
            out.push_back(m[1].str() + " free");
    }
    return out;
}

std::size_t blocksOf(const std::string& bytes) {
    return bytes.empty() ? 1 : (bytes.size() + 253) / 254;
}

bool toolsMissing() {
    return !fs::exists("/usr/bin/cc1541") || !fs::exists("/usr/bin/cbmconvert");
}

// Writes the disk, then checks it with both tools, adds one file with cc1541
// and checks that every earlier file is still the same.
void checkDisk(const std::string& diskName, const std::vector<DiskFile>& files) {
    testing::TempDir dir;
    const ProcessResult written = writeDisk(dir.path, diskName + ",01", files);
    ASSERT_TRUE(written.succeeded()) << written.err;
    const fs::path image = dir.path / "disk.d64";
    ASSERT_EQ(fs::file_size(image), kD64ImageSize);

    std::vector<std::string> expected{(diskName + std::string(16 - diskName.size(), ' ')) + "|01"};
    std::size_t used = 0;
    std::map<std::string, std::string> expectedFiles;
    for (const auto& f : files) {
        expected.push_back(std::to_string(blocksOf(f.bytes)) + " " + f.name);
        used += blocksOf(f.bytes);
        expectedFiles[f.name + ".prg"] = f.bytes;
    }
    expected.push_back(std::to_string(664 - used) + " free");
    EXPECT_EQ(listing(image), expected);
    EXPECT_EQ(extracted(image, dir.path / "out"), expectedFiles);

    if (files.size() == 144 || used == 664) return;  // no room for one more
    const std::string extra(std::min<std::size_t>(254 * (664 - used), 500), '\x42');
    writeFile(dir.path / "extra.bin", extra);
    const ProcessResult added =
        run("/usr/bin/cc1541",
            {"-f", "zz-extra-zz", "-w", (dir.path / "extra.bin").string(), image.string()});
    ASSERT_TRUE(added.succeeded()) << added.out << added.err;
    expectedFiles["zz-extra-zz.prg"] = extra;
    EXPECT_EQ(extracted(image, dir.path / "out"), expectedFiles);
    EXPECT_FALSE(listing(image).empty());
}

TEST(D64Writer, FixedDisksReadBackWithOtherTools) {
    if (toolsMissing())
        GTEST_SKIP() << "cc1541 or cbmconvert is not installed (scripts/install-deps)";
    const struct {
        const char* name;
        std::string diskName;
        std::vector<DiskFile> files;
    } cases[] = {
        {"block boundaries and an empty file",
         "my disk",
         {{"empty", ""},
          {"one byte", "\x01"},
          {"a whole block", std::string(254, '\xFF')},
          {"one more", std::string(255, '\x00')},
          {"two blocks", std::string(508, '\xA0')}}},
        {"sixteen characters", "abcdefghijklmnop", {{"abcdefghijklmnop", "\x01\x08"}}},
        // "*" and "?" in a file name are patterns to the drive: the disk name holds them
        {"punctuation", "?? !#$%&'()*+-.", {{"!! !#$%&'()-+-.", "x"}, {"@;<=>", "y"}}},
        {"the whole disk in one file", "full", {{"all", std::string(664 * 254, '\x5A')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        checkDisk(c.diskName, c.files);
    }
}

TEST(D64Writer, FullDirectoryReadsBack) {
    if (toolsMissing())
        GTEST_SKIP() << "cc1541 or cbmconvert is not installed (scripts/install-deps)";
    std::vector<DiskFile> files;
    for (int i = 0; i < 144; ++i)
        files.push_back({"f" + std::to_string(i), std::string(i, char(i))});
    checkDisk("many", files);
}

TEST(D64Writer, RandomDisksReadBack) {
    if (toolsMissing())
        GTEST_SKIP() << "cc1541 or cbmconvert is not installed (scripts/install-deps)";
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 -.+!#$%&()*<=>?@'";
    std::mt19937 rng(0xD64);
    const auto pick = [&rng](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
    };
    for (int disk = 0; disk < 8; ++disk) {
        // a few disks of many small files, the others of a few large ones
        const std::size_t count = disk % 3 == 0 ? pick(100, 143) : pick(1, 20);
        std::size_t left = 664;
        std::vector<DiskFile> files;
        std::set<std::string> names;
        while (files.size() < count && left > 1) {
            std::string name;
            do {
                name.clear();
                for (std::size_t n = pick(1, 16); n > 0; --n)
                    name += alphabet[pick(0, alphabet.size() - 1)];
                // the drive reads these as a pattern or a buffer: no file is written for them
            } while (name.find_first_of("*?") != std::string::npos || name.front() == '#' ||
                     !names.insert(name).second);
            // at most what still fits, leaving one block for every file after it
            const std::size_t room = 254 * (left - (count - files.size() - 1) - 1);
            std::string bytes(pick(0, std::min<std::size_t>(30000, room)), '\0');
            for (auto& b : bytes) b = static_cast<char>(pick(0, 255));
            left -= blocksOf(bytes);
            files.push_back({name, bytes});
        }
        SCOPED_TRACE("disk " + std::to_string(disk) + ": " + std::to_string(files.size()) +
                     " files");
        checkDisk("random " + std::to_string(disk), files);
    }
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // M: a readable member file, D: the image
    const char* message;            // part of what it says on standard error
};

TEST(D64Writer, RefusesWithAMessage) {
    const std::string onePage(254, 'x');
    const Refusal cases[] = {
        {"no arguments", {}, "usage"},
        {"another image type", {"-format", "a,01", "d81", "D"}, "usage"},
        {"no ID", {"-format", "a", "d64", "D"}, "bad disk name"},
        {"a long ID", {"-format", "a,012", "d64", "D"}, "bad disk name"},
        {"a long disk name", {"-format", "abcdefghijklmnopq,01", "d64", "D"}, "bad disk name"},
        {"another command", {"-format", "a,01", "d64", "D", "-read", "M", "x"}, "usage"},
        {"a write without a name", {"-format", "a,01", "d64", "D", "-write", "M"}, "usage"},
        {"an empty name", {"-format", "a,01", "d64", "D", "-write", "M", ""}, "1 to 16"},
        {"a long name",
         {"-format", "a,01", "d64", "D", "-write", "M", "abcdefghijklmnopq"},
         "1 to 16"},
        {"a missing member",
         {"-format", "a,01", "d64", "D", "-write", "/nonexistent/x", "x"},
         "cannot read /nonexistent/x"},
        {"a folder as member",
         {"-format", "a,01", "d64", "D", "-write", "/", "x"},
         "cannot read /"},
        {"a name already on the disk",
         {"-format", "a,01", "d64", "D", "-write", "M", "same", "-write", "M", "same"},
         "already on the disk"},
        {"the 665th block",
         {"-format", "a,01", "d64", "D", "-write", "BIG", "all", "-write", "M", "one"},
         "disk full: 1 blocks needed, 0 free"},
    };
    testing::TempDir dir;
    writeFile(dir.path / "member", onePage);
    writeFile(dir.path / "big", std::string(664 * 254, 'b'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        for (auto& a : args) {
            if (a == "M") a = (dir.path / "member").string();
            if (a == "BIG") a = (dir.path / "big").string();
            if (a == "D") a = (dir.path / "disk.d64").string();
        }
        const ProcessResult r = run(kWriter, args);
        EXPECT_TRUE(r.exitCode && *r.exitCode != 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

    // the 145th file
    std::vector<DiskFile> files;
    for (int i = 0; i < 145; ++i) files.push_back({"f" + std::to_string(i), "x"});
    const ProcessResult r = writeDisk(dir.path, "a,01", files);
    EXPECT_TRUE(r.exitCode && *r.exitCode != 0);
    EXPECT_NE(r.err.find("cannot write \"f144\": the directory is full (144 files)"),
              std::string::npos)
        << r.err;
}

TEST(D64Writer, ReplacesAnImageAndLowerCaseBecomesPetsciiCapitals) {
    testing::TempDir dir;
    writeFile(dir.path / "disk.d64", "an old image");
    ASSERT_TRUE(writeDisk(dir.path, "Demo,01", {{"intro", "ab"}}).succeeded());
    const std::string image = readFile(dir.path / "disk.d64");
    ASSERT_EQ(image.size(), kD64ImageSize);
    const std::size_t bam = 357 * 256, dir1 = bam + 256;
    EXPECT_EQ(image.substr(bam, 4), std::string("\x12\x01\x41\x00", 4));
    EXPECT_EQ(image.substr(bam + 0x90, 0x1B),
              "\xC4"
              "EMO" +
                  std::string(14, '\xA0') +
                  "01\xA0"
                  "2A" +
                  std::string(4, '\xA0'));
    EXPECT_EQ(image.substr(dir1, 21),
              std::string("\x00\xFF\x82\x11\x00INTRO", 10) + std::string(11, '\xA0'));
    // track 17 holds the file's one block: 20 of 21 sectors free
    EXPECT_EQ(image.substr(bam + 4 * 17, 4), std::string("\x14\xFE\xFF\x1F", 4));
}

}  // namespace d64_writer_test
}  // namespace quorvel
