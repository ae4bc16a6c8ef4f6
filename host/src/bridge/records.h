#pragma once
// The records that the build, save, launch and run commands take as their one
// argument `payload`, and their decoding from the page's JSON.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "bridge/json_text.h"

namespace quorvel {

using Bytes = std::vector<std::uint8_t>;

// The texts of the debugger's side files written beside a program.
struct DebuggerSidecars {
    std::optional<std::string> dbg, sym, vs, asm_;
};

struct SavePrgPayload {
    Bytes bytes;
    std::optional<DebuggerSidecars> sidecars;
};

// A file's bytes with the name the page suggests for it.
struct NamedBytesPayload {
    Bytes bytes;
    std::optional<std::string> fileName;
};
using SaveBinPayload = NamedBytesPayload;
using SaveCrtPayload = NamedBytesPayload;

// One file of a disk image.
struct D64FileEntry {
    Bytes bytes;
    std::string name;
    std::optional<std::uint16_t> loadAddress;
};

// The files of a disk image, written to disk or run.
struct DiskPayload {
    std::vector<D64FileEntry> files;
    std::optional<std::string> diskName;
    std::optional<DebuggerSidecars> sidecars;
};
using SaveD64Payload = DiskPayload;
using RunD64Payload = DiskPayload;

struct BuildRawPayload {
    Bytes bytes;
    std::optional<std::string> fileName;
    std::optional<std::string> targetAddress;
    std::optional<std::string> decompressAddress;
};

struct LaunchVicePayload {
    Bytes bytes;
    std::optional<std::string> fileName;
    std::optional<DebuggerSidecars> sidecars;
};

struct DebugSymbol {
    std::string name;
    std::uint32_t address = 0;
};

struct LaunchDebuggerPayload {
    Bytes bytes;
    std::optional<std::string> fileName;
    std::optional<std::vector<DebugSymbol>> symbols;
    std::optional<std::vector<std::uint32_t>> breakpoints;
    std::optional<DebuggerSidecars> sidecars;
    std::optional<bool> autoJmp;
    std::optional<std::uint32_t> jmpAddress;
    std::optional<std::uint32_t> waitMs;
    std::optional<bool> unpause;
};

struct RunD64UltimatePayload {
    std::string host;
    std::optional<std::string> password;
    std::vector<D64FileEntry> files;
    std::optional<std::string> diskName;
};

// The record types a command's `payload` can be decoded into.
enum class RecordType {
    SavePrg,
    SaveBin,
    SaveCrt,
    SaveD64,
    RunD64,
    BuildRaw,
    LaunchVice,
    LaunchDebugger,
    RunD64Ultimate,
};

using AnyRecord = std::variant<SavePrgPayload, NamedBytesPayload, DiskPayload, BuildRawPayload,
                               LaunchVicePayload, LaunchDebuggerPayload, RunD64UltimatePayload>;

const char* recordTypeName(RecordType type);

// Why a value could not be decoded; the text is the reason alone.
class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where the value sits in the argument object, and which members the page
// sent twice there; without them no duplicate is reported.
struct DecodeSource {
    std::string pointer;
    const DuplicateMembers* duplicates = nullptr;
};

// Decodes a top-level record; throws DecodeError.
AnyRecord decodeRecord(RecordType type, const nlohmann::json& value,
                       const DecodeSource& source = {});

// The value kinds shared with the named arguments.
Bytes decodeBytes(const nlohmann::json& value);
std::string decodeText(const nlohmann::json& value);

}  // namespace quorvel
