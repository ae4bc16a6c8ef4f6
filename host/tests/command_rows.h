#pragma once
// The host's command table read by name, as the tests of its rows ask for them.

#include <string_view>

#include "bridge/command_table.h"

namespace quorvel::testing {

// The row of a command, matched exactly; nullptr for an unknown name.
inline const CommandInfo* findCommand(std::string_view name) {
    for (const auto& info : commandTable()) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

}  // namespace quorvel::testing
