/*
 * Turns pairs of equivalent Orvane and C programs into PRG files and measures how many cycles
 * their marked part takes. Pairs are loaded from a folder with their repeat blocks expanded, each
 * half is built by its own compiler, and the resulting bytes run in the simulator, where two
 * marker writes delimit the measured part. The C half can also be built and run on the host to
 * obtain the memory contents it should leave. Failures travel as error text or empty optionals, so
 * a caller checks those before using a result.
 */
#include "quality_pairs.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "orvane/compile.hpp"

namespace orvane::quality {

namespace {

// The same register twice: as a full address for the host run, and as the offset from the SID base
// 0xD400 for the simulator's log. Change both together, along with the programs that poke 54303,
// which is 0xD41F in decimal.
constexpr std::uint16_t kMarker = 0xD41F;
constexpr std::uint8_t kMarkerRegister = 0x1F;

// A file that cannot be opened reads as an empty string, with no error.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// A folder of its own for one build, removed when the build is done.
class WorkDir {
  public:
    WorkDir() {
        // The process id keeps parallel processes apart and the counter keeps builds within one
        // process apart; it is atomic so that threads cannot draw the same number.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("orvane-quality-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~WorkDir() {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

    // Runs a shell command with its output (both streams) in the folder's file "log"; false with
    // the log in `error`.
    bool run(const std::string& command, std::string* error) const {
        // Each run overwrites the log, so it holds the output of the latest command only.
        const std::string line = command + " > " + quoted(path_ / "log") + " 2>&1";
        if (std::system(line.c_str()) == 0) return true;
        if (error) *error = command + ":\n" + read_text(path_ / "log");
        return false;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace

namespace {
// The directive of a line, if it is one: "@repeat N" or "@end", alone on its line or behind the
// comment mark of either language ("#" or "//"), so both files stay valid source.
std::string_view directive(std::string_view line) {
    // Stripping '\r' as well lets files with CRLF line ends work; a blank line gives an empty
    // view.
    const auto trim = [](std::string_view t) {
        const auto a = t.find_first_not_of(" \t\r");
        const auto b = t.find_last_not_of(" \t\r");
        return a == std::string_view::npos ? std::string_view{} : t.substr(a, b - a + 1);
    };
    line = trim(line);
    if (line.starts_with("//"))
        line = trim(line.substr(2));
    else if (line.starts_with("#"))
        line = trim(line.substr(1));
    // The result is a view into the caller's line and must not outlive it. "  // @repeat 3" comes
    // back as "@repeat 3"; the number is checked by the caller.
    return line.starts_with("@repeat") || line == "@end" ? line : std::string_view{};
}
}  // namespace

// Copies the text line by line, collecting the lines between "@repeat N" and "@end" in a block
// that is then appended N times. The directive lines themselves are dropped, and every line kept
// ends in a newline.
std::optional<std::string> expand_repeats(std::string_view text, std::string* error) {
    std::string out, block;
    // -1 means outside a block; 0 is a valid count whose block vanishes.
    long count = -1;
    std::istringstream in{std::string(text)};
    int number = 0;
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string_view d = directive(line);
        if (d.starts_with("@repeat")) {
            std::string_view digits = d.substr(7);
            // Without a number the search returns npos, which min cuts to the length so that the
            // view just becomes empty.
            digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
            long n = -1;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            // The number has to use up the rest of the line: "3x" parses as 3 but stops early and
            // is rejected.
            if (digits.empty() || r.ec != std::errc{} || r.ptr != digits.data() + digits.size())
                n = -1;
            if (count >= 0 || n < 0 || n > 100000)
                return fail("line " + std::to_string(number) + ": bad or nested @repeat");
            count = n;
            block.clear();
        } else if (d == "@end") {
            if (count < 0) return fail("line " + std::to_string(number) + ": @end without @repeat");
            for (long i = 0; i < count; ++i) out += block;
            count = -1;
        } else {
            (count >= 0 ? block : out) += line + "\n";
        }
    }
    if (count >= 0) return fail("@repeat without @end");
    return out;
}

std::vector<LoadedPair> load_pairs(const std::filesystem::path& dir) {
    std::vector<LoadedPair> pairs;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::filesystem::path& nq = entry.path();
        if (nq.extension() != ".nq") continue;
        std::filesystem::path c = nq;
        c.replace_extension(".c");
        if (!std::filesystem::exists(c)) continue;
        LoadedPair loaded{{nq.stem().string(), "", ""}, ""};
        std::string error;
        const auto orvane = expand_repeats(read_text(nq), &error);
        // The C half is expanded only if the first succeeded, so the error kept is that of the
        // first failure. A failed pair stays in the list with empty sources.
        const auto twin = orvane ? expand_repeats(read_text(c), &error) : std::nullopt;
        if (orvane && twin) {
            loaded.pair.orvane = *orvane;
            loaded.pair.c = *twin;
        } else {
            loaded.error = error;
        }
        pairs.push_back(std::move(loaded));
    }
    // Directory order is unspecified; sorting by name keeps reports comparable between runs.
    std::sort(pairs.begin(), pairs.end(),
              [](const LoadedPair& a, const LoadedPair& b) { return a.pair.name < b.pair.name; });
    return pairs;
}

Build build_orvane(const Pair& pair) {
    CompileOptions options;
    options.basic_start_line = true;
    CompileResult r = compile_with_path(pair.orvane, options, std::nullopt);
    // Any message at all counts as a failed build, and only the first is passed on.
    if (!r.messages.empty()) return {{}, to_text(r.messages.front())};
    return {std::move(r.prg), ""};
}

Build build_cc65(const Pair& pair, const std::filesystem::path& pair_dir) {
    WorkDir work;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // compiler opens it. The source sits in the work folder, hence the -I for headers beside the
    // pair.
    std::ofstream(work / "twin.c") << pair.c;
    Build build;
    if (!work.run("cl65 -t c64 -O -I " + quoted(pair_dir) + " -o " + quoted(work / "twin.prg") +
                      " " + quoted(work / "twin.c"),
                  &build.error))
        return build;
    const std::string bytes = read_text(work / "twin.prg");
    build.prg.assign(bytes.begin(), bytes.end());
    return build;
}

// Runs the C half natively and rebuilds memory from the "address value" decimal pairs it prints.
// Later stores replace earlier ones: "1024 1" followed by "1024 2" leaves 2 at 1024. Marker writes
// are left out, as they are not part of the result.
std::optional<std::map<std::uint16_t, std::uint8_t>> expected_memory(
    const Pair& pair, const std::filesystem::path& pair_dir, std::string* error) {
    WorkDir work;
    std::ofstream(work / "twin.c") << pair.c;
    if (!work.run("cc -std=c99 -O1 -DPAIR_HOST -Dmain=pair_main -I " + quoted(pair_dir) + " -o " +
                      quoted(work / "twin") + " " + quoted(work / "twin.c") + " " +
                      quoted(pair_dir / "pair_host.c"),
                  error))
        return std::nullopt;
    // This run replaces the compiler's log, so the text parsed below is the program's own output.
    // A nonzero exit code counts as failure.
    if (!work.run(quoted(work / "twin"), error)) return std::nullopt;
    std::map<std::uint16_t, std::uint8_t> memory;
    std::istringstream stores(read_text(work / "log"));
    unsigned address = 0, value = 0;
    while (stores >> address >> value)
        if (address != kMarker)
            memory[static_cast<std::uint16_t>(address)] = static_cast<std::uint8_t>(value);
    return memory;
}

// Takes the first write of 1 to the marker register and the first 2 after it: at cycles 1000 and
// 1500 the result is 500. Later markers are ignored, and cycles stays empty if either is missing.
Measured measure(const std::vector<std::uint8_t>& prg) {
    Measured m{c64sim::run(prg), std::nullopt};
    std::optional<std::uint64_t> start;
    for (const c64sim::SidWrite& w : m.run.sidLog) {
        if (w.reg != kMarkerRegister) continue;
        if (w.value == 1 && !start) start = w.cycle;
        if (w.value == 2 && start && !m.cycles) m.cycles = w.cycle - *start;
    }
    return m;
}

bool tool_installed(const char* name) {
    // The shell's own lookup answers through its exit status, without starting the tool.
    return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace orvane::quality
