#include "commands/sid_file.h"

#include "commands/file_support.h"

namespace quorvel {

namespace {

constexpr std::size_t kDataOffset = 0x06;
constexpr std::size_t kLoad = 0x08;
constexpr std::size_t kInit = 0x0A;
constexpr std::size_t kPlay = 0x0C;
constexpr std::size_t kSongs = 0x0E;
constexpr std::size_t kStartSong = 0x10;
constexpr std::size_t kName = 0x16;
constexpr std::size_t kAuthor = 0x36;
constexpr std::size_t kReleased = 0x56;
constexpr std::size_t kTextField = 32;

std::uint16_t bigEndian(std::string_view file, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(file[at]) << 8 |
                                      static_cast<unsigned char>(file[at + 1]));
}

// A header text up to its first zero byte; each byte is the character of the
// same number (ISO 8859-1).
std::string latin1Field(std::string_view file, std::size_t at) {
    std::string_view field = file.substr(at, kTextField);
    field = field.substr(0, field.find('\0'));
    std::string out;
    for (const char ch : field) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string hexWord(std::uint16_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "$";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
    return out;
}

}  // namespace

std::variant<SidInfo, std::string> parseSidBuffer(std::string_view file) {
    if (file.size() < kSidHeaderMinBytes) return std::string("File too short to be a SID file.");
    const std::string_view magic = file.substr(0, 4);
    if (magic != "PSID" && magic != "RSID")
        return std::string("Not a valid SID file (missing PSID/RSID header).");
    const std::uint16_t dataOffset = bigEndian(file, kDataOffset);
    if (dataOffset > file.size())
        return "The SID file's data offset " + hexWord(dataOffset) +
               " lies beyond the end of the file (" + std::to_string(file.size()) + " bytes).";
    SidInfo info;
    info.loadAddress = bigEndian(file, kLoad);
    info.initAddress = bigEndian(file, kInit);
    info.playAddress = bigEndian(file, kPlay);
    info.numSongs = bigEndian(file, kSongs);
    info.startSong = bigEndian(file, kStartSong);
    info.title = latin1Field(file, kName);
    info.author = latin1Field(file, kAuthor);
    info.copyright = latin1Field(file, kReleased);
    std::string_view data = file.substr(dataOffset);
    if (info.loadAddress == 0 && data.size() >= 2) {
        info.loadAddress = static_cast<std::uint16_t>(static_cast<unsigned char>(data[0]) |
                                                      static_cast<unsigned char>(data[1]) << 8);
        data.remove_prefix(2);
    }
    info.bytes = std::string(data);
    return info;
}

nlohmann::json sidInfoJson(const SidInfo& info) {
    return {{"loadAddress", info.loadAddress}, {"initAddress", info.initAddress},
            {"playAddress", info.playAddress}, {"numSongs", info.numSongs},
            {"startSong", info.startSong},     {"title", info.title},
            {"author", info.author},           {"copyright", info.copyright},
            {"bytes", byteList(info.bytes)}};
}

}  // namespace quorvel
