// c64sim: runs a PRG on the test machine and prints the result as one JSON object, for the
// page's node tests. See tests/sim/README.md for the options and the output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "c64sim/machine.h"

namespace {

using nlohmann::json;

// Thrown for bad options, bad scripts and unreadable input alike. main catches it ahead of
// std::exception, its base, because only this type gets the usage text added to the message.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* kUsage =
    "usage: c64sim run FILE.prg | --crt FILE.crt [--max-cycles N] [--start ADDR] [--keys TEXT]\n"
    "                  [--dump-ram A-B]... [--screen] [--reu KIB] [--hostile] "
    "[--keys-through-irq]\n"
    "                  [--disk NAME=FILE]... [--script FILE.json]\n";

// Accepts decimal, $ hex and 0x hex, so "$C000" and "0xC000" both give 49152. The digits are
// checked before the conversion, because strtoul alone would accept a sign or leading blanks and
// stop quietly at the first bad character.
unsigned long parseNumber(const std::string& text, unsigned long max, const std::string& what) {
    std::string s = text;
    int base = 10;
    if (!s.empty() && s[0] == '$') {
        s.erase(0, 1);
        // A lone "0x" is too short for this case, stays decimal and is refused below because of
        // its "x".
        base = 16;
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.erase(0, 2);
        base = 16;
    }
    if (s.empty() || s.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") !=
                         std::string::npos)
        throw UsageError(what + ": \"" + text + "\" is not a number");
    unsigned long v = std::strtoul(s.c_str(), nullptr, base);
    // Twenty digits are enough for the largest 64-bit number, 18446744073709551615. Longer input
    // is refused whatever its value, leading zeros included.
    if (s.size() > 20 || v > max)
        throw UsageError(what + ": " + text + " is above " + std::to_string(max));
    return v;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + path);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    // The shift binds tighter than the comparison, so exactly 1048576 bytes still pass. The limit
    // holds for programs, cartridges, disk files and scripts, which are all read here.
    if (data.size() > 1 << 20) throw UsageError(path + " is larger than 1 MiB");
    return data;
}

// Typed text: letters in either case are the unshifted keys, "\n" is RETURN, and "{N}" is the
// PETSCII code N (for example {147} to clear the screen, {133} for F1).
std::string keysToPetscii(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            size_t close = text.find('}', i);
            if (close == std::string::npos) throw UsageError("keys: \"{\" without \"}\"");
            // The text between the braces goes through parseNumber, so {147} and {$93} give the
            // same byte, and {} is refused as not a number. A literal "{" has to be written {123}.
            out.push_back(char(parseNumber(text.substr(i + 1, close - i - 1), 255, "keys")));
            i = close;
        } else if (c == '\n') {
            out.push_back(13);
        } else if (c >= 'a' && c <= 'z') {
            // "a" (97) becomes 65. Capitals are already 65 to 90 and pass through the last branch
            // unchanged.
            out.push_back(char(c - 32));
        } else if (uint8_t(c) < 32 || uint8_t(c) > 126) {
            // The cast to uint8_t makes bytes above 127 show as positive numbers in the message
            // even where char is signed.
            throw UsageError("keys: use {N} for the byte " + std::to_string(uint8_t(c)));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Keeps the output plain ASCII, as the JSON library refuses to write text that isn't valid UTF-8.
// Byte 147 becomes "{147}" and "{" itself becomes "{123}", so a brace always starts a code. It
// isn't an exact reverse of keysToPetscii: bytes 97 to 122 come out as small letters, which that
// function would turn into 65 to 90.
std::string petsciiToJsonText(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        uint8_t c = uint8_t(ch);
        if (c == 13)
            out += '\n';
        else if (c >= 32 && c < 127 && c != '{')
            out += ch;
        else
            out += "{" + std::to_string(c) + "}";
    }
    return out;
}

// A whole number from a script object, within [min, max]; missing gives the fallback.
uint64_t number(const json& j, const char* name, uint64_t fallback, uint64_t max,
                const std::string& where) {
    if (!j.contains(name)) return fallback;
    const json& v = j.at(name);
    // The parser stores whole numbers without a minus sign as unsigned, so -1, 2.0 and null are
    // all refused here instead of being converted.
    if (!v.is_number_unsigned() || v.get<uint64_t>() > max)
        throw UsageError(where + ": \"" + name + "\" must be a whole number from 0 to " +
                         std::to_string(max));
    return v.get<uint64_t>();
}

std::string text(const json& j, const char* name, const std::string& where) {
    if (!j.contains(name)) return "";
    if (!j.at(name).is_string()) throw UsageError(where + ": \"" + name + "\" must be a text");
    return j.at(name).get<std::string>();
}

// Adds to what the command line has set so far: keys, osc3 values and events are appended, while
// the joystick and pot values are overwritten, with their defaults if the script leaves them out.
// With several --script options the last one therefore decides those four.
void readScript(const std::string& path, c64sim::Script& script) {
    std::vector<uint8_t> bytes = readFile(path);
    json j;
    try {
        j = json::parse(bytes.begin(), bytes.end());
        if (!j.is_object()) throw UsageError(path + ": the script must be a JSON object");
        script.keys += keysToPetscii(text(j, "keys", path));
        script.joystick1 = uint8_t(number(j, "joystick1", 0, 31, path));
        script.joystick2 = uint8_t(number(j, "joystick2", 0, 31, path));
        script.potX = uint8_t(number(j, "potX", 0xFF, 255, path));
        script.potY = uint8_t(number(j, "potY", 0xFF, 255, path));
        if (j.contains("osc3")) {
            if (!j["osc3"].is_array()) throw UsageError(path + ": \"osc3\" must be a list");
            for (const json& v : j["osc3"]) {
                if (!v.is_number_unsigned() || v.get<uint64_t>() > 255)
                    throw UsageError(path + ": \"osc3\" holds bytes from 0 to 255");
                script.osc3.push_back(v.get<uint8_t>());
            }
        }
        const json events = j.contains("events") ? j["events"] : json::array();
        if (!events.is_array()) throw UsageError(path + ": \"events\" must be a list");
        for (const json& e : events) {
            if (!e.is_object()) throw UsageError(path + ": every event must be an object");
            c64sim::Event ev;
            ev.cycle = number(e, "cycle", 0, UINT64_MAX, path);
            // A missing kind gives an empty text, which matches no case and ends in the
            // unknown-kind error.
            std::string kind = text(e, "kind", path);
            using K = c64sim::Event::Kind;
            if (kind == "type-keys") {
                ev.kind = K::TypeKeys;
                ev.text = keysToPetscii(text(e, "text", path));
            } else if (kind == "key-down" || kind == "key-up") {
                ev.kind = kind == "key-down" ? K::KeyDown : K::KeyUp;
                ev.text = text(e, "key", path);
            } else if (kind == "joystick") {
                ev.kind = K::Joystick;
                ev.port = int(number(e, "port", 2, 2, path));
                ev.value = uint8_t(number(e, "value", 0, 31, path));
            } else if (kind == "sprite-sprite" || kind == "sprite-background") {
                ev.kind = kind == "sprite-sprite" ? K::SpriteSprite : K::SpriteBackground;
                ev.value = uint8_t(number(e, "value", 0, 255, path));
            } else if (kind == "pot") {
                ev.kind = K::Pot;
                // An axis left out is set to 255; it doesn't keep its earlier value.
                ev.value = uint8_t(number(e, "x", 0xFF, 255, path));
                ev.value2 = uint8_t(number(e, "y", 0xFF, 255, path));
            } else {
                throw UsageError(path + ": unknown event kind \"" + kind + "\"");
            }
            script.events.push_back(ev);
        }
    } catch (const json::exception& e) {
        // Parse errors become usage errors that name the script. The UsageErrors thrown inside the
        // try block pass by this handler, since they aren't json exceptions.
        throw UsageError(path + ": " + e.what());
    }
}

int runCommand(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("run needs a PRG file");
    c64sim::Options opt;
    c64sim::Script script;
    std::vector<std::pair<unsigned, unsigned>> dumps;
    bool screen = false;
    std::string prgPath, crtPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on, so the loop doesn't read the value as an option of its own; a value may
        // therefore begin with "-". The reference a was bound before the move and still names the
        // option in error messages.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--max-cycles") {
            opt.maxCycles = parseNumber(value(), 100'000'000'000ul, a);
        } else if (a == "--start") {
            opt.start = uint16_t(parseNumber(value(), 0xFFFF, a));
        } else if (a == "--keys") {
            script.keys += keysToPetscii(value());
        } else if (a == "--dump-ram") {
            const std::string& range = value();
            auto dash = range.find('-');
            if (dash == std::string::npos) throw UsageError("--dump-ram wants A-B, not " + range);
            // Both ends are included: "$0400-$07E7" gives 1024 and 2023, a dump of 1000 bytes.
            unsigned from = unsigned(parseNumber(range.substr(0, dash), 0xFFFF, a));
            unsigned to = unsigned(parseNumber(range.substr(dash + 1), 0xFFFF, a));
            if (to < from) throw UsageError("--dump-ram: " + range + " ends before it starts");
            dumps.emplace_back(from, to);
        } else if (a == "--screen") {
            screen = true;
        } else if (a == "--reu") {
            opt.reuKiB = unsigned(parseNumber(value(), 16384, a));
        } else if (a == "--hostile") {
            opt.hostileKernal = true;
        } else if (a == "--keys-through-irq") {
            opt.keysThroughInterrupt = true;
        } else if (a == "--disk") {
            const std::string& spec = value();
            auto eq = spec.find('=');
            if (eq == std::string::npos || eq == 0)
                throw UsageError("--disk wants NAME=FILE, not " + spec);
            // The split is at the first "=", so the file path may contain more of them but the
            // name can't. Giving the same name again replaces the earlier file.
            opt.disk[spec.substr(0, eq)] = readFile(spec.substr(eq + 1));
        } else if (a == "--crt") {
            if (!crtPath.empty()) throw UsageError("more than one cartridge given");
            crtPath = value();
        } else if (a == "--script") {
            readScript(value(), script);
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else if (prgPath.empty()) {
            prgPath = a;
        } else {
            throw UsageError("more than one PRG file given");
        }
    }
    if (!crtPath.empty() && !prgPath.empty())
        throw UsageError("give a PRG file or a cartridge, not both");
    if (prgPath.empty() && crtPath.empty()) throw UsageError("run needs a PRG file");
    // start is an optional, so even --start 0 counts as given.
    if (!crtPath.empty() && opt.start) throw UsageError("a cartridge starts itself: no --start");
    c64sim::Result r = crtPath.empty() ? c64sim::run(readFile(prgPath), opt, script)
                                       : c64sim::runCartridge(readFile(crtPath), opt, script);

    json out;
    out["exit"] = c64sim::exitName(r.exit);
    out["message"] = r.message;
    out["cycles"] = r.cycles;
    out["pc"] = r.pc;
    out["a"] = r.a;
    out["x"] = r.x;
    out["y"] = r.y;
    out["sp"] = r.sp;
    out["p"] = r.p;
    out["sys"] = r.sysAddress;
    out["transcript"] = petsciiToJsonText(r.transcript);
    // Only registers $D000 to $D02E are printed, 47 of the 64 stored bytes.
    out["vic"] = std::vector<uint8_t>(r.vic.begin(), r.vic.begin() + 0x2F);
    out["sid"] = r.sid;
    out["cia1"] = r.cia1;
    out["cia2"] = r.cia2;
    json log = json::array();
    for (const c64sim::SidWrite& w : r.sidLog) log.push_back({w.cycle, w.reg, w.value});
    out["sidLog"] = log;
    if (screen) {
        json lines = json::array();
        for (int row = 0; row < 25; ++row) lines.push_back(r.screenLine(row));
        out["screen"] = lines;
        out["screenCodes"] = r.screenCodes();
        std::vector<uint8_t> colours(r.colorRam.begin(), r.colorRam.begin() + 1000);
        out["colors"] = colours;
    }
    json ram = json::array();
    for (auto [from, to] : dumps) {
        // The dumps below index up to address 65535, so without a full memory image the list stays
        // empty.
        if (r.ram.size() != 65536) break;
        // to + 1 makes the end inclusive. Both are unsigned int, so 65535 + 1 is 65536, the end of
        // the vector, and doesn't wrap to 0.
        ram.push_back(
            {{"start", from},
             {"bytes", std::vector<uint8_t>(r.ram.begin() + from, r.ram.begin() + to + 1)}});
    }
    out["ram"] = ram;
    json disk = json::object();
    for (const auto& [name, data] : r.disk) disk[petsciiToJsonText(name)] = data;
    out["disk"] = disk;
    if (r.cartridgeOn) out["cartridge"] = {{"on", *r.cartridgeOn}, {"bank", r.cartridgeBank}};
    std::cout << out.dump() << "\n";
    // An idle loop counts as a proper end only for a cartridge, which has no caller to return to.
    // Any other ending gives exit code 1 with the JSON still printed; code 2 is left for errors
    // caught in main.
    const bool ended = r.exit == c64sim::Exit::Returned || r.exit == c64sim::Exit::BasicReady ||
                       (!crtPath.empty() && r.exit == c64sim::Exit::IdleLoop);
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "-h") {
            std::cout << kUsage;
            // Without arguments the same text is printed, but the exit code reports an error;
            // asking for help gives 0.
            return args.empty() ? 2 : 0;
        }
        if (args[0] != "run") throw UsageError("unknown command \"" + args[0] + "\"");
        return runCommand({args.begin() + 1, args.end()});
    } catch (const UsageError& e) {
        std::cerr << "c64sim: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "c64sim: " << e.what() << "\n";
        return 2;
    }
}
