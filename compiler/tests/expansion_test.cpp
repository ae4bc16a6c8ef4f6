// Transfers to and from a RAM expansion unit, run in the test machine with an REU plugged in:
// the block must come back where the statement fetches it.
#include "program_runs.hpp"

namespace orvane::test {
namespace expansion_test {

// Since 13 is odd, 256 bytes in a row are all different, and a block that is shifted by a few
// bytes does not match. The length of 300 needs a nonzero high byte, so a transfer that drops it
// is caught.
Bytes pattern(std::size_t n = 300) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

// The machine gets eight banks of 64 KiB and a disk file holding the pattern. The file starts with
// the load address $C000, low byte first, as C64 program files do.
c64sim::Options with_reu() {
    c64sim::Options o;
    o.reuKiB = 512;
    Bytes file = {0x00, 0xC0};
    const Bytes p = pattern();
    file.insert(file.end(), p.begin(), p.end());
    o.disk["SRC"] = file;
    return o;
}

struct ReuCase {
    std::string name;
    std::string source;  // after the 300 pattern bytes were loaded to $C000
    unsigned address;    // where the block is afterwards
    // Its size also decides how many bytes are compared, so anything beyond it goes unchecked.
    Bytes expected;
};
void PrintTo(const ReuCase& c, std::ostream* os) {
    *os << c.name;
}

class ReuTransfers : public ::testing::TestWithParam<ReuCase> {};

TEST_P(ReuTransfers, BringTheBlockBack) {
    // The load runs first in every case, so the source lines of a case can count on the pattern at
    // $C000.
    const auto runs = run_program("load \"src\", $C000\n" + GetParam().source, with_reu());
    const Bytes& want = GetParam().expected;
    // The same block must be there in both runs of the program.
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile}) {
        const Bytes got(r->ram.begin() + GetParam().address,
                        r->ram.begin() + static_cast<long>(GetParam().address + want.size()));
        EXPECT_EQ(bytes_text(got), bytes_text(want));
    }
}

const std::string kWords =
    "var a: word = $C000\nvar b: word = $C800\nvar r: word = $1234\n"
    "var n: word = 300\n";

// The fills wipe the block between stash and fetch, so old memory cannot pass for a transfer. At
// $FF00 a block of 300 bytes runs over the end of its bank, as $FF00 + 300 = $1002C. ByteLength
// first stores 300 zeros and then only 200 pattern bytes over them, so a wrong high byte in the
// length would show in the last 100.
INSTANTIATE_TEST_SUITE_P(
    Reu, ReuTransfers,
    ::testing::Values(ReuCase{"Literals",
                              "reu stash $C000, 1, $1234, 300\nfill $C000, 300, 0\n"
                              "reu fetch $C400, 1, $1234, 300\n",
                              0xC400, pattern()},
                      ReuCase{"ClearedThenFetchedBack",
                              "reu stash $C000, 3, $FF00, 300\nfill $C000, 300, 0\n"
                              "reu fetch $C000, 3, $FF00, 300\n",
                              0xC000, pattern()},
                      ReuCase{"WordVariables",
                              kWords + "reu stash a, 1, r, n\nreu fetch b, 1, r, n\n", 0xC800,
                              pattern()},
                      ReuCase{"ComputedWords",
                              kWords + "var k = 2\nreu stash a + 0, k, r + 256, n + 0\n"
                                       "reu fetch b + $0200, k, r + 256, n - 0\n",
                              0xCA00, pattern()},
                      ReuCase{"ByteLength",
                              "fill $C400, 300, 0\nreu stash $C400, 0, 0, 300\n"
                              "var m = 200\nreu stash $C000, 0, 0, m\nfill $C000, 300, 0\n"
                              "reu fetch $C000, 0, 0, 300\n",
                              0xC000,
                              [] {
                                  Bytes b = pattern(200);
                                  // The bytes past the 200 transferred ones must still be the
                                  // zeros stored first.
                                  b.resize(300, 0);
                                  return b;
                              }()},
                      // Swap exchanges: the C64 gets the REU's bytes and the REU the C64's.
                      ReuCase{"SwapBringsTheReuBytes",
                              "reu stash $C000, 0, $0100, 300\nfill $C000, 300, 7\n"
                              "reu swap $C000, 0, $0100, 300\n",
                              0xC000, pattern()},
                      ReuCase{"SwapStoresTheC64Bytes",
                              "reu stash $C000, 0, $0100, 300\nfill $C000, 300, 7\n"
                              "reu swap $C000, 0, $0100, 300\nreu fetch $C400, 0, $0100, 300\n",
                              0xC400, Bytes(300, 7)}),
    case_name<ReuCase>);

// The register stores in their order, byte for byte.
TEST(Reu, StoresTheRegistersInOrder) {
    // The empty message proves that the source compiled before its code is compared as hex text.
    auto code = [](const std::string& source) {
        const CompileResult r = compile_with_files(source);
        EXPECT_EQ(first_message(r), "");
        return bytes_text(r.map.code);
    };
    // The stores fill $DF02 to $DF08 and write $DF01 last, because the command written there
    // starts the transfer with whatever the other registers hold. The length 1000 is $03E8, so E8
    // goes to $DF07 and 03 to $DF08.
    EXPECT_EQ(code("reu stash $0400, 0, $0000, 1000\n"),
              "D8 A9 00 8D 02 DF A9 04 8D 03 DF A9 00 8D 04 DF A9 00 8D 05 DF A9 00 8D 06 DF "
              "A9 E8 8D 07 DF A9 03 8D 08 DF A9 B0 8D 01 DF 60");
    // Fetch and swap differ from stash in the command byte, B1 and B2 instead of B0.
    EXPECT_TRUE(code("reu fetch $0400, 0, $0000, 1000\n").ends_with("A9 B1 8D 01 DF 60"));
    EXPECT_TRUE(code("reu swap $0400, 0, $0000, 1000\n").ends_with("A9 B2 8D 01 DF 60"));
    // A word variable gives both bytes; a byte variable its byte and 0.
    const std::string words = code("var p: word = $C000\nvar b = 5\nreu stash p, 0, 0, b\n");
    // The word variable lies at $02 and $03 and the byte variable at $04, so these checks depend
    // on variables being placed in the order they are declared.
    EXPECT_NE(words.find("A5 02 8D 02 DF A5 03 8D 03 DF"), std::string::npos) << words;
    EXPECT_NE(words.find("A5 04 8D 07 DF A9 00 8D 08 DF"), std::string::npos) << words;
}

}  // namespace expansion_test
}  // namespace orvane::test
