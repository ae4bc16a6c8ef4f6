// The tune the samples ship (resources/samples/Velmo_Intro.sid) as the host's
// SID reader sees it: the header the sample tool wrote, and the same player
// bytes as the binary the INCBIN sample loads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "commands/sid_file.h"

namespace quorvel {
namespace sample_tune_test {

std::string readResource(const char* name) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/resources/samples/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SampleTune, HeaderNamesTheTuneAndItsEntryPoints) {
    const std::string file = readResource("Velmo_Intro.sid");
    ASSERT_FALSE(file.empty());
    auto parsed = parseSidBuffer(file);
    ASSERT_TRUE(std::holds_alternative<SidInfo>(parsed)) << std::get<std::string>(parsed);
    const SidInfo& info = std::get<SidInfo>(parsed);
    EXPECT_EQ(info.title, "Velmo Intro");
    EXPECT_EQ(info.author, "Quorvel developers");
    EXPECT_EQ(info.copyright, "2026 Quorvel");
    EXPECT_EQ(info.loadAddress, 0x1000);
    EXPECT_EQ(info.initAddress, 0x1000);
    EXPECT_EQ(info.playAddress, 0x1003);
    EXPECT_EQ(info.numSongs, 1);
    EXPECT_EQ(info.startSong, 1);
    EXPECT_EQ(info.bytes, readResource("Velmo_Intro_music.bin"));
}

}  // namespace sample_tune_test
}  // namespace quorvel
