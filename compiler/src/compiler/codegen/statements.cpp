// Statement dispatch: one visit over the statement families (families.hpp). Each family
// compiles its kinds in codegen/<family>.cpp; kinds whose code is not written yet say so in a
// message instead of vanishing from the program without a word.
#include "codegen/families.hpp"

namespace orvane::codegen {

void Codegen::gen_stmt_inner(const Stmt& stmt) {
    stmt.visit(StatementFamilies(*this, stmt));
}

}  // namespace orvane::codegen
