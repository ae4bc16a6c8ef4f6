// Compiling a program with data files beside it and running it in the test machine with
// options of its own (disk files, an REU, POT values): the helpers of the tests of the file,
// expansion memory, map, Koala and mouse statements.
#pragma once

#include <map>
#include <string>

#include "test_support.hpp"

namespace orvane::test {

using DataFiles = std::map<std::string, Bytes>;

// Compiles `source` with `files` written beside it (into a fresh folder); the messages stay in
// the result for the caller to check.
CompileResult compile_with_files(std::string_view source, const DataFiles& files = {});

// Compiles (no message allowed, the listing must reassemble with acme where it is installed)
// and runs in the plain and the hostile-KERNAL machine with `options`; both runs must return.
MachineRuns run_program(std::string_view source, c64sim::Options options = {},
                        const c64sim::Script& script = {}, const DataFiles& files = {});

// The first message, or "" without one.
std::string first_message(const CompileResult& r);

}  // namespace orvane::test
