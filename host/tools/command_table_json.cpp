// Build-time tool: prints the host's command table as JSON, one object per
// row in the table's order, for the step that writes the page's bridge
// methods (tools/bridge/commands.mjs) and for the page tests.
//
//   command_table_json OUT.json
//
// [{"name": "save_prg", "method": "savePrg", "arguments": ["payload"]}, ...]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/command_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: command_table_json OUT.json\n";
        return 2;
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& info : quorvel::commandTable()) {
        nlohmann::json names = nlohmann::json::array();
        for (const auto& arg : info.args) names.push_back(std::string(arg.name));
        rows.push_back({{"name", std::string(info.name)},
                        {"method", std::string(info.bridgeMethod)},
                        {"arguments", std::move(names)}});
    }
    // written beside the target and renamed, so a stopped build leaves no half file
    const std::filesystem::path out = argv[1];
    const std::filesystem::path part = out.string() + ".tmp";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << rows.dump(2) << '\n';
        if (!file.flush()) {
            std::cerr << "cannot write " << part << "\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, out, ec);
    if (ec) {
        std::cerr << "cannot write " << out << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
