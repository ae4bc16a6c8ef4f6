// Control flow: branches, the four loops with break and continue, select, SUB and FN bodies
// and calls, labels and jumps, the error vector, bye and sys. Every jump goes through the
// emitter's labels; jumps to SUBs and labels defined later are patched by the driver.
#include <algorithm>
#include <functional>

#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// Runs `body` as a loop body whose BREAK goes to `exit` and CONTINUE to `next`.
void loop_body(Codegen& g, const Body& body, int exit, int next) {
    g.loops.push_back({exit, next});
    g.gen_body(body);
    g.loops.pop_back();
}

// A: the condition; falls through when it is not 0, else jumps to `no`.
void branch_unless_true(Emitter& em, int no) {
    const int yes = em.new_label();
    em.ins(CMP_IMM, 0);
    em.branch(BNE, yes);
    em.jmp(no);
    em.bind(yes);
}

const ex::Number* literal(const OptExpr& e) {
    return e ? e->as<ex::Number>() : nullptr;
}

}  // namespace

void ControlStatements::operator()(const st::Label& s) const {
    names.label_map[s.name] = em.here();
}

void ControlStatements::operator()(const st::If& s) const {
    const int other = em.new_label();
    g.eval_expr(s.cond);
    branch_unless_true(em, other);
    g.gen_body(s.then_body);
    if (!s.else_body) return em.bind(other);
    const int end = em.new_label();
    em.jmp(end);
    em.bind(other);
    g.gen_body(*s.else_body);
    em.bind(end);
}

void ControlStatements::operator()(const st::Loop& s) const {
    const int top = em.new_label(), next = em.new_label(), exit = em.new_label();
    if (s.count == 0) {
        em.bind(top);
        em.bind(next);
        loop_body(g, s.body, exit, next);
        em.jmp(top);
        return em.bind(exit);
    }
    const auto c = zp.alloc_zp(1, msg::kLoopCounterSlot);
    if (!c) return;
    em.ins(LDA_IMM, s.count);
    em.ins(STA_ZP, *c);
    em.bind(top);
    loop_body(g, s.body, exit, next);
    em.bind(next);
    em.ins(DEC_ZP, *c);
    em.branch(BEQ, exit);
    em.jmp(top);
    em.bind(exit);
}

// The counter counts in the variable's own width: one byte, or 16 bits for a word. The loop
// ends when the counter passes the limit, and also when adding the step carries out of the
// counter, so `for i = 0 to 255` ends after 255. A negative literal step counts down while no
// borrow happens, so `for i = 20 to 0 step -2` ends after 0.
void ControlStatements::operator()(const st::ForLoop& s) const {
    const auto* from = s.from.as<ex::Number>();
    const auto* to = s.to.as<ex::Number>();
    const auto* step = literal(s.step);
    const bool wide = names.var_kind(s.var) == VarType::Kind::Word;
    // A float counts its integer part, from a fraction of 0.
    const bool fixed = names.var_kind(s.var) == VarType::Kind::Float;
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
    if (step && step->value == 0) g.add_line_message(msg::kForStepZero);
    const bool down = step && step->value < 0;
    const auto own = alloc_var(s.var);
    if (!own) return;
    if (fixed) {
        em.ins(LDA_IMM, 0);
        em.ins(STA_ZP, *own);
    }
    const std::uint8_t v = fixed ? next(*own) : *own;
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
        const auto slot = zp.alloc_zp(width, msg::kForLoopSlot);
        if (!slot) return std::nullopt;
        if (wide)
            g.emit_store_expr_u16(*e, *slot);
        else
            g.emit_store_expr_u8(*e, *slot);
        return Operand{0, slot};
    };
    // One instruction on byte k of an operand: (immediate opcode, zero-page opcode).
    using Ops = std::pair<std::uint8_t, std::uint8_t>;
    auto with = [&](Ops ops, const Operand& o, int k) {
        if (o.zp)
            em.ins(ops.second, next(*o.zp, k));
        else
            em.ins(ops.first, k ? hi(o.value) : lo(o.value));
    };
    const Ops LDA{LDA_IMM, LDA_ZP}, CMP{CMP_IMM, CMP_ZP}, SBC{SBC_IMM, SBC_ZP},
        ADC{ADC_IMM, ADC_ZP};
    if (wide)
        g.emit_store_expr_u16(s.from, v);
    else
        g.emit_store_expr_u8(s.from, v);
    const auto lim = operand(&s.to, 0);
    const auto stp = operand(s.step ? &*s.step : nullptr, 1);
    if (!lim || !stp) return;
    const int top = em.new_label(), body = em.new_label(), next_ = em.new_label(),
              end = em.new_label();
    em.bind(top);
    // Header: into the body while v <= lim (v >= lim counting down).
    const Operand var{0, v};
    if (wide) {
        const Operand& a = down ? var : *lim;
        const Operand& b = down ? *lim : var;
        with(LDA, a, 0);
        with(CMP, b, 0);
        with(LDA, a, 1);
        with(SBC, b, 1);
        em.branch(BCS, body);
    } else {
        em.ins(LDA_ZP, v);
        with(CMP, *lim, 0);
        if (down) {
            em.branch(BCS, body);
        } else {
            em.branch(BCC, body);
            em.branch(BEQ, body);
        }
    }
    em.jmp(end);
    em.bind(body);
    loop_body(g, s.body, end, next_);
    em.bind(next_);
    if (!stp->zp && stp->value == 1) {
        // A step of 1 counts with INC; the counter wrapping to 0 is the carry that ends the
        // loop, as with the addition below.
        const int again = em.new_label();
        em.ins(INC_ZP, v);
        if (wide) {
            em.branch(BNE, again);
            em.ins(INC_ZP, next(v));
        }
        em.branch(BEQ, end);
        em.bind(again);
        em.jmp(top);
        em.bind(end);
        return;
    }
    em.ins(LDA_ZP, v);
    em.ins(CLC);
    with(ADC, *stp, 0);
    em.ins(STA_ZP, v);
    if (wide) {
        em.ins(LDA_ZP, next(v));
        with(ADC, *stp, 1);
        em.ins(STA_ZP, next(v));
    }
    if (!down) {
        em.branch(BCS, end);
        em.jmp(top);
    } else if (em.reaches_back(top)) {
        em.branch(BCS, top);
        em.jmp(end);
    } else {
        em.branch(BCC, end);
        em.jmp(top);
    }
    em.bind(end);
}

void ControlStatements::operator()(const st::WhileLoop& s) const {
    const int top = em.new_label(), end = em.new_label();
    em.bind(top);
    g.eval_expr(s.cond);
    branch_unless_true(em, end);
    loop_body(g, s.body, end, top);
    em.jmp(top);
    em.bind(end);
}

void ControlStatements::operator()(const st::RepeatLoop& s) const {
    const int top = em.new_label(), next_ = em.new_label(), end = em.new_label();
    em.bind(top);
    loop_body(g, s.body, end, next_);
    em.bind(next_);
    zp.temp_counter = zp.temp_base;
    g.eval_expr(s.cond);
    const int done = em.new_label();
    em.ins(CMP_IMM, 0);
    em.branch(BNE, done);
    em.jmp(top);
    em.bind(done);
    em.bind(end);
}

void ControlStatements::operator()(const st::Break&) const {
    if (g.loops.empty()) return g.add_line_message(msg::kBreakOutsideLoop);
    em.jmp(g.loops.back().exit);
}

void ControlStatements::operator()(const st::Continue&) const {
    if (g.loops.empty()) return g.add_line_message(msg::kContinueOutsideLoop);
    em.jmp(g.loops.back().next);
}

// A value or a case that may need 16 bits compares all of them, so `case 300` never takes
// a selector of 44, nor `case 0` a word selector of 256.
void ControlStatements::operator()(const st::Select& s) const {
    bool wide = g.can_be_word_result(s.expr);
    for (const Case& c : s.cases) wide = wide || g.can_be_word_result(c.value);
    const auto sel = zp.alloc_zp(wide ? 2 : 1, msg::kSelectSlot);
    if (!sel) return;
    if (wide) {
        g.emit_store_expr_u16(s.expr, *sel);
    } else {
        g.eval_expr(s.expr);
        em.ins(STA_ZP, *sel);
    }
    const int end = em.new_label();
    for (const Case& c : s.cases) {
        const int hit = em.new_label(), miss = em.new_label();
        if (wide) {
            const std::uint8_t t = zp.temp(2);
            const int differ = em.new_label();
            g.emit_store_expr_u16(c.value, t);
            em.ins(LDA_ZP, *sel);
            em.ins(CMP_ZP, t);
            em.branch(BNE, differ);
            em.ins(LDA_ZP, next(*sel));
            em.ins(CMP_ZP, next(t));
            em.branch(BEQ, hit);
            em.bind(differ);
        } else {
            const std::uint8_t t = zp.temp();
            g.eval_expr(c.value);
            em.ins(STA_ZP, t);
            em.ins(LDA_ZP, *sel);
            em.ins(CMP_ZP, t);
            em.branch(BEQ, hit);
        }
        em.jmp(miss);
        em.bind(hit);
        g.gen_body(c.body);
        em.jmp(end);
        em.bind(miss);
        zp.temp_counter = zp.temp_base;
    }
    if (s.else_body) g.gen_body(*s.else_body);
    em.bind(end);
}

namespace {

// A SUB or FN body: its parameters bound to their slots, then the body and RTS.
void proc_body(Codegen& g, Emitter& em, Symbols& names, const std::string& name,
               const Params& params, const Body& body) {
    names.sub_map[name] = em.here();
    if (const auto it = names.params.find(name); it != names.params.end()) {
        for (std::size_t k = 0; k < it->second.size() && k < params.size(); ++k) {
            names.var_map[params[k].name] = it->second[k].zp;
            if (it->second[k].type) names.var_types[params[k].name] = *it->second[k].type;
        }
    }
    const auto saved = g.current_proc;
    g.current_proc = name;
    g.enter_proc(name);
    g.gen_body(body);
    g.leave_proc();
    g.current_proc = saved;
    em.ins(RTS);
}

}  // namespace

void ControlStatements::operator()(const st::SubDef& s) const {
    proc_body(g, em, names, s.name, s.params, s.body);
}

void ControlStatements::operator()(const st::FnDef& s) const {
    const auto saved = g.current_fn_ret;
    g.current_fn_ret = s.ret;
    proc_body(g, em, names, s.name, s.params, s.body);
    g.current_fn_ret = saved;
}

void ControlStatements::operator()(const st::Call& s) const {
    g.emit_call(s.name, s.args, s.line ? s.line : g.current_line(), false);
}

void ControlStatements::operator()(const st::Return& s) const {
    if (s.value) {
        const auto kind = g.current_fn_ret ? g.current_fn_ret->kind : VarType::Kind::Int;
        const bool wide = kind == VarType::Kind::Word || kind == VarType::Kind::Float;
        if (wide && zp.slots.word_return_zp)
            g.store_typed(kind, *s.value, *zp.slots.word_return_zp);
        else
            g.eval_expr(*s.value);
    }
    em.ins(RTS);
}

void ControlStatements::operator()(const st::Goto& s) const {
    if (const auto it = names.label_map.find(s.name); it != names.label_map.end())
        return em.ins16(JMP, it->second);
    placed.goto_refs.push_back({em.ins16_fixup(JMP), s.name, s.line ? s.line : g.current_line()});
}

void ControlStatements::operator()(const st::Gosub& s) const {
    if (const auto it = names.label_map.find(s.name); it != names.label_map.end())
        return em.ins16(JSR, it->second);
    placed.gosub_refs.push_back({em.ins16_fixup(JSR), s.name, s.line ? s.line : g.current_line()});
}

void ControlStatements::operator()(const st::OnErrGoto& s) const {
    const auto it = names.label_map.find(s.name);
    const std::uint16_t target = it == names.label_map.end() ? 0 : it->second;
    em.ins(LDA_IMM, lo(target));
    const std::size_t low = em.code.size() - 1;
    em.ins16(STA_ABS, c64::kErrorVector);
    em.ins(LDA_IMM, hi(target));
    const std::size_t high = em.code.size() - 1;
    em.ins16(STA_ABS, c64::kErrorVector + 1);
    if (it == names.label_map.end())
        placed.onerr_refs.push_back({low, high, s.name, s.line ? s.line : g.current_line()});
}

// Ends at BASIC's READY from any depth: the warm start empties the stack and resets the
// channels, then prints READY through the error vector, which is BASIC's own again by then.
void ControlStatements::operator()(const st::Bye&) const {
    em.ins16(JSR, c64::kClearScreen);
    em.ins(LDA_IMM, 0);
    em.ins(STA_ZP, c64::kKeyCount);
    em.ins(SEI);
    em.ins(LDA_IMM, 0xFF);
    em.ins(STA_ZP, c64::kStopKeyFlag);
    em.ins(CLI);
    g.emit_error_vector_restore();
    em.ins16(JMP, c64::kBasicWarmStart);
}

void ControlStatements::operator()(const st::Sys& s) const {
    if (s.arg) g.eval_expr(*s.arg);
    em.ins16(JSR, s.addr);
}

void Codegen::emit_error_vector_restore() {
    if (!zp.slots.error_vector_zp) return;
    const std::uint8_t z = *zp.slots.error_vector_zp;
    em.ins(LDA_ZP, z);
    em.ins16(STA_ABS, c64::kErrorVector);
    em.ins(LDA_ZP, next(z));
    em.ins16(STA_ABS, c64::kErrorVector + 1);
}

void Codegen::emit_call(const std::string& name, const Exprs& args, Line line, bool result_in_a) {
    // The temporaries taken before the call are the caller's pending values; the ones the
    // arguments take are free again once the parameters hold their values.
    const int live = std::max(0, zp.temp_counter - zp.temp_base);
    if (current_proc) proc_calls[*current_proc].push_back(name);
    if (!current_proc || !handler_procs.contains(*current_proc))
        called_outside_handlers.insert(name);
    if (const auto it = names.params.find(name); it != names.params.end()) {
        const std::vector<ParamSlot> slots_of = it->second;
        for (std::size_t k = 0; k < args.size() && k < slots_of.size(); ++k) {
            const ParamSlot& p = slots_of[k];
            const Expr& arg = args[k];
            const auto kind = p.type ? p.type->kind : VarType::Kind::Int;
            const auto* v = arg.as<ex::Var>();
            if (kind == VarType::Kind::Str && v && names.var_addr(v->name)) {
                const std::uint8_t a = *names.var_addr(v->name);
                em.ins(LDA_ZP, a);
                em.ins(STA_ZP, p.zp);
                em.ins(LDA_ZP, next(a));
                em.ins(STA_ZP, next(p.zp));
            } else if ((kind == VarType::Kind::Str && arg.is<ex::StringLit>()) ||
                       kind == VarType::Kind::Word || kind == VarType::Kind::Float) {
                store_typed(kind, arg, p.zp);
            } else {
                emit_store_expr_u8(arg, p.zp);
            }
        }
    }
    for (int k = 0; k < live; ++k) {
        em.ins(LDA_ZP, static_cast<std::uint8_t>(zp.temp_base + k));
        em.ins(PHA);
    }
    if (const auto sub = names.sub_map.find(name); sub != names.sub_map.end())
        em.ins16(JSR, sub->second);
    else
        placed.call_refs.push_back({em.ins16_fixup(JSR), name, line});
    if (live == 0) return;
    if (result_in_a) em.ins(TAX);
    for (int k = live - 1; k >= 0; --k) {
        em.ins(PLA);
        em.ins(STA_ZP, static_cast<std::uint8_t>(zp.temp_base + k));
    }
    if (result_in_a) em.ins(TXA);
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
