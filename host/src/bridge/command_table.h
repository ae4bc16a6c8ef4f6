#pragma once
// The page's 59 commands: names, arguments, where they run and how they answer.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/records.h"

namespace quorvel {

enum class ArgKind {
    Text,          // a string
    OptionalText,  // a string, or none when absent or null
    OptionalFlag,  // true or false, or none when absent or null
    ByteList,      // an array of integers 0 to 255
    AnyJson,       // any value, null included, but present
    Record,        // a record of the command (see RecordType)
};

enum class RunOn { MainThread, TaskPool };

// How a command answers, and so how a failure of its body is answered.
enum class AnswerShape {
    Value,            // the value itself
    Null,             // null once the work is done
    NullOrRejection,  // null, or a rejection with the failure's text
    Picker,           // {canceled:true} or {canceled:false, ...}
    PickerOrError,    // as Picker, or {canceled:false, error} when the file cannot be read
    Dialog,           // {canceled:true} or as Operation
    Operation,        // {ok:true, ...} or {ok:false, error}
    Loader,           // the members, or {error} alone
};

struct ArgInfo {
    std::string_view name;
    ArgKind kind;
    RecordType record = RecordType::SavePrg;  // only for ArgKind::Record
};

struct CommandInfo {
    std::string_view name;
    std::string_view bridgeMethod;
    RunOn runOn;
    std::vector<ArgInfo> args;
    AnswerShape answer;
};

// In registration order.
const std::vector<CommandInfo>& commandTable();

}  // namespace quorvel
