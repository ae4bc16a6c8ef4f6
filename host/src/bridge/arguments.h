#pragma once
// The named arguments of one call, decoded by the command table.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/command_table.h"
#include "bridge/records.h"

namespace quorvel {

// A call whose arguments do not fit its command; the text is the rejection.
class ArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Arguments {
  public:
    using Value = std::variant<std::monostate, std::string, bool, Bytes, nlohmann::json, AnyRecord>;

    const std::string& text(std::string_view name) const { return std::get<std::string>(at(name)); }
    std::optional<std::string> optionalText(std::string_view name) const;
    std::optional<bool> optionalFlag(std::string_view name) const;
    const Bytes& bytes(std::string_view name) const { return std::get<Bytes>(at(name)); }
    const nlohmann::json& json(std::string_view name) const {
        return std::get<nlohmann::json>(at(name));
    }
    template <typename T>
    const T& record() const {
        return std::get<T>(std::get<AnyRecord>(at("payload")));
    }

    void set(std::string_view name, Value value) { values_[std::string(name)] = std::move(value); }

  private:
    const Value& at(std::string_view name) const;
    std::map<std::string, Value, std::less<>> values_;
};

// Decodes the argument object of a call in the order of the command's
// arguments; throws ArgumentError at the first that does not fit.
Arguments decodeArguments(const CommandInfo& info, std::string_view argsJson);

}  // namespace quorvel
