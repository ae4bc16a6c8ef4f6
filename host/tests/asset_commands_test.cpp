// The asset commands on temporary folders with scripted dialogs: SID tunes
// split into header and data (and read back by sidplayfp), the order in which
// stored paths are searched, what each picker, loader and reload answers, and
// hostile files and names that must get a clear answer and never hang.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "bridge_test_support.h"
#include "commands/asset_search.h"
#include "commands/sid_file.h"

namespace quorvel {
namespace asset_commands_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Step = ScriptedDialogs::Step;
using testing::writeFile;
constexpr auto choose = testing::chooseStep;

// ---- SID tunes

struct Psid {
    // The defaults describe a tune whose load address stands in the header. Each case changes just
    // the fields it is about.
    std::string magic = "PSID";
    // 0x7C is 124, the length of the header psidFile builds, so the data begins right behind it
    // unless a case moves the offset.
    std::uint16_t dataOffset = 0x7C;
    // A load address of 0 means that the first two data bytes hold it instead, as the cases that
    // set `load = 0` rely on.
    std::uint16_t load = 0x1000, init = 0x1000, play = 0x1003, songs = 1, start = 1;
    // Each text has 32 bytes in the header: 0x16 to 0x35, 0x36 to 0x55 and 0x56 to 0x75. A longer
    // one would run into what follows.
    std::string name, author, released;
    std::string data;
};

// Header numbers are stored high byte first, so 0x1003 becomes the bytes 0x10 0x03. The load
// address inside the data is the other way round.
std::string word(std::uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// A version 2 header of 124 bytes followed by the data.
std::string psidFile(const Psid& t) {
    // Filled with zeros so that fields not set below read as 0 and a text shorter than its field
    // is ended by a zero byte.
    std::string h(0x7C, '\0');
    h.replace(0, 4, t.magic);
    h.replace(4, 2, word(2));
    h.replace(6, 2, word(t.dataOffset));
    h.replace(8, 2, word(t.load));
    h.replace(0x0A, 2, word(t.init));
    h.replace(0x0C, 2, word(t.play));
    h.replace(0x0E, 2, word(t.songs));
    h.replace(0x10, 2, word(t.start));
    // Replaces exactly as many bytes as the text has, so the header keeps its length and the later
    // offsets stay right.
    h.replace(0x16, t.name.size(), t.name);
    h.replace(0x36, t.author.size(), t.author);
    h.replace(0x56, t.released.size(), t.released);
    return h + t.data;
}

// Brings both outcomes of the parser into JSON: a refusal becomes an object with "error" alone, a
// tune becomes the members the page would get. Cases can then compare either one the same way.
json parsed(std::string_view file) {
    auto r = parseSidBuffer(file);
    if (const auto* error = std::get_if<std::string>(&r)) return {{"error", *error}};
    return sidInfoJson(std::get<SidInfo>(r));
}

// Each case builds a file in memory and parses it. The offsets are chosen around the edges: a file
// of 127 and one of 128 bytes, data that starts at the last byte, at the end and one past it.
TEST(SidFile, HeaderAndDataAreSplitAsTheTuneSays) {
    struct Case {
        const char* name;
        std::string file;
        json expected;  // members compared; "error" alone for a refusal
    };
    // 124 header bytes and 3 more make 127, one short of the 128 that the other cases show to be
    // accepted. The magic is right here, so only the length can be the reason for the refusal.
    const std::string tooShort = psidFile({}) + std::string(3, '\0');
    Psid noMagic;
    noMagic.magic = "MUS!";
    Psid inHeader;
    // The length is given because the literal begins with a zero byte, at which a plain C string
    // would end. These bytes look like the address $1000 but must stay data, since the header
    // already names one.
    inHeader.data = std::string("\x00\x10\x60", 3);
    Psid inData;
    // With 0 in the header, the bytes 00 10 are read low byte first as $1000 and removed, which
    // leaves 60 60 as the data.
    inData.load = 0;
    inData.data = std::string("\x00\x10\x60\x60", 4);
    Psid oneByte;
    oneByte.load = 0;
    // 0x7F is 127, so three filler bytes are skipped and one byte of the 128 remains. That is too
    // few for an address: the load address stays 0 and the byte is kept as data.
    oneByte.dataOffset = 0x7F;
    oneByte.data = std::string(3, '\0') + "\x60";
    Psid noData = oneByte;
    // 0x80 is 128, exactly the file's length (124 + 4). An offset at the end is allowed and gives
    // empty data, even though the load address is 0 and there are no bytes to take it from.
    noData.dataOffset = 0x80;
    noData.data = std::string(4, '\0');
    Psid atEnd;
    // The same offset at the end, now with the load address in the header, which must survive
    // although there is no data.
    atEnd.dataOffset = 0x80;
    atEnd.data = "\x01\x02\x03\x04";
    Psid beyond = atEnd;
    // 0x81 is 129, one past the end of the 128 bytes and the first offset to be refused.
    beyond.dataOffset = 0x81;
    Psid farBeyond = atEnd;
    // The largest value the 16-bit field can hold; the refusal must show it unchanged as $FFFF.
    farBeyond.dataOffset = 0xFFFF;
    Psid texts;
    // Fills all 32 bytes of the field, so no zero byte ends the text. The reader has to stop at
    // the field's edge and not run on into the author.
    texts.name = std::string(32, 'N');
    // Single bytes of ISO 8859-1: E9 is é and FC is ü. The expected values in the table are UTF-8,
    // so the parser must convert them.
    texts.author = "Ren\xE9 M\xFCller";
    texts.released = "1987 \xA9 Nobody";
    texts.songs = 7;
    texts.start = 3;
    texts.data = "\x60\x60\x60\x60";
    Psid rsid = inHeader;
    // Only the magic differs from the header case above, so both kinds of file must be split by
    // the same rule.
    rsid.magic = "RSID";
    // The expected objects name only the members a case cares about, except that a refusal must
    // match completely. The case without magic is filled up to 128 bytes, so that it gets past the
    // length check and reaches the one for the magic.
    const std::vector<Case> cases = {
        {"127 bytes, whatever the magic",
         tooShort,
         {{"error", "File too short to be a SID file."}}},
        {"no magic",
         psidFile(noMagic) + "\x60\x60\x60\x60",
         {{"error", "Not a valid SID file (missing PSID/RSID header)."}}},
        {"load address in the header keeps the data whole",
         psidFile(inHeader) + std::string(4, '\x60'),
         {{"loadAddress", 0x1000}, {"bytes", {0x00, 0x10, 0x60, 0x60, 0x60, 0x60, 0x60}}}},
        {"load address from the data",
         psidFile(inData),
         {{"loadAddress", 0x1000}, {"bytes", {0x60, 0x60}}}},
        {"a single data byte", psidFile(oneByte), {{"loadAddress", 0}, {"bytes", {0x60}}}},
        {"no data", psidFile(noData), {{"loadAddress", 0}, {"bytes", json::array()}}},
        {"data offset at the end",
         psidFile(atEnd),
         {{"loadAddress", 0x1000}, {"bytes", json::array()}}},
        {"data offset one past the end",
         psidFile(beyond),
         {{"error",
           "The SID file's data offset $0081 lies beyond the end of the file (128 bytes)."}}},
        {"data offset far beyond",
         psidFile(farBeyond),
         {{"error",
           "The SID file's data offset $FFFF lies beyond the end of the file (128 bytes)."}}},
        {"texts read as ISO 8859-1",
         psidFile(texts),
         {{"title", std::string(32, 'N')},
          {"author", "René Müller"},
          {"copyright", "1987 © Nobody"},
          {"numSongs", 7},
          {"startSong", 3},
          {"initAddress", 0x1000},
          {"playAddress", 0x1003}}},
        {"RSID",
         psidFile(rsid) + "\x60",
         {{"loadAddress", 0x1000}, {"bytes", {0x00, 0x10, 0x60, 0x60}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json got = parsed(c.file);
        if (c.expected.contains("error")) {
            // Compared as a whole, so a refusal that also carried tune members would fail.
            EXPECT_EQ(got, c.expected);
            continue;
        }
        // `at` throws when a member is missing, so an absent one cannot pass unnoticed.
        for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(got.at(key), value) << key;
    }
}

// What sidplayfp prints for a tune, with the carriage returns of its frame removed.
std::string sidplayfp(const std::string& args) {
    // Stays empty when the program cannot be started; the caller's comparisons then fail and print
    // it. The timeout and the empty standard input keep a player that waits for keys from holding
    // up the test, and 2>&1 collects both of its outputs.
    std::string out;
    if (FILE* p = ::popen(("timeout 60 sidplayfp " + args + " </dev/null 2>&1").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    std::erase(out, '\r');
    return out;
}

// The value after "<key> : " on sidplayfp's line of that key.
std::string field(const std::string& out, const std::string& key) {
    // Works from the first place the key occurs. With ": " at 10 and the line's end at 20, the
    // value is the 8 characters from 12 to 19. A key that does not occur gives an empty string.
    const auto at = out.find(key);
    if (at == std::string::npos) return "";
    const auto colon = out.find(": ", at);
    return out.substr(colon + 2, out.find('\n', colon) - colon - 2);
}

// Writes an address the way the player prints it, so 4096 becomes "$1000" and the two can be
// compared as text.
std::string hex4(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%04X", v);
    return buf;
}

// The largest sample of a 16-bit PCM WAV file, 0 when there is none.
int loudestSample(const std::string& wav) {
    // The samples start 8 bytes after the found tag: 4 for "data" itself and 4 for the chunk's
    // size. Without a tag the index starts at the end of the text and the loop never runs.
    const auto data = wav.find("data");
    int loudest = 0;
    for (std::size_t i = data == std::string::npos ? wav.size() : data + 8; i + 1 < wav.size();
         i += 2) {
        // The low byte comes first. The casts to unsigned char stop a byte of 0x80 or more from
        // being sign-extended over the other one: 10 FF is 0xFF10, or -240, and counts as 240.
        const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                                 static_cast<unsigned char>(wav[i + 1]) << 8);
        // Widened to int before abs, because the magnitude of -32768 does not fit in 16 bits.
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
    return loudest;
}

// Checks our parser against an independent player: the same files go through both, and the texts,
// addresses and song numbers must agree. The recorded sound then shows that the data was really
// loaded where its code can run.
TEST(SidFile, SidplayfpReadsOurFixturesAsWeDo) {
    // The shell's `command -v` ends with a status other than 0 when the program is not found; the
    // test is then skipped, not failed.
    if (std::system("command -v sidplayfp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sidplayfp is not installed; run scripts/install-deps";
    // init: volume 15, sustain 15, frequency $2000, triangle with the gate on; play: RTS
    const std::string code(
        "\xA9\x0F\x8D\x18\xD4\xA9\x00\x8D\x05\xD4\xA9\xF0\x8D\x06\xD4"
        "\xA9\x00\x8D\x00\xD4\xA9\x20\x8D\x01\xD4\xA9\x11\x8D\x04\xD4\x60\x60",
        32);
    Psid inHeader;
    inHeader.init = 0x1000;
    // The code is 32 bytes long and ends in two RTS, at offsets 30 and 31. The first ends init;
    // the second, at $1000 + 31 = $101F, is the whole play routine.
    inHeader.play = 0x101F;
    // Three songs starting at the second give different numbers for count and start, so mixing
    // them up would show.
    inHeader.songs = 3;
    inHeader.start = 2;
    inHeader.name = "Quiet Triangle";
    inHeader.author = "Ren\xE9 Tester";
    inHeader.released = "2026 Quorvel";
    inHeader.data = code;
    Psid inData = inHeader;
    // The second tune has its address in front of the data, 00 10 for $1000. The code lands at the
    // same place as before, so init and play stay valid.
    inData.load = 0;
    inData.songs = 1;
    inData.start = 1;
    inData.name = "Loaded From Data";
    inData.data = std::string("\x00\x10", 2) + code;
    testing::TempDir dir;
    for (const Psid& tune : {inHeader, inData}) {
        SCOPED_TRACE(tune.name);
        const fs::path sid = dir.path / "tune.sid";
        const fs::path wav = dir.path / "tune.wav";
        writeFile(sid, psidFile(tune));
        const json ours = parsed(psidFile(tune));
        // -t3 plays three seconds and -w records them to the WAV file instead of the sound device.
        const std::string out = sidplayfp("-v -t3 -w" + wav.string() + " " + sid.string());
        EXPECT_EQ(field(out, "Title"), ours.at("title")) << out;
        EXPECT_EQ(field(out, "Author"), ours.at("author"));
        EXPECT_EQ(field(out, "Released"), ours.at("copyright"));
        const int load = ours.at("loadAddress");
        // The player prints the last address used, not the one after it: 32 bytes from $1000 end
        // at $101F. For the second tune the two address bytes must already be gone from "bytes",
        // or the end would be off by two.
        const int end = load + static_cast<int>(ours.at("bytes").size()) - 1;
        std::smatch m;
        // ASSERT, because without a match there is no group 1 to compare. The matches point into
        // `out`, which has to live as long as `m` is used.
        ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(INIT\s*=\s*(\$[0-9A-F]{4}))"))) << out;
        EXPECT_EQ(m[1], hex4(ours.at("initAddress")));
        const std::regex loadLine(
            R"(LOAD\s*=\s*(\$[0-9A-F]{4})-(\$[0-9A-F]{4}),\s*PLAY\s*=\s*(\$[0-9A-F]{4}))");
        ASSERT_TRUE(std::regex_search(out, m, loadLine)) << out;
        EXPECT_EQ(m[1], hex4(load));
        EXPECT_EQ(m[2], hex4(end));
        EXPECT_EQ(m[3], hex4(ours.at("playAddress")));
        // "1/1 (tune 2/3[2])": the tune played, the song count and the start song
        const std::string songs = std::to_string(ours.at("startSong").get<int>()) + "/" +
                                  std::to_string(ours.at("numSongs").get<int>()) + "[" +
                                  std::to_string(ours.at("startSong").get<int>()) + "]";
        // The first tune gives "(tune 2/3[2])" and the second "(tune 1/1[1])". Both brackets are
        // part of the search, so 2/3 cannot match inside a longer number.
        EXPECT_NE(field(out, "Playlist").find("(tune " + songs + ")"), std::string::npos) << out;
        // A silent recording or one without samples gives 0. The limit lies far below full volume
        // (32767) but well above small noise.
        EXPECT_GT(loudestSample(testing::readFile(wav)), 1000) << "three seconds of silence";
    }
}

// ---- the search for stored paths

std::vector<std::string> texts(const std::vector<fs::path>& paths) {
    // Compared as text, exactly as the search built it: "/data/proj/../shared" must not be
    // shortened, and a failure prints readable paths.
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.string());
    return out;
}

// The order is the point of this test, since the first candidate that exists is the one a reload
// opens. Whole lists are compared, so an extra, missing or swapped path fails.
TEST(AssetSearch, IncludeCandidatesComeInTheirOrder) {
    struct Case {
        const char* name;
        AssetQuery query;
        std::vector<std::string> expected;
    };
    const std::string wf = "/data/c64";
    const fs::path res = "/res";
    // A name without an extension is tried as it stands in the document's and the working folder
    // before json, asm, inc and s are added in either one: "lib" gives 2 + 4 + 4 paths there. The
    // samples folder and the resource folder follow with 5 each, 20 in all. A name with a folder
    // part skips the samples folder. An absolute path comes first as given, then falls back to its
    // last component in the working folder and the samples.
    const std::vector<Case> cases = {
        {"bare name without extension",
         {"lib", "/data/proj", wf, res},
         {"/data/proj/lib",       "/data/c64/lib",
          "/data/proj/lib.json",  "/data/proj/lib.asm",
          "/data/proj/lib.inc",   "/data/proj/lib.s",
          "/data/c64/lib.json",   "/data/c64/lib.asm",
          "/data/c64/lib.inc",    "/data/c64/lib.s",
          "/res/samples/lib",     "/res/samples/lib.json",
          "/res/samples/lib.asm", "/res/samples/lib.inc",
          "/res/samples/lib.s",   "/res/lib",
          "/res/lib.json",        "/res/lib.asm",
          "/res/lib.inc",         "/res/lib.s"}},
        {"bare name with extension",
         {"lib.asm", "/data/proj", wf, res},
         {"/data/proj/lib.asm", "/data/c64/lib.asm", "/res/samples/lib.asm", "/res/lib.asm"}},
        {"folder part without extension",
         {"inc/lib", "/data/proj", wf, res},
         {"/data/proj/inc/lib", "/data/c64/inc/lib", "/res/inc/lib", "/res/inc/lib.json",
          "/res/inc/lib.asm", "/res/inc/lib.inc", "/res/inc/lib.s"}},
        {"absolute path falls back by name",
         {"/old/place/lib.asm", "/data/proj", wf, res},
         {"/old/place/lib.asm", "/data/c64/lib.asm", "/res/samples/lib.asm"}},
        {"absolute without a working folder or resources",
         {"/old/place/lib.asm", "/data/proj", "", ""},
         {"/old/place/lib.asm"}},
        {"absolute without a last component", {"/", std::nullopt, wf, res}, {"/"}},
        {"blanks around path and base are not part of them",
         {" \t lib.asm\u00a0 ", std::string("  /data/proj \n"), "", res},
         {"/data/proj/lib.asm", "/res/samples/lib.asm", "/res/lib.asm"}},
        {"a leading dot is no extension",
         {".lib", std::nullopt, "", res},
         {"/res/samples/.lib", "/res/samples/.lib.json", "/res/samples/.lib.asm",
          "/res/samples/.lib.inc", "/res/samples/.lib.s", "/res/.lib", "/res/.lib.json",
          "/res/.lib.asm", "/res/.lib.inc", "/res/.lib.s"}},
        {"a trailing dot is an empty extension",
         {"lib.", std::string(""), "", res},
         {"/res/samples/lib.", "/res/lib."}},
        {"a path that climbs stays out of the resource folder",
         {"../shared/lib.asm", "/data/proj", wf, res},
         {"/data/proj/../shared/lib.asm", "/data/c64/../shared/lib.asm"}},
        {"no base and no resources: the working folder alone",
         {"lib.asm", std::nullopt, wf, ""},
         {"/data/c64/lib.asm"}},
        {"an empty path names nothing", {"   ", "/data/proj", wf, res}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(includeCandidates(c.query)), c.expected);
    }
}

// Binaries are looked for in fewer places than includes: the document's folder, then the
// resources. The working folder is given in the first three cases but must not appear in their
// lists, and no extension is ever added.
TEST(AssetSearch, BinaryCandidatesAreTheShortForm) {
    struct Case {
        const char* name;
        AssetQuery query;
        std::vector<std::string> expected;
    };
    // As with includes, the samples folder is left out for a name with a folder part. An absolute
    // path has no fallback by name here, so "/x/tiles.bin" stays alone although all other places
    // are known.
    const std::vector<Case> cases = {
        {"bare name",
         {"tiles", "/data/proj", "/data/c64", "/res"},
         {"/data/proj/tiles", "/res/samples/tiles", "/res/tiles"}},
        {"with a folder part",
         {"gfx/tiles.bin", "/data/proj", "/data/c64", "/res"},
         {"/data/proj/gfx/tiles.bin", "/res/gfx/tiles.bin"}},
        {"absolute: itself only",
         {"/x/tiles.bin", "/data/proj", "/data/c64", "/res"},
         {"/x/tiles.bin"}},
        {"no base",
         {"tune.sid", std::nullopt, "", "/res"},
         {"/res/samples/tune.sid", "/res/tune.sid"}},
        {"resources unknown", {"tune.sid", "/data/proj", "", ""}, {"/data/proj/tune.sid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(binaryCandidates(c.query)), c.expected);
    }
}

// ---- the commands

// A document folder, a working folder and a resource folder with samples.
struct Folders {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // three paths below are built from it.
    testing::TempDir dir;
    fs::path doc = dir.path / "proj";
    fs::path work = dir.path / "work";
    fs::path res = dir.path / "res";
    Folders() {
        // "samples" lies inside the resource folder, so creating it creates both.
        for (const auto& f : {doc, work, res / "samples"}) fs::create_directories(f);
    }
    // A host with these folders and `steps` for its dialogs.
    std::unique_ptr<testing::Host> host(std::vector<Step> steps = {}) const {
        // Each call makes a new host on the same folders, with its own dialogs that start at the
        // first step again.
        auto h = std::make_unique<testing::Host>(std::move(steps), res);
        // The blanks around the folder are deliberate. Every test that finds something in the
        // working folder also shows that they are removed when the setting is read.
        writeFile(h->configFile(), json{{"workingFolder", " " + work.string() + " "}}.dump());
        return h;
    }
};

// Unwraps the "ok" part so that tests compare the answer itself. A refused call has no "ok"; its
// whole envelope is returned, so a comparison fails and shows the refusal.
json answerOf(testing::Host& host, const std::string& command, const json& args = json::object()) {
    const json envelope = host.call(command, args.dump());
    return envelope.contains("ok") ? envelope.at("ok") : envelope;
}

// The base folder is always sent, as an empty string when a test has none; in the tests below such
// a search goes on to the resources.
json reload(testing::Host& host, const std::string& command, const std::string& path,
            const std::string& base) {
    return answerOf(host, command, {{"filePath", path}, {"baseDir", base}});
}

// The search lists are checked above as text; here real files stand in several of those places at
// once, and the answer shows which one was taken.
TEST(AssetCommands, ReloadsFindTheFileWhereTheSearchSays) {
    Folders f;
    auto host = f.host();
    // The contents tell the two files of this name apart: "doc" has 3 bytes (100, 111, 99) and
    // "sample" has 6.
    writeFile(f.doc / "tiles.bin", "doc");
    writeFile(f.res / "samples" / "tiles.bin", "sample");
    writeFile(f.work / "only-in-work.bin", "work");
    writeFile(f.work / "lib.asm", "; work\n");
    writeFile(f.res / "samples" / "fx.inc", "; sample\n");
    const std::string base = f.doc.string();

    // the document's folder first; the working folder is no place for binaries
    EXPECT_EQ(reload(*host, "reload_incbin_file", "tiles.bin", base),
              (json{{"fileName", "tiles.bin"},
                    {"filePath", (f.doc / "tiles.bin").string()},
                    {"bytes", {100, 111, 99}}}));
    // Without a base the document's file is out of reach, so the 6 bytes come from the samples
    // folder.
    EXPECT_EQ(reload(*host, "reload_incbin_file", "tiles.bin", "").at("bytes").size(), 6u);
    // The file exists, but only in the working folder, which is not searched for binaries. The
    // text repeats the path as it was asked for.
    EXPECT_EQ(reload(*host, "reload_incbin_file", "only-in-work.bin", base),
              (json{{"error", "The file was not found: only-in-work.bin"}}));
    // includes: the working folder, and the extensions of a bare name
    EXPECT_EQ(reload(*host, "reload_include_file", "lib", base),
              (json{{"fileName", "lib.asm"},
                    {"filePath", (f.work / "lib.asm").string()},
                    {"text", "; work\n"}}));
    // Neither the document's nor the working folder has an "fx", so the search goes on to the
    // samples and finds it there with the third extension, inc.
    EXPECT_EQ(reload(*host, "reload_include_file", "fx", "").at("fileName"), "fx.inc");
    // an absolute path that moved is found by its name in the working folder
    EXPECT_EQ(reload(*host, "reload_include_file", "/gone/lib.asm", base).at("filePath"),
              (f.work / "lib.asm").string());

    // a folder named like the file is found first and cannot be read
    fs::create_directories(f.doc / "lib");
    // The same request answered with the working folder's lib.asm a few lines above. Now "lib" in
    // the document's folder comes first, and the search stops at what exists, even if it turns out
    // to be unreadable.
    EXPECT_EQ(reload(*host, "reload_include_file", "lib", base),
              (json{{"error", "Is a directory (os error 21)"}}));
    // blanks around a path that is nowhere stay in the text
    EXPECT_EQ(reload(*host, "reload_include_file", " nolib ", base),
              (json{{"error", "The file was not found:  nolib "}}));
    // a link is followed
    fs::create_symlink(f.doc / "tiles.bin", f.doc / "link.bin");
    // The 3 bytes are those of "doc", the link's target, which lies in the same folder.
    EXPECT_EQ(reload(*host, "reload_incbin_file", "link.bin", base).at("bytes").size(), 3u);
}

// Whether a file is taken as a project or as plain text depends on its extension, in any letter
// case, and not on its content: the same content under .JSON and .jsn gives blocks in one answer
// and raw text in the other.
TEST(AssetCommands, IncludeFilesAreProgramFilesByTheirExtension) {
    Folders f;
    const std::string program =
        R"({"app": "c64-quorvel", "program": [{"isLabel": true, "labelName": "start"}], "expertText": "start:\n rts\n"})";
    writeFile(f.doc / "MACROS.JSON", program);
    writeFile(f.doc / "macros.jsn", program);
    // A valid project with nothing in it. Its answer must still have "blocks", as an empty list,
    // while the empty expert text is left out completely.
    writeFile(f.doc / "blank.json", R"({"app": "c64-quorvel", "program": [], "expertText": ""})");
    const json blocks = json::parse(program).at("program");
    // The two steps are used up by the two picker calls at the end. Reloads open no dialog and
    // take none.
    auto host = f.host({choose(f.doc / "MACROS.JSON"), choose(f.doc / "macros.jsn")});
    const std::string base = f.doc.string();

    EXPECT_EQ(reload(*host, "reload_include_file", "MACROS.JSON", base),
              (json{{"fileName", "MACROS.JSON"},
                    {"filePath", (f.doc / "MACROS.JSON").string()},
                    {"blocks", blocks},
                    {"text", "start:\n rts\n"}}));
    // .jsn is not a project extension, so the whole file comes back as text, JSON syntax included.
    EXPECT_EQ(reload(*host, "reload_include_file", "macros.jsn", base).at("text"), program);
    EXPECT_EQ(reload(*host, "reload_include_file", "blank.json", base),
              (json{{"fileName", "blank.json"},
                    {"filePath", (f.doc / "blank.json").string()},
                    {"blocks", json::array()}}));
    // the picker names the file by its stem and leaves the saved text out
    EXPECT_EQ(answerOf(*host, "choose_include_file"),
              (json{{"canceled", false},
                    {"fileName", "MACROS"},
                    {"filePath", (f.doc / "MACROS.JSON").string()},
                    {"blocks", blocks}}));
    // The second picker call takes the second step. The name has lost its extension here too, and
    // with no blocks to give, the text is sent.
    EXPECT_EQ(answerOf(*host, "choose_include_file"),
              (json{{"canceled", false},
                    {"fileName", "macros"},
                    {"filePath", (f.doc / "macros.jsn").string()},
                    {"text", program}}));
}

// Goes through the pickers and sample loaders that read binaries and tunes, then looks at the
// requests the dialogs received. The order of the calls must match the order of the steps.
TEST(AssetCommands, PickersAndSampleLoadersAnswerTheirFields) {
    Folders f;
    const std::string prg("\x01\x08\x0b\x08", 4);
    writeFile(f.doc / "demo.prg", prg);
    writeFile(f.doc / "empty.bin", "");
    Psid tune;
    tune.name = "Sample";
    tune.data = "\x60\x60\x60\x60";
    writeFile(f.doc / "tune.sid", psidFile(tune));
    writeFile(f.res / "samples" / "music" / "tune.sid", psidFile(tune));
    writeFile(f.res / "samples" / "logo.bin", prg);
    // Three files and one step without a path, which is how a cancelled dialog is scripted.
    auto host = f.host({choose(f.doc / "demo.prg"), choose(f.doc / "empty.bin"),
                        choose(f.doc / "tune.sid"), Step{}});

    EXPECT_EQ(answerOf(*host, "choose_incbin_file"),
              (json{{"canceled", false},
                    {"fileName", "demo.prg"},
                    {"filePath", (f.doc / "demo.prg").string()},
                    {"bytes", {1, 8, 11, 8}}}));
    // An empty file is a valid choice and gives an empty list, not an error.
    EXPECT_EQ(answerOf(*host, "choose_incbin_file").at("bytes"), json::array());
    json sid = answerOf(*host, "choose_sid_file");
    EXPECT_EQ(sid.at("canceled"), false);
    EXPECT_EQ(sid.at("title"), "Sample");
    EXPECT_EQ(sid.at("fileName"), "tune.sid");
    // The fourth step has no path. A cancelled dialog must answer with "canceled" alone, without
    // empty file members.
    EXPECT_EQ(answerOf(*host, "choose_sid_file"), (json{{"canceled", true}}));

    // the samples: the name as given, with its folder parts
    EXPECT_EQ(answerOf(*host, "load_incbin_sample", {{"fileName", "logo.bin"}}),
              (json{{"fileName", "logo.bin"},
                    {"filePath", (f.res / "samples" / "logo.bin").string()},
                    {"bytes", {1, 8, 11, 8}}}));
    // "fileName" keeps the folder part that was asked for, unlike the picker above, which answered
    // with the last component only.
    sid = answerOf(*host, "load_sid_sample", {{"fileName", "music/tune.sid"}});
    EXPECT_EQ(sid.at("fileName"), "music/tune.sid");
    EXPECT_EQ(sid.at("filePath"), (f.res / "samples" / "music" / "tune.sid").string());
    EXPECT_EQ(sid.at("bytes"), json({0x60, 0x60, 0x60, 0x60}));
    // a missing sample has the system's text, not the reload's
    EXPECT_EQ(answerOf(*host, "load_incbin_sample", {{"fileName", "nothing.bin"}}),
              (json{{"error", "No such file or directory (os error 2)"}}));

    // every picker opens in the working folder, existing or not, with its filters
    const auto requests = host->dialogs->fileRequests();
    // Only the four picker calls count, as loading a sample opens no dialog. ASSERT, because
    // single requests are indexed below.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.mode, FileDialogRequest::Mode::OpenFile);
        // The configured folder had blanks around it; the dialog must get it without them.
        EXPECT_EQ(r.startFolder, f.work);
        EXPECT_EQ(r.title, "");
    }
    EXPECT_EQ(requests[0].filters[0].extensions,
              (std::vector<std::string>{"bin", "prg", "sid", "raw"}));
    // The third request is the first one for a tune, after two for binaries.
    EXPECT_EQ(requests[2].filters[0].name, "SID files");
    auto include = f.host({Step{}});
    // Written after the host was made, so the picker must read the setting when it runs. The
    // folder does not exist and is still passed on to the dialog.
    writeFile(include->configFile(), R"({"workingFolder": "/no/such/folder"})");
    EXPECT_EQ(answerOf(*include, "choose_include_file"), (json{{"canceled", true}}));
    // `auto` makes a copy here, which is needed because fileRequests returns a temporary list.
    const auto filters = include->dialogs->fileRequests().at(0).filters;
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].name, "Include (project or assembly)");
    EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"json", "inc", "asm", "s"}));
    EXPECT_EQ(filters[3].extensions, (std::vector<std::string>{"*"}));
    EXPECT_EQ(include->dialogs->fileRequests().at(0).startFolder, fs::path("/no/such/folder"));
}

// Every command meets files and names meant to hurt it; each answers at once
// with a clear text in its own shape.
TEST(AssetCommands, HostileFilesAndNamesGetClearAnswers) {
    Folders f;
    // Nobody ever writes to this pipe. A command that simply opened it for reading would wait
    // forever, so it has to notice the kind of file first.
    const fs::path fifo = f.doc / "fifo.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(f.doc / "folder.bin");
    {
        // The temporary stream is closed at the end of the statement, before the file is
        // stretched. 16 MiB + 1 is 16777217 bytes, a single byte over the limit for binaries.
        std::ofstream(f.doc / "huge.bin").put(' ');
        fs::resize_file(f.doc / "huge.bin", 16 * 1024 * 1024 + 1);
        std::ofstream(f.doc / "huge.asm").put(' ');
        // Includes have a larger limit: 64 MiB + 1 is 67108865 bytes, again one too many.
        fs::resize_file(f.doc / "huge.asm", 64 * 1024 * 1024 + 1);
        std::ofstream(f.res / "samples" / "huge.sid").put(' ');
        fs::resize_file(f.res / "samples" / "huge.sid", 16 * 1024 * 1024 + 1);
    }
    // E9 followed by a line break is no valid UTF-8 sequence. At 7 bytes the file also serves as a
    // tune that is too short.
    writeFile(f.doc / "latin1.asm", "; caf\xE9\n");
    writeFile(f.doc / "truncated.json", R"({"app": "c64-quorvel", "program": [)");
    // The contents of a valid project, but wrapped in a list, so the top level is not an object.
    writeFile(f.doc / "list.json", R"([{"app": "c64-quorvel", "program": []}])");
    // The application name is right, but "program" is a string where a list of blocks belongs.
    writeFile(f.doc / "text.json", R"({"app": "c64-quorvel", "program": "x"})");
    writeFile(f.doc / "orvane.json", R"({"app": "orvane", "program": []})");
    // Well-formed JSON, so only the depth can be the reason to refuse it. A reader that calls
    // itself once per level could run out of stack here.
    writeFile(f.doc / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
    writeFile(f.doc / "short.sid", "PSID");
    Psid beyond;
    // 0x200 is 512, while the file is 124 + 4 = 128 bytes long.
    beyond.dataOffset = 0x200;
    beyond.data = "\x60\x60\x60\x60";
    writeFile(f.doc / "beyond.sid", psidFile(beyond));
    ASSERT_EQ(::mkfifo((f.res / "samples" / "pipe.sid").c_str(), 0600), 0);
    // Lies two levels above the samples folder, exactly where "../../secret.bin" leads. A refusal
    // therefore comes from the rule about leaving the folder and not from a missing file.
    writeFile(f.dir.path / "secret.bin", "secret");
    const std::string notRegular = "~Not a regular file";
    const std::string isFolder = "Is a directory (os error 21)";
    const std::string hugeBin =
        "The file is 16777217 bytes; files larger than 16 MiB are not read.";
    const std::string notProgram = "Not a valid C64 Quorvel project.";
    const std::string notFound = "The file was not found: ";

    struct Case {
        const char* command;
        json args;          // for a picker: {"pick": path}
        std::string error;  // exact, or a part after "~"; "reject:..." for a refused call
    };
    // "pick" exists only inside this table. The loop below turns it into a dialog step and sends
    // the command no arguments.
    const auto pick = [](const fs::path& p) { return json{{"pick", p.string()}}; };
    // Arguments for a reload that looks in the document's folder, where the unusual files lie.
    const auto at = [&](const std::string& name) {
        return json{{"filePath", name}, {"baseDir", f.doc.string()}};
    };
    // Pipes, folders, oversized files and wrong argument types are tried on several commands,
    // because each must give the same text in its own shape. /dev/zero never ends, so it must be
    // refused by its kind. The name with a zero byte needs its length, 9 + 1 + 4 = 14, and must be
    // repeated whole, not cut at the zero. An empty sample name means the samples folder itself,
    // and "/etc/passwd" is looked for below that folder, hence "No such file". Nothing may be read
    // before wrong types are rejected.
    const std::vector<Case> cases = {
        {"choose_incbin_file", pick(fifo), notRegular},
        {"choose_incbin_file", pick(f.doc / "folder.bin"), isFolder},
        {"choose_incbin_file", pick(f.doc / "huge.bin"), hugeBin},
        {"choose_incbin_file", pick("/dev/zero"), notRegular},
        {"reload_incbin_file", at("fifo.bin"), notRegular},
        {"reload_incbin_file", at("folder.bin"), isFolder},
        {"reload_incbin_file", at("huge.bin"), hugeBin},
        {"reload_incbin_file", at(std::string("tiles.bin\0.txt", 14)),
         notFound + std::string("tiles.bin\0.txt", 14)},
        {"reload_incbin_file", {{"filePath", 7}}, "reject:~invalid type"},
        {"reload_incbin_file", {{"filePath", "a"}, {"baseDir", true}}, "reject:~invalid type"},
        {"load_incbin_sample",
         {{"fileName", "../../secret.bin"}},
         "A resource path may not leave the resource folder: samples/../../secret.bin"},
        {"load_incbin_sample", {{"fileName", "sub/../../secret.bin"}}, "~may not leave"},
        {"load_incbin_sample", {{"fileName", ""}}, isFolder},
        {"load_incbin_sample", {{"fileName", "pipe.sid"}}, notRegular},
        {"load_incbin_sample", {{"fileName", "huge.sid"}}, hugeBin},
        {"load_incbin_sample", {{"fileName", std::string("a\0b", 3)}}, "~may not contain a NUL"},
        {"load_incbin_sample", json::object(), "reject:~missing required key `fileName`"},
        {"choose_sid_file", pick(fifo), notRegular},
        {"choose_sid_file", pick(f.doc / "folder.bin"), isFolder},
        {"choose_sid_file", pick(f.doc / "huge.bin"), hugeBin},
        {"choose_sid_file", pick(f.doc / "beyond.sid"), "~$0200 lies beyond the end"},
        {"choose_sid_file", pick(f.doc / "short.sid"), "File too short to be a SID file."},
        {"choose_sid_file", pick(f.doc / "latin1.asm"), "File too short to be a SID file."},
        {"reload_sid_file", at("folder.bin"), isFolder},
        {"reload_sid_file", at("huge.bin"), hugeBin},
        {"reload_sid_file", at("fifo.bin"), notRegular},
        {"reload_sid_file", at("beyond.sid"), "~$0200 lies beyond the end of the file (128 bytes)"},
        {"reload_sid_file",
         {{"filePath", "a"}, {"baseDir", json::array()}},
         "reject:~invalid type"},
        {"load_sid_sample", {{"fileName", "pipe.sid"}}, notRegular},
        {"load_sid_sample", {{"fileName", "huge.sid"}}, hugeBin},
        {"load_sid_sample", {{"fileName", "../../secret.bin"}}, "~may not leave"},
        {"load_sid_sample",
         {{"fileName", "/etc/passwd"}},
         "No such file or directory (os error 2)"},
        {"choose_include_file", pick(fifo), notRegular},
        {"choose_include_file", pick(f.doc / "huge.asm"),
         "The file is 67108865 bytes; files larger than 64 MiB are not read."},
        {"choose_include_file", pick(f.doc / "latin1.asm"),
         "The file is not UTF-8 text, so it is not opened: " + (f.doc / "latin1.asm").string()},
        {"choose_include_file", pick(f.doc / "truncated.json"),
         "~The file is not readable JSON: it breaks off or goes wrong at line 1"},
        {"choose_include_file", pick(f.doc / "orvane.json"), notProgram},
        {"reload_include_file", at("fifo.bin"), notRegular},
        {"reload_include_file", at("latin1.asm"),
         "The file is not UTF-8 text, so it is not opened: " + (f.doc / "latin1.asm").string()},
        {"reload_include_file", at("list.json"), notProgram},
        {"reload_include_file", at("text.json"), notProgram},
        {"reload_include_file", at("orvane.json"), notProgram},
        {"reload_include_file", at("deep.json"),
         "The file nests its values deeper than 512 levels, so it is not opened: " +
             (f.doc / "deep.json").string()},
        {"reload_include_file", at("folder.bin"), isFolder},
        {"reload_include_file", at("huge.asm"), "~files larger than 64 MiB are not read."},
        {"reload_include_file", at(".."), isFolder},
        {"reload_include_file", {{"filePath", ""}}, notFound},
        {"reload_include_file", {{"filePath", nullptr}}, "reject:~invalid type"},
        {"choose_include_file", pick(f.doc / "folder.bin"), isFolder},
        {"choose_include_file", pick(f.doc / "list.json"), notProgram},
        {"get_project_snapshot_path",
         {{"projectPath", ""}, {"snapshotId", "../../etc/x"}},
         "Not a usable snapshot id: \"../../etc/x\""},
        {"get_project_snapshot_path", {{"projectPath", ""}, {"snapshotId", ".."}}, "~Not a usable"},
        {"get_project_snapshot_path",
         {{"projectPath", 3}, {"snapshotId", ""}},
         "reject:~invalid type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " +
                     c.args.dump(-1, ' ', false, json::error_handler_t::replace));
        const bool picker = c.args.contains("pick");
        // A new host for each case, so no dialog step or earlier failure carries over into the
        // next one.
        auto host = f.host(picker ? std::vector<Step>{choose(c.args.at("pick").get<std::string>())}
                                  : std::vector<Step>{});
        const json envelope = host->call(c.command, picker ? "{}" : c.args.dump());
        std::string error;
        // rfind with position 0 looks only at the start of the text, so this asks whether it
        // begins with "reject:".
        if (c.error.rfind("reject:", 0) == 0) {
            // A refused call has "err" in its envelope in place of "ok": the arguments did not fit
            // and the command gave no answer of its own.
            ASSERT_TRUE(envelope.contains("err")) << envelope.dump();
            error = envelope.at("err");
        } else {
            const json& a = envelope.at("ok");
            // Converted to a string because comparing two char pointers would compare addresses,
            // not text.
            const bool snapshot = c.command == std::string("get_project_snapshot_path");
            // a picker's failure is uncancelled, a loader's is the error alone
            const json shape = picker     ? json{{"canceled", false}}
                               : snapshot ? json{{"ok", false}}
                                          : json::object();
            for (const auto& [key, value] : shape.items()) EXPECT_EQ(a.at(key), value);
            // The shape plus "error" must be everything: two members for a picker or a snapshot
            // path, one for a loader. Partly filled file members would be counted and fail.
            EXPECT_EQ(a.size(), shape.size() + 1) << a.dump();
            error = a.at("error");
        }
        // Cuts off the 7 characters of "reject:". What remains may still begin with "~", so
        // "reject:~invalid type" ends up as a search for "invalid type".
        std::string expected = c.error.rfind("reject:", 0) == 0 ? c.error.substr(7) : c.error;
        if (expected[0] == '~')
            EXPECT_NE(error.find(expected.substr(1)), std::string::npos) << error;
        else
            EXPECT_EQ(error, expected);
    }
}

// An empty path stands for a resource folder that was not found. Loading a sample cannot work
// without it and must say so, while a reload has other places to look and ends with its usual
// text.
TEST(AssetCommands, SampleLoadersWithoutAResourceFolderSayWhy) {
    testing::Host host({}, fs::path());
    const json expected = {{"error", "The application's resource folder could not be determined."}};
    EXPECT_EQ(answerOf(host, "load_incbin_sample", {{"fileName", "logo.bin"}}), expected);
    EXPECT_EQ(answerOf(host, "load_sid_sample", {{"fileName", "tune.sid"}}), expected);
    // the reloads skip the resource places and look where they can
    EXPECT_EQ(answerOf(host, "reload_sid_file", {{"filePath", "tune.sid"}, {"baseDir", nullptr}}),
              (json{{"error", "The file was not found: tune.sid"}}));
}

// A sample is the parsed file unchanged, its path and the extra disk files
// that could be read, in the order the sample names them.
TEST(AssetCommands, SampleProgramsComeWithTheirReadableExtras) {
    Folders f;
    const fs::path samples = f.res / "samples";
    // The last byte is FF, which must reach the page as 255 and not as a negative number.
    writeFile(samples / "data" / "tiles.bin", std::string("\x01\x02\xff", 3));
    // Lies outside the resource folder and is named by its absolute path, which extras may use.
    writeFile(f.doc / "logo.bin", "AB");
    fs::create_directories(samples / "folder.bin");
    // Like the folder above and the oversized file below, the pipe can be found but not read. Such
    // an extra is left out, and the sample must load all the same, without waiting on the pipe.
    ASSERT_EQ(::mkfifo((samples / "pipe.bin").c_str(), 0600), 0);
    {
        std::ofstream(samples / "huge.bin").put(' ');
        fs::resize_file(samples / "huge.bin", 16 * 1024 * 1024 + 1);
    }
    // Nine entries, of which only the first and third can be read. The third has a number as its
    // name, a text for "crunch" and a number as address: members of the wrong type fall back to an
    // empty string or false, and the file is still loaded.
    const json extras = json::array({
        {{"name", "TILES"},
         {"sourcePath", "data/tiles.bin"},
         {"loadAddress", "C000"},
         {"crunch", true}},
        {{"name", "GONE"}, {"sourcePath", "missing.bin"}},
        {{"name", 5},
         {"sourcePath", (f.doc / "logo.bin").string()},
         {"crunch", "yes"},
         {"decompressAddress", 2000}},
        {{"name", "NOPATH"}},
        {{"name", "EMPTY"}, {"sourcePath", ""}},
        {{"name", "DIR"}, {"sourcePath", "folder.bin"}},
        {{"name", "PIPE"}, {"sourcePath", "pipe.bin"}},
        {{"name", "HUGE"}, {"sourcePath", "huge.bin"}},
        "not an extra",
    });
    const json sample = {{"app", "c64-quorvel"},
                         {"program", json::array()},
                         {"d64", {{"diskName", "DEMO"}, {"extras", extras}}},
                         {"ui", {{"runMode", "d64"}}}};
    // The file is this object written out, so comparing the parsed answer with `sample` shows that
    // nothing was added or dropped, not even the extras that cannot be read.
    writeFile(samples / "demo.json", sample.dump());
    writeFile(samples / "nested" / "inner.json", R"({"program": []})");
    // Names another application and has no "d64" part. It must still load, with an empty list of
    // extras.
    writeFile(samples / "plain.json", R"({"app": "other"})");
    auto host = f.host();

    // The name comes without its extension; the command adds ".json".
    const json answer = answerOf(*host, "load_sample", {{"sampleName", "demo"}});
    EXPECT_EQ(answer.at("ok"), true);
    EXPECT_EQ(answer.at("sample"), sample);
    EXPECT_EQ(answer.at("filePath"), (samples / "demo.json").string());
    EXPECT_EQ(answer.at("extrasLoaded"),
              json::array({{{"name", "TILES"},
                            {"sourcePath", "data/tiles.bin"},
                            {"loadAddress", "C000"},
                            {"decompressAddress", ""},
                            {"crunch", true},
                            {"bytes", {1, 2, 255}}},
                           {{"name", ""},
                            {"sourcePath", (f.doc / "logo.bin").string()},
                            {"loadAddress", ""},
                            {"decompressAddress", ""},
                            {"crunch", false},
                            {"bytes", {65, 66}}}}));

    // the name as given, folders included; any JSON is a sample to the host
    EXPECT_EQ(answerOf(*host, "load_sample", {{"sampleName", "nested/inner"}}).at("sample"),
              json({{"program", json::array()}}));
    EXPECT_EQ(answerOf(*host, "load_sample", {{"sampleName", "plain"}}).at("extrasLoaded"),
              json::array());

    writeFile(samples / "bad.json", R"({"program": [)");
    writeFile(samples / "latin1.json", "{\"a\": \"caf\xE9\"}");
    writeFile(samples / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
    // Really exists next to the samples folder, so "../outside" and the absolute path below would
    // find it if leaving the folder were not refused.
    writeFile(f.res / "outside.json", "{}");
    struct Case {
        std::string name;
        std::string error;  // exact, or a part after "~"
    };
    // "Demo" fails because only "demo.json" exists and letter case counts. Backslashes and a drive
    // letter are refused like slashes, although they have no special meaning on this system. The
    // name with a zero byte gives its length, 5, to keep the part behind the zero.
    const std::vector<Case> cases = {
        {"nothing", "No such file or directory (os error 2)"},
        {"Demo", "No such file or directory (os error 2)"},
        {"bad", "~The file is not readable JSON: it breaks off or goes wrong at line 1"},
        {"latin1",
         "The file is not UTF-8 text, so it is not opened: " + (samples / "latin1.json").string()},
        {"deep", "~nests its values deeper than 512 levels"},
        {"../outside", "A sample name may not leave the samples folder: \"../outside\""},
        {"nested/../../outside", "~may not leave the samples folder"},
        {"nested\\..\\..\\outside", "~may not leave the samples folder"},
        {(f.res / "outside").string(), "~may not leave the samples folder"},
        {"C:\\samples\\demo", "~may not leave the samples folder"},
        {std::string("de\0mo", 5), "~may not contain a NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json failed = answerOf(*host, "load_sample", {{"sampleName", c.name}});
        EXPECT_EQ(failed.at("ok"), false);
        // Exactly "ok" and "error": a failed load must not bring along half a sample or a path.
        EXPECT_EQ(failed.size(), 2u) << failed.dump();
        const std::string error = failed.at("error");
        if (c.error[0] == '~')
            EXPECT_NE(error.find(c.error.substr(1)), std::string::npos) << error;
        else
            EXPECT_EQ(error, c.error);
    }
    // Without the required name the call itself is refused, so the envelope has "err" and no
    // answer with "ok" set to false.
    EXPECT_TRUE(host->call("load_sample", "{}").contains("err"));
}

// The path of a sample in a folder whose name is not UTF-8 reaches the page
// with replacement characters; the sample itself is read all the same.
TEST(AssetCommands, SamplePathsThatAreNotUtf8AreMadeReadable) {
    testing::TempDir dir;
    // The byte FF can never occur in UTF-8, so this folder's path cannot be put into JSON as it
    // is.
    const fs::path res = dir.path / std::string("res\xff", 4);
    writeFile(res / "samples" / "one.json", R"({"program": []})");
    writeFile(res / "samples" / "tiles.bin", "T");
    writeFile(res / "samples" / "two.json",
              R"({"d64": {"extras": [{"name": "T", "sourcePath": "tiles.bin"}]}})");
    testing::Host host({}, res);
    const json answer = answerOf(host, "load_sample", {{"sampleName", "one"}});
    EXPECT_EQ(answer.at("ok"), true);
    // The bytes EF BF BD are the replacement character U+FFFD, which takes the place of the single
    // FF. The rest of the path is unchanged.
    EXPECT_EQ(answer.at("filePath"), (dir.path / "res\xEF\xBF\xBD/samples/one.json").string());
    // The extra lies in the same folder. It can only be found if the search uses the real bytes of
    // the path and not the readable form sent to the page.
    EXPECT_EQ(answerOf(host, "load_sample", {{"sampleName", "two"}}).at("extrasLoaded").size(), 1u);
    testing::Host homeless({}, fs::path());
    // The same text as from the other sample loaders, but in this command's own shape with "ok"
    // set to false.
    EXPECT_EQ(answerOf(homeless, "load_sample", {{"sampleName", "one"}}),
              (json{{"ok", false},
                    {"error", "The application's resource folder could not be determined."}}));
}

// Where the snapshots of a document go is worked out from its path alone; the documents named here
// need not exist.
TEST(SnapshotPath, BesideTheDocumentOrInTheConfigurationFolder) {
    testing::Host host;
    const std::string config = (host.dir.path / "config").string();
    struct Case {
        const char* projectPath;
        const char* snapshotId;
        std::string path;
    };
    // Only the last extension is replaced, so "archive.tar.json" keeps ".tar", and a leading dot
    // does not start one. A path without a usable name, such as "/x/..", gets "project". An
    // absolute path stays in its own folder; a relative one and "/" go to the configuration
    // folder. The id counts only when there is no path: "4f1c-77" gives "tab-4f1c-77", and an
    // empty id gives "untitled".
    const std::vector<Case> cases = {
        {"/x/demo.json", "ignored", "/x/demo.snapshots.json"},
        {"/x/demo.c64zk", "", "/x/demo.snapshots.json"},
        {"/x/archive.tar.json", "", "/x/archive.tar.snapshots.json"},
        {"/x/.hidden", "", "/x/.hidden.snapshots.json"},
        {"/x/noext", "", "/x/noext.snapshots.json"},
        {"/x/ü b/démo.json", "", "/x/ü b/démo.snapshots.json"},
        {"/demo.json", "", "/demo.snapshots.json"},
        {"/x/..", "", "/x/project.snapshots.json"},
        {"demo.json", "", config + "/demo.snapshots.json"},
        {"/", "", config + "/project.snapshots.json"},
        {"", "4f1c-77", config + "/tab-4f1c-77.snapshots.json"},
        {"", "", config + "/untitled.snapshots.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projectPath);
        // The whole envelope is compared, so the answer may hold nothing besides "ok" and "path".
        EXPECT_EQ(
            host.call("get_project_snapshot_path",
                      json{{"projectPath", c.projectPath}, {"snapshotId", c.snapshotId}}.dump()),
            (json{{"ok", {{"ok", true}, {"path", c.path}}}}));
    }
    // the answer touches no file
    for (const auto& entry : fs::recursive_directory_iterator(host.dir.path))
        EXPECT_EQ(entry.path().string().find(".snapshots.json"), std::string::npos);

    testing::FakeApp app;
    testing::InlineMainThread main;
    // the asset commands alone: the configuration's would look for config.json in the
    // current folder
    Dispatcher lost(HostEnvironment{app, main, fs::path(), fs::path(), nullptr, nullptr});
    registerAssetCommands(lost);
    testing::Call call;
    // An untitled document needs the configuration folder, and here that path is empty. The
    // command must answer with an error instead of building a path relative to the current folder.
    lost.handle("get_project_snapshot_path", R"({"projectPath": "", "snapshotId": "a"})",
                call.reply());
    EXPECT_EQ(json::parse(call.wait()),
              (json{{"ok",
                     {{"ok", false},
                      {"error", "The per-user configuration folder could not be determined."}}}}));
}

}  // namespace asset_commands_test
}  // namespace quorvel

namespace quorvel {
namespace asset_commands_test {

// A program names its binaries and tunes itself: a file outside the program's
// folder, the working folder and the samples (by its path, or through a link)
// is not read until the page says the user agreed; the answer names where the
// file really lies.
TEST(AssetCommands, FilesOutsideTheProgramsFolderWaitForTheUsersYes) {
    Folders f;
    auto host = f.host();
    writeFile(f.doc / "tiles.bin", "doc");
    writeFile(f.work / "w.bin", "work");
    // Beside the program's folder, not inside it, and 6 bytes long, which is how the test later
    // recognises that it was read.
    const fs::path secret = f.dir.path / "outside" / "secret.bin";
    writeFile(secret, "secret");
    // The link's own path lies inside the program's folder, so a check of the name alone would let
    // it through. The decision has to rest on the file it leads to.
    fs::create_symlink(secret, f.doc / "link.bin");
    const std::string base = f.doc.string();
    const std::string refused =
        "The file lies outside the program's folder and the working folder, so it was not read: ";
    struct Case {
        const char* what;
        const char* command;
        std::string path;
        bool outside;  // expected refused, with the secret's real path
    };
    // The climbing path, the absolute path and the link all end at the same file. Their refusals
    // must therefore be identical and name that file, not the path that was asked for.
    const std::vector<Case> cases = {
        {"beside the program", "reload_incbin_file", "tiles.bin", false},
        {"in the working folder", "reload_incbin_file", (f.work / "w.bin").string(), false},
        {"climbing out", "reload_incbin_file", "../outside/secret.bin", true},
        {"absolute", "reload_incbin_file", secret.string(), true},
        {"a link to a file outside", "reload_incbin_file", "link.bin", true},
        {"a tune through the link", "reload_sid_file", "link.bin", true},
    };
    for (const Case& c : cases) {
        const json answer = answerOf(*host, c.command, {{"filePath", c.path}, {"baseDir", base}});
        // For the allowed files it is enough that no error comes back.
        if (!c.outside) {
            EXPECT_FALSE(answer.contains("error")) << c.what << ": " << answer.dump();
            continue;
        }
        // "outsidePath" repeats the real path on its own, so the page can show it without taking
        // the message apart.
        EXPECT_EQ(answer,
                  (json{{"error", refused + secret.string()}, {"outsidePath", secret.string()}}))
            << c.what;
        // agreed: read as any other file
        const json agreed = answerOf(*host, c.command,
                                     {{"filePath", c.path}, {"baseDir", base}, {"outside", true}});
        // Only the missing "outsidePath" is checked for every command. The 6 bytes are no valid
        // tune, so the tune reload may still answer with an error of its own after the user
        // agreed.
        EXPECT_FALSE(agreed.contains("outsidePath")) << c.what << ": " << agreed.dump();
        if (std::string(c.command) == "reload_incbin_file") {
            EXPECT_EQ(agreed.at("bytes").size(), 6u) << c.what;
        }
    }
}

}  // namespace asset_commands_test
}  // namespace quorvel

namespace quorvel {
namespace asset_commands_test {

// A card's file that cannot be read says why, naming it: a link that leads
// round in a loop is no missing file.
TEST(AssetCommands, UnreadableCardFilesSayWhyAndNameTheFile) {
    Folders f;
    auto host = f.host();
    // A relative target is looked up in the link's own folder, so this link points to itself. The
    // next two form a loop of two links, a to b and back to a.
    fs::create_symlink("loop.bin", f.doc / "loop.bin");
    fs::create_symlink("b.bin", f.doc / "a.bin");
    fs::create_symlink("a.bin", f.doc / "b.bin");
    const std::string base = f.doc.string();
    const std::string loop = "The file's symbolic links lead round in a loop, so it is not read: ";
    // All three reloads must tell a loop from a missing file in the same words, whatever kind of
    // file they expect.
    for (const char* command : {"reload_incbin_file", "reload_sid_file", "reload_include_file"}) {
        EXPECT_EQ(reload(*host, command, "loop.bin", base),
                  (json{{"error", loop + (f.doc / "loop.bin").string()}}))
            << command;
        // The text names a.bin, the link that was asked for, and not b.bin, where following it
        // would lead next.
        EXPECT_EQ(reload(*host, command, "a.bin", base),
                  (json{{"error", loop + (f.doc / "a.bin").string()}}))
            << command;
        // The counter-check: a name that does not exist at all keeps the ordinary text, with the
        // path as given instead of the full one.
        EXPECT_EQ(reload(*host, command, "gone.bin", base),
                  (json{{"error", "The file was not found: gone.bin"}}))
            << command;
    }
}

}  // namespace asset_commands_test
}  // namespace quorvel
