#include "bridge/json_text.h"

#include <charconv>
#include <vector>

namespace quorvel {

namespace {

// Reads the text in one pass, without recursing, so no text can exhaust the
// stack: builds the value, notes every object member whose name its object
// has already seen (when asked), refuses nesting beyond its depth limit, and
// keeps where a failure happened.
class TextReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    TextReader(nlohmann::json& root, DuplicateMembers* duplicates, std::size_t maxDepth)
        : root_(root), duplicates_(duplicates), maxDepth_(maxDepth) {}

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(std::move(v)); }
    bool binary(binary_t& v) override { return value(nlohmann::json::binary_t(std::move(v))); }
    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        Frame& f = stack_.back();
        if (duplicates_ && !f.keys.insert(name).second)
            duplicates_->emplace(framePointer(stack_.size() - 1), name);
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
    // An object or list being read: where it sits in the value being built.
    struct Frame {
        nlohmann::json* value;
        std::set<std::string> keys;
        std::string lastKey;
        std::size_t index = 0;
    };

    // The pointer of the value read next inside the frame `depth`, or of the frame itself.
    std::string framePointer(std::size_t depth) const {
        std::string pointer;
        for (std::size_t i = 0; i < depth; ++i) pointer = pointerChild(pointer, step(stack_[i]));
        return pointer;
    }
    static std::string step(const Frame& f) {
        return f.value->is_object() ? f.lastKey : std::to_string(f.index);
    }
    std::string currentPointer() const { return framePointer(stack_.size()); }

    // Puts a value in its place; answers where it now lives.
    nlohmann::json* place(nlohmann::json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = stack_.back();
        if (f.value->is_object()) {
            nlohmann::json& member = (*f.value)[f.lastKey];
            member = std::move(v);
            return &member;
        }
        auto& list = f.value->get_ref<nlohmann::json::array_t&>();
        list.push_back(std::move(v));
        return &list.back();
    }
    bool value(nlohmann::json&& v) {
        place(std::move(v));
        return done();
    }
    // A value is complete: the list it is in counts it.
    bool done() {
        if (!stack_.empty() && !stack_.back().value->is_object()) ++stack_.back().index;
        return true;
    }
    bool open(nlohmann::json&& container) {
        if (stack_.size() >= maxDepth_) {
            where_ = currentPointer();
            error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        // a container's own place stays put while it is open: only the
        // innermost open container ever grows
        nlohmann::json* at = place(std::move(container));
        stack_.push_back(Frame{at, {}, {}, 0});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return done();
    }

    nlohmann::json& root_;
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
    nlohmann::json value;
    TextReader reader(value, duplicates, maxDepth);
    bool passed = false;
    try {
        passed = nlohmann::json::sax_parse(text, &reader);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!passed) {
        error = reader.error().empty() ? "not JSON text" : reader.error();
        if (where) *where = reader.where();
        return false;
    }
    out = std::move(value);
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

void writeIndented(const nlohmann::json& value, std::size_t level, std::string& out) {
    const bool object = value.is_object();
    if ((object || value.is_array()) && !value.empty()) {
        out += object ? "{\n" : "[\n";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            out.append((level + 1) * 2, ' ');
            if (object) {
                out += toJsonText(it.key());
                out += ": ";
            }
            writeIndented(*it, level + 1, out);
        }
        out += '\n';
        out.append(level * 2, ' ');
        out += object ? '}' : ']';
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
