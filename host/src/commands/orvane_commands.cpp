// The Orvane compiler's command: one compilation from the editor's text, answered with the
// program image, the messages, the listing, the debugger texts and the memory map.
#ifdef QUORVEL_HAS_ORVANE

#include "commands/orvane_commands.h"

#include <exception>

#include "bridge/dispatcher.h"
#include "orvane/outputs.hpp"

namespace quorvel {

namespace {

using nlohmann::json;

// For a std::optional the test asks whether a value is present, not whether it is nonzero, so a
// stored 0 is answered as 0 and only a missing value becomes null.
json optionalNumber(const auto& value) {
    if (value) return *value;
    return nullptr;
}

json mapObject(const orvane::MemoryMap& map) {
    // Started as arrays so that a list without entries is answered as [] and not null. It also
    // makes push_back append each braced group of name and value pairs as one object.
    json variables = json::array(), subroutines = json::array(), labels = json::array(),
         arrays = json::array();
    for (const auto& v : map.variables)
        variables.push_back({{"name", v.name}, {"address", v.address}, {"type", v.type}});
    for (const auto& s : map.subroutines)
        subroutines.push_back({{"name", s.name}, {"address", s.address}});
    for (const auto& l : map.labels) labels.push_back({{"name", l.name}, {"address", l.address}});
    for (const auto& a : map.arrays)
        arrays.push_back({{"name", a.name}, {"address", a.address}, {"size", a.size}});
    return {
        {"loadAddress", map.load_address},
        {"codeSize", map.code_size},
        {"variables", std::move(variables)},
        {"subroutines", std::move(subroutines)},
        {"labels", std::move(labels)},
        {"arrays", std::move(arrays)},
        {"internal",
         {{"plotZp", optionalNumber(map.plot_zp)},
          {"lineZp", optionalNumber(map.line_zp)},
          {"rectZp", optionalNumber(map.rect_zp)},
          {"dataZp", optionalNumber(map.data_zp)},
          {"sinTableAddress", optionalNumber(map.sin_table)}}},
        {"codeBytes", map.code},
    };
}

// Each message as {line, text}: the line it names (null for none) and its text without it.
json messageList(const std::vector<orvane::Message>& messages) {
    json list = json::array();
    for (const auto& m : messages)
        list.push_back({{"line", optionalNumber(m.line)}, {"text", m.text}});
    return list;
}

// One message of any kind makes `ok` false, even one that names no line. The other keys are filled
// from the result either way, so their presence says nothing about success.
json response(const orvane::CompileResult& result, const json& debug) {
    return {
        {"ok", result.messages.empty()},
        {"errors", messageList(result.messages)},
        {"prg", result.prg},
        {"asm", result.asm_text},
        {"debug", debug},
        {"map", mapObject(result.map)},
    };
}

// A compilation that failed inside the compiler: the same keys, nothing compiled, and the
// failure as the one message.
json failedResponse(const std::string& why) {
    // The message added here is what turns `ok` false in response(). It names no line, so its
    // `line` becomes null; for "unknown failure" the text reads "internal compiler error: unknown
    // failure".
    orvane::CompileResult empty;
    empty.messages.push_back({std::nullopt, "internal compiler error: " + why});
    return response(empty, {{"sym", ""}, {"dbg", ""}, {"vs", ""}});
}

}  // namespace

// Errors in the source come back as messages in the result, while an exception is turned into an
// answer of the same form. The try block also covers the debugger texts and the building of the
// answer, so a throw from those is reported the same way.
json compileOrvane(const std::string& source, const std::optional<std::string>& sourcePath,
                   bool explicitTypes) {
    try {
        orvane::CompileOptions options;
        options.basic_start_line = true;
        options.explicit_types = explicitTypes;
        std::optional<std::string> path;
        // An empty path counts as no path, so the compiler gets none and the dbg text names
        // "program.nq" instead.
        if (sourcePath && !sourcePath->empty()) path = sourcePath;
        const orvane::CompileResult result = orvane::compile_with_path(source, options, path);
        json debug = {{"sym", orvane::debug_output::sym(result.map)}};
        debug["dbg"] = orvane::debug_output::dbg(result.map, path ? *path : "program.nq");
        debug["vs"] = orvane::debug_output::vice(result.map);
        return response(result, debug);
    } catch (const std::exception& e) {
        return failedResponse(e.what());
    } catch (...) {
        // Catches what does not derive from std::exception and so has no what() to quote.
        return failedResponse("unknown failure");
    }
}

void registerOrvaneCommands(Dispatcher& d) {
    // Only `source` is read as a required argument; without `explicit` the compilation runs with
    // explicit types off.
    d.add("compile_orvane", [](const Arguments& args, Services&) -> json {
        return compileOrvane(args.text("source"), args.optionalText("sourcePath"),
                             args.optionalFlag("explicit").value_or(false));
    });
}

}  // namespace quorvel

#endif
