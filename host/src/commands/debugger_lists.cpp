/*
 * Builds what a debugger is given at launch: its argument list, and breakpoints and symbols as
 * text with one entry a line. Both lists go through one joining helper that takes a formatter for
 * the entry. Symbol names are lower-cased and reduced to letters, digits and underscores on the
 * way, which takes up most of the code. The functions share no state, so they can be called in any
 * order.
 */
#include "commands/debugger_lists.h"

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/host_texts.h"

namespace quorvel {

namespace {

// Combining marks are not in the list, so an accent stored as a character of its own does not
// count as part of a letter.
bool letterOrDigit(gunichar c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_LOWERCASE_LETTER:
        case G_UNICODE_MODIFIER_LETTER:
        case G_UNICODE_OTHER_LETTER:
        case G_UNICODE_TITLECASE_LETTER:
        case G_UNICODE_UPPERCASE_LETTER:
        case G_UNICODE_DECIMAL_NUMBER:
        case G_UNICODE_LETTER_NUMBER:
        case G_UNICODE_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

constexpr gunichar kCapitalSigma = 0x3A3;

bool cased(gunichar c) {
    return g_unichar_isupper(c) || g_unichar_islower(c) || g_unichar_istitle(c);
}

bool caseIgnorable(gunichar c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_FORMAT:
        case G_UNICODE_MODIFIER_LETTER:
        case G_UNICODE_MODIFIER_SYMBOL:
            return true;
        default:
            break;
    }
    // These are punctuation by type, so the switch above misses them, yet they may stand inside a
    // word, as an apostrophe does.
    for (const gunichar mid :
         {0x27u, 0x2Eu, 0x3Au, 0xB7u, 0x2018u, 0x2019u, 0x2024u, 0xFE52u, 0xFF07u, 0xFF0Eu}) {
        if (c == mid) return true;
    }
    return false;
}

// A capital sigma ends a word, and becomes the final small sigma, when a cased
// letter comes before it and none after it (marks and the like skipped).
bool isFinalSigma(const std::vector<gunichar>& chars, std::size_t at) {
    bool before = false;
    // Testing before decrementing keeps the unsigned index from wrapping: with `at` 0 the loop
    // does not run and the sigma is not final.
    for (std::size_t i = at; i-- > 0;) {
        if (caseIgnorable(chars[i])) continue;
        before = cased(chars[i]);
        break;
    }
    if (!before) return false;
    for (std::size_t i = at + 1; i < chars.size(); ++i) {
        if (caseIgnorable(chars[i])) continue;
        return !cased(chars[i]);
    }
    return true;
}

// The line break goes between entries only: none after the last, and an empty list gives an empty
// string.
template <typename Item, typename Line>
std::string joinedLines(std::span<const Item> items, Line line) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += '\n';
        out += line(item);
    }
    return out;
}

}  // namespace

std::vector<std::string> debuggerLaunchArgs(const std::string& prgPath,
                                            const std::vector<std::string>& extra, bool autoJmp) {
    std::vector<std::string> args{"-pass", "-prg", prgPath};
    args.insert(args.end(), extra.begin(), extra.end());
    if (autoJmp) args.emplace_back("-autojmp");
    return args;
}

std::string formatDebuggerBreakpoints(std::span<const std::uint32_t> addresses) {
    return joinedLines(addresses, [](std::uint32_t address) {
        char buf[16];
        // Only the low 16 bits are printed, so 0x1C000 gives "break C000".
        std::snprintf(buf, sizeof buf, "break %04X", address & 0xFFFFu);
        return std::string(buf);
    });
}

std::string debuggerSymbolName(std::string_view name) {
    // GLib's character stepping below expects valid UTF-8, so the name is made valid first.
    const std::string valid = validUtf8(name);
    std::vector<gunichar> chars;
    for (const gchar* p = valid.data(); p < valid.data() + valid.size(); p = g_utf8_next_char(p))
        chars.push_back(g_utf8_get_char(p));
    std::string out;
    // Each character that is not kept becomes one underscore, so "a--b" turns into "a__b".
    const auto keep = [&out](const gchar* from, const gchar* to) {
        for (const gchar* p = from; p < to; p = g_utf8_next_char(p)) {
            const gunichar c = g_utf8_get_char(p);
            if (c == '_' || letterOrDigit(c))
                out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
            else
                out += '_';
        }
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        gchar one[8];
        const gint length = g_unichar_to_utf8(chars[i], one);
        // Letters are lower-cased one at a time, which hides their neighbours from GLib; the
        // sigma's form depends on them and is chosen here.
        if (chars[i] == kCapitalSigma) {
            gchar small[8];
            const gint n = g_unichar_to_utf8(isFinalSigma(chars, i) ? 0x3C2 : 0x3C3, small);
            keep(small, small + n);
            continue;
        }
        // full case mapping: one letter may become several (U+0130 gives "i" and a dot above)
        const std::unique_ptr<gchar, decltype(&g_free)> lower(g_utf8_strdown(one, length), g_free);
        keep(lower.get(), lower.get() + std::strlen(lower.get()));
    }
    return out;
}

std::string formatDebuggerSymbols(std::span<const DebugSymbol> symbols) {
    return joinedLines(symbols, [](const DebugSymbol& symbol) {
        char buf[24];
        // Address 0x0801 and name "Main-Loop" give "al C:0801 .main_loop".
        std::snprintf(buf, sizeof buf, "al C:%04x .", symbol.address);
        return buf + debuggerSymbolName(symbol.name);
    });
}

}  // namespace quorvel
