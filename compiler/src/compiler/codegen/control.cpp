// Control flow: branches, the four loops with break and continue, select, SUB and FN bodies
// and calls, labels and jumps, the error vector, bye and sys. Every jump goes through the
// emitter's labels; jumps to SUBs and labels defined later are patched by the driver.
#include <algorithm>
#include <functional>

#include "codegen/expr_kinds.hpp"
#include "codegen/families.hpp"

namespace orvane::codegen {

namespace {

// Runs `body` as a loop body whose BREAK goes to `exit` and CONTINUE to `next`.
void loop_body(Codegen& g, const Body& body, int exit, int next) {
    g.loops.push_back({exit, next});
    g.gen_body(body);
    g.loops.pop_back();
}

// A: the condition; falls through when it is not 0, else jumps to `no`.
void branch_unless_true(Emitter& g, int no) {
    const int yes = g.new_label();
    g.ins(CMP_IMM, 0);
    g.branch(BNE, yes);
    g.jmp(no);
    g.bind(yes);
}

const ex::Number* literal(const OptExpr& e) {
    return e ? e->as<ex::Number>() : nullptr;
}

}  // namespace

void ControlStatements::operator()(const st::Label& s) const {
    g.label_map[s.name] = g.here();
}

void ControlStatements::operator()(const st::If& s) const {
    const int other = g.new_label();
    g.eval_expr(s.cond);
    branch_unless_true(g, other);
    g.gen_body(s.then_body);
    if (!s.else_body) return g.bind(other);
    const int end = g.new_label();
    g.jmp(end);
    g.bind(other);
    g.gen_body(*s.else_body);
    g.bind(end);
}

void ControlStatements::operator()(const st::Loop& s) const {
    const int top = g.new_label(), next = g.new_label(), exit = g.new_label();
    if (s.count == 0) {
        g.bind(top);
        g.bind(next);
        loop_body(g, s.body, exit, next);
        g.jmp(top);
        return g.bind(exit);
    }
    const auto c = g.alloc_zp(1, msg::kLoopCounterSlot);
    if (!c) return;
    g.ins(LDA_IMM, s.count);
    g.ins(STA_ZP, *c);
    g.bind(top);
    loop_body(g, s.body, exit, next);
    g.bind(next);
    g.ins(DEC_ZP, *c);
    g.branch(BEQ, exit);
    g.jmp(top);
    g.bind(exit);
}

// The counter counts in the variable's own width: one byte, or 16 bits for a word. The loop
// ends when the counter passes the limit, and also when adding the step carries out of the
// counter, so `for i = 0 to 255` ends after 255. A negative literal step counts down while no
// borrow happens, so `for i = 20 to 0 step -2` ends after 0.
void ControlStatements::operator()(const st::ForLoop& s) const {
    const auto* from = s.from.as<ex::Number>();
    const auto* to = s.to.as<ex::Number>();
    const auto* step = literal(s.step);
    const bool wide = g.var_kind(s.var) == VarType::Kind::Word;
    // (A word counter compares its literals as the unsigned values it counts.)
    auto value = [&](const ex::Number* n) {
        return wide ? int{static_cast<std::uint16_t>(n->value)} : int{n->value};
    };
    // The loop is still generated after this message, so the messages of its body are found.
    if (!s.step && from && to && value(from) > value(to))
        g.add_line_message(fmt(msg::kForFromAboveTo, value(from), value(to)));
    if (!wide) {
        for (const auto* bound : {from, to}) {
            if (bound && (bound->value > 255 || bound->value < -128))
                g.add_line_message(fmt(msg::kForByteBound, bound->value, s.var, s.var));
        }
    }
    const bool down = step && step->value < 0;
    const auto v = g.alloc_var(s.var);
    if (!v) return;
    const int width = wide ? 2 : 1;
    // The limit and the step: a number literal is an immediate operand; anything else is
    // evaluated once into the statement's own zero-page bytes.
    struct Operand {
        int value = 0;
        std::optional<std::uint8_t> zp;
    };
    auto operand = [&](const Expr* e, int fallback) -> std::optional<Operand> {
        if (!e) return Operand{fallback, {}};
        if (const auto* n = e->as<ex::Number>()) return Operand{n->value, {}};
        const auto zp = g.alloc_zp(width, msg::kForLoopSlot);
        if (!zp) return std::nullopt;
        if (wide)
            g.emit_store_expr_u16(*e, *zp);
        else
            g.emit_store_expr_u8(*e, *zp);
        return Operand{0, zp};
    };
    // One instruction on byte k of an operand: (immediate opcode, zero-page opcode).
    using Ops = std::pair<std::uint8_t, std::uint8_t>;
    auto with = [&](Ops ops, const Operand& o, int k) {
        if (o.zp)
            g.ins(ops.second, next(*o.zp, k));
        else
            g.ins(ops.first, k ? hi(o.value) : lo(o.value));
    };
    const Ops LDA{LDA_IMM, LDA_ZP}, CMP{CMP_IMM, CMP_ZP}, SBC{SBC_IMM, SBC_ZP},
        ADC{ADC_IMM, ADC_ZP};
    if (wide)
        g.emit_store_expr_u16(s.from, *v);
    else
        g.emit_store_expr_u8(s.from, *v);
    const auto lim = operand(&s.to, 0);
    const auto stp = operand(s.step ? &*s.step : nullptr, 1);
    if (!lim || !stp) return;
    const int top = g.new_label(), body = g.new_label(), next_ = g.new_label(), end = g.new_label();
    g.bind(top);
    // Header: into the body while v <= lim (v >= lim counting down).
    const Operand var{0, *v};
    if (wide) {
        const Operand& a = down ? var : *lim;
        const Operand& b = down ? *lim : var;
        with(LDA, a, 0);
        with(CMP, b, 0);
        with(LDA, a, 1);
        with(SBC, b, 1);
        g.branch(BCS, body);
    } else {
        g.ins(LDA_ZP, *v);
        with(CMP, *lim, 0);
        if (down) {
            g.branch(BCS, body);
        } else {
            g.branch(BCC, body);
            g.branch(BEQ, body);
        }
    }
    g.jmp(end);
    g.bind(body);
    loop_body(g, s.body, end, next_);
    g.bind(next_);
    if (!stp->zp && stp->value == 1) {
        // A step of 1 counts with INC; the counter wrapping to 0 is the carry that ends the
        // loop, as with the addition below.
        const int again = g.new_label();
        g.ins(INC_ZP, *v);
        if (wide) {
            g.branch(BNE, again);
            g.ins(INC_ZP, next(*v));
        }
        g.branch(BEQ, end);
        g.bind(again);
        g.jmp(top);
        g.bind(end);
        return;
    }
    g.ins(LDA_ZP, *v);
    g.ins(CLC);
    with(ADC, *stp, 0);
    g.ins(STA_ZP, *v);
    if (wide) {
        g.ins(LDA_ZP, next(*v));
        with(ADC, *stp, 1);
        g.ins(STA_ZP, next(*v));
    }
    if (!down) {
        g.branch(BCS, end);
        g.jmp(top);
    } else if (g.reaches_back(top)) {
        g.branch(BCS, top);
        g.jmp(end);
    } else {
        g.branch(BCC, end);
        g.jmp(top);
    }
    g.bind(end);
}

void ControlStatements::operator()(const st::WhileLoop& s) const {
    const int top = g.new_label(), end = g.new_label();
    g.bind(top);
    g.eval_expr(s.cond);
    branch_unless_true(g, end);
    loop_body(g, s.body, end, top);
    g.jmp(top);
    g.bind(end);
}

void ControlStatements::operator()(const st::RepeatLoop& s) const {
    const int top = g.new_label(), next_ = g.new_label(), end = g.new_label();
    g.bind(top);
    loop_body(g, s.body, end, next_);
    g.bind(next_);
    g.temp_counter = g.temp_base;
    g.eval_expr(s.cond);
    const int done = g.new_label();
    g.ins(CMP_IMM, 0);
    g.branch(BNE, done);
    g.jmp(top);
    g.bind(done);
    g.bind(end);
}

void ControlStatements::operator()(const st::Break&) const {
    if (g.loops.empty()) return g.add_line_message(msg::kBreakOutsideLoop);
    g.jmp(g.loops.back().exit);
}

void ControlStatements::operator()(const st::Continue&) const {
    if (g.loops.empty()) return g.add_line_message(msg::kContinueOutsideLoop);
    g.jmp(g.loops.back().next);
}

void ControlStatements::operator()(const st::Select& s) const {
    const auto sel = g.alloc_zp(1, msg::kSelectSlot);
    if (!sel) return;
    g.eval_expr(s.expr);
    g.ins(STA_ZP, *sel);
    const int end = g.new_label();
    for (const Case& c : s.cases) {
        const int hit = g.new_label(), miss = g.new_label();
        const std::uint8_t t = g.temp();
        g.eval_expr(c.value);
        g.ins(STA_ZP, t);
        g.ins(LDA_ZP, *sel);
        g.ins(CMP_ZP, t);
        g.branch(BEQ, hit);
        g.jmp(miss);
        g.bind(hit);
        g.gen_body(c.body);
        g.jmp(end);
        g.bind(miss);
        g.temp_counter = g.temp_base;
    }
    if (s.else_body) g.gen_body(*s.else_body);
    g.bind(end);
}

namespace {

// A SUB or FN body: its parameters bound to their slots, then the body and RTS.
void proc_body(Codegen& g, const std::string& name, const Params& params, const Body& body) {
    g.sub_map[name] = g.here();
    if (const auto it = g.params.find(name); it != g.params.end()) {
        for (std::size_t k = 0; k < it->second.size() && k < params.size(); ++k) {
            g.var_map[params[k].name] = it->second[k].zp;
            if (it->second[k].type) g.var_types[params[k].name] = *it->second[k].type;
        }
    }
    const auto saved = g.current_proc;
    g.current_proc = name;
    g.enter_proc(name);
    g.gen_body(body);
    g.leave_proc();
    g.current_proc = saved;
    g.ins(RTS);
}

}  // namespace

void ControlStatements::operator()(const st::SubDef& s) const {
    proc_body(g, s.name, s.params, s.body);
}

void ControlStatements::operator()(const st::FnDef& s) const {
    const auto saved = g.current_fn_ret;
    g.current_fn_ret = s.ret;
    proc_body(g, s.name, s.params, s.body);
    g.current_fn_ret = saved;
}

void ControlStatements::operator()(const st::Call& s) const {
    g.emit_call(s.name, s.args, s.line ? s.line : g.current_line(), false);
}

void ControlStatements::operator()(const st::Return& s) const {
    if (s.value) {
        const auto kind = g.current_fn_ret ? g.current_fn_ret->kind : VarType::Kind::Int;
        const bool wide = kind == VarType::Kind::Word || kind == VarType::Kind::Float;
        if (wide && g.slots.word_return_zp)
            g.store_typed(kind, *s.value, *g.slots.word_return_zp);
        else
            g.eval_expr(*s.value);
    }
    g.ins(RTS);
}

void ControlStatements::operator()(const st::Goto& s) const {
    if (const auto it = g.label_map.find(s.name); it != g.label_map.end())
        return g.ins16(JMP, it->second);
    g.goto_refs.push_back({g.ins16_fixup(JMP), s.name, s.line ? s.line : g.current_line()});
}

void ControlStatements::operator()(const st::Gosub& s) const {
    if (const auto it = g.label_map.find(s.name); it != g.label_map.end())
        return g.ins16(JSR, it->second);
    g.gosub_refs.push_back({g.ins16_fixup(JSR), s.name, s.line ? s.line : g.current_line()});
}

void ControlStatements::operator()(const st::OnErrGoto& s) const {
    const auto it = g.label_map.find(s.name);
    const std::uint16_t target = it == g.label_map.end() ? 0 : it->second;
    g.ins(LDA_IMM, lo(target));
    const std::size_t low = g.code.size() - 1;
    g.ins16(STA_ABS, c64::kErrorVector);
    g.ins(LDA_IMM, hi(target));
    const std::size_t high = g.code.size() - 1;
    g.ins16(STA_ABS, c64::kErrorVector + 1);
    if (it == g.label_map.end())
        g.onerr_refs.push_back({low, high, s.name, s.line ? s.line : g.current_line()});
}

// Ends at BASIC's READY from any depth: the warm start empties the stack and resets the
// channels, then prints READY through the error vector, which is BASIC's own again by then.
void ControlStatements::operator()(const st::Bye&) const {
    g.ins16(JSR, c64::kClearScreen);
    g.ins(LDA_IMM, 0);
    g.ins(STA_ZP, c64::kKeyCount);
    g.ins(SEI);
    g.ins(LDA_IMM, 0xFF);
    g.ins(STA_ZP, c64::kStopKeyFlag);
    g.ins(CLI);
    g.emit_error_vector_restore();
    g.ins16(JMP, c64::kBasicWarmStart);
}

void ControlStatements::operator()(const st::Sys& s) const {
    if (s.arg) g.eval_expr(*s.arg);
    g.ins16(JSR, s.addr);
}

void Codegen::emit_error_vector_restore() {
    if (!slots.error_vector_zp) return;
    const std::uint8_t z = *slots.error_vector_zp;
    ins(LDA_ZP, z);
    ins16(STA_ABS, c64::kErrorVector);
    ins(LDA_ZP, next(z));
    ins16(STA_ABS, c64::kErrorVector + 1);
}

void Codegen::emit_call(const std::string& name, const Exprs& args, Line line, bool result_in_a) {
    // The temporaries taken before the call are the caller's pending values; the ones the
    // arguments take are free again once the parameters hold their values.
    const int live = std::max(0, temp_counter - temp_base);
    if (current_proc) proc_calls[*current_proc].push_back(name);
    if (!current_proc || !handler_procs.contains(*current_proc))
        called_outside_handlers.insert(name);
    if (const auto it = params.find(name); it != params.end()) {
        const std::vector<ParamSlot> slots_of = it->second;
        for (std::size_t k = 0; k < args.size() && k < slots_of.size(); ++k) {
            const ParamSlot& p = slots_of[k];
            const Expr& arg = args[k];
            const auto kind = p.type ? p.type->kind : VarType::Kind::Int;
            const auto* v = arg.as<ex::Var>();
            if (kind == VarType::Kind::Str && v && var_addr(v->name)) {
                const std::uint8_t a = *var_addr(v->name);
                ins(LDA_ZP, a);
                ins(STA_ZP, p.zp);
                ins(LDA_ZP, next(a));
                ins(STA_ZP, next(p.zp));
            } else if ((kind == VarType::Kind::Str && arg.is<ex::StringLit>()) ||
                       kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
                store_typed(kind, arg, p.zp);
            } else {
                emit_store_expr_u8(arg, p.zp);
            }
        }
    }
    for (int k = 0; k < live; ++k) {
        ins(LDA_ZP, static_cast<std::uint8_t>(temp_base + k));
        ins(PHA);
    }
    if (const auto sub = sub_map.find(name); sub != sub_map.end())
        ins16(JSR, sub->second);
    else
        call_refs.push_back({ins16_fixup(JSR), name, line});
    if (live == 0) return;
    if (result_in_a) ins(TAX);
    for (int k = live - 1; k >= 0; --k) {
        ins(PLA);
        ins(STA_ZP, static_cast<std::uint8_t>(temp_base + k));
    }
    if (result_in_a) ins(TXA);
}

void Codegen::check_recursion(const Body& program) {
    for (const Stmt& stmt : program) {
        const std::string* name = nullptr;
        if (const auto* s = stmt.as<st::SubDef>()) name = &s->name;
        if (const auto* f = stmt.as<st::FnDef>()) name = &f->name;
        if (!name) continue;
        // Whether `name` can be reached again from its own calls.
        std::unordered_set<std::string> seen;
        std::vector<std::string> todo;
        if (const auto it = proc_calls.find(*name); it != proc_calls.end()) todo = it->second;
        bool again = false;
        while (!todo.empty() && !again) {
            const std::string callee = todo.back();
            todo.pop_back();
            if (callee == *name) again = true;
            if (!seen.insert(callee).second) continue;
            if (const auto it = proc_calls.find(callee); it != proc_calls.end())
                todo.insert(todo.end(), it->second.begin(), it->second.end());
        }
        if (again) messages_.push_back({stmt.line ? stmt.line : 1, fmt(msg::kRecursion, *name)});
    }
}

}  // namespace orvane::codegen
