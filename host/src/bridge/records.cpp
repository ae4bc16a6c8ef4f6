/*
 * Turns a parsed JSON value into a typed record, or throws DecodeError with a text that says what
 * did not fit. Each record type has a compile-time list of its fields, and one generic reader
 * walks that list, choosing a decoder from the C++ type of the member and recursing into lists and
 * nested records. decodeRecord() enters this reader through a table that maps a RecordType to its
 * decoder. The JSON pointer of the current value travels down with it, because repeated members
 * are noted by pointer and name.
 */
#include "bridge/records.h"

#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>

namespace quorvel {

namespace {

// Does not return, so code after a failed check can rely on the type. The number 256 where text
// belongs gives "invalid type: integer `256`, expected a string".
[[noreturn]] void wrongType(const nlohmann::json& found, const std::string& expected) {
    throw DecodeError("invalid type: " + describeJson(found) + ", expected " + expected);
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// Has no general body: a type used here needs its own specialization, or the program does not
// link.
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
    // True for signed and unsigned integers alike, but not for floats, so 2.0 is refused as a
    // wrong type even though its value is whole.
    if (!value.is_number_integer()) wrongType(value, kindName<T>());
    constexpr auto max = std::numeric_limits<T>::max();
    // The parser stores a number without a minus sign as unsigned and one with it as signed, so
    // each kind is tested at the end it can overstep. For 16 bits, 65535 passes, 65536 fails the
    // first test and -1 the second.
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() > max
                                   : value.get<std::int64_t>() < 0) {
        throw DecodeError("invalid value: " + describeJson(value) +
                          ", expected an integer from 0 to " + std::to_string(max));
    }
    return static_cast<T>(value.get<std::uint64_t>());
}

// Declared ahead because decodeValue() and the record reader call each other: a record can hold a
// list whose elements are records again.
template <typename T>
T decodeRecordAs(const nlohmann::json& value, const DecodeSource& source);

// The branch is chosen at compile time. A type that matches none of the named cases is taken to be
// a record and needs a field list of its own.
template <typename T>
T decodeValue(const nlohmann::json& value, const DecodeSource& source) {
    // Tested before the general list case, so byte data goes to decodeBytes() and no pointer
    // string is built for each byte.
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
            // The index becomes a step of the pointer, just as the parser counts it: element 2 of
            // /payload/files is /payload/files/2. Without that step a repeated member inside an
            // element would not be found.
            out.push_back(decodeValue<typename T::value_type>(
                value[i],
                DecodeSource{pointerChild(source.pointer, std::to_string(i)), source.duplicates}));
        }
        return out;
    } else {
        return decodeRecordAs<T>(value, source);
    }
}

// One field of a record: its name in the page's JSON and where it is kept.
// A field held in a std::optional may be missing or null; any other is required.
template <typename Record, typename Member>
struct Field {
    const char* name;
    Member Record::*member;
};
// Takes both types from the member pointer, so the declared type of the member alone settles how
// the field is decoded and whether it is required.
template <typename Record, typename Member>
Field(const char*, Member Record::*) -> Field<Record, Member>;

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A record's name, which a wrong type reports when the record is nested in
// another, and its fields in the order they are read.
template <typename... F>
struct RecordSpec {
    const char* name;
    std::tuple<F...> fields;
};
// A tuple is used because each field can have a different type; it keeps the order in which the
// fields are written.
template <typename... F>
constexpr RecordSpec<F...> spec(const char* name, F... fields) {
    return {name, {fields...}};
}

// An int has neither name nor fields, so decoding a type without its own list fails to compile
// rather than at run time.
template <typename T>
constexpr int kRecord = 0;  // every decoded record has its own below

// The member is asm_ because asm is a C++ keyword; the page's name has no underscore.
template <>
constexpr auto kRecord<DebuggerSidecars> = spec("DebuggerSidecars",
                                                Field{"dbg", &DebuggerSidecars::dbg},
                                                Field{"sym", &DebuggerSidecars::sym},
                                                Field{"vs", &DebuggerSidecars::vs},
                                                Field{"asm", &DebuggerSidecars::asm_});
template <>
constexpr auto kRecord<SavePrgPayload> = spec("SavePrgPayload",
                                              Field{"bytes", &SavePrgPayload::bytes},
                                              Field{"sidecars", &SavePrgPayload::sidecars});
template <>
constexpr auto kRecord<NamedBytesPayload> = spec("NamedBytesPayload",
                                                 Field{"bytes", &NamedBytesPayload::bytes},
                                                 Field{"fileName", &NamedBytesPayload::fileName});
template <>
constexpr auto kRecord<D64FileEntry> = spec("D64FileEntry", Field{"bytes", &D64FileEntry::bytes},
                                            Field{"name", &D64FileEntry::name},
                                            Field{"loadAddress", &D64FileEntry::loadAddress});
template <>
constexpr auto kRecord<DiskPayload> = spec("DiskPayload", Field{"files", &DiskPayload::files},
                                           Field{"diskName", &DiskPayload::diskName},
                                           Field{"sidecars", &DiskPayload::sidecars});
template <>
constexpr auto kRecord<BuildRawPayload> =
    spec("BuildRawPayload", Field{"bytes", &BuildRawPayload::bytes},
         Field{"fileName", &BuildRawPayload::fileName},
         Field{"targetAddress", &BuildRawPayload::targetAddress},
         Field{"decompressAddress", &BuildRawPayload::decompressAddress});
template <>
constexpr auto kRecord<LaunchVicePayload> = spec("LaunchVicePayload",
                                                 Field{"bytes", &LaunchVicePayload::bytes},
                                                 Field{"fileName", &LaunchVicePayload::fileName},
                                                 Field{"sidecars", &LaunchVicePayload::sidecars});
template <>
constexpr auto kRecord<DebugSymbol> = spec("DebugSymbol", Field{"name", &DebugSymbol::name},
                                           Field{"address", &DebugSymbol::address});
template <>
constexpr auto kRecord<LaunchDebuggerPayload> =
    spec("LaunchDebuggerPayload", Field{"bytes", &LaunchDebuggerPayload::bytes},
         Field{"fileName", &LaunchDebuggerPayload::fileName},
         Field{"symbols", &LaunchDebuggerPayload::symbols},
         Field{"breakpoints", &LaunchDebuggerPayload::breakpoints},
         Field{"sidecars", &LaunchDebuggerPayload::sidecars},
         Field{"autoJmp", &LaunchDebuggerPayload::autoJmp},
         Field{"jmpAddress", &LaunchDebuggerPayload::jmpAddress},
         Field{"waitMs", &LaunchDebuggerPayload::waitMs},
         Field{"unpause", &LaunchDebuggerPayload::unpause});
template <>
constexpr auto kRecord<RunD64UltimatePayload> =
    spec("RunD64UltimatePayload", Field{"host", &RunD64UltimatePayload::host},
         Field{"password", &RunD64UltimatePayload::password},
         Field{"files", &RunD64UltimatePayload::files},
         Field{"diskName", &RunD64UltimatePayload::diskName});

// Reads the fields of a record in list order: a present field that does not
// fit ends decoding at once; a missing required one is reported only after
// every present field has been read. Members the list does not name are ignored.
template <typename T>
T decodeRecordAs(const nlohmann::json& value, const DecodeSource& source, const char* typeName) {
    if (!value.is_object()) wrongType(value, std::string("record ") + typeName);
    // Keeps the first missing field in list order; later ones do not replace it.
    const char* missing = nullptr;
    // A required member not filled in below never reaches a caller, since a missing one throws
    // before the return.
    T out;
    const auto readField = [&](const auto& field) {
        using Member = std::remove_reference_t<decltype(out.*field.member)>;
        const auto it = value.find(field.name);
        if (it == value.end()) {
            if (!IsOptional<Member>::value && !missing) missing = field.name;
            return;
        }
        // Tested before the value is decoded, so a repeated field is reported even if its last
        // value would fit. For a record at /payload, {"bytes":[1],"bytes":[2]} is found as the
        // pair "/payload" and "bytes". A repeated member that is not in the list passes, and
        // without a duplicates set nothing is tested.
        if (source.duplicates && source.duplicates->count({source.pointer, field.name}))
            throw DecodeError(std::string("duplicate field `") + field.name + "`");
        const DecodeSource child{pointerChild(source.pointer, field.name), source.duplicates};
        if constexpr (IsOptional<Member>::value) {
            // A null leaves the member as T initialised it, the same as when the name is absent.
            if (!it->is_null())
                out.*field.member = decodeValue<typename Member::value_type>(*it, child);
        } else {
            // null in a required field is a wrong type, not a missing field
            out.*field.member = decodeValue<Member>(*it, child);
        }
    };
    // The comma fold runs from left to right, so when two fields do not fit, the one listed first
    // is reported, whatever their order in the JSON text.
    std::apply([&](const auto&... field) { (readField(field), ...); }, kRecord<T>.fields);
    if (missing) throw DecodeError(std::string("missing field `") + missing + "`");
    return out;
}

template <typename T>
T decodeRecordAs(const nlohmann::json& value, const DecodeSource& source) {
    // Used for nested records, which report their own type name; a top-level record gets its name
    // from its row in kRecords.
    return decodeRecordAs<T>(value, source, kRecord<T>.name);
}

// The records a command argument can be, by RecordType: the name a wrong type
// reports, and the decoder. Commands whose records have the same fields share
// one type under their own names.
struct RecordRow {
    RecordType type;
    const char* name;
    AnyRecord (*decode)(const nlohmann::json&, const DecodeSource&, const char*);
};

// Gives the decoders one signature, so that a plain function pointer fits in each row. SaveBin and
// SaveCrt both yield a NamedBytesPayload, so the result does not tell them apart; only the error
// text does: null for SaveCrt gives "expected record SaveCrtPayload".
template <typename T>
AnyRecord decodeAny(const nlohmann::json& value, const DecodeSource& source, const char* name) {
    return decodeRecordAs<T>(value, source, name);
}

constexpr RecordRow kRecords[] = {
    {RecordType::SavePrg, "SavePrgPayload", &decodeAny<SavePrgPayload>},
    {RecordType::SaveBin, "SaveBinPayload", &decodeAny<NamedBytesPayload>},
    {RecordType::SaveCrt, "SaveCrtPayload", &decodeAny<NamedBytesPayload>},
    {RecordType::SaveD64, "SaveD64Payload", &decodeAny<DiskPayload>},
    {RecordType::RunD64, "RunD64Payload", &decodeAny<DiskPayload>},
    {RecordType::BuildRaw, "BuildRawPayload", &decodeAny<BuildRawPayload>},
    {RecordType::LaunchVice, "LaunchVicePayload", &decodeAny<LaunchVicePayload>},
    {RecordType::LaunchDebugger, "LaunchDebuggerPayload", &decodeAny<LaunchDebuggerPayload>},
    {RecordType::RunD64Ultimate, "RunD64UltimatePayload", &decodeAny<RunD64UltimatePayload>},
};

// Null means the type has no row. A new RecordType needs one in kRecords, or decodeRecord()
// refuses each value given for it.
const RecordRow* findRecord(RecordType type) {
    for (const auto& row : kRecords) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

}  // namespace

// An empty list gives empty bytes. The first element that does not fit ends decoding, and the
// error text shows its value but not its position.
Bytes decodeBytes(const nlohmann::json& value) {
    if (!value.is_array()) wrongType(value, "a list of bytes");
    Bytes out;
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_number_integer()) wrongType(element, "a byte (an integer from 0 to 255)");
        // Split by sign as in decodeUnsigned(): 255 passes, while 256 and -1 throw. The cast below
        // would otherwise wrap 256 to 0.
        if (element.is_number_unsigned() ? element.get<std::uint64_t>() > 255
                                         : element.get<std::int64_t>() < 0) {
            throw DecodeError("invalid value: " + describeJson(element) +
                              ", expected a byte (an integer from 0 to 255)");
        }
        out.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    }
    return out;
}

// Empty text is accepted, but null is a wrong type; a field that allows null has to be optional in
// its record.
std::string decodeText(const nlohmann::json& value) {
    if (!value.is_string()) wrongType(value, kindName<std::string>());
    return value.get<std::string>();
}

const char* recordTypeName(RecordType type) {
    const RecordRow* row = findRecord(type);
    // A type without a row gets a general word here, whereas decodeRecord() throws for it.
    return row ? row->name : "record";
}

AnyRecord decodeRecord(RecordType type, const nlohmann::json& value, const DecodeSource& source) {
    const RecordRow* row = findRecord(type);
    if (!row) throw DecodeError("unknown record type");
    return row->decode(value, source, row->name);
}

}  // namespace quorvel
