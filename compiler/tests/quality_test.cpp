// Every code-quality pair, built by our compiler and by cc65, runs to the memory its C twin
// stores when built for the host; the markers of the measured part are both reached.
#include <gtest/gtest.h>

#include "tools/quality_pairs.hpp"

namespace orvane::quality {
void PrintTo(const LoadedPair& p, std::ostream* os) {
    *os << p.pair.name;
}
}  // namespace orvane::quality

namespace orvane {
namespace quality_test {

const std::filesystem::path kPairs = std::filesystem::path(ORVANE_QUALITY_PAIRS);

class QualityPairs : public ::testing::TestWithParam<quality::LoadedPair> {};

void expect_memory(const std::map<std::uint16_t, std::uint8_t>& want,
                   const std::vector<std::uint8_t>& prg, const std::string& who) {
    ASSERT_FALSE(prg.empty()) << who;
    const quality::Measured m = quality::measure(prg);
    ASSERT_EQ(m.run.exit, c64sim::Exit::Returned) << who << ": " << m.run.message;
    EXPECT_TRUE(m.cycles) << who << ": the markers 1 and 2 at $D41F were not both stored";
    for (const auto& [address, value] : want)
        EXPECT_EQ(m.run.io(address), value) << who << " at $" << std::hex << address;
}

TEST_P(QualityPairs, BothBuildsGiveTheTwinsResults) {
    const quality::LoadedPair& loaded = GetParam();
    ASSERT_TRUE(loaded.error.empty()) << loaded.error;
    if (!quality::tool_installed("cl65") || !quality::tool_installed("cc"))
        GTEST_SKIP() << "cl65 or cc is not installed";
    std::string error;
    const auto want = quality::expected_memory(loaded.pair, kPairs, &error);
    ASSERT_TRUE(want) << error;
    ASSERT_FALSE(want->empty()) << "the C twin stores no result";
    const quality::Build ours = quality::build_orvane(loaded.pair);
    ASSERT_TRUE(ours.error.empty()) << ours.error;
    expect_memory(*want, ours.prg, "Orvane");
    const quality::Build theirs = quality::build_cc65(loaded.pair, kPairs);
    ASSERT_TRUE(theirs.error.empty()) << theirs.error;
    expect_memory(*want, theirs.prg, "cc65");
}

INSTANTIATE_TEST_SUITE_P(Pairs, QualityPairs, ::testing::ValuesIn(quality::load_pairs(kPairs)),
                         [](const ::testing::TestParamInfo<quality::LoadedPair>& info) {
                             return info.param.pair.name;
                         });

TEST(QualityPairs, RepeatBlocks) {
    std::string error;
    EXPECT_EQ(quality::expand_repeats("a\n@repeat 3\nb\n@end\nc\n", &error), "a\nb\nb\nb\nc\n");
    EXPECT_EQ(
        quality::expand_repeats("  // @repeat 2\nb\n  // @end\n# @repeat 2\nc\n# @end\n", &error),
        "b\nb\nc\nc\n");
    EXPECT_EQ(quality::expand_repeats("@repeat 0\nb\n@end\n", &error), "");
    for (const char* bad :
         {"@repeat 2\nb\n", "@end\n", "@repeat x\n@end\n", "@repeat 2\n@repeat 2\n@end\n@end\n"}) {
        EXPECT_FALSE(quality::expand_repeats(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace quality_test
}  // namespace orvane
