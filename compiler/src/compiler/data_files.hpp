// Readers of the data files a program embeds at compile time: tile maps (NQMP files and the
// map editor's exports), Koala Painter pictures and PSID/RSID tunes. Each takes the file's
// bytes and the name as written, and answers the statement or the exact message.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "orvane/syntax_tree.hpp"

namespace orvane {

std::variant<st::MapLoad, std::string> read_map(const std::string& name, const Bytes& file);
std::variant<st::KoalaLoad, std::string> read_koala(const std::string& name, const Bytes& file);
std::variant<st::LoadSid, std::string> read_sid(const std::string& name, const Bytes& file,
                                                std::optional<std::uint16_t> load_override);

}  // namespace orvane
