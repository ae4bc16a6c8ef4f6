/*
 * Turns the bytes of a map, picture or tune file into the syntax tree statement that embeds it.
 * The three Parser methods resolve the name, read the file through read_data_file and hand its
 * bytes to read_map, read_koala or read_sid, which check the length before they index and answer
 * either a statement or an error text. A failure becomes one entry in the parser's error list and
 * no statement. The tune path also defines two constants from the file's header.
 */
#include "data_files.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "lexer.hpp"
#include "messages.hpp"
#include "parser.hpp"

namespace orvane {

namespace {

// The view borrows the buffer of `bytes` and must not outlive it. Its length comes from the
// vector, so zero bytes inside the file do not end the text.
std::string_view as_text(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The number after `key` in `settings`: the first run of decimal digits that follows it,
// kept when it lies in 0..255, else 0; the colour is its low four bits.
std::uint8_t colour_after(std::string_view settings, std::string_view key) {
    // Only the first occurrence of the key counts. A missing key, or one with no digit anywhere
    // after it, gives 0.
    const std::size_t at = settings.find(key);
    if (at == std::string_view::npos) return 0;
    std::size_t i = at + key.size();
    while (i < settings.size() && (settings[i] < '0' || settings[i] > '9')) ++i;
    std::uint32_t value = 0;
    bool in_range = i < settings.size();
    for (; i < settings.size() && settings[i] >= '0' && settings[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(settings[i] - '0');
        // Pinning the value at 256 keeps a long run of digits from overflowing: the next step
        // reaches at most 2569 and is pinned again. So 27 gives 27 & 15 = 11, while 300 gives 0.
        if (value > 255) in_range = false, value = 256;
    }
    return in_range ? static_cast<std::uint8_t>(value & 0x0F) : 0;
}

// The whole number written right after `key` in `text`, when there is one of at most
// nine digits.
std::optional<std::size_t> number_after(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + key.size();
    std::size_t value = 0;
    const std::size_t first = i;
    for (; i < text.size() && i - first < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::size_t>(text[i] - '0');
    // Fails when no digit stands directly after the key (a space there is enough) or when a tenth
    // digit follows the nine already read.
    if (i == first || (i < text.size() && text[i] >= '0' && text[i] <= '9')) return std::nullopt;
    return value;
}

// Where a map editor file keeps its 1000 colours. A payload of codes and colours, or a
// colour section written first, puts them at 1000; a map saved with its own character
// set writes the set first, and the manifest's offsets then find the colour section.
std::size_t map_colours_at(std::string_view manifest, std::size_t manifest_at) {
    const auto base = number_after(manifest, "\"baseLength\":");
    if (!base || *base >= 2000) return 1000;
    const std::size_t entry = manifest.find("{\"id\":\"color\",");
    if (entry == std::string_view::npos) return 1000;
    // Cutting the entry at its closing brace keeps both look-ups below from finding the offset or
    // length of a later section. With no brace the count is huge and substr stops at the end of
    // the manifest.
    const std::string_view rest = manifest.substr(entry, manifest.find('}', entry) - entry);
    const auto offset = number_after(rest, "\"offset\":");
    const auto length = number_after(rest, "\"length\":");
    if (!offset || !length || *length < 1000) return 1000;
    // A base of 1000 and an offset of 2048 put the colours at 3048, accepted only if the manifest
    // starts at 4048 or later. read_map relies on this bound when it copies 1000 bytes from the
    // answer.
    const std::size_t at = *base + *offset;
    return at + 1000 <= manifest_at ? at : 1000;
}

// High byte first. Neither this nor le16 checks bounds, so the caller must know that `at + 1` lies
// inside the file.
std::uint16_t be16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
// Low byte first: the bytes 00 60 give 0x6000.
std::uint16_t le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::variant<st::MapLoad, std::string> read_map(const std::string& name, const Bytes& file) {
    using msg::format;
    const auto size = static_cast<std::int64_t>(file.size());
    // The fixed NQMP header is 13 bytes long, so this check covers the reads of bytes 4 to 12
    // below.
    if (file.size() < 13) return format(msg::kMapUnknownFormat, {name});
    if (as_text(file).substr(0, 4) == "NQMP") {
        const std::uint8_t version = file[4];
        const std::uint8_t flags = file[5];
        const std::uint16_t width = le16(file, 6);
        const std::uint16_t height = le16(file, 8);
        if (version != 1) return format(msg::kMapVersion, {name, std::int64_t{version}});
        if (flags > 3) return format(msg::kMapFlags, {name, std::int64_t{flags}});
        // Both sizes are stored in one byte each further down, so anything above 255 has to be
        // refused before the casts.
        if (width < 1 || width > 255 || height < 1 || height > 255) {
            return format(msg::kMapDimensions, {name, std::int64_t{width}, std::int64_t{height}});
        }
        const std::size_t cells = std::size_t{width} * height;
        const bool colours = (flags & 1) != 0;
        // The length must match exactly: a 40 by 25 map has 1000 cells and takes 1013 bytes, or
        // 2013 when bit 0 of the flags says that colours follow the codes.
        const std::size_t expected = 13 + cells + (colours ? cells : 0);
        if (file.size() != expected) {
            return format(msg::kMapLength,
                          {name, size, static_cast<std::int64_t>(expected), std::int64_t{width},
                           std::int64_t{height}, colours ? msg::kMapWithColors : ""});
        }
        st::MapLoad map;
        map.width = static_cast<std::uint8_t>(width);
        map.height = static_cast<std::uint8_t>(height);
        map.flags = flags;
        map.bg = {static_cast<std::uint8_t>(file[10] & 0x0F),
                  static_cast<std::uint8_t>(file[11] & 0x0F),
                  static_cast<std::uint8_t>(file[12] & 0x0F)};
        map.chars.assign(file.begin() + 13, file.begin() + static_cast<std::ptrdiff_t>(13 + cells));
        if (colours) {
            map.colors = Bytes(file.begin() + static_cast<std::ptrdiff_t>(13 + cells), file.end());
        }
        return map;
    }
    const std::string_view text = as_text(file);
    // At least 2000 bytes guarantee that the codes at 0 and the fallback colours at 1000 can be
    // copied whole.
    if (file.size() < 2000 || text.find("\"kind\":\"me-map\"") == std::string_view::npos) {
        return format(msg::kMapUnknownFormat, {name});
    }
    // The map editor's export: codes first, colours where the manifest puts them,
    // settings in the manifest.
    std::string settings;
    // The search starts at 2000 so that codes or colours in the first 2000 bytes are not taken for
    // the manifest. Without a manifest the settings stay empty, which gives colours at 1000, flags
    // 1 and three background colours of 0.
    const std::size_t manifest = text.find("{\"version\"", 2000);
    std::size_t colours_at = 1000;
    if (manifest != std::string_view::npos) {
        // Decoding and encoding again replaces malformed bytes with U+FFFD, so `settings` is
        // well-formed UTF-8.
        for (char32_t c : decode_utf8(text.substr(manifest))) append_utf8(settings, c);
        colours_at = map_colours_at(text.substr(manifest), manifest);
    }
    st::MapLoad map;
    map.width = 40;
    map.height = 25;
    // Bit 0 is set either way because this form is given a colour plane below; bit 1 is added for
    // multicolour.
    map.flags = settings.find("\"multicolor\":true") != std::string::npos ? 3 : 1;
    map.bg = {colour_after(settings, "\"bgColor\""), colour_after(settings, "\"mc1Color\""),
              colour_after(settings, "\"mc2Color\"")};
    map.chars.assign(file.begin(), file.begin() + 1000);
    const auto from = file.begin() + static_cast<std::ptrdiff_t>(colours_at);
    Bytes colors(from, from + 1000);
    for (auto& c : colors) c &= 0x0F;
    map.colors = std::move(colors);
    return map;
}

// A picture is 10001 bytes: 8000 of bitmap, 1000 of screen, 1000 of colours and one background
// byte. Two more bytes are accepted in front when they hold the load address 0x6000.
std::variant<st::KoalaLoad, std::string> read_koala(const std::string& name, const Bytes& file) {
    std::size_t start = 0;
    if (file.size() == 10003) {
        const std::uint16_t load = le16(file, 0);
        if (load != 0x6000) return msg::format(msg::kKoalaLoadAddress, {name, std::int64_t{load}});
        start = 2;
    } else if (file.size() != 10001) {
        return msg::format(msg::kKoalaLength, {name, static_cast<std::int64_t>(file.size())});
    }
    // Offsets count from the picture itself, so with a load address in front at(8000) is byte 8002
    // of the file.
    const auto at = [&](std::size_t offset) {
        return file.begin() + static_cast<std::ptrdiff_t>(start + offset);
    };
    st::KoalaLoad pic;
    pic.bitmap.assign(at(0), at(8000));
    pic.screen.assign(at(8000), at(9000));
    pic.colors.assign(at(9000), at(10000));
    for (auto& c : pic.colors) c &= 0x0F;
    pic.background = static_cast<std::uint8_t>(*at(10000) & 0x0F);
    return pic;
}

std::variant<st::LoadSid, std::string> read_sid(const std::string& name, const Bytes& file,
                                                std::optional<std::uint16_t> load_override) {
    const std::string_view magic = as_text(file).substr(0, 4);
    // The play address is the last header field read here and occupies bytes 12 and 13, hence the
    // need for at least 14 bytes.
    if (file.size() <= 13 || (magic != "PSID" && magic != "RSID")) {
        return msg::format(msg::kSidInvalid, {name});
    }
    const std::size_t offset = be16(file, 6);
    if (offset >= file.size()) return msg::format(msg::kSidOffset, {name});
    std::uint16_t load = be16(file, 8);
    std::size_t data_start = offset;
    // A load address of 0 in the header means that the data begins with the real one, low byte
    // first. With a data offset of 0x7C the tune's own bytes then start at 0x7E.
    if (load == 0) {
        if (file.size() - offset < 2) return msg::format(msg::kSidTruncated, {name});
        load = le16(file, offset);
        data_start = offset + 2;
    }
    st::LoadSid sid;
    // The override replaces only the address. The two bytes in front of the data are still skipped
    // when the header holds 0.
    sid.load_addr = load_override.value_or(load);
    sid.init_addr = be16(file, 10);
    sid.play_addr = be16(file, 12);
    sid.data.assign(file.begin() + static_cast<std::ptrdiff_t>(data_start), file.end());
    return sid;
}

namespace {

// The largest header of a tune, its load address and a whole memory's worth of data: anything
// longer cannot be placed, so it is not read.
constexpr std::uintmax_t kMaxSidFileBytes = 0x7C + 2 + 0x10000;

// Reads `name` beside the source and hands its bytes to `reader`; every failure becomes one
// message and no statement.
template <class Reader>
std::optional<Stmt> read_data_file(const FileAccess& files, const std::filesystem::path& path,
                                   std::string_view cannot_read, std::vector<Message>& errors,
                                   Reader&& reader,
                                   std::uintmax_t max_bytes = FileAccess::kNoLimit) {
    FileReadResult file = files.read_file(path, max_bytes);
    if (!file.bytes) {
        errors.push_back({std::nullopt, msg::format(cannot_read, {path.string(), file.error})});
        return std::nullopt;
    }
    auto result = reader(*file.bytes);
    if (auto* error = std::get_if<std::string>(&result)) {
        errors.push_back({std::nullopt, std::move(*error)});
        return std::nullopt;
    }
    // The error text was handled above, so its branch here is never taken at run time; it exists
    // because visit needs an answer for each alternative of the variant.
    return std::visit(
        [](auto&& v) -> std::optional<Stmt> {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                return std::nullopt;
            } else {
                return Stmt(std::move(v));
            }
        },
        std::move(result));
}

}  // namespace

// The file is opened by its resolved path, while read_map's own messages quote the name as
// written.
std::optional<Stmt> Parser::parse_map_file(const std::string& name) {
    return read_data_file(files(), resolve(name), msg::kMapCannotRead, errors,
                          [&](const Bytes& b) { return read_map(name, b); });
}

std::optional<Stmt> Parser::parse_koala_file(const std::string& name) {
    return read_data_file(files(), resolve(name), msg::kKoalaCannotRead, errors,
                          [&](const Bytes& b) { return read_koala(name, b); });
}

// The constants are set only after a successful read, so a tune that fails leaves earlier values
// of them as they were.
std::optional<Stmt> Parser::parse_load_sid(const std::string& name,
                                           std::optional<std::uint16_t> load) {
    auto stmt = read_data_file(
        files(), resolve(name), msg::kSidCannotRead, errors,
        [&](const Bytes& b) { return read_sid(name, b, load); }, kMaxSidFileBytes);
    if (const auto* sid = stmt ? stmt->as<st::LoadSid>() : nullptr) {
        // The tune's entry points become constants for the statements after it.
        consts["sid_init"] = static_cast<std::int16_t>(sid->init_addr);
        // The 16 bits are kept in a signed type: an address of $C000 is held as -16384.
        consts["sid_play"] = static_cast<std::int16_t>(sid->play_addr);
    }
    return stmt;
}

}  // namespace orvane
