#include "orvane/compile.hpp"

#include <filesystem>

#include "codegen/codegen.hpp"
#include "messages.hpp"
#include "orvane/front_end.hpp"
#include "orvane/outputs.hpp"

namespace orvane {

namespace {

// Line 10 SYS 2061: the BASIC program that starts the code at $080D.
constexpr std::uint8_t kBasicHeader[] = {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E,
                                         0x32, 0x30, 0x36, 0x31, 0x00, 0x00, 0x00};

// A hostile source cannot flood the result: at most kMessageLimit messages, each quoting at
// most kQuoteLimit characters of what it names, then one saying how many more there were.
constexpr std::size_t kMessageLimit = 500;
constexpr std::size_t kQuoteLimit = 200;
constexpr std::size_t kMessageFrame = 80;  // room for the message's own words around a quote

// The limit counts the printed message, its line included.
void limit_messages(std::vector<Message>& messages) {
    const std::size_t total = messages.size();
    if (total > kMessageLimit) {
        messages.resize(kMessageLimit);
        messages.push_back(
            {std::nullopt,
             msg::format(msg::kMoreMessages, {static_cast<std::int64_t>(total - kMessageLimit)})});
    }
    for (Message& m : messages) {
        const std::size_t room = kQuoteLimit + kMessageFrame - to_text({m.line, ""}).size();
        if (m.text.size() > room) {
            m.text.resize(room);
            m.text += "...";
        }
    }
}

}  // namespace

CompileResult compile_with_path(std::string_view source, const CompileOptions& options,
                                const std::optional<std::string>& path) {
    const std::uint16_t load = options.basic_start_line ? 0x080D : 0x0801;

    FrontEndOptions front;
    front.explicit_types = options.explicit_types;
    if (path) front.source_path = std::filesystem::path(*path);
    FrontEndResult parsed = parse_program(source, front);

    codegen::Codegen gen(load);
    gen.set_stmt_lines(std::move(parsed.stmt_lines));
    CompileResult result;
    result.messages = std::move(parsed.messages);
    const Bytes code = gen.compile(parsed.statements);
    const std::vector<Message> gen_messages = gen.messages();
    result.messages.insert(result.messages.end(), gen_messages.begin(), gen_messages.end());
    limit_messages(result.messages);

    result.map = gen.memory_map();
    result.map.included_files = std::move(parsed.included_files);
    result.asm_text = asm_listing::generate(result.map, path);

    if (options.basic_start_line) {
        result.prg.assign(std::begin(kBasicHeader), std::end(kBasicHeader));
    } else {
        result.prg = {0x01, 0x08};
    }
    result.prg.insert(result.prg.end(), code.begin(), code.end());
    if (gen.too_large()) result.prg.clear();
    return result;
}

}  // namespace orvane
