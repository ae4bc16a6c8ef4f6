// The debugger texts of a compilation: the symbol file, the VICE label file and the
// debug-information XML, from the memory map alone.
#include <algorithm>
#include <vector>

#include "orvane/outputs.hpp"
#include "outputs/output_text.hpp"

namespace orvane::debug_output {

namespace {

using outputs::hex;

// The mask matters because outputs::hex widens past the asked digits for a larger value: 0x10000
// would print as five digits, and here prints as 0000.
std::string hex4(unsigned value) {
    return hex(value & 0xFFFF, 4, false);
}

}  // namespace

// An empty name, or one that begins with a digit, gets a leading "_", so the result is never empty
// and never starts with a digit: "1up" becomes "_1up".
std::string clean_name(std::string_view name) {
    std::string out = outputs::ascii_name(name);
    if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(out.begin(), '_');
    return out;
}

// The text is walked once and the output is never read again, so the "&" of an entity just written
// is not escaped a second time.
std::string xml_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Names that clean to the same text share one entry, and the last one written wins: labels over
// subroutines, subroutines over arrays, arrays over variables. The map is ordered by name, so the
// three texts built from it list the symbols alphabetically, not by address.
std::map<std::string, std::uint16_t> symbols(const MemoryMap& map) {
    std::map<std::string, std::uint16_t> table;
    table["program_start"] = map.load_address;
    // The address just past the last byte, wrapped to 16 bits: loaded at 2049 with 100 bytes of
    // code it is 2149, while the last byte sits at 2148.
    table["program_end"] = static_cast<std::uint16_t>(map.load_address + map.code_size);
    for (const VarEntry& v : map.variables) table[clean_name(v.name)] = v.address;
    for (const ArrayEntry& a : map.arrays) table[clean_name(a.name)] = a.address;
    for (const SubEntry& s : map.subroutines) table[clean_name(s.name)] = s.address;
    for (const LabelEntry& l : map.labels) table[clean_name(l.name)] = l.address;
    return table;
}

std::string sym(const MemoryMap& map) {
    std::string out;
    for (const auto& [name, address] : symbols(map))
        out += ".label " + name + " = $" + hex4(address) + "\n";
    return out;
}

std::string vice(const MemoryMap& map) {
    std::string out;
    for (const auto& [name, address] : symbols(map))
        out += "al C:" + hex4(address) + " ." + name + "\n";
    return out;
}

std::string dbg(const MemoryMap& map, std::string_view file_name) {
    std::string out = "<C64debugger version=\"1.0\">\n";
    out += "  <Sources values=\"INDEX,FILE\">\n";
    // Index 0 is the compiled file and included file i gets i + 1, the numbering that the spans'
    // file field follows. Broken UTF-8 is replaced before escaping, so the XML holds valid text.
    out += "    0," + xml_escape(outputs::valid_utf8(file_name)) + "\n";
    for (std::size_t i = 0; i < map.included_files.size(); ++i)
        out += "    " + std::to_string(i + 1) + "," +
               xml_escape(outputs::valid_utf8(map.included_files[i])) + "\n";
    out += "  </Sources>\n";
    out += "  <Segment name=\"Orvane\" values=\"START,END,FILE_IDX,LINE1,COL1,LINE2,COL2\">\n";
    const unsigned load = map.load_address;
    if (!map.spans.empty()) {
        // By start; a nested statement, recorded first, keeps its row before its enclosing one.
        std::vector<ListingSpan> spans = map.spans;
        std::stable_sort(
            spans.begin(), spans.end(),
            [](const ListingSpan& a, const ListingSpan& b) { return a.start < b.start; });
        for (const ListingSpan& s : spans) {
            // A span's end is exclusive and the row's END inclusive: at load address 2049, a span
            // from 0 to 3 gives 0801 and 0803. An end of 0 stays 0, as subtracting 1 would wrap
            // the unsigned value.
            const std::size_t last = s.end == 0 ? 0 : s.end - 1;
            const std::string line = std::to_string(s.line);
            // a file the map does not list (none should be) counts as the compiled one
            const std::uint32_t file = s.file <= map.included_files.size() ? s.file : 0;
            out += "    " + hex4(static_cast<unsigned>(load + s.start)) + "," +
                   hex4(static_cast<unsigned>(load + last)) + "," + std::to_string(file) + "," +
                   line + ",1," + line + ",1\n";
        }
    } else {
        const unsigned end =
            map.code_size == 0 ? load : static_cast<unsigned>(load + map.code_size - 1);
        out += "    " + hex4(load) + "," + hex4(end) + ",0,1,1,1,1\n";
    }
    out += "  </Segment>\n";
    out += "  <Labels values=\"SEGMENT,ADDRESS,NAME\">\n";
    for (const auto& [name, address] : symbols(map))
        out += "    Orvane," + hex4(address) + "," + xml_escape(name) + "\n";
    out += "  </Labels>\n";
    out += "  <Breakpoints values=\"SEGMENT,ADDRESS,ARGUMENT\">\n";
    out += "  </Breakpoints>\n";
    out += "  <Watches values=\"SEGMENT,ADDRESS,SIZE,FORMAT\">\n";
    out += "  </Watches>\n";
    out += "</C64debugger>\n";
    return out;
}

}  // namespace orvane::debug_output
