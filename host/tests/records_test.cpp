// Decoding of the build, save, launch and run records from the page's JSON.
#include "bridge/records.h"

#include <gtest/gtest.h>

#include "bridge/arguments.h"
#include "command_rows.h"

namespace quorvel {
namespace records_test {

using nlohmann::json;
using testing::findCommand;

// Decodes `text` as the `payload` of `command`: "" when it fits, else the rejection.
std::string payloadError(const char* command, const std::string& args) {
    try {
        // The decoded arguments are dropped, since only acceptance or the message matters here.
        // Any exception other than ArgumentError passes through and fails the test.
        decodeArguments(*findCommand(command), args);
        return "";
    } catch (const ArgumentError& e) {
        return e.what();
    }
}

// One row of the table below. The members are plain text pointers to literals, so rows can be
// copied freely.
struct RecordCase {
    const char* name;  // the case's name in the test list
    // Selects the command whose payload type decodes args; its name also appears in the expected
    // message.
    const char* command;
    // The whole argument object as JSON text, not just the payload. Keeping it as text lets a row
    // send the same member twice, which a parsed json object could not hold.
    const char* args;
    // Only the part after the common prefix, which the test adds itself.
    const char* reason;  // "" when the record decodes
};

// GoogleTest finds this overload through the argument's namespace and uses it to print a failing
// row; without it the row would be shown as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.name << ": " << c.command << " " << c.args;
}

// Carries no state of its own and exists to give TEST_P its parameter type. The leading :: makes
// sure GoogleTest's namespace is meant and not a nested one called testing.
class RecordDecoding : public ::testing::TestWithParam<RecordCase> {};

// Runs once for each row. The full message is compared, so a change in its wording, its quoting or
// the value it reports fails the row.
TEST_P(RecordDecoding, AcceptsOrNamesTheReason) {
    const RecordCase& c = GetParam();
    const std::string error = payloadError(c.command, c.args);
    // Tests the first character: an empty reason means the record must decode.
    if (!*c.reason) {
        EXPECT_EQ(error, "") << c.args;
    } else {
        // For save_bin with {} as payload this gives: invalid argument `payload` of command
        // `save_bin`: missing field `bytes`.
        EXPECT_EQ(error, std::string("invalid argument `payload` of command `") + c.command +
                             "`: " + c.reason)
            << c.args;
    }
}

// The rows fix these rules. A null optional field, such as fileName or sidecars, counts as not
// sent, but a null bytes is a type error. A number of the right kind outside its range is an
// invalid value, as 256 is for a byte, while 1.5 is an invalid type. Limits are tried on both
// sides: 65535 passes and 65536 fails for loadAddress, and 4294967295 passes and 4294967296 fails
// for a breakpoint. The function at the end names each test after its row, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordDecoding,
    ::testing::Values(
        RecordCase{"SaveBinMissingBytes", "save_bin", R"({"payload":{}})", "missing field `bytes`"},
        RecordCase{"SaveBinEmptyBytes", "save_bin", R"({"payload":{"bytes":[]}})", ""},
        RecordCase{"SaveBinIgnoresUnknownMembers", "save_bin",
                   R"({"payload":{"bytes":[1,2],"fileName":null,"extra":{"deep":[1,"x"]}}})", ""},
        RecordCase{"SaveBinByteTooLarge", "save_bin", R"({"payload":{"bytes":[256]}})",
                   "invalid value: integer `256`, expected a byte (an integer from 0 to 255)"},
        RecordCase{"SaveBinNegativeByte", "save_bin", R"({"payload":{"bytes":[-1]}})",
                   "invalid value: integer `-1`, expected a byte (an integer from 0 to 255)"},
        RecordCase{
            "SaveBinFractionalByte", "save_bin", R"({"payload":{"bytes":[1.5]}})",
            "invalid type: floating point `1.5`, expected a byte (an integer from 0 to 255)"},
        RecordCase{"SaveBinBytesAsText", "save_bin", R"({"payload":{"bytes":"AQI="}})",
                   "invalid type: string \"AQI=\", expected a list of bytes"},
        RecordCase{"SaveBinNullRecord", "save_bin", R"({"payload":null})",
                   "invalid type: null, expected record SaveBinPayload"},
        RecordCase{"SaveBinListRecord", "save_bin", R"({"payload":[[1]]})",
                   "invalid type: a list, expected record SaveBinPayload"},
        RecordCase{"SaveBinMissingPayload", "save_bin", R"({})", "missing required key `payload`"},
        RecordCase{"SaveCrtWithName", "save_crt",
                   R"({"payload":{"bytes":[0,255],"fileName":"cart.crt"}})", ""},
        RecordCase{"SavePrgSidecarsText", "save_prg", R"({"payload":{"bytes":[1],"sidecars":"x"}})",
                   "invalid type: string \"x\", expected record DebuggerSidecars"},
        RecordCase{"SavePrgEmptySidecars", "save_prg", R"({"payload":{"bytes":[1],"sidecars":{}}})",
                   ""},
        RecordCase{"SavePrgNullSidecars", "save_prg",
                   R"({"payload":{"bytes":[1],"sidecars":null}})", ""},
        RecordCase{"SavePrgSidecarNumber", "save_prg",
                   R"({"payload":{"bytes":[1],"sidecars":{"dbg":5}}})",
                   "invalid type: integer `5`, expected a string"},
        RecordCase{"UltimateMissingHost", "run_d64_on_ultimate", R"({"payload":{}})",
                   "missing field `host`"},
        RecordCase{"UltimateHostAndFiles", "run_d64_on_ultimate",
                   R"({"payload":{"host":"c64u","files":[]}})", ""},
        RecordCase{"SaveD64FileMissingBytes", "save_d64", R"({"payload":{"files":[{}]}})",
                   "missing field `bytes`"},
        RecordCase{"SaveD64FileMissingName", "save_d64", R"({"payload":{"files":[{"bytes":[1]}]}})",
                   "missing field `name`"},
        RecordCase{"SaveD64HighestLoadAddress", "save_d64",
                   R"({"payload":{"files":[{"bytes":[1],"name":"A","loadAddress":65535}]}})", ""},
        RecordCase{"RunD64LoadAddressTooLarge", "run_d64",
                   R"({"payload":{"files":[{"bytes":[1],"name":"A","loadAddress":65536}]}})",
                   "invalid value: integer `65536`, expected an integer from 0 to 65535"},
        RecordCase{"RunD64FilesNotList", "run_d64",
                   R"({"payload":{"files":{"bytes":[1],"name":"A"}}})",
                   "invalid type: an object, expected a list"},
        RecordCase{"LaunchViceNameNumber", "launch_vice",
                   R"({"payload":{"bytes":[1],"fileName":7}})",
                   "invalid type: integer `7`, expected a string"},
        RecordCase{"LaunchViceNullBytes", "launch_vice", R"({"payload":{"bytes":null}})",
                   "invalid type: null, expected a list of bytes"},
        RecordCase{"ExomizerPrg", "build_exomizer_prg", R"({"payload":{"bytes":[1]}})", ""},
        RecordCase{"ExomizerRaw", "build_exomizer_raw",
                   R"({"payload":{"bytes":[1],"targetAddress":"0801"}})", ""},
        RecordCase{"DebuggerSymbolMissingName", "launch_debugger",
                   R"({"payload":{"bytes":[1],"symbols":[{}]}})", "missing field `name`"},
        RecordCase{"DebuggerSymbolMissingAddress", "launch_debugger",
                   R"({"payload":{"bytes":[1],"symbols":[{"name":"x"}]}})",
                   "missing field `address`"},
        RecordCase{"DebuggerHighestBreakpoint", "launch_debugger",
                   R"({"payload":{"bytes":[1],"breakpoints":[4294967295],"autoJmp":true}})", ""},
        RecordCase{"DebuggerBreakpointTooLarge", "launch_debugger",
                   R"({"payload":{"bytes":[1],"breakpoints":[4294967296]}})",
                   "invalid value: integer `4294967296`, expected an integer from 0 to 4294967295"},
        RecordCase{"DebuggerUnpauseText", "launch_debugger",
                   R"({"payload":{"bytes":[1],"unpause":"yes"}})",
                   "invalid type: string \"yes\", expected a boolean"},
        // a wrong value is reported before a missing field
        RecordCase{"DebuggerWrongValueBeforeMissing", "launch_debugger",
                   R"({"payload":{"waitMs":-3}})",
                   "invalid value: integer `-3`, expected an integer from 0 to 4294967295"},
        // members sent twice: only known fields count
        RecordCase{"SaveBinDuplicateBytes", "save_bin", R"({"payload":{"bytes":[1],"bytes":[2]}})",
                   "duplicate field `bytes`"},
        RecordCase{"SaveBinDuplicateUnknown", "save_bin",
                   R"({"payload":{"bytes":[1],"x":1,"x":2}})", ""},
        RecordCase{"SaveD64DuplicateName", "save_d64",
                   R"({"payload":{"files":[{"bytes":[1],"name":"A","name":"B"}]}})",
                   "duplicate field `name`"},
        RecordCase{"SavePrgDuplicateSidecar", "save_prg",
                   R"({"payload":{"bytes":[1],"sidecars":{"sym":"a","sym":"b"}}})",
                   "duplicate field `sym`"},
        // records that share one type keep their command's own name
        RecordCase{"SaveCrtNullRecord", "save_crt", R"({"payload":null})",
                   "invalid type: null, expected record SaveCrtPayload"},
        RecordCase{"RunD64NullRecord", "run_d64", R"({"payload":7})",
                   "invalid type: integer `7`, expected record RunD64Payload"},
        RecordCase{"SavePrgMissingBytes", "save_prg", R"({"payload":{}})",
                   "missing field `bytes`"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A plain TEST that calls decodeRecord directly and looks at the decoded values, which the table's
// rows don't do. The rows are listed under Cases/RecordDecoding, so the shared suite name doesn't
// clash.
TEST(RecordDecoding, KeepsEveryFieldAsSent) {
    // Several values are easily mistaken for absent ones: an empty text, false and 0. Each is sent
    // on purpose and must arrive as a value.
    const json payload = json::parse(R"({
        "bytes":[0,1,255],"fileName":" prog.prg ","symbols":[{"name":"start","address":2049}],
        "breakpoints":[4096],"sidecars":{"dbg":"<d/>","asm":""},"autoJmp":false,"jmpAddress":2061,
        "waitMs":0,"unpause":true})");
    // decodeRecord returns a variant, and std::get throws if the record type led to another
    // payload, which would fail the test.
    const auto p =
        std::get<LaunchDebuggerPayload>(decodeRecord(RecordType::LaunchDebugger, payload));
    // 0 and 255 are the two ends of the byte range.
    EXPECT_EQ(p.bytes, (Bytes{0, 1, 255}));
    // The spaces around the name stay: decoding doesn't trim.
    EXPECT_EQ(p.fileName, " prog.prg ");
    // Must hold before the element is read below, as indexing an empty vector is undefined.
    ASSERT_EQ(p.symbols->size(), 1u);
    EXPECT_EQ((*p.symbols)[0].name, "start");
    EXPECT_EQ((*p.symbols)[0].address, 2049u);
    EXPECT_EQ(p.breakpoints, (std::vector<std::uint32_t>{4096}));
    EXPECT_EQ(p.sidecars->dbg, "<d/>");
    // An empty text was sent for asm, so it has to differ from sym, which was not sent and holds
    // no value. The member ends in an underscore because asm is a C++ keyword.
    EXPECT_EQ(p.sidecars->asm_, "");
    EXPECT_FALSE(p.sidecars->sym.has_value());
    EXPECT_EQ(p.autoJmp, false);
    EXPECT_EQ(p.jmpAddress, 2061u);
    // A wait of 0 is kept as a number and not taken for a missing one.
    EXPECT_EQ(p.waitMs, 0u);
    EXPECT_EQ(p.unpause, true);

    // The other side of optional fields: loadAddress is sent as null and diskName is left out, and
    // both must end up without a value.
    const auto disk = std::get<SaveD64Payload>(
        decodeRecord(RecordType::SaveD64,
                     json::parse(R"({"files":[{"bytes":[1],"name":"A","loadAddress":null}]})")));
    EXPECT_FALSE(disk.files[0].loadAddress.has_value());
    EXPECT_FALSE(disk.diskName.has_value());
}

}  // namespace records_test
}  // namespace quorvel
