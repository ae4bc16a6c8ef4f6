// A short fuzz run for the test suite, built with the suite's own compiler and linked against the
// sanitizer-built library the other compiler tests use, so it costs no build of its own. It feeds
// LLVMFuzzerTestOneInput (parser_fuzz.cpp) every seed file, then mutations of them for a fixed
// time: bytes flipped, inserted, erased or repeated, words of the seeds put in, seeds spliced.
// It has no coverage feedback; the coverage-guided run is the libFuzzer target (`make fuzz`).
//
//   orvane_fuzz_run [-max_total_time=S] [-seed=N] [-timeout=S] [-max_len=N]
//                   [-artifact_prefix=P] DIR_OR_FILE...
//
// An input that trips a sanitizer or passes the time limit is written to
// P crash-<hash> / P timeout-<hash> before the process ends; the exit status is not zero.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string g_artifact_prefix;
const Bytes* g_current = nullptr;

std::uint64_t hash_of(const Bytes& b) {
    std::uint64_t h = 1469598103934665603ull;
    for (const auto c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Writes the input being run; called from the sanitizers' death callback and the alarm, so it
// keeps to plain POSIX calls.
void write_current(const char* kind) {
    if (!g_current) return;
    char name[4096];
    std::snprintf(name, sizeof name, "%s%s-%016llx", g_artifact_prefix.c_str(), kind,
                  static_cast<unsigned long long>(hash_of(*g_current)));
    if (FILE* f = std::fopen(name, "wb")) {
        std::fwrite(g_current->data(), 1, g_current->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz run: input written to %s\n", name);
    }
}

void on_death() {
    write_current("crash");
}

void on_alarm(int) {
    write_current("timeout");
    std::fprintf(stderr, "fuzz run: one input ran past the time limit\n");
    std::_Exit(70);
}

bool read_file(const std::filesystem::path& p, Bytes& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The words and single signs of the seeds: what a mutation puts in.
std::vector<std::string> words_of(const std::vector<Bytes>& seeds) {
    std::vector<std::string> words;
    for (const auto& s : seeds) {
        std::string w;
        for (const auto c : s) {
            if (std::isalnum(c) || c == '_' || c == '$' || c == '%') {
                w += static_cast<char>(c);
                continue;
            }
            if (!w.empty()) words.push_back(std::move(w)), w.clear();
            if (c > ' ') words.emplace_back(1, static_cast<char>(c));
        }
        if (!w.empty()) words.push_back(w);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    words.insert(words.end(), {"\n", " ", "\"", "\n\n", "0", "255", "65535", "-1"});
    return words;
}

class Mutator {
  public:
    Mutator(std::uint32_t seed, std::vector<std::string> words, std::size_t max_len)
        : rng_(seed), words_(std::move(words)), max_len_(max_len) {}

    Bytes mutate(Bytes b, const std::vector<Bytes>& pool) {
        const int steps = 1 + static_cast<int>(below(4));
        for (int i = 0; i < steps; ++i) step(b, pool);
        if (b.size() > max_len_) b.resize(max_len_);
        return b;
    }

  private:
    std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

    void step(Bytes& b, const std::vector<Bytes>& pool) {
        const std::size_t at = below(b.size() + 1);
        switch (below(7)) {
            case 0:  // flip bits of one byte
                if (!b.empty()) b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
                break;
            case 1:  // a byte of any value
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::uint8_t>(rng_()));
                break;
            case 2: {  // erase a run
                const std::size_t n = std::min(b.size() - std::min(at, b.size()), 1 + below(16));
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 3: {  // repeat a run
                if (b.empty()) break;
                const std::size_t from = below(b.size());
                const std::size_t n = std::min(b.size() - from, 1 + below(64));
                const Bytes run(b.begin() + static_cast<std::ptrdiff_t>(from),
                                b.begin() + static_cast<std::ptrdiff_t>(from + n));
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
                break;
            }
            case 4:
            case 5: {  // a word of the language
                const auto& w = words_[below(words_.size())];
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), w.begin(), w.end());
                break;
            }
            default: {  // splice: this input's head, another's tail
                const Bytes& other = pool[below(pool.size())];
                if (other.empty()) break;
                const std::size_t from = below(other.size());
                b.resize(std::min(at, b.size()));
                b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                break;
            }
        }
    }

    std::mt19937 rng_;
    std::vector<std::string> words_;
    std::size_t max_len_;
};

bool option(std::string_view arg, std::string_view name, std::string& value) {
    if (arg.substr(0, name.size()) != name) return false;
    value = std::string(arg.substr(name.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 20, limit = 10;
    std::uint32_t seed = std::random_device{}();
    std::size_t max_len = 4096;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string v;
        if (option(arg, "-max_total_time=", v))
            seconds = std::atol(v.c_str());
        else if (option(arg, "-seed=", v))
            seed = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        else if (option(arg, "-timeout=", v))
            limit = std::atol(v.c_str());
        else if (option(arg, "-max_len=", v))
            max_len = static_cast<std::size_t>(std::atol(v.c_str()));
        else if (option(arg, "-artifact_prefix=", v))
            g_artifact_prefix = v;
        else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "fuzz run: unknown option %s\n", argv[i]);
            return 2;
        } else
            inputs.emplace_back(arg);
    }

    std::vector<Bytes> seeds;
    for (const auto& p : inputs) {
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (Bytes b; e.is_regular_file() && read_file(e.path(), b))
                    seeds.push_back(std::move(b));
        } else if (Bytes b; read_file(p, b)) {
            seeds.push_back(std::move(b));
        } else {
            std::fprintf(stderr, "fuzz run: cannot read %s\n", p.c_str());
            return 2;
        }
    }
    if (seeds.empty()) seeds.emplace_back();

    __sanitizer_set_death_callback(on_death);
    std::signal(SIGALRM, on_alarm);
    const auto run = [&](const Bytes& b) {
        g_current = &b;
        alarm(static_cast<unsigned>(limit));
        LLVMFuzzerTestOneInput(b.data(), b.size());
        alarm(0);
        g_current = nullptr;
    };

    for (const auto& s : seeds) run(s);

    // The pool the mutations start from: the seeds, and a ring of recent mutants so that changes
    // build on each other.
    std::vector<Bytes> pool = seeds;
    const std::size_t keep = seeds.size() + 64;
    Mutator mutator(seed, words_of(seeds), max_len);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::size_t runs = seeds.size(), next_slot = seeds.size();
    std::mt19937 pick(seed ^ 0x9e3779b9u);
    while (std::chrono::steady_clock::now() < end) {
        Bytes b = mutator.mutate(pool[pick() % pool.size()], pool);
        run(b);
        ++runs;
        if (pool.size() < keep)
            pool.push_back(std::move(b));
        else
            pool[next_slot] = std::move(b),
            next_slot = next_slot + 1 < keep ? next_slot + 1 : seeds.size();
    }
    std::printf("fuzz run: seed %u, %zu seed files, %zu runs in %ld s, no fault\n", seed,
                seeds.size(), runs, seconds);
    return 0;
}
