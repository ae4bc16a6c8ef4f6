/*
 * Hand-built map, Koala and SID files are fed to the readers, and the tests compare the statement
 * or the exact message that comes back. Each reader returns a variant holding either the loaded
 * statement or a string, so a test normally checks which one it holds before taking it out. The
 * builder functions give a well-formed file by default, and their parameters bend one property at
 * a time for the rejection suites, which share one case type. The last group goes through the
 * parser with files held in memory, to cover path joining, constants and size limits. One test
 * also compares a fixture with an external player and is skipped where that player is not
 * installed.
 */
#include "data_files.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace orvane::test {
namespace data_files_test {

// Hand-made files, built byte by byte as the formats define them.
Bytes nqmp(std::uint8_t version, std::uint8_t flags, std::uint16_t w, std::uint16_t h,
           long extra = 0) {
    // The header is 13 bytes, with width and height low byte first. The three colour bytes carry
    // junk in their high four bits, so the expected 6, 2 and 14 come out only if the reader keeps
    // the low four bits of 0x16, 0x22 and 0xFE.
    Bytes b = {'N',
               'Q',
               'M',
               'P',
               version,
               flags,
               static_cast<std::uint8_t>(w & 0xFF),
               static_cast<std::uint8_t>(w >> 8),
               static_cast<std::uint8_t>(h & 0xFF),
               static_cast<std::uint8_t>(h >> 8),
               0x16,
               0x22,
               0xFE};
    // Widening before the multiplication keeps large dimensions out of int arithmetic. Bit 0 of
    // the flags doubles the count, as a colour byte then follows for each cell: 40x25 gives 2000
    // bytes after the header, 2013 in all.
    const long cells = long{w} * h * ((flags & 1) ? 2 : 1);
    // A negative extra cuts the file short, and a total of zero or less leaves the bare header.
    // The values repeat every seven bytes, so a section read from a wrong offset usually shows.
    for (long i = 0; i < cells + extra; ++i) b.push_back(static_cast<std::uint8_t>(0xA0 + (i % 7)));
    return b;
}

// The settings text goes unchanged between the braces of the manifest, so it must be a valid list
// of JSON members or empty.
Bytes me_map(std::string_view settings, std::size_t payload = 2000) {
    Bytes b;
    // The first 1000 bytes are character codes counting up modulo 256. The rest are colours with
    // the high four bits set, such as 0xF8 at position 1000, so that a missing reduction is
    // noticed.
    for (std::size_t i = 0; i < payload; ++i)
        b.push_back(static_cast<std::uint8_t>(i < 1000 ? i % 256 : 0xF0 | (i % 16)));
    // The stated base length follows the payload, so a shortened file still agrees with its own
    // manifest and is wrong only in having too few bytes.
    const std::string manifest = std::string("{\"version\":1,\"kind\":\"me-map\",\"baseLength\":") +
                                 std::to_string(payload) + ",\"settings\":{" +
                                 std::string(settings) + "},\"extras\":[]}";
    b.insert(b.end(), manifest.begin(), manifest.end());
    // The trailer is the manifest length, low byte first, and then an eight-character mark. The
    // length covers the manifest alone, which lets a reader work back from the end of the file to
    // its start.
    const auto n = static_cast<std::uint32_t>(manifest.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    for (char c : std::string_view("ZK-BIN1!")) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

Bytes koala(std::size_t size, std::uint16_t load = 0x6000) {
    Bytes b;
    // Only the 10003-byte form starts with a load address, so the load argument has no effect at
    // other sizes. The filler depends on the position in the whole file: the first bitmap byte is
    // 0xF0 without an address and 0xF2 with one.
    if (size == 10003) {
        b.push_back(static_cast<std::uint8_t>(load & 0xFF));
        b.push_back(static_cast<std::uint8_t>(load >> 8));
    }
    while (b.size() < size) b.push_back(static_cast<std::uint8_t>(0xF0 | (b.size() % 16)));
    return b;
}

// The data follows the header directly, while the offset is merely a number written into it. The
// two can therefore disagree, which the offset cases rely on.
Bytes sid(std::string_view magic, std::uint16_t offset, std::uint16_t load, Bytes data,
          std::size_t header = 0x7C) {
    Bytes b(header, 0);
    // The magic is written without checking the header size, so the header must have at least four
    // bytes.
    for (std::size_t i = 0; i < 4 && i < magic.size(); ++i)
        b[i] = static_cast<std::uint8_t>(magic[i]);
    // SID header fields are stored high byte first. A field that does not fit whole is dropped:
    // with a 13-byte header the one at 12 would need byte 13, so nothing of it is written.
    const auto put = [&](std::size_t at, std::uint16_t v) {
        if (at + 1 < b.size())
            b[at] = static_cast<std::uint8_t>(v >> 8),
            b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
    };
    // The fields are the version, data offset, load address, init address and play address, in
    // that order. The bytes not set here stay zero.
    put(4, 2);
    put(6, offset);
    put(8, load);
    put(10, 0x1003);
    put(12, 0x1006);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(MapFiles, NqmpWithColours) {
    const auto r = read_map("m.bin", nqmp(1, 1, 40, 25));
    // The message after the assertion is evaluated only when it fails, which is when the variant
    // holds the string. Taking the string out on success would throw.
    ASSERT_TRUE(std::holds_alternative<st::MapLoad>(r)) << std::get<std::string>(r);
    const auto& m = std::get<st::MapLoad>(r);
    EXPECT_EQ(m.width, 40);
    EXPECT_EQ(m.height, 25);
    EXPECT_EQ(m.flags, 1);
    EXPECT_EQ(m.bg, (BgColors{6, 2, 14}));
    ASSERT_EQ(m.chars.size(), 1000u);
    ASSERT_TRUE(m.colors);
    EXPECT_EQ(m.colors->size(), 1000u);
    EXPECT_EQ(m.colors->front(), 0xA0 + (1000 % 7));  // colours pass as stored, not reduced
}

// Bit 0 is clear, so the file ends after its six codes and no colours are returned. Bit 1 must
// still pass through in the flags.
TEST(MapFiles, NqmpWithoutColours) {
    const auto r = read_map("m.bin", nqmp(1, 2, 3, 2));
    ASSERT_TRUE(std::holds_alternative<st::MapLoad>(r));
    const auto& m = std::get<st::MapLoad>(r);
    EXPECT_EQ(m.flags, 2);
    EXPECT_EQ(m.chars, (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_FALSE(m.colors);
}

TEST(MapFiles, MapEditorExport) {
    auto r = read_map("me.bin",
                      me_map("\"multicolor\":false,\"bgColor\":6,\"mc1Color\":2,\"mc2Color\":14"));
    ASSERT_TRUE(std::holds_alternative<st::MapLoad>(r)) << std::get<std::string>(r);
    auto m = std::get<st::MapLoad>(r);
    // The export holds colours, which gives bit 0, and multicolor adds bit 1. The flags are thus 1
    // here and 3 for the second file below.
    EXPECT_EQ(m.flags, 1);
    EXPECT_EQ(m.bg, (BgColors{6, 2, 14}));
    EXPECT_EQ(m.chars[999], 999 % 256);
    ASSERT_TRUE(m.colors);
    EXPECT_EQ((*m.colors)[0], 1000 % 16);  // the stored 0xF8 reduced to its low four bits
    EXPECT_EQ((*m.colors)[5], 1005 % 16);

    // Odd settings do not reject the file: 300 gives 0 and not 300 % 16 = 12, 18 is reduced to 2,
    // and the absent mc2Color gives 0.
    r = read_map("me.bin", me_map("\"multicolor\":true,\"bgColor\":300,\"mc1Color\":18"));
    m = std::get<st::MapLoad>(r);
    EXPECT_EQ(m.flags, 3);
    EXPECT_EQ(m.bg, (BgColors{0, 2, 0}));
}

// A map saved with its own character set: 1000 codes, then the sections in the given
// order (charset 2048 bytes of 0x11, character colours 256 of 0x22, colours 1000 of
// 0x35), then the manifest that lists them.
Bytes me_map_with_charset(const std::vector<std::pair<std::string, std::size_t>>& order) {
    Bytes b(1000, 0x41);
    std::string extras;
    // Section offsets count from the end of the 1000 base codes, not from the start of the file,
    // so the first section listed has offset 0.
    std::size_t offset = 0;
    for (const auto& [id, length] : order) {
        // Each kind of section has its own fill, so colours taken from the wrong section would
        // come out as 1 or 2 instead of 5.
        const std::uint8_t fill = id == "charset" ? 0x11 : id == "charColors" ? 0x22 : 0x35;
        b.insert(b.end(), length, fill);
        if (!extras.empty()) extras += ',';
        extras += "{\"id\":\"" + id + "\",\"offset\":" + std::to_string(offset) +
                  ",\"length\":" + std::to_string(length) + "}";
        offset += length;
    }
    const std::string manifest =
        "{\"version\":1,\"kind\":\"me-map\",\"baseLength\":1000,\"settings\":{\"multicolor\":false,"
        "\"bgColor\":6,\"mc1Color\":2,\"mc2Color\":14,\"charSource\":\"custom\"},\"extras\":[" +
        extras + "]}";
    b.insert(b.end(), manifest.begin(), manifest.end());
    const auto n = static_cast<std::uint32_t>(manifest.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    for (char c : std::string_view("ZK-BIN1!")) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

TEST(MapFiles, MapEditorExportWithItsCharsetInEitherOrder) {
    // The colours must be found through the manifest, since their offset is 2304, 0 or 2048 in
    // these three orders. The last one also leaves out the character colours.
    const std::vector<std::vector<std::pair<std::string, std::size_t>>> orders = {
        {{"charset", 2048}, {"charColors", 256}, {"color", 1000}},  // as the editor writes it
        {{"color", 1000}, {"charset", 2048}, {"charColors", 256}},  // as earlier versions wrote it
        {{"charset", 2048}, {"color", 1000}},
    };
    for (const auto& order : orders) {
        const auto r = read_map("map.bin", me_map_with_charset(order));
        ASSERT_TRUE(std::holds_alternative<st::MapLoad>(r)) << std::get<std::string>(r);
        const auto& m = std::get<st::MapLoad>(r);
        EXPECT_EQ(m.chars, Bytes(1000, 0x41));
        ASSERT_TRUE(m.colors);
        // The stored 0x35 is reduced to its low four bits, as in an export without a character
        // set.
        EXPECT_EQ(*m.colors, Bytes(1000, 0x05)) << order.front().first << " first";
        EXPECT_EQ(m.bg, (BgColors{6, 2, 14}));
    }
}

// One rejected file and the complete message it must produce. The map, Koala and SID suites all
// use this type.
struct BadFile {
    const char* name;
    Bytes file;
    std::string message;
};
// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as BadFile. Without it a failure would print the raw bytes of the case.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class BadMaps : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadMaps, AreRejectedWithTheirMessage) {
    // The messages quote this name, so changing it means changing the expected text of the cases
    // too.
    const auto r = read_map("m.bin", GetParam().file);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), GetParam().message);
}
// The sizes sit next to the limits: 12 bytes is one short of an NQMP header, and 2012 and 2014
// surround the right 2013. HugeHeight takes away all its 32768 cells, leaving 13 bytes, and still
// expects the complaint about dimensions, so these must be checked before the file size.
INSTANTIATE_TEST_SUITE_P(
    MapFiles, BadMaps,
    ::testing::Values(
        BadFile{"TooShort", Bytes(12, 'N'),
                "map load: 'm.bin' is neither NQMP nor a Quorvel map binary"},
        BadFile{"ShortNotNqmp", Bytes(1999, 'x'),
                "map load: 'm.bin' is neither NQMP nor a Quorvel map binary"},
        BadFile{"LargeWithoutManifest", Bytes(2500, 'x'),
                "map load: 'm.bin' is neither NQMP nor a Quorvel map binary"},
        BadFile{"WrongMagic",
                [] {
                    // Only the fourth letter is spoiled. The other bytes form a valid 2x2 file, so
                    // the magic alone must cause the rejection.
                    Bytes b = nqmp(1, 0, 2, 2);
                    b[3] = 'X';
                    return b;
                }(),
                "map load: 'm.bin' is neither NQMP nor a Quorvel map binary"},
        BadFile{"EditorExportTooShort", me_map("", 1900),
                "map load: 'm.bin' is neither NQMP nor a Quorvel map binary"},
        BadFile{"WrongVersion", nqmp(2, 1, 4, 4),
                "map load: 'm.bin' uses unsupported NQMP version 2"},
        BadFile{"WrongFlags", nqmp(1, 4, 4, 4), "map load: 'm.bin' contains unsupported flags $04"},
        BadFile{"ZeroWidth", nqmp(1, 0, 0, 4),
                "map load: 'm.bin' dimensions must be 1-255 (got 0x4)"},
        BadFile{"WideMap", nqmp(1, 0, 256, 1),
                "map load: 'm.bin' dimensions must be 1-255 (got 256x1)"},
        BadFile{"HugeHeight", nqmp(1, 0, 1, 0x8000, -0x8000),
                "map load: 'm.bin' dimensions must be 1-255 (got 1x32768)"},
        BadFile{"OneByteShort", nqmp(1, 1, 40, 25, -1),
                "map load: 'm.bin' has 2012 bytes, expected 2013 for 40x25 with colors"},
        BadFile{"OneByteLong", nqmp(1, 1, 40, 25, 1),
                "map load: 'm.bin' has 2014 bytes, expected 2013 for 40x25 with colors"},
        BadFile{"LongWithoutColours", nqmp(1, 0, 2, 2, 3),
                "map load: 'm.bin' has 20 bytes, expected 17 for 2x2"}),
    test::case_name<BadFile>);

TEST(KoalaFiles, RawAndWithLoadAddress) {
    for (std::size_t size : {10001u, 10003u}) {
        const auto r = read_koala("k.koa", koala(size));
        ASSERT_TRUE(std::holds_alternative<st::KoalaLoad>(r)) << std::get<std::string>(r);
        const auto& k = std::get<st::KoalaLoad>(r);
        // All sections move by two bytes when a load address is present, and the expected values
        // below move with them.
        const std::size_t start = size == 10003 ? 2 : 0;
        EXPECT_EQ(k.bitmap.size(), 8000u);
        EXPECT_EQ(k.screen.size(), 1000u);
        EXPECT_EQ(k.colors.size(), 1000u);
        // The bitmap starts at 0, the screen at 8000, the colours at 9000 and the background at
        // 10000. Bitmap and screen bytes are kept whole, while colours and background lose their
        // high four bits: in the raw file colour 1 is 9001 % 16 = 9.
        EXPECT_EQ(k.bitmap[0], 0xF0 | (start % 16));
        EXPECT_EQ(k.screen[0], 0xF0 | ((start + 8000) % 16));
        EXPECT_EQ(k.colors[1], (start + 9001) % 16);
        EXPECT_EQ(k.background, (start + 10000) % 16);
    }
}

class BadKoala : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadKoala, AreRejectedWithTheirMessage) {
    const auto r = read_koala("k.koa", GetParam().file);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), GetParam().message);
}
// The sizes 10000 and 10002 lie just beside the accepted ones, so nothing is padded or cut to fit.
// The address 0x00A checks that the message always shows four hex digits.
INSTANTIATE_TEST_SUITE_P(
    KoalaFiles, BadKoala,
    ::testing::Values(
        BadFile{"WrongLoadAddress", koala(10003, 0x4000),
                "koala load: 'k.koa' has load address $4000, expected $6000"},
        BadFile{"LoadAddressDigits", koala(10003, 0x00A),
                "koala load: 'k.koa' has load address $000A, expected $6000"},
        BadFile{"Truncated", koala(10000),
                "koala load: 'k.koa' has 10000 bytes, expected 10001 (raw) or 10003 (with load "
                "address)"},
        BadFile{
            "Empty", Bytes{},
            "koala load: 'k.koa' has 0 bytes, expected 10001 (raw) or 10003 (with load address)"},
        BadFile{"Oversized", koala(10002),
                "koala load: 'k.koa' has 10002 bytes, expected 10001 (raw) or 10003 (with load "
                "address)"}),
    test::case_name<BadFile>);

TEST(SidFiles, LoadAddressFromHeaderOrData) {
    // A load address of 0 in the header means that the data begins with it, low byte first. The
    // bytes 00 10 give $1000 and are removed, leaving two bytes of tune.
    auto r = read_sid("t.sid", sid("PSID", 0x7C, 0, {0x00, 0x10, 0xA9, 0x60}), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<st::LoadSid>(r)) << std::get<std::string>(r);
    EXPECT_EQ(std::get<st::LoadSid>(r), (st::LoadSid{0x1000, 0x1003, 0x1006, {0xA9, 0x60}}));

    // With an address in the header, the data is all tune and must stay untouched.
    r = read_sid("t.sid", sid("RSID", 0x7C, 0x2000, {0xA9, 0x60}), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<st::LoadSid>(r));
    EXPECT_EQ(std::get<st::LoadSid>(r), (st::LoadSid{0x2000, 0x1003, 0x1006, {0xA9, 0x60}}));

    // An address from the caller replaces the one in the file, but the two leading bytes must
    // still be removed. The init and play addresses do not move with it.
    r = read_sid("t.sid", sid("PSID", 0x7C, 0, {0x00, 0x10, 0xA9, 0x60}), 0x3000);
    EXPECT_EQ(std::get<st::LoadSid>(r), (st::LoadSid{0x3000, 0x1003, 0x1006, {0xA9, 0x60}}));
}

class BadSid : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadSid, AreRejectedWithTheirMessage) {
    const auto r = read_sid("t.sid", GetParam().file, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), GetParam().message);
}
// An offset equal to the file size is refused as well, as no data would be left. The two truncated
// cases have a zero load address and a single data byte, too few for the address that should be
// there.
INSTANTIATE_TEST_SUITE_P(
    SidFiles, BadSid,
    ::testing::Values(BadFile{"WrongMagic", sid("MSID", 0x7C, 0x1000, {1}),
                              "load sid: 't.sid' is not a valid PSID/RSID file"},
                      BadFile{"HeaderTooShort", sid("PSID", 0x7C, 0x1000, {}, 13),
                              "load sid: 't.sid' is not a valid PSID/RSID file"},
                      BadFile{"OffsetBeyondEnd", sid("PSID", 0x200, 0x1000, {1, 2}),
                              "load sid: 't.sid' data offset beyond file end"},
                      BadFile{"OffsetAtEnd", sid("PSID", 0x7C, 0x1000, {}),
                              "load sid: 't.sid' data offset beyond file end"},
                      BadFile{"LowerCaseMagic", sid("rsid", 0x7C, 0x1000, {1}),
                              "load sid: 't.sid' is not a valid PSID/RSID file"},
                      BadFile{"RsidOneLoadAddressByte", sid("RSID", 0x7C, 0, {0x10}),
                              "load sid: 't.sid' truncated data section"},
                      BadFile{"NoLoadAddressBytes", sid("PSID", 0x7C, 0, {0x00}),
                              "load sid: 't.sid' truncated data section"}),
    test::case_name<BadFile>);

TEST(SidFiles, FixtureAgreesWithSidplayfp) {
    const std::string path = std::string(ORVANE_FIXTURES) + "/tune.sid";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    // The empty braces make a default iterator, which marks the end of the stream, so the whole
    // file is read.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    const auto r = read_sid("tune.sid", bytes, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<st::LoadSid>(r));
    const auto& tune = std::get<st::LoadSid>(r);
    // The check comes after the fixture has been read, so a missing or rejected file fails even on
    // machines without the player.
    if (std::system("command -v sidplayfp >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "sidplayfp is not installed (scripts/install-deps installs it)";
    }
    // The process number keeps test runs that go on at the same time from writing to the same
    // file.
    const std::string wav =
        ::testing::TempDir() + "orvane-tune-" + std::to_string(::getpid()) + ".wav";
    // Output goes to a WAV file instead of a sound device, and error output is joined in because
    // popen reads only standard output.
    const std::string cmd = "sidplayfp -v -t1 -w" + wav + " '" + path + "' 2>&1";
    std::string out;
    // If the player cannot be started, the text stays empty. Each lookup below then gives -1,
    // which matches no address, and the test fails.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        ::pclose(p);
    }
    std::remove(wav.c_str());
    // The banner shows "INIT = $1000", "LOAD   = $1000-$1006" and "PLAY = $1006".
    const auto field = [&](const std::string& key, std::size_t skip = 0) -> int {
        // The value is the four hex digits after the first dollar sign that follows the key.
        // Skipping one sign reaches the end of a range: in "$1000-$1006" it gives $1006.
        std::size_t at = out.find(key);
        if (at == std::string::npos) return -1;
        at = out.find('$', at);
        if (at == std::string::npos) return -1;
        for (std::size_t i = 0; i < skip; ++i) at = out.find('$', at + 1);
        return std::stoi(out.substr(at + 1, 4), nullptr, 16);
    };
    EXPECT_EQ(field("INIT ="), tune.init_addr) << out;
    EXPECT_EQ(field("LOAD "), tune.load_addr) << out;
    // The player shows the last address used, not the one after it, hence the minus one: seven
    // bytes at $1000 end at $1006.
    EXPECT_EQ(field("LOAD ", 1), tune.load_addr + static_cast<int>(tune.data.size()) - 1) << out;
    EXPECT_EQ(field("PLAY ="), tune.play_addr) << out;
}

// The statements that read these files: path joining, messages and constants.
TEST(DataFileStatements, ReadBesideTheSource) {
    // Files are stored under their joined paths, while the source names them relative to the
    // directory of game/main.nq.
    MemoryFileAccess files;
    files.add("game/gfx/level.bin", nqmp(1, 0, 2, 1));
    files.add("game/pic.koa", koala(10001));
    files.add("game/tune.sid", sid("PSID", 0x7C, 0, {0x00, 0x10, 0xEA}));
    files.add("game/raw.bin", {1, 2, 3});
    const auto r = parse(
        "map load \"gfx/level.bin\"\nkoala load \"pic.koa\"\nload sid \"tune.sid\", $2000\n"
        "sys sid_init\nsys sid_play\nincbin \"raw.bin\", $4000\nincbin \"raw.bin\", x\nvar x\n",
        &files, false, "game/main.nq");
    ASSERT_EQ(r.stmts.size(), 8u) << debug_string(r.stmts);
    EXPECT_TRUE(r.stmts[0].is<st::MapLoad>());
    EXPECT_TRUE(r.stmts[1].is<st::KoalaLoad>());
    // The address in the statement wins over the $1000 stored in the file, whose two bytes are
    // still removed, so only 0xEA remains.
    EXPECT_EQ(r.stmts[2], (Stmt{st::LoadSid{0x2000, 0x1003, 0x1006, {0xEA}}}));
    // Loading the SID defines sid_init and sid_play as constants, so the sys statements already
    // hold plain numbers.
    EXPECT_EQ(r.stmts[3], (Stmt{st::Sys{0x1003, std::nullopt}}));
    EXPECT_EQ(r.stmts[4], (Stmt{st::Sys{0x1006, std::nullopt}}));
    // The statement keeps the name as written in the source, not the joined path.
    EXPECT_EQ(r.stmts[5], (Stmt{st::Incbin{"raw.bin", {1, 2, 3}, 0x4000}}));
    // The variable x is no constant, so the address is reported and left empty. The statement
    // itself stays, which keeps the count at eight.
    EXPECT_EQ(r.stmts[6], (Stmt{st::Incbin{"raw.bin", {1, 2, 3}, std::nullopt}}));
    EXPECT_EQ(r.messages, std::vector<std::string>{"incbin: address must be a 16-bit constant"});
    EXPECT_EQ(r.lines, (std::vector<Line>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A file longer than the C64's memory is refused before it is read whole.
TEST(DataFileStatements, FilesThatCannotFitAreNotRead) {
    MemoryFileAccess files;
    // One file is a byte over the limit and the next fills 65536 bytes exactly, which is still
    // allowed.
    files.add("big.bin", Bytes(0x10001, 0));
    files.add("full.bin", Bytes(0x10000, 0));
    // A SID file may also carry its header and load address: 124 + 2 + 65536 = 65662 bytes. This
    // one has one more.
    files.add("big.sid", Bytes(0x7C + 2 + 0x10001, 0));
    const auto r = parse("incbin \"big.bin\"\nincbin \"full.bin\"\nload sid \"big.sid\"\n", &files,
                         false, "main.nq");
    // Only the incbin of full.bin remains, as a file that cannot be read leaves no statement.
    ASSERT_EQ(r.stmts.size(), 1u);
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "incbin: cannot read 'big.bin': file is larger than 65536 bytes",
                              "load sid: cannot read 'big.sid': file is larger than 65662 bytes"}));
}

TEST(DataFileStatements, MissingFilesQuoteTheJoinedPath) {
    const auto r = parse(
        "map load \"m.bin\"\nkoala load \"k.koa\"\nload sid \"t.sid\"\nincbin \"b.bin\"\nx = "
        "sid_init\n",
        nullptr, false, "dir/main.nq");
    // The assignment is the one statement left. As the SID was not loaded, sid_init was never
    // defined and is reported like an undeclared variable.
    EXPECT_TRUE(r.stmts.size() == 1);
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{
                  "map load: cannot read 'dir/m.bin': No such file or directory",
                  "koala load: cannot read 'dir/k.koa': No such file or directory",
                  "load sid: cannot read 'dir/t.sid': No such file or directory",
                  "incbin: cannot read 'dir/b.bin': No such file or directory",
                  "line 5: variable 'x' is not declared (use 'var x' first)",
                  "line 5: variable 'sid_init' is not declared (use 'var sid_init' first)"}));
}

}  // namespace data_files_test
}  // namespace orvane::test
