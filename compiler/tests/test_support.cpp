#include "test_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codegen/walk.hpp"

namespace orvane::test {

std::vector<Line> statement_lines(const Body& body) {
    std::vector<Line> lines;
    codegen::walk(body, [&](const Stmt& s) { lines.push_back(s.line); });
    return lines;
}

std::vector<Token> lex(std::string_view source, std::vector<std::string>* errors) {
    Lexer lexer = Lexer::from_utf8(source);
    auto tokens = lexer.tokenize();
    if (errors) *errors = to_texts(lexer.errors);
    return tokens;
}

Parsed parse(std::string_view source, const FileAccess* files, bool explicit_types,
             std::optional<std::filesystem::path> source_path) {
    static const MemoryFileAccess no_files;
    FrontEndOptions options;
    options.files = files ? files : &no_files;
    options.explicit_types = explicit_types;
    options.source_path = std::move(source_path);
    auto r = parse_program(source, options);
    return {std::move(r.statements), std::move(r.stmt_lines), to_texts(r.messages)};
}

ParsedExpr parse_expression(std::string_view source, std::string_view prelude) {
    static const MemoryFileAccess no_files;
    // The prelude's declarations fill the name tables the expression is read against.
    Parser pre(lex(prelude));
    pre.set_file_access(&no_files);
    pre.parse();
    Parser p(lex(source));
    p.set_file_access(&no_files);
    p.consts = pre.consts;
    p.declared = pre.declared;
    p.array_dims = pre.array_dims;
    p.types = pre.types;
    p.struct_arrays = pre.struct_arrays;
    ParsedExpr out{p.parse_expr(), {}, {}};
    out.next = p.current();
    out.messages = to_texts(p.errors);
    return out;
}

MachineRuns run_in_both_machines(std::string_view source, const c64sim::Script& script) {
    CompileOptions compile_options;
    compile_options.basic_start_line = true;
    const CompileResult result = compile_with_path(source, compile_options, std::nullopt);
    EXPECT_TRUE(errors_of(result).empty()) << source << "\n" << errors_of(result).front();
    return run_compiled(result, source, {}, script);
}

MachineRuns run_compiled(const CompileResult& result, std::string_view source,
                         c64sim::Options options, const c64sim::Script& script) {
    if (errors_of(result).empty() && acme_installed())
        expect_reassembles(result.map, result.asm_text, std::string(source.substr(0, 200)));
    options.hostileKernal = false;
    MachineRuns runs{c64sim::run(result.prg, options, script), {}};
    options.hostileKernal = true;
    runs.hostile = c64sim::run(result.prg, options, script);
    for (const c64sim::Result* r : {&runs.plain, &runs.hostile})
        EXPECT_EQ(r->exit, c64sim::Exit::Returned) << source << "\n" << r->message;
    return runs;
}

bool acme_installed() {
    static const bool installed = std::system("acme --version > /dev/null 2>&1") == 0;
    return installed;
}

std::string listing_for_acme(const std::string& listing) {
    std::string out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".label ")) line.erase(0, 7);
        if (line.starts_with("    .byte ") || line.starts_with("    .fill ")) line[4] = '!';
        const std::string m = line.size() > 10 ? line.substr(4, 5) : "";
        if ((m == "asl  " || m == "lsr  " || m == "rol  " || m == "ror  ") && line[9] == 'a' &&
            line[10] == ' ')
            line[9] = ' ';
        out += line + "\n";
    }
    return out;
}

void expect_reassembles(const MemoryMap& map, const std::string& listing, const std::string& what) {
    std::string error;
    const auto bytes = acme_assemble(listing_for_acme(listing), &error);
    ASSERT_TRUE(bytes) << what << ":\n" << error << "\n" << listing;
    EXPECT_EQ(bytes_text(*bytes), bytes_text(map.code)) << what << "\n" << listing;
}

std::optional<Bytes> acme_assemble(const std::string& source, std::string* error) {
    static std::atomic<int> counter{0};
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("orvane-acme-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.a") << source;
    // acme is started straight, without a shell: a fork of this large sanitizer-built process
    // copies its page tables, which cost the test runs more than acme itself.
    const std::string out = (dir / "out.bin").string(), in = (dir / "in.a").string(),
                      log = (dir / "log").string();
    std::vector<char*> argv;
    for (const char* arg : {"acme", "-f", "plain", "-o", out.c_str(), in.c_str()})
        argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    int status = -1;
    if (::posix_spawnp(&pid, "acme", &actions, nullptr, argv.data(), environ) == 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    posix_spawn_file_actions_destroy(&actions);
    std::optional<Bytes> bytes;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream file(out, std::ios::binary);
        bytes = Bytes((std::istreambuf_iterator<char>(file)), {});
    } else if (error) {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        *error = text.str();
    }
    std::filesystem::remove_all(dir);
    return bytes;
}

}  // namespace orvane::test
