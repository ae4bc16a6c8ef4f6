#include "commands/file_support.h"

#include "bridge/json_text.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

inline constexpr const char* kAppTag = "c64-quorvel";

}  // namespace

std::optional<std::string> readUtf8File(const std::filesystem::path& path, std::string& text) {
    if (auto error = readRegularFile(path, kMaxTextFileBytes, text)) return error;
    if (!isUtf8(text)) return std::string(kNotUtf8Text);
    return std::nullopt;
}

std::optional<std::string> parseProgramFile(std::string_view text, nlohmann::json& project) {
    std::string error;
    if (!parseJson(text, project, error, nullptr, nullptr, kMaxProgramFileDepth)) return error;
    const auto app = project.is_object() ? project.find("app") : project.end();
    const auto program = project.is_object() ? project.find("program") : project.end();
    if (app == project.end() || *app != kAppTag || program == project.end() || !program->is_array())
        return std::string(kNotAProgramText);
    return std::nullopt;
}

nlohmann::json byteList(std::string_view bytes) {
    nlohmann::json list = nlohmann::json::array();
    list.get_ref<nlohmann::json::array_t&>().reserve(bytes.size());
    for (const char c : bytes) list.push_back(static_cast<unsigned char>(c));
    return list;
}

std::string pathText(const std::filesystem::path& path) {
    return validUtf8(path.native());
}

}  // namespace quorvel
