// Interrupt handlers, timers, raster waits and the turbo register. A handler is a SUB (or a
// fixed address) entered through the KERNAL's RAM vectors; it leaves through the KERNAL's full
// interrupt end at $EA31, so the keyboard scan and the clock keep running under a raster or
// timer handler. An NMI handler saves A, X and Y itself and gives them back on leaving.
#include <algorithm>
#include <array>
#include <deque>

#include "codegen/c64.hpp"
#include "codegen/families.hpp"
#include "codegen/walk.hpp"
#include "codegen/word_bytes.hpp"

namespace orvane::codegen {

namespace {

// The handler names of a statement, when the handler is a plain name.
const ex::Var* handler_name(const Stmt& stmt) {
    if (const auto* s = stmt.as<st::Irq>()) return s->handler.as<ex::Var>();
    if (const auto* s = stmt.as<st::CiaTimer>()) return s->handler.as<ex::Var>();
    if (const auto* s = stmt.as<st::Nmi>()) return s->handler.as<ex::Var>();
    return nullptr;
}

// Writes the handler's address into the vector at `vector`: a literal, a word variable's value,
// a SUB's address (patched later when the SUB comes after), or any other expression's 16-bit
// value.
void emit_handler_address(Codegen& g, Emitter& em, ZeroPage& zp, Symbols& names,
                          const Expr& handler, std::uint16_t vector,
                          std::vector<SplitRefEntry>& refs) {
    auto store_imm = [&](std::uint16_t address) {
        em.ins(LDA_IMM, lo(address));
        em.ins16(STA_ABS, vector);
        em.ins(LDA_IMM, hi(address));
        em.ins16(STA_ABS, vector + 1);
    };
    if (const auto* n = handler.as<ex::Number>())
        return store_imm(lo(n->value) | hi(n->value) << 8);
    if (const auto* v = handler.as<ex::Var>()) {
        const auto slot = names.var_addr(v->name);
        if (slot && names.var_kind(v->name) == VarType::Kind::Word) {
            em.ins(LDA_ZP, *slot);
            em.ins16(STA_ABS, vector);
            em.ins(LDA_ZP, next(*slot));
            em.ins16(STA_ABS, vector + 1);
            return;
        }
        if (const auto it = names.sub_map.find(v->name); it != names.sub_map.end())
            return store_imm(it->second);
        store_imm(0);
        const std::size_t end = em.code.size();
        refs.push_back({end - 9, end - 4, v->name, g.current_line()});
        return;
    }
    const std::uint8_t t = zp.temp(2);
    g.emit_store_expr_u16(handler, t);
    em.ins(LDA_ZP, t);
    em.ins16(STA_ABS, vector);
    em.ins(LDA_ZP, next(t));
    em.ins16(STA_ABS, vector + 1);
}

// SEI; every CIA 1 source off, and one already pending acknowledged so that it does not enter
// the new handler.
void cia1_sources_off(Emitter& em) {
    em.ins(SEI);
    em.ins(LDA_IMM, 0x7F);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins16(LDA_ABS, c64::kCia1Icr);
}

}  // namespace

void Codegen::eval_expr_flags(const Expr& expr) {
    eval_expr(expr);
    // A literal and a byte variable end in a load, which sets the flags already.
    const auto* v = expr.as<ex::Var>();
    if (expr.is<ex::Number>() || (v && names.var_kind(v->name) == VarType::Kind::Int)) return;
    em.ins(CMP_IMM, 0);
}

void Codegen::plan_handlers(const Body& program) {
    std::unordered_set<std::string> procs;
    for (const Stmt& stmt : program) {
        if (const auto* s = stmt.as<st::SubDef>()) procs.insert(s->name);
        if (const auto* f = stmt.as<st::FnDef>()) procs.insert(f->name);
    }
    walk(program, [&](const Stmt& stmt) {
        const ex::Var* v = handler_name(stmt);
        // A word variable of that name holds the address: it is not a SUB of this program.
        if (!v || !procs.contains(v->name) || names.var_kind(v->name) == VarType::Kind::Word)
            return;
        handler_procs.insert(v->name);
        if (stmt.is<st::Nmi>()) nmi_procs.insert(v->name);
    });
    if (!handler_procs.empty()) zp.temp_limit = kHandlerTempBase;
}

// Handlers first, then the SUBs they call as their calls come to light, all on the handlers'
// temporaries; then every other SUB and FN in source order.
void Codegen::gen_proc_bodies(const Body& program) {
    std::unordered_map<std::string, const Stmt*> defs;
    std::vector<const Stmt*> order;
    for (const Stmt& stmt : program) {
        const std::string* name = nullptr;
        if (const auto* s = stmt.as<st::SubDef>()) name = &s->name;
        if (const auto* f = stmt.as<st::FnDef>()) name = &f->name;
        if (!name) continue;
        order.push_back(&stmt);
        defs.try_emplace(*name, &stmt);
    }
    std::unordered_set<const Stmt*> done;
    std::deque<std::string> todo;
    for (const Stmt* stmt : order) {
        const auto* s = stmt->as<st::SubDef>();
        const auto* f = stmt->as<st::FnDef>();
        const std::string& name = s ? s->name : f->name;
        if (handler_procs.contains(name)) todo.push_back(name);
    }
    while (!todo.empty()) {
        const std::string name = todo.front();
        todo.pop_front();
        const auto it = defs.find(name);
        if (it == defs.end() || done.contains(it->second)) continue;
        handler_procs.insert(name);
        done.insert(it->second);
        zp.temp_counter = kHandlerTempBase;
        gen_stmt(*it->second);
        if (const auto calls = proc_calls.find(name); calls != proc_calls.end())
            todo.insert(todo.end(), calls->second.begin(), calls->second.end());
    }
    for (const Stmt* stmt : order) {
        if (done.contains(stmt)) continue;
        zp.temp_counter = kTempBase;
        gen_stmt(*stmt);
    }
}

void Codegen::check_handler_calls(const Body& program) {
    for (const Stmt& stmt : program) {
        const std::string* name = nullptr;
        if (const auto* s = stmt.as<st::SubDef>()) name = &s->name;
        if (const auto* f = stmt.as<st::FnDef>()) name = &f->name;
        if (!name || !handler_procs.contains(*name) || !called_outside_handlers.contains(*name))
            continue;
        messages_.push_back({stmt.line ? stmt.line : 1, fmt(msg::kHandlerSubShared, *name)});
    }
}

void Codegen::enter_proc(const std::string& name) {
    const bool handler = handler_procs.contains(name);
    zp.temp_base = handler ? kHandlerTempBase : kTempBase;
    zp.temp_limit = handler || handler_procs.empty() ? kTempLimit : kHandlerTempBase;
    // The NMI arrives through a KERNAL entry that saves nothing: keep the interrupted
    // program's registers for NMI_EXIT.
    if (nmi_procs.contains(name)) {
        em.ins(PHA);
        em.ins(TXA);
        em.ins(PHA);
        em.ins(TYA);
        em.ins(PHA);
    }
}

void Codegen::leave_proc() {
    zp.temp_base = kTempBase;
    zp.temp_limit = handler_procs.empty() ? kTempLimit : kHandlerTempBase;
}

namespace {

// The raster compare takes a line's low byte only (its ninth bit stays clear, as every write of
// the control register leaves it): a literal line past 255 would be taken as another line.
void check_raster_line(Codegen& g, const Expr* line, std::string_view statement) {
    const auto* n = line ? line->as<ex::Number>() : nullptr;
    if (n && (n->value < 0 || n->value > 255))
        g.add_line_message(fmt(msg::kRasterLinePast255, statement, n->value));
}

}  // namespace

void InterruptStatements::operator()(const st::Irq& s) const {
    check_raster_line(g, s.line ? &*s.line : nullptr, "irq");
    cia1_sources_off(em);
    em.ins16(LDA_ABS, c64::kVicControl1);
    em.ins(AND_IMM, 0x7F);
    em.ins16(STA_ABS, c64::kVicControl1);
    if (s.line)
        g.eval_expr(*s.line);
    else
        em.ins(LDA_IMM, 0);
    em.ins16(STA_ABS, c64::kVicRaster);
    // Acknowledged after the new line is set: a compare write that matches the line the
    // raster is on raises the flag, and the handler would run once at once on the wrong line.
    em.ins16(LDA_ABS, c64::kVicIrqFlags);
    em.ins16(STA_ABS, c64::kVicIrqFlags);
    em.ins(LDA_IMM, 0x01);
    em.ins16(STA_ABS, c64::kVicIrqMask);
    emit_handler_address(g, em, zp, names, s.handler, c64::kIrqVector, placed.irq_refs);
    em.ins(CLI);
}

// The raster interrupt acknowledged, then the KERNAL's end: clock, keyboard, CIA 1.
void InterruptStatements::operator()(const st::IrqExit&) const {
    em.ins(LDA_IMM, 0x01);
    em.ins16(STA_ABS, c64::kVicIrqFlags);
    em.ins16(JMP, c64::kKernalIrqEnd);
}

void InterruptStatements::operator()(const st::Nmi& s) const {
    em.ins(SEI);
    emit_handler_address(g, em, zp, names, s.handler, c64::kNmiVector, placed.nmi_refs);
    em.ins(CLI);
}

// CIA 2 acknowledged, the interrupted program's registers back (saved on the handler's entry).
void InterruptStatements::operator()(const st::NmiExit&) const {
    em.ins16(LDA_ABS, c64::kCia2Icr);
    em.ins(PLA);
    em.ins(TAY);
    em.ins(PLA);
    em.ins(TAX);
    em.ins(PLA);
    em.ins(RTI);
}

// The raster source goes off too: the timer's handler takes over the shared vector, and a
// raster interrupt left on would call it once a frame on top of the timer.
void InterruptStatements::operator()(const st::CiaTimer& s) const {
    cia1_sources_off(em);
    em.ins(LDA_IMM, 0);
    em.ins16(STA_ABS, c64::kVicIrqMask);
    em.ins16(LDA_ABS, c64::kVicIrqFlags);
    em.ins16(STA_ABS, c64::kVicIrqFlags);
    const std::uint8_t t = zp.temp(2);
    g.emit_store_expr_u16(s.period, t);
    em.ins(LDA_ZP, t);
    em.ins16(STA_ABS, c64::kCia1TimerA);
    em.ins(LDA_ZP, next(t));
    em.ins16(STA_ABS, c64::kCia1TimerA + 1);
    emit_handler_address(g, em, zp, names, s.handler, c64::kIrqVector, placed.irq_refs);
    em.ins(LDA_IMM, 0x81);
    em.ins16(STA_ABS, c64::kCia1Icr);
    em.ins(LDA_IMM, 0x01);
    em.ins16(STA_ABS, c64::kCia1Cra);
    em.ins(CLI);
}

// A literal is in MHz: the fastest setting that does not exceed it. Anything else is the raw
// speed index.
void InterruptStatements::operator()(const st::Speed& s) const {
    static constexpr std::array<int, 16> kMhz{1,  2,  3,  4,  5,  6,  8,  10,
                                              12, 14, 16, 20, 24, 32, 40, 48};
    if (const auto* n = s.expr.as<ex::Number>()) {
        int index = 0;
        for (std::size_t k = 0; k < kMhz.size(); ++k)
            if (kMhz[k] <= n->value) index = static_cast<int>(k);
        em.ins16(LDA_ABS, c64::kTurboControl);
        em.ins(AND_IMM, 0xF0);
        if (index != 0) em.ins(ORA_IMM, static_cast<std::uint8_t>(index));
        em.ins16(STA_ABS, c64::kTurboControl);
        return;
    }
    const std::uint8_t t = zp.temp();
    g.eval_expr(s.expr);
    em.ins(AND_IMM, 0x0F);
    em.ins(STA_ZP, t);
    em.ins16(LDA_ABS, c64::kTurboControl);
    em.ins(AND_IMM, 0xF0);
    em.ins(ORA_ZP, t);
    em.ins16(STA_ABS, c64::kTurboControl);
}

void InterruptStatements::operator()(const st::Badlines& s) const {
    em.ins16(LDA_ABS, c64::kTurboControl);
    if (s.on)
        em.ins(AND_IMM, 0x7F);
    else
        em.ins(ORA_IMM, 0x80);
    em.ins16(STA_ABS, c64::kTurboControl);
}

void InterruptStatements::operator()(const st::Wait& s) const {
    if (s.raster_target) {
        check_raster_line(g, &s.value, "wait raster");
        const std::uint8_t t = zp.temp();
        g.eval_expr(s.value);
        em.ins(STA_ZP, t);
        const int loop = em.new_label();
        em.bind(loop);
        em.ins16(LDA_ABS, c64::kVicRaster);
        em.ins(CMP_ZP, t);
        em.branch(BNE, loop);
        return;
    }
    // n changes of the raster line register.
    const std::uint8_t t = zp.temp(2);
    const int outer = em.new_label(), inner = em.new_label(), end = em.new_label();
    g.eval_expr_flags(s.value);
    em.branch(BEQ, end);
    em.ins(STA_ZP, t);
    em.bind(outer);
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.ins(STA_ZP, next(t));
    em.bind(inner);
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.ins(CMP_ZP, next(t));
    em.branch(BEQ, inner);
    em.ins(DEC_ZP, t);
    em.branch(BNE, outer);
    em.bind(end);
}

// n frames, each ending when the raster leaves line 200.
void InterruptStatements::operator()(const st::Delay& s) const {
    const std::uint8_t t = zp.temp();
    const int frame = em.new_label(), leave = em.new_label(), end = em.new_label();
    g.eval_expr_flags(s.expr);
    em.branch(BEQ, end);
    em.ins(STA_ZP, t);
    em.bind(frame);
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.ins(CMP_IMM, 200);
    em.branch(BNE, frame);
    em.bind(leave);
    em.ins16(LDA_ABS, c64::kVicRaster);
    em.ins(CMP_IMM, 200);
    em.branch(BEQ, leave);
    em.ins(DEC_ZP, t);
    em.branch(BNE, frame);
    em.bind(end);
}

}  // namespace orvane::codegen
