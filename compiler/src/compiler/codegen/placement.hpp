// What is placed once the code of the statements is written: the runtime routines and the calls
// to patch with their addresses, the references to SUBs, FNs and labels, the data table,
// included files, the tune, the Koala picture, the map and the character set; and what the
// listing reads of it all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvane/compile.hpp"
#include "orvane/syntax_tree.hpp"

namespace orvane::codegen {

class Emitter;

using orvane::DataRegion;
using orvane::ListingSpan;
using orvane::ListingSymbol;

// Runtime routines that statements call through a JSR whose operand is patched at placement.
enum class Routine : std::uint8_t {
    Plot,
    PlotErase,
    PlotXor,
    Circle,
    Circle4,
    Line,
    LineErase,
    LineXor,
    Rect,
    RectErase,
    RectXor,
    Plot4,
    Plot4Erase,
    Paint,
    Mplot,
    Hex,
    Bin,
    StrN,
    Mouse,
    KoalaShow,
    Count
};

struct RefEntry {  // a forward reference to a SUB, FN or label
    std::size_t offset;
    std::string name;
    Line line;
};
struct SplitRefEntry {  // the same, with low and high byte written apart (handler vectors)
    std::size_t lo;
    std::size_t hi;
    std::string name;
    Line line;
};
struct IncbinEntry {
    std::uint16_t target;
    std::string name;
    Bytes data;
};
struct TuneRecord {
    Bytes data;
    std::uint16_t load;
    std::uint16_t init;
    std::uint16_t play;
};
struct CharWrite {  // where a chardef statement copies its eight bytes at run time
    std::uint8_t id;
    std::uint16_t dest;
    Line line;
};
struct KoalaData {
    Bytes bitmap, screen, colors;
    std::uint8_t background = 0;
};
// The map the map statements work on: the last `map load` compiled before them.
struct LoadedMap {
    std::uint16_t chars = 0;
    std::optional<std::uint16_t> colors;
    bool multicolor = false;
    std::uint8_t width = 1;
    std::uint8_t height = 1;
    BgColors bg{};
};

class Placement {
  public:
    // `base` the first time, then `base_2`, `base_3`...: data inside the code is named once.
    std::string unique_data_name(std::string_view base);
    // A JSR to the runtime routine, its operand patched once the routine is placed.
    void call_routine(Emitter& em, Routine routine);
    // The bytes written from `start` on, named as data in the listing (nothing when none were).
    void listing_data(const Emitter& em, std::size_t start, std::string_view name);

    // References patched once every SUB, FN and label has its address.
    std::vector<RefEntry> call_refs, goto_refs, gosub_refs;
    std::vector<SplitRefEntry> onerr_refs, irq_refs, nmi_refs;
    // Operands patched with the address of placed data or routines.
    std::optional<std::size_t> data_ptr_lo, data_ptr_hi;
    std::array<std::vector<std::size_t>, static_cast<std::size_t>(Routine::Count)> routine_calls;
    std::vector<std::size_t> sin_refs;
    std::vector<std::pair<std::size_t, std::size_t>> music_irq_refs;

    // The data itself.
    Bytes data_table;
    std::vector<IncbinEntry> incbins;
    std::optional<TuneRecord> tune;
    std::optional<KoalaData> koala;
    std::optional<LoadedMap> loaded_map;
    std::uint16_t charset_base = 0x3800;
    std::vector<CharWrite> char_writes;
    std::unordered_map<std::string, int> data_names;

    // The listing: each statement's code, the routines' first bytes, the data inside the code.
    std::vector<ListingSpan> spans;
    std::vector<ListingSymbol> symbols;
    std::vector<DataRegion> regions;
};

}  // namespace orvane::codegen
