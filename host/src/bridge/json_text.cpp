#include "bridge/json_text.h"

#include <vector>

namespace quorvel {

namespace {

// Walks the text once and notes every object member whose name its object
// has already seen. Values are not kept.
class DuplicateFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DuplicateFinder(DuplicateMembers& out) : out_(out) {}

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
        if (!f.keys.insert(name).second) out_.emplace(f.pointer, name);
        f.lastKey = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        std::string pointer;
        bool isObject;
        std::set<std::string> keys;
        std::string lastKey;
        std::size_t index = 0;
    };

    // The pointer of the value that starts now, and a step on in its array.
    std::string nextPointer() {
        if (stack_.empty()) return "";
        Frame& f = stack_.back();
        if (f.isObject) return pointerChild(f.pointer, f.lastKey);
        return pointerChild(f.pointer, std::to_string(f.index++));
    }
    bool value() {
        if (!stack_.empty() && !stack_.back().isObject) ++stack_.back().index;
        return true;
    }
    bool open(bool isObject) {
        stack_.push_back(Frame{nextPointer(), isObject, {}, {}, 0});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    DuplicateMembers& out_;
    std::vector<Frame> stack_;
};

}  // namespace

std::string pointerChild(const std::string& pointer, std::string_view key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

bool parseJson(std::string_view text, nlohmann::json& out, std::string& error, DuplicateMembers* duplicates) {
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = e.what();
        // the reader's texts begin with its own tag: keep the readable part
        if (const auto at = error.find("] "); at != std::string::npos) error = error.substr(at + 2);
        return false;
    }
    if (duplicates) {
        DuplicateFinder finder(*duplicates);
        nlohmann::json::sax_parse(text, &finder);
    }
    return true;
}

std::string toJsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string toIndentedJsonText(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string describeJson(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + toJsonText(value) + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + toJsonText(value) + "`";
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
        case nlohmann::json::value_t::array: return "a list";
        case nlohmann::json::value_t::object: return "an object";
        default: return "a value";
    }
}

}  // namespace quorvel
