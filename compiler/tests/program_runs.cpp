/*
 * Puts a test's data files into a temporary folder, compiles the source as if it lay there too,
 * and deletes the folder before returning the result. run_program adds the check for messages and
 * passes the result on to the test machine.
 */
#include "program_runs.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace orvane::test {

CompileResult compile_with_files(std::string_view source, const DataFiles& files) {
    // The process id keeps test processes running side by side apart, the counter the calls within
    // one process.
    static std::atomic<int> counter{0};
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvane-prog-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++));
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    CompileOptions options;
    options.basic_start_line = true;
    // main.nq is never written; its path only tells the compiler where relative file names start.
    CompileResult r = compile_with_path(source, options, (dir / "main.nq").string());
    fs::remove_all(dir);
    return r;
}

std::string first_message(const CompileResult& r) {
    return errors_of(r).empty() ? "" : errors_of(r).front();
}

MachineRuns run_program(std::string_view source, c64sim::Options options,
                        const c64sim::Script& script, const DataFiles& files) {
    const CompileResult result = compile_with_files(source, files);
    // EXPECT, since ASSERT cannot be used in a function that returns a value; the run therefore
    // goes on after a failure.
    EXPECT_EQ(first_message(result), "") << source;
    return run_compiled(result, source, std::move(options), script);
}

}  // namespace orvane::test
