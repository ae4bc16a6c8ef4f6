// Code-quality pairs: an Orvane program and its C twin (see tests/quality/README.md), built by
// our compiler and by cc65, run in the test machine and measured between two marker stores.
// Shared by the test that checks every pair's results and by the benchmark that prints them.
#pragma once

#include <c64sim/machine.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::quality {

struct Pair {
    std::string name;
    std::string orvane;  // sources with their @repeat blocks expanded
    std::string c;
};

// Every NAME.nq of `dir` that has a NAME.c beside it, by name. A pair whose repeat blocks are
// malformed is kept with the reason in `error`, so the test names it.
struct LoadedPair {
    Pair pair;
    std::string error;
};
std::vector<LoadedPair> load_pairs(const std::filesystem::path& dir);

// Lines between "@repeat N" and "@end" written N times; nested blocks are refused.
std::optional<std::string> expand_repeats(std::string_view text, std::string* error);

// A PRG file, or why there is none.
struct Build {
    std::vector<std::uint8_t> prg;
    std::string error;
};
Build build_orvane(const Pair& pair);
Build build_cc65(const Pair& pair, const std::filesystem::path& pair_dir);

// The last value the C twin stores at every address when it runs on the host, markers left out.
std::optional<std::map<std::uint16_t, std::uint8_t>> expected_memory(
    const Pair& pair, const std::filesystem::path& pair_dir, std::string* error);

struct Measured {
    c64sim::Result run;
    std::optional<std::uint64_t> cycles;  // from the store of 1 to the store of 2 at $D41F
};
Measured measure(const std::vector<std::uint8_t>& prg);

bool tool_installed(const char* name);

}  // namespace orvane::quality
