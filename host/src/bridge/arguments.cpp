/*
 * Turns the JSON text of a call into typed values, guided by the command's argument table.
 * `decodeArguments` parses the text, looks up each declared argument and has `decodeOne` convert
 * it by kind; the accessors then read the stored variants by name. Failures in parsing or decoding
 * surface as `ArgumentError`, and the first one ends the call. Members the table doesn't declare
 * are ignored once the text has parsed.
 */
#include "bridge/arguments.h"

namespace quorvel {

namespace {

// Holds `monostate`, so `at` can return a reference for an unknown name: the optional accessors
// then give `nullopt`, while `text` or `bytes` throw `std::bad_variant_access`.
const Arguments::Value kNone;

std::string rejection(const CommandInfo& info, std::string_view arg, const std::string& reason) {
    return "invalid argument `" + std::string(arg) + "` of command `" + std::string(info.name) +
           "`: " + reason;
}

// A null `member` means the key is absent, which differs from a JSON null: optional kinds accept
// both, while a required kind fails here only when the key is absent.
Arguments::Value decodeOne(const ArgInfo& arg, const nlohmann::json* member,
                           const DuplicateMembers& duplicates) {
    const bool optional = arg.kind == ArgKind::OptionalText || arg.kind == ArgKind::OptionalFlag;
    if (!member) {
        if (optional) return std::monostate{};
        throw DecodeError("missing required key `" + std::string(arg.name) + "`");
    }
    const nlohmann::json& v = *member;
    switch (arg.kind) {
        case ArgKind::Text:
            return decodeText(v);
        case ArgKind::OptionalText:
            if (v.is_null()) return std::monostate{};
            return decodeText(v);
        case ArgKind::OptionalFlag:
            if (v.is_null()) return std::monostate{};
            if (!v.is_boolean())
                throw DecodeError("invalid type: " + describeJson(v) + ", expected a boolean");
            return v.get<bool>();
        case ArgKind::ByteList:
            return decodeBytes(v);
        case ArgKind::AnyJson:
            return v;
        case ArgKind::Record:
            return decodeRecord(arg.record, v,
                                DecodeSource{pointerChild("", arg.name), &duplicates});
    }
    throw DecodeError("unknown argument kind");
}

}  // namespace

const Arguments::Value& Arguments::at(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? kNone : it->second;
}

std::optional<std::string> Arguments::optionalText(std::string_view name) const {
    const auto* s = std::get_if<std::string>(&at(name));
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

std::optional<bool> Arguments::optionalFlag(std::string_view name) const {
    const auto* b = std::get_if<bool>(&at(name));
    return b ? std::optional<bool>(*b) : std::nullopt;
}

Arguments decodeArguments(const CommandInfo& info, std::string_view argsJson) {
    Arguments out;
    if (info.args.empty()) return out;  // the argument object is not read at all
    bool hasRecord = false;
    for (const auto& a : info.args) hasRecord = hasRecord || a.kind == ArgKind::Record;

    nlohmann::json object;
    std::string error;
    DuplicateMembers duplicates;
    if (argsJson.empty()) {
        object = nlohmann::json::object();
    } else if (std::string where;
               !parseJson(argsJson, object, error, hasRecord ? &duplicates : nullptr, &where)) {
        // a failure inside one member is that argument's
        const std::string member = where.empty() ? "" : where.substr(1, where.find('/', 1) - 1);
        // For `where` = "/payload/name", the second slash is at 8, so `member` is "payload". An
        // empty `where`, or a member not declared by the command, falls through to the general
        // error.
        for (const auto& arg : info.args) {
            if (!member.empty() && arg.name == member)
                throw ArgumentError(rejection(info, member, error));
        }
        throw ArgumentError("invalid arguments of command `" + std::string(info.name) +
                            "`: " + error);
    }
    for (const auto& arg : info.args) {
        const nlohmann::json* member = nullptr;
        // Valid JSON that isn't an object, such as `[]`, is treated as having no members: optional
        // arguments stay empty and the first required one is reported missing.
        if (object.is_object()) {
            const auto it = object.find(arg.name);
            if (it != object.end()) member = &*it;
        }
        try {
            out.set(arg.name, decodeOne(arg, member, duplicates));
        } catch (const DecodeError& e) {
            // Adds the command and argument names, which `decodeOne` leaves out of its messages.
            throw ArgumentError(rejection(info, arg.name, e.what()));
        }
    }
    return out;
}

}  // namespace quorvel
