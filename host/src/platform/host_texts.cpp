/*
 * Makes the text pieces of host error messages. quotedText passes its input through validUtf8
 * before escaping, and argumentListText quotes each argument through quotedText. Nothing is shared
 * between calls.
 */
#include "platform/host_texts.h"

#include <glib.h>

#include <cstdio>
#include <cstring>

#include "platform/file_read.h"

namespace quorvel {

std::string validUtf8(std::string_view bytes) {
    // valid text is kept whole, NUL characters included
    if (isUtf8(bytes)) return std::string(bytes);
    // The length is passed because a view need not end in NUL. The result is a new NUL-terminated
    // string that g_free must release after the copy.
    char* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

std::string osErrorText(int errnum) {
    char buf[256];
    // the GNU strerror_r answers a text that need not be in buf
    const char* text = ::strerror_r(errnum, buf, sizeof buf);
    return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

std::string osErrorText(const std::error_code& error) {
    return osErrorText(error.value());
}

std::string quotedText(std::string_view text) {
    const std::string valid = validUtf8(text);
    std::string out = "\"";
    for (const char c : valid) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string argumentListText(const std::vector<std::string>& args) {
    std::string out = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // No separator before the first item, so an empty list gives "[]".
        if (i) out += ", ";
        out += quotedText(args[i]);
    }
    return out + "]";
}

std::string exitStatusText(std::optional<int> exitCode) {
    return exitCode ? "Some(" + std::to_string(*exitCode) + ")" : "None";
}

}  // namespace quorvel
