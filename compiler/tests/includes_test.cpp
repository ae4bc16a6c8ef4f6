#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "orvane/outputs.hpp"
#include "test_support.hpp"

namespace orvane::test {
namespace includes_test {

namespace fs = std::filesystem;

// A temporary folder of source files on disk, removed afterwards.
class IncludeFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("orvane-include-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "lib");
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const fs::path& rel, std::string_view text) {
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    Parsed compile(std::string_view main_text) {
        write("main.nq", main_text);
        return parse(main_text, &disk_, false, root_ / "main.nq");
    }
    fs::path root_;
    DiskFileAccess disk_;
};

TEST_F(IncludeFolder, MergesStatementsLinesConstantsAndMessages) {
    write("lib/defs.nq", "const spd = 3\nvar lives = 3\n\nzz = 1\n");
    const auto r = compile("x = 0\n\n\ninclude \"lib/defs.nq\"\nvar x\nx = spd + lives\n");
    EXPECT_EQ(r.stmts, (Body{st::Assign{"x", N(0)}, st::Const{"spd", N(3)},
                             st::VarDecl{"lives", std::nullopt, N(3)}, st::Assign{"zz", N(1)},
                             st::VarDecl{"x", std::nullopt, N(0)},
                             st::Assign{"x", Bin(N(3), BinOp::Add, V("lives"))}}));
    // The included file's lines and messages use its own line numbers.
    EXPECT_EQ(r.lines, (std::vector<Line>{1, 1, 2, 4, 5, 6}));
    EXPECT_EQ(statement_lines(r.stmts), r.lines);
    EXPECT_EQ(r.messages, std::vector<std::string>{
                              "line 4: variable 'zz' is not declared (use 'var zz' first)"});
}

TEST_F(IncludeFolder, NestedIncludesResolveBesideTheirFile) {
    write("lib/a.nq", "include \"b.nq\"\nprint from_b\n");
    write("lib/b.nq", "var from_b = 2\n");
    const auto r = compile("include \"lib/a.nq\"\n");
    EXPECT_EQ(r.stmts,
              (Body{st::VarDecl{"from_b", std::nullopt, N(2)}, st::Print{{V("from_b")}, false}}));
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

TEST_F(IncludeFolder, VariablesOfLaterIncludesCountAsDeclared) {
    write("lib/late.nq", "var late = 1\n");
    const auto r = compile("print late\ninclude \"lib/late.nq\"\n");
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

TEST_F(IncludeFolder, StructTypesStayInTheirFile) {
    write("lib/t.nq", "type pt\nvar v: int\nendtype\n");
    const auto r = compile("include \"lib/t.nq\"\nvar p: pt = array(2)\n");
    ASSERT_EQ(r.stmts.size(), 2u);
    EXPECT_EQ(r.stmts[1], (Stmt{st::VarDecl{"p", std::nullopt, V("pt")}}));
}

// The debug information lists every file, and each statement's row names the file its code
// came from with that file's own line.
TEST_F(IncludeFolder, DebugRowsNameTheFileTheirCodeCameFrom) {
    write("lib/a.nq", "include \"b.nq\"\npoke 1026, 4\n");
    write("lib/b.nq", "poke 1027, 5\n");
    const std::string main_text =
        "poke 1024, 1\ninclude \"lib/a.nq\"\npoke 1025, 3\ninclude \"lib/b.nq\"\n";
    write("main.nq", main_text);
    const fs::path main = root_ / "main.nq";
    const CompileResult r = compile_with_path(main_text, {}, main.string());
    ASSERT_TRUE(errors_of(r).empty()) << errors_of(r).front();
    const std::string dbg = debug_output::dbg(r.map, main.string());
    const std::string sources = "    0," + main.string() + "\n    1," +
                                (root_ / "lib/a.nq").string() + "\n    2," +
                                (root_ / "lib/b.nq").string() + "\n  </Sources>";
    EXPECT_NE(dbg.find(sources), std::string::npos) << dbg;
    const std::regex row(R"(    [0-9a-f]{4},[0-9a-f]{4},(\d+),(\d+),1,\d+,1)");
    std::vector<std::pair<int, int>> rows;
    std::istringstream lines(dbg);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) rows.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
    }
    // main 1, b 1, a 2, main 3, and b (included twice, one file) 1
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {1, 2}, {0, 3}, {2, 1}}));
}

TEST_F(IncludeFolder, MissingFileIsACompileMessage) {
    const auto r = compile("x = 1\ninclude \"nothere.nq\"\nvar x\n");
    const std::string path = (root_ / "nothere.nq").string();
    EXPECT_EQ(r.messages, std::vector<std::string>{"line 2: include '" + path +
                                                   "': No such file or directory"});
    EXPECT_EQ(r.stmts.size(), 2u);
}

TEST_F(IncludeFolder, CyclesAreStopped) {
    write("lib/a.nq", "include \"b.nq\"\nvar in_a\n");
    write("lib/b.nq", "include \"a.nq\"\nvar in_b\n");
    const auto r = compile("include \"lib/a.nq\"\ninclude \"main.nq\"\n");
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{"line 1: include '" + (root_ / "lib/a.nq").string() +
                                            "' is already being included (include cycle)",
                                        "line 2: include '" + (root_ / "main.nq").string() +
                                            "' is already being included (include cycle)"}));
    EXPECT_EQ(r.stmts, (Body{st::VarDecl{"in_b", std::nullopt, N(0)},
                             st::VarDecl{"in_a", std::nullopt, N(0)}}));
}

TEST_F(IncludeFolder, RefusesFoldersDevicesAndHugeFiles) {
    write("big.nq", std::string(64, 'x'));
    const DiskFileAccess small_limit(32);
    const auto r = parse("include \"lib\"\ninclude \"/dev/zero\"\ninclude \"big.nq\"\n",
                         &small_limit, false, root_ / "main.nq");
    EXPECT_EQ(r.messages, (std::vector<std::string>{
                              "line 1: include '" + (root_ / "lib").string() + "': Is a directory",
                              "line 2: include '/dev/zero': not a regular file",
                              "line 3: include '" + (root_ / "big.nq").string() +
                                  "': file is larger than 32 bytes"}));
}

TEST(Includes, NonStringLeavesTokenForNextStatement) {
    const auto r = parse("include 5\n");
    EXPECT_EQ(r.messages, std::vector<std::string>{"line 1: unexpected 5"});
}

TEST(Includes, OnlyAtTopLevel) {
    MemoryFileAccess files;
    files.add_text("x.nq", "var q\n");
    const auto r = parse("if 1\ninclude \"x.nq\"\nend\n", &files);
    EXPECT_EQ(r.messages, std::vector<std::string>{"line 2: unexpected 'include'"});
}

TEST(Includes, ConstantsFlowBothWays) {
    MemoryFileAccess files;
    files.add_text("dir/inc.nq", "const twice = base * 2\n");
    const auto r =
        parse("const base = 4\ninclude \"inc.nq\"\nvar x = twice\n", &files, false, "dir/main.nq");
    EXPECT_EQ(r.stmts.back(), (Stmt{st::VarDecl{"x", std::nullopt, N(8)}}));
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

}  // namespace includes_test
}  // namespace orvane::test
