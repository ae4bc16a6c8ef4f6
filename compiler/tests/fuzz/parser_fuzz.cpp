// libFuzzer target: any bytes as an Orvane program, through the whole compile: the front end,
// the code generator, the listing and the debugger texts must answer with code and messages,
// never crash, hang or trip a sanitizer. Files come from memory, so includes and data-file
// statements reach their readers without touching the disk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codegen/codegen.hpp"
#include "orvane/front_end.hpp"
#include "orvane/outputs.hpp"

namespace {

const orvane::MemoryFileAccess& files() {
    static const orvane::MemoryFileAccess f = [] {
        orvane::MemoryFileAccess m;
        m.add_text("src/lib.nq", "const k = 5\nvar shared = 1\ninclude \"main.nq\"\n");
        m.add_text("src/main.nq", "include \"lib.nq\"\nprint k\n");
        m.add_text("src/self.nq", "include \"self.nq\"\n");
        std::vector<std::uint8_t> map = {'N', 'Q', 'M', 'P', 1, 1, 2, 0, 2, 0, 0, 1, 2};
        map.resize(13 + 8, 7);
        m.add("src/map.bin", map);
        std::vector<std::uint8_t> sid(0x7C + 4, 0);
        sid[0] = 'P', sid[1] = 'S', sid[2] = 'I', sid[3] = 'D', sid[7] = 0x7C, sid[8] = 0x10;
        m.add("src/tune.sid", sid);
        m.add("src/pic.koa", std::vector<std::uint8_t>(10001, 1));
        m.add("src/data.bin", {1, 2, 3});
        return m;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvane::FrontEndOptions options;
    options.files = &files();
    options.source_path = "src/main.nq";
    options.explicit_types = size > 0 && (data[0] & 1);
    const auto result = orvane::parse_program(text, options);
    // Copies and comparisons walk the whole tree, as the code generator will.
    const auto copy = result.statements;
    if (!(copy == result.statements)) __builtin_trap();
    for (const auto& s : result.statements) (void)orvane::debug_string(s);

    // The rest of the compile, as the compile command runs it.
    orvane::codegen::Codegen gen(0x080D);
    gen.set_stmt_lines(result.stmt_lines);
    (void)gen.compile(result.statements);
    (void)gen.messages();
    const orvane::MemoryMap map = gen.memory_map();
    (void)orvane::asm_listing::generate(map, std::string("src/main.nq"));
    (void)orvane::debug_output::sym(map);
    (void)orvane::debug_output::vice(map);
    (void)orvane::debug_output::dbg(map, "main.nq");
    return 0;
}
