#include "bridge/json_text.h"

#include <charconv>
#include <vector>

namespace quorvel {

namespace {

// Walks the text once before it is read into a value: notes every object
// member whose name its object has already seen (when asked), refuses nesting
// beyond its depth limit, and keeps where a failure happened. Values are not kept.
class TextChecker final : public nlohmann::json_sax<nlohmann::json> {
  public:
    TextChecker(DuplicateMembers* duplicates, std::size_t maxDepth)
        : duplicates_(duplicates), maxDepth_(maxDepth) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        Frame& f = stack_.back();
        if (duplicates_ && !f.keys.insert(name).second) duplicates_->emplace(f.pointer, name);
        f.lastKey = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& e) override {
        error_ = e.what();
        // the reader's texts begin with its own tag: keep the readable part
        if (const auto at = error_.find("] "); at != std::string::npos)
            error_ = error_.substr(at + 2);
        // a value that is well placed but cannot be taken belongs to its member
        if (e.id == 406) {
            where_ = currentPointer();
            error_ = "the number " + token + " is out of range";
        } else if (const auto at = error_.find("invalid string: ");
                   !token.empty() && token[0] == '"' && at != std::string::npos) {
            where_ = currentPointer();
            error_ =
                "invalid text: " + error_.substr(at + 16, error_.find("; last read") - at - 16);
        }
        return false;
    }

    const std::string& error() const { return error_; }
    const std::string& where() const { return where_; }

  private:
    struct Frame {
        std::string pointer;
        bool isObject;
        std::set<std::string> keys;
        std::string lastKey;
        std::size_t index = 0;
    };

    std::string currentPointer() const {
        if (stack_.empty()) return "";
        const Frame& f = stack_.back();
        return f.isObject ? pointerChild(f.pointer, f.lastKey)
                          : pointerChild(f.pointer, std::to_string(f.index));
    }
    bool value() {
        if (!stack_.empty() && !stack_.back().isObject) ++stack_.back().index;
        return true;
    }
    bool open(bool isObject) {
        if (stack_.size() >= maxDepth_) {
            where_ = currentPointer();
            error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        std::string pointer = currentPointer();
        stack_.push_back(Frame{std::move(pointer), isObject, {}, {}, 0});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return value();
    }

    DuplicateMembers* duplicates_;
    std::size_t maxDepth_;
    std::vector<Frame> stack_;
    std::string error_, where_;
};

}  // namespace

std::string pointerChild(const std::string& pointer, std::string_view key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

bool parseJson(std::string_view text, nlohmann::json& out, std::string& error,
               DuplicateMembers* duplicates, std::string* where, std::size_t maxDepth) {
    // The checker reads without recursing, so no text can exhaust the stack;
    // the value is built only from text it has passed.
    TextChecker checker(duplicates, maxDepth);
    bool passed = false;
    try {
        passed = nlohmann::json::sax_parse(text, &checker);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!passed) {
        error = checker.error().empty() ? "not JSON text" : checker.error();
        if (where) *where = checker.where();
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

std::string toJsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Floats as the settings file has always had them: the shortest digits that
// read back to the same number, written out in full from 1e-4 up to below
// 1e16 ("0.0001", "1000000000000000.0"), with an exponent of at least two
// digits outside that ("1e-05", "1e+16").
std::string floatText(double v) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const std::string sci(buf, end);  // "-1.2345e+15"
    const auto e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    const int exponent = std::stoi(sci.substr(e + 1));
    const int point = exponent + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (point > -4 && point <= 16) {
        if (point <= 0)
            return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        if (point >= n)
            return out + digits + std::string(static_cast<std::size_t>(point - n), '0') + ".0";
        return out + digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    const int shown = exponent < 0 ? -exponent : exponent;
    return out + (exponent < 0 ? "e-" : "e+") + (shown < 10 ? "0" : "") + std::to_string(shown);
}

void writeIndented(const nlohmann::json& value, int level, std::string& out) {
    const std::string inner(static_cast<std::size_t>(level + 1) * 2, ' ');
    if (value.is_object() && !value.empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ",\n";
            first = false;
            out += inner + toJsonText(key) + ": ";
            writeIndented(member, level + 1, out);
        }
        out += "\n" + std::string(static_cast<std::size_t>(level) * 2, ' ') + "}";
    } else if (value.is_array() && !value.empty()) {
        out += "[\n";
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ",\n";
            first = false;
            out += inner;
            writeIndented(element, level + 1, out);
        }
        out += "\n" + std::string(static_cast<std::size_t>(level) * 2, ' ') + "]";
    } else if (value.is_number_float()) {
        out += floatText(value.get<double>());
    } else {
        out += toJsonText(value);
    }
}

}  // namespace

std::string toIndentedJsonText(const nlohmann::json& value) {
    std::string out;
    writeIndented(value, 0, out);
    return out;
}

std::string describeJson(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + toJsonText(value) + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + toJsonText(value) + "`";
        case nlohmann::json::value_t::string: {
            std::string s = value.get<std::string>();
            if (s.size() > 40) {
                // cut at a character boundary so the message stays valid text
                std::size_t cut = 40;
                while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
                s = s.substr(0, cut) + "...";
            }
            return "string " + toJsonText(s);
        }
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

}  // namespace quorvel
