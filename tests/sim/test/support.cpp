#include "support.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace simtest {

std::string tool(const char* configured) {
    std::string p = configured ? configured : "";
    if (p.empty() || p.find("NOTFOUND") != std::string::npos) return "";
    return access(p.c_str(), X_OK) == 0 ? p : "";
}

Output shell(const std::string& command) {
    Output o;
    FILE* f = popen((command + " 2>&1").c_str(), "r");
    if (!f) return o;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) o.out.append(buf.data(), n);
    int rc = pclose(f);
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return o;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "c64sim-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path = made ? made : "";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

std::vector<uint8_t> tass(const std::string& source) {
    TempDir dir;
    writeFile(dir.file("in.asm"), source);
    Output o = shell(tool(TASS64_PATH) + " --quiet --no-warn -o " + dir.file("out.prg") + " " +
                     dir.file("in.asm"));
    EXPECT_EQ(o.status, 0) << "64tass failed:\n" << o.out << "\nsource:\n" << source;
    return readFile(dir.file("out.prg"));
}

std::string basicProgram(const std::string& body) {
    return "        * = $0801\n"
           "        .word _next, 10\n"
           "        .byte $9e\n"
           "        .text format(\"%d\", _main)\n"
           "        .byte 0\n"
           "_next   .word 0\n"
           "_main\n" +
           body + "\n";
}

c64sim::Result runTass(const std::string& body, const c64sim::Options& options,
                       const c64sim::Script& script) {
    std::vector<uint8_t> prg = tass(basicProgram(body));
    return c64sim::run(prg, options, script);
}

c64sim::Script typedKeys(const std::string& ahead, uint64_t at, const std::string& late) {
    c64sim::Script script;
    script.keys = ahead;
    script.events.push_back({.cycle = at, .kind = c64sim::Event::Kind::TypeKeys, .text = late});
    return script;
}

}  // namespace simtest
