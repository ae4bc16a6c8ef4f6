// The inline assembler: fixed cases, its fault messages, and agreement with acme on every
// instruction form and on random instruction sequences.
#include "codegen/inline_asm.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "orvane/compile.hpp"
#include "test_support.hpp"

namespace orvane::codegen {
namespace inline_asm_test {

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// The messages as printed, each with its line.
std::string assemble(std::string_view source, std::vector<std::string>* messages = nullptr) {
    std::vector<Message> own;
    const std::string bytes = hex(assemble_inline(source, 0x1000, 1, own));
    if (messages) *messages = to_texts(own);
    return bytes;
}

TEST(InlineAsm, FixedCases) {
    struct Case {
        const char* source;
        const char* bytes;
    };
    const Case cases[] = {
        {"LDA $50", "A5 50"},
        {"LDA $050", "AD 50 00"},
        {"LDA $0050", "AD 50 00"},
        {"LDA 80", "A5 50"},
        {"LDA 256", "AD 00 01"},
        {"STA $50,Y", "99 50 00"},
        {"LDX $50,Y", "B6 50"},
        {"ASL\nASL A\nasl a", "0A 0A 0A"},
        {"JMP *", "4C 00 10"},
        {"BNE *", "D0 FE"},
        {"LDA #<*\nLDA #>*", "A9 00 A9 10"},
        {"LDA #handler\nhandler: RTS", "A9 02 60"},
        {"x: LDA x\nx: NOP", "AD 03 10 EA"},
        {"$EA $EA", "EA EA"},
        {"1,2,3", "01 02 03"},
        {"tbl: $01 $02\nLDA tbl,X\nLDA (vec),Y\nvec: 1", "01 02 BD 00 10 B1 07 01"},
        {"LDA 70000", "AD 70 11"},
        {"  lda #$07 ; load\n// nothing\nsta $d020 // border", "A9 07 8D 20 D0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        EXPECT_EQ(assemble(c.source, &messages), c.bytes) << c.source;
        EXPECT_TRUE(messages.empty()) << c.source << ": " << messages.front();
    }
    EXPECT_EQ(asm_parse_num("$FF")->second, false);
    EXPECT_EQ(asm_parse_num("$0FF")->second, true);
    EXPECT_FALSE(asm_parse_num("-1"));
    EXPECT_FALSE(asm_parse_num("$"));
    EXPECT_EQ(asm_parse_num("%+101")->first, 5u);
}

TEST(InlineAsm, FaultsBecomeMessagesWithTheirLine) {
    struct Case {
        const char* source;
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"NOP\nFOO $20", "EA EA 20 00", "line 2: asm: unknown instruction 'FOO'"},
        {"LDY $50,Y", "EA 50 00", "line 1: asm: LDY cannot take this operand"},
        {".byte 1", "EA 01 00", "line 1: asm: unknown instruction '.BYTE'"},
        {"LDA ($20), y", "EA 20 00", "line 1: asm: LDA cannot take this operand"},
        {"JMP nowhere", "4C 00 00", "line 1: asm: undefined label 'NOWHERE'"},
        {"LDA #-1", "A9 00", "line 1: asm: undefined label '-1'"},
        {"BNE $2000", "D0 FE", "line 1: asm: branch target out of range"},
        {"$01 zz", "01", "line 1: asm: 'zz' is not a byte value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        EXPECT_EQ(assemble(c.source, &messages), c.bytes) << c.source;
        ASSERT_EQ(messages.size(), 1u) << c.source;
        EXPECT_EQ(messages[0], c.message);
    }
    const CompileResult r = compile_with_path("poke 1, 2\nasm { nop\n  lda (x),y\n}\n", {}, {});
    ASSERT_EQ(errors_of(r).size(), 1u);
    EXPECT_EQ(errors_of(r)[0], "line 3: asm: undefined label 'X'");
}

// Every instruction form with an operand written the same way for both assemblers.
struct Form {
    std::string mnemonic;
    Mode mode;
};

std::string operand_text(Mode mode, unsigned zp, unsigned abs, bool for_acme) {
    char buf[32];
    switch (mode) {
        case Mode::Imp:
            return "";
        case Mode::Acc:
            return for_acme ? "" : "A";
        case Mode::Imm:
            std::snprintf(buf, sizeof buf, "#$%02X", zp);
            break;
        case Mode::Zp:
            std::snprintf(buf, sizeof buf, "$%02X", zp);
            break;
        case Mode::ZpX:
            std::snprintf(buf, sizeof buf, "$%02X,X", zp);
            break;
        case Mode::ZpY:
            std::snprintf(buf, sizeof buf, "$%02X,Y", zp);
            break;
        case Mode::Abs:
            std::snprintf(buf, sizeof buf, "$%04X", abs);
            break;
        case Mode::AbsX:
            std::snprintf(buf, sizeof buf, "$%04X,X", abs);
            break;
        case Mode::AbsY:
            std::snprintf(buf, sizeof buf, "$%04X,Y", abs);
            break;
        case Mode::IndX:
            std::snprintf(buf, sizeof buf, "($%02X,X)", zp);
            break;
        case Mode::IndY:
            std::snprintf(buf, sizeof buf, "($%02X),Y", zp);
            break;
        case Mode::Ind:
            std::snprintf(buf, sizeof buf, "($%04X)", abs);
            break;
        case Mode::Rel:
            std::snprintf(buf, sizeof buf, "$%04X", abs);
            break;
    }
    return buf;
}

std::vector<Form> all_forms() {
    std::vector<Form> forms;
    for (int code = 0; code < 256; ++code) {
        const OpInfo& info = op_info(static_cast<std::uint8_t>(code));
        if (!info.mnemonic.empty()) forms.push_back({std::string(info.mnemonic), info.mode});
    }
    return forms;
}

std::vector<std::uint8_t> acme_bytes(const std::string& body) {
    std::string error;
    const auto bytes = test::acme_assemble("* = $1000\n" + body, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(Bytes{});
}

void compare_with_acme(const std::vector<std::pair<Form, std::pair<unsigned, unsigned>>>& lines) {
    std::string ours, theirs;
    for (const auto& [form, values] : lines) {
        ours += form.mnemonic + " " + operand_text(form.mode, values.first, values.second, false) +
                "\n";
        theirs += " " + form.mnemonic + " " +
                  operand_text(form.mode, values.first, values.second, true) + "\n";
    }
    std::vector<Message> messages;
    const auto bytes = assemble_inline(ours, 0x1000, 1, messages);
    EXPECT_TRUE(messages.empty()) << to_text(messages.front());
    EXPECT_EQ(hex(bytes), hex(acme_bytes(theirs)));
}

TEST(InlineAsm, AgreesWithAcmeOnEveryForm) {
    if (!test::acme_installed()) GTEST_SKIP() << "acme is not installed";
    std::vector<std::pair<Form, std::pair<unsigned, unsigned>>> lines;
    unsigned offset = 0;
    for (const Form& form : all_forms()) {
        // A branch jumps 16 bytes past itself; everything else names $1010.
        lines.push_back({form, {0x34, form.mode == Mode::Rel ? 0x1000 + offset + 18 : 0x1010}});
        offset += 1 + static_cast<unsigned>(operand_size(form.mode));
    }
    compare_with_acme(lines);
}

TEST(InlineAsm, AgreesWithAcmeOnRandomInstructions) {
    if (!test::acme_installed()) GTEST_SKIP() << "acme is not installed";
    const auto forms = all_forms();
    std::mt19937 rng(1234);
    std::vector<std::pair<Form, std::pair<unsigned, unsigned>>> lines;
    unsigned offset = 0;
    for (int i = 0; i < 400; ++i) {
        const Form& form = forms[rng() % forms.size()];
        const unsigned zp = rng() % 256;
        unsigned abs = rng() % 65536;
        // Branch targets within reach of the instruction's own address.
        if (form.mode == Mode::Rel) abs = 0x1000 + offset + 2 + (rng() % 200) - 100;
        lines.push_back({form, {zp, abs & 0xFFFF}});
        offset += 1 + static_cast<unsigned>(operand_size(form.mode));
    }
    compare_with_acme(lines);
}

}  // namespace inline_asm_test
}  // namespace orvane::codegen
