#include "bridge/records.h"

#include <limits>
#include <type_traits>

namespace quorvel {

namespace {

[[noreturn]] void wrongType(const nlohmann::json& found, const std::string& expected) {
    throw DecodeError("invalid type: " + describeJson(found) + ", expected " + expected);
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
const char* kindName();
template <>
const char* kindName<std::string>() {
    return "a string";
}
template <>
const char* kindName<bool>() {
    return "a boolean";
}
template <>
const char* kindName<std::uint16_t>() {
    return "an unsigned 16-bit integer";
}
template <>
const char* kindName<std::uint32_t>() {
    return "an unsigned 32-bit integer";
}

template <typename T>
T decodeUnsigned(const nlohmann::json& value) {
    if (!value.is_number_integer()) wrongType(value, kindName<T>());
    constexpr auto max = std::numeric_limits<T>::max();
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() > max
                                   : value.get<std::int64_t>() < 0) {
        throw DecodeError("invalid value: " + describeJson(value) +
                          ", expected an integer from 0 to " + std::to_string(max));
    }
    return static_cast<T>(value.get<std::uint64_t>());
}

template <typename T>
T decodeValue(const nlohmann::json& value, const DecodeSource& source);

template <typename T>
T decodeValue(const nlohmann::json& value, const DecodeSource& source) {
    if constexpr (std::is_same_v<T, Bytes>) {
        return decodeBytes(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return decodeText(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) wrongType(value, kindName<bool>());
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t>) {
        return decodeUnsigned<T>(value);
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) wrongType(value, "a list");
        T out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            out.push_back(decodeValue<typename T::value_type>(
                value[i],
                DecodeSource{pointerChild(source.pointer, std::to_string(i)), source.duplicates}));
        }
        return out;
    } else {
        return decodeRecordAs<T>(value, source);
    }
}

// Reads the declared fields of one record in declaration order: a present
// field that does not fit ends decoding at once; a missing required one is
// reported only after every present field has been read.
class FieldReader {
  public:
    FieldReader(const nlohmann::json& object, const char* typeName, const DecodeSource& source)
        : object_(object), source_(source) {
        if (!object.is_object()) wrongType(object, std::string("record ") + typeName);
    }

    template <typename T>
    void required(const char* name, T& out) {
        // null in a required field is a wrong type, not a missing field
        if (const nlohmann::json* v = member(name))
            out = decodeValue<T>(*v, child(name));
        else if (!missing_)
            missing_ = name;
    }

    template <typename T>
    void optional(const char* name, std::optional<T>& out) {
        if (const nlohmann::json* v = member(name); v && !v->is_null())
            out = decodeValue<T>(*v, child(name));
    }

    void finish() const {
        if (missing_) throw DecodeError(std::string("missing field `") + missing_ + "`");
    }

  private:
    const nlohmann::json* member(const char* name) const {
        const auto it = object_.find(name);
        if (it == object_.end()) return nullptr;
        if (source_.duplicates && source_.duplicates->count({source_.pointer, name})) {
            throw DecodeError(std::string("duplicate field `") + name + "`");
        }
        return &*it;
    }
    DecodeSource child(const char* name) const {
        return DecodeSource{pointerChild(source_.pointer, name), source_.duplicates};
    }

    const nlohmann::json& object_;
    const DecodeSource& source_;
    const char* missing_ = nullptr;
};

}  // namespace

Bytes decodeBytes(const nlohmann::json& value) {
    if (!value.is_array()) wrongType(value, "a list of bytes");
    Bytes out;
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_number_integer()) wrongType(element, "a byte (an integer from 0 to 255)");
        if (element.is_number_unsigned() ? element.get<std::uint64_t>() > 255
                                         : element.get<std::int64_t>() < 0) {
            throw DecodeError("invalid value: " + describeJson(element) +
                              ", expected a byte (an integer from 0 to 255)");
        }
        out.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    return out;
}

std::string decodeText(const nlohmann::json& value) {
    if (!value.is_string()) wrongType(value, kindName<std::string>());
    return value.get<std::string>();
}

template <>
DebuggerSidecars decodeRecordAs<DebuggerSidecars>(const nlohmann::json& value,
                                                  const DecodeSource& source) {
    FieldReader r(value, "DebuggerSidecars", source);
    DebuggerSidecars out;
    r.optional("dbg", out.dbg);
    r.optional("sym", out.sym);
    r.optional("vs", out.vs);
    r.optional("asm", out.asm_);
    r.finish();
    return out;
}

template <>
SavePrgPayload decodeRecordAs<SavePrgPayload>(const nlohmann::json& value,
                                              const DecodeSource& source) {
    FieldReader r(value, "SavePrgPayload", source);
    SavePrgPayload out;
    r.required("bytes", out.bytes);
    r.optional("sidecars", out.sidecars);
    r.finish();
    return out;
}

template <typename T>
static T decodeBytesAndName(const nlohmann::json& value, const DecodeSource& source,
                            const char* typeName) {
    FieldReader r(value, typeName, source);
    T out;
    r.required("bytes", out.bytes);
    r.optional("fileName", out.fileName);
    r.finish();
    return out;
}

template <>
SaveBinPayload decodeRecordAs<SaveBinPayload>(const nlohmann::json& value,
                                              const DecodeSource& source) {
    return decodeBytesAndName<SaveBinPayload>(value, source, "SaveBinPayload");
}

template <>
SaveCrtPayload decodeRecordAs<SaveCrtPayload>(const nlohmann::json& value,
                                              const DecodeSource& source) {
    return decodeBytesAndName<SaveCrtPayload>(value, source, "SaveCrtPayload");
}

template <>
D64FileEntry decodeRecordAs<D64FileEntry>(const nlohmann::json& value, const DecodeSource& source) {
    FieldReader r(value, "D64FileEntry", source);
    D64FileEntry out;
    r.required("bytes", out.bytes);
    r.required("name", out.name);
    r.optional("loadAddress", out.loadAddress);
    r.finish();
    return out;
}

template <typename T>
static T decodeDisk(const nlohmann::json& value, const DecodeSource& source, const char* typeName) {
    FieldReader r(value, typeName, source);
    T out;
    r.required("files", out.files);
    r.optional("diskName", out.diskName);
    r.optional("sidecars", out.sidecars);
    r.finish();
    return out;
}

template <>
SaveD64Payload decodeRecordAs<SaveD64Payload>(const nlohmann::json& value,
                                              const DecodeSource& source) {
    return decodeDisk<SaveD64Payload>(value, source, "SaveD64Payload");
}

template <>
RunD64Payload decodeRecordAs<RunD64Payload>(const nlohmann::json& value,
                                            const DecodeSource& source) {
    return decodeDisk<RunD64Payload>(value, source, "RunD64Payload");
}

template <>
BuildRawPayload decodeRecordAs<BuildRawPayload>(const nlohmann::json& value,
                                                const DecodeSource& source) {
    FieldReader r(value, "BuildRawPayload", source);
    BuildRawPayload out;
    r.required("bytes", out.bytes);
    r.optional("fileName", out.fileName);
    r.optional("targetAddress", out.targetAddress);
    r.optional("decompressAddress", out.decompressAddress);
    r.finish();
    return out;
}

template <>
LaunchVicePayload decodeRecordAs<LaunchVicePayload>(const nlohmann::json& value,
                                                    const DecodeSource& source) {
    FieldReader r(value, "LaunchVicePayload", source);
    LaunchVicePayload out;
    r.required("bytes", out.bytes);
    r.optional("fileName", out.fileName);
    r.optional("sidecars", out.sidecars);
    r.finish();
    return out;
}

template <>
DebugSymbol decodeRecordAs<DebugSymbol>(const nlohmann::json& value, const DecodeSource& source) {
    FieldReader r(value, "DebugSymbol", source);
    DebugSymbol out;
    r.required("name", out.name);
    r.required("address", out.address);
    r.finish();
    return out;
}

template <>
LaunchDebuggerPayload decodeRecordAs<LaunchDebuggerPayload>(const nlohmann::json& value,
                                                            const DecodeSource& source) {
    FieldReader r(value, "LaunchDebuggerPayload", source);
    LaunchDebuggerPayload out;
    r.required("bytes", out.bytes);
    r.optional("fileName", out.fileName);
    r.optional("symbols", out.symbols);
    r.optional("breakpoints", out.breakpoints);
    r.optional("sidecars", out.sidecars);
    r.optional("autoJmp", out.autoJmp);
    r.optional("jmpAddress", out.jmpAddress);
    r.optional("waitMs", out.waitMs);
    r.optional("unpause", out.unpause);
    r.finish();
    return out;
}

template <>
RunD64UltimatePayload decodeRecordAs<RunD64UltimatePayload>(const nlohmann::json& value,
                                                            const DecodeSource& source) {
    FieldReader r(value, "RunD64UltimatePayload", source);
    RunD64UltimatePayload out;
    r.required("host", out.host);
    r.optional("password", out.password);
    r.required("files", out.files);
    r.optional("diskName", out.diskName);
    r.finish();
    return out;
}

const char* recordTypeName(RecordType type) {
    switch (type) {
        case RecordType::SavePrg:
            return "SavePrgPayload";
        case RecordType::SaveBin:
            return "SaveBinPayload";
        case RecordType::SaveCrt:
            return "SaveCrtPayload";
        case RecordType::SaveD64:
            return "SaveD64Payload";
        case RecordType::RunD64:
            return "RunD64Payload";
        case RecordType::BuildRaw:
            return "BuildRawPayload";
        case RecordType::LaunchVice:
            return "LaunchVicePayload";
        case RecordType::LaunchDebugger:
            return "LaunchDebuggerPayload";
        case RecordType::RunD64Ultimate:
            return "RunD64UltimatePayload";
    }
    return "record";
}

AnyRecord decodeRecord(RecordType type, const nlohmann::json& value, const DecodeSource& source) {
    switch (type) {
        case RecordType::SavePrg:
            return decodeRecordAs<SavePrgPayload>(value, source);
        case RecordType::SaveBin:
            return decodeRecordAs<SaveBinPayload>(value, source);
        case RecordType::SaveCrt:
            return decodeRecordAs<SaveCrtPayload>(value, source);
        case RecordType::SaveD64:
            return decodeRecordAs<SaveD64Payload>(value, source);
        case RecordType::RunD64:
            return decodeRecordAs<RunD64Payload>(value, source);
        case RecordType::BuildRaw:
            return decodeRecordAs<BuildRawPayload>(value, source);
        case RecordType::LaunchVice:
            return decodeRecordAs<LaunchVicePayload>(value, source);
        case RecordType::LaunchDebugger:
            return decodeRecordAs<LaunchDebuggerPayload>(value, source);
        case RecordType::RunD64Ultimate:
            return decodeRecordAs<RunD64UltimatePayload>(value, source);
    }
    throw DecodeError("unknown record type");
}

}  // namespace quorvel
