#include "engine/formula/evaluator.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/model/bytecode.h"
#include "engine/model/host.h"
#include "engine/formula/nameresults.h"
#include "engine/formula/opcodes.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/strings.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

EvalState& S() { return TheEvalState(); }

void DropAboveBase() {
    EvalState& s = S();
    assert(EvalStackSound());
    while (s.sp < s.base) {
        EvalReleaseValue(s.stack[s.sp]);
        ++s.sp;
    }
    s.sp = s.base;
}

// The number an operand stands for when reading it needs no conversion: a
// number, or a reference to a cell of the current sheet holding a number (a
// formula's cached result counts). False for anything else, which the
// opcode's handler then converts.
bool PlainNumber(const CellValue& v, double& out) {
    if (v.Type() == kValueNumber) {
        out = v.Number();
        return true;
    }
    if (v.Type() != kValueCellRef) return false;
    const Worksheet* sheet = EvalSheet(S().current.sheet);
    if (!sheet) return false;
    const PackedCell c = v.Cell();
    const CellValue* cell = SheetCellResultPtr(*sheet, c.col & 0xFF, c.row);
    if (!cell || cell->Type() != kValueNumber) return false;
    out = cell->Number();
    return true;
}

// One of the four operations on two numbers; false for a division by zero,
// which the opcode's handler reports.
bool PlainOperation(uint8_t op, double left, double right, double& r) {
    switch (op) {
        case kOpAdd: r = left + right; return true;
        case kOpSubtract: r = left - right; return true;
        case kOpMultiply: r = left * right; return true;
        default:
            if (right == 0) return false;
            r = left / right;
            return true;
    }
}

// Arithmetic on two plain numbers, done in place of the handler: the top
// two entries hold nothing to release. False (nothing done) otherwise, and
// for a division by zero.
bool FastArithmetic(uint8_t op) {
    EvalState& s = S();
    if (s.base - s.sp < 2) return false;
    double right, left, r;
    if (!PlainNumber(s.stack[s.sp], right) || !PlainNumber(s.stack[s.sp + 1], left)) return false;
    if (!PlainOperation(op, left, right, r)) return false;
    s.stack[s.sp].SetEmpty();
    ++s.sp;
    PutSlot(s.stack[s.sp], kValueNumber, std::bit_cast<uint64_t>(r));
    return true;
}

// Runs the loop of the current run until it ends or stops. Arithmetic on
// plain numbers, the commonest work of a formula, is done here; every other
// opcode, and arithmetic that needs conversions, goes to its handler.
void RunLoop(bool interruptible, const WCHAR* taskName) {
    EvalState& s = S();
    while (s.running) {
        assert(EvalStackSound());
        if (s.base - s.sp > kEvalStackLimit) {
            s.resultValid = 0;
            break;
        }
        if (interruptible && ++s.instructions >= kBreakPollInterval) {
            s.instructions = 0;
            if (Host().BreakRequested()) {
                Host().InvalidateView();
                std::u16string text =
                    FormatW(EngineString(kBreakTaskString).c_str(), taskName && *taskName ? taskName : u" ");
                int answer = Host().ShowMessage(nullptr, text.c_str(), u"Lumo", kMessageYesNo | kMessageIconQuestion);
                if (answer == kMessageResultYes) {
                    s.running = 0;
                    break;
                }
                if (Worksheet* sheet = ActiveSheet()) sheet->redraw |= kRedrawAll;
                Host().InvalidateView();
            }
            continue;
        }
        const uint8_t op = *s.ip++;
        switch (op) {
            case kOpNumber:
                // A number literal, as its handler pushes it.
                if (s.sp > 0 && s.sp <= kEvalStackStart) {
                    PutSlot(s.stack[--s.sp], kValueNumber, le::ReadU64(s.ip));
                    s.ip += 8;
                    continue;
                }
                break;
            case kOpAdd:
            case kOpSubtract:
            case kOpMultiply:
            case kOpDivide:
                if (FastArithmetic(op)) continue;
                break;
            default: break;
        }
        OpcodeHandlers[op]();
    }
    s.running = 1;
}

// ---- The plain path ----------------------------------------------------------
//
// Straight arithmetic on plain numbers, the bulk of most sheets' formulas,
// run on a small stack of doubles: number literals, references to cells of
// the formula's sheet holding numbers, the four operations, unary plus and
// parentheses. A program is decoded into steps while it runs for a formula
// (whole operands, at most kPlainStackDepth entries, one value at the end);
// the formulas after it that share the program, as filled ones do, run the
// steps. Within one EvaluateFormulas call the steps are trusted by the pool
// id alone while nothing but this path runs; after the loop has run, and in
// the next call, a program is looked up again and its kept steps serve only
// the very code they were decoded from. A program of any other opcode, and
// a run that meets an operand that is no number or a division by zero, goes
// to the loop, which runs it from its start.
constexpr int kPlainStackDepth = 16;

// A step of a decoded program. A number literal directly followed by one of
// the four operations becomes one step that applies it to the top entry:
// the same operation on the same operands, without the stack between.
enum PlainKind : uint8_t {
    kPlainNumber,  // push the step's number
    kPlainCell,    // push the number in the step's cell
    kPlainAdd,     // the top two entries
    kPlainSubtract,
    kPlainMultiply,
    kPlainDivide,
    kPlainAddNumber,  // the top entry and the step's number
    kPlainSubtractNumber,
    kPlainMultiplyNumber,
    kPlainDivideNumber,  // never by zero: that stays two steps
};

struct PlainStep {
    PlainKind kind;
    PackedCell cell;  // kPlainCell: as the program holds it
    double number;    // kPlainNumber and the ...Number kinds
};

// The entries of a plain run: the top one apart from those below it. The
// first push puts an unused entry at the bottom.
struct PlainStack {
    double top = 0;
    double below[kPlainStackDepth];
    int n = 0;
};

// A program decoded for the plain path, kept with the code it was decoded
// from, and served only to a program whose code is that code: a pool id
// freed and given to another program, or a program rewritten in place, is
// decoded afresh. A longer program is not kept: each formula decodes it as
// it runs.
constexpr uint32_t kPlainCodeMax = 256;
constexpr int kPlainPlanSteps = 64;
struct PlainProgram {
    int32_t candidate = -1;  // the id run last for the slot without being kept
    bool kept = false;       // code holds one program, and steps its steps if plain
    bool plain = false;      // the plain path runs it
    bool cellAlone = false;  // a reference alone: its result is a copy of the cell's value
    uint32_t length = 0;     // of the code kept
    uint32_t endOffset = 0;  // the code position after its op 0
    int count = 0;           // steps
    uint8_t code[kPlainCodeMax];
    PlainStep steps[kPlainPlanSteps];
};

// Formulas filled from one another share a program; those of neighbouring
// columns follow each other in the chain, and formulas the loop runs come
// between. A few slots, by id, keep them from pushing each other out. A
// program is kept in its slot the second time its id is run there: one met
// once (every formula its own program) is run as it is decoded, and costs
// no more.
constexpr uint32_t kPlainSlots = 32;
PlainProgram g_plainPrograms[kPlainSlots];

PlainProgram& PlainSlot(int32_t id) { return g_plainPrograms[uint32_t(id) % kPlainSlots]; }

bool PlainSlotHolds(const PlainProgram& p, const uint8_t* code, uint32_t length) {
    return p.kept && p.length == length && std::memcmp(p.code, code, length) == 0;
}

PlainKind PlainOperationKind(uint8_t op) {
    switch (op) {
        case kOpAdd: return kPlainAdd;
        case kOpSubtract: return kPlainSubtract;
        case kOpMultiply: return kPlainMultiply;
        default: return kPlainDivide;
    }
}

bool IsArithmetic(uint8_t op) { return op == kOpAdd || op == kOpSubtract || op == kOpMultiply || op == kOpDivide; }

// Pushes the number a push step stands for; false for a cell holding
// anything else (or no sheet). `cell` is the cell it was read from (null
// for a literal). This and PlainArithmetic are the steps' inner loop:
// inlined, as calls they would cost more than the work.
[[gnu::always_inline]] inline bool PlainPush(const PlainStep& step, const Worksheet* sheet, uint32_t base,
                                             PlainStack& st, const CellValue*& cell) {
    double number;
    if (step.kind == kPlainNumber) {
        number = step.number;
        cell = nullptr;
    } else {
        assert(step.kind == kPlainCell);
        if (!sheet) return false;
        PackedCell c = step.cell;
        MakeRefAbsolute(c, base);
        cell = SheetCellResultPtr(*sheet, c.col, c.row);
        if (!cell || cell->Type() != kValueNumber) return false;
        number = cell->Number();
    }
    st.below[st.n++] = st.top;
    st.top = number;
    return true;
}

// Applies an operation step (any kind but the two pushes); false for a
// division by zero.
[[gnu::always_inline]] inline bool PlainArithmetic(const PlainStep& step, PlainStack& st) {
    switch (step.kind) {
        case kPlainAdd: st.top = st.below[--st.n] + st.top; return true;
        case kPlainSubtract: st.top = st.below[--st.n] - st.top; return true;
        case kPlainMultiply: st.top = st.below[--st.n] * st.top; return true;
        case kPlainDivide:
            if (st.top == 0) return false;
            st.top = st.below[--st.n] / st.top;
            return true;
        case kPlainAddNumber: st.top = st.top + step.number; return true;
        case kPlainSubtractNumber: st.top = st.top - step.number; return true;
        case kPlainMultiplyNumber: st.top = st.top * step.number; return true;
        case kPlainDivideNumber: st.top = st.top / step.number; return true;
        default: assert(false && "a push"); return false;
    }
}

// The sheet the plain path looked up last, looked up again only for
// another index; Forget() wherever sheets may have come or gone.
class PlainSheets {
public:
    const Worksheet* Of(int index) {
        if (index != index_) {
            index_ = index;
            sheet_ = EvalSheet(index);
        }
        return sheet_;
    }
    void Forget() { index_ = -1; }

private:
    int index_ = -1;
    const Worksheet* sheet_ = nullptr;
};

// Runs `code` for the formula at `origin` on its sheet (from `sheets`,
// looked up at the first reference; null when it has none), decoding it as
// it goes; with `keep`, keeps the steps there
// with the code when they fit, or the code alone when it is no plain
// arithmetic. On success `number` is the result, `cell`
// the cell whose value it is when the program is a reference alone (else
// null) and `endOffset` the code position after its op 0; false when the
// loop is to run the program.
bool DecodeAndRunPlain(const uint8_t* code, uint32_t length, PlainSheets& sheets, const CellPos& origin,
                       PlainProgram* keep, double& number, const CellValue*& cell, uint32_t& endOffset) {
    constexpr int kApplyNumber = kPlainAddNumber - kPlainAdd;
    static_assert(kPlainDivideNumber - kPlainDivide == kApplyNumber, "the kinds pair up in one order");
    const uint32_t base = CellPosBase(origin);
    int steps = 0;
    PlainKind firstKind = kPlainNumber;
    if (keep) keep->kept = false;
    // The verdict for a program the plain path cannot run, kept too: the
    // formulas that share it go to the loop without a try.
    auto NotPlain = [&] {
        if (keep && length <= kPlainCodeMax) {
            std::memcpy(keep->code, code, length);
            keep->length = length;
            keep->plain = false;
            keep->kept = true;
        }
        return false;
    };
    auto record = [&](const PlainStep& step) {
        if (steps++ == 0) firstKind = step.kind;
        if (keep && steps <= kPlainPlanSteps) keep->steps[steps - 1] = step;
    };
    PlainStack st;
    const uint8_t* ip = code;
    const uint8_t* const end = code + length;
    int depth = 0;
    while (ip < end) {
        const uint8_t op = *ip++;
        switch (op) {
            case kOpNumber: {
                if (depth == kPlainStackDepth || end - ip < 8) return NotPlain();
                const double literal = le::ReadF64(ip);
                ip += 8;
                if (depth >= 1 && ip < end && IsArithmetic(*ip) && !(*ip == kOpDivide && literal == 0)) {
                    const PlainStep step{PlainKind(PlainOperationKind(*ip++) + kApplyNumber), PackedCell{}, literal};
                    record(step);
                    if (!PlainArithmetic(step, st)) return false;
                    break;
                }
                const PlainStep step{kPlainNumber, PackedCell{}, literal};
                record(step);
                if (!PlainPush(step, nullptr, base, st, cell)) return false;
                ++depth;
                break;
            }
            case kOpCell: {
                if (depth == kPlainStackDepth || end - ip < 4) return NotPlain();
                const PlainStep step{kPlainCell, PackedCell{le::ReadU16(ip), le::ReadU16(ip + 2)}, 0};
                ip += 4;
                record(step);
                if (!PlainPush(step, sheets.Of(origin.sheet), base, st, cell)) return false;
                ++depth;
                break;
            }
            case kOpAdd:
            case kOpSubtract:
            case kOpMultiply:
            case kOpDivide: {
                if (depth < 2) return NotPlain();
                const PlainStep step{PlainOperationKind(op), PackedCell{}, 0};
                record(step);
                if (!PlainArithmetic(step, st)) return false;
                --depth;
                break;
            }
            case kOpUnaryPlus:
            case kOpParen: break;
            case kOpEnd: {
                if (depth != 1) return NotPlain();
                assert(st.n == 1);
                const bool cellAlone = steps == 1 && firstKind == kPlainCell;
                endOffset = uint32_t(ip - code);
                if (keep && steps <= kPlainPlanSteps && length <= kPlainCodeMax) {
                    std::memcpy(keep->code, code, length);
                    keep->length = length;
                    keep->count = steps;
                    keep->cellAlone = cellAlone;
                    keep->endOffset = endOffset;
                    keep->plain = true;
                    keep->kept = true;
                }
                if (!cellAlone) cell = nullptr;
                number = st.top;
                return true;
            }
            default: return NotPlain();
        }
    }
    return NotPlain();
}

// Runs a kept program as DecodeAndRunPlain ran it for the formula that
// decoded it.
bool RunPlain(const PlainProgram& p, const Worksheet* sheet, const CellPos& origin, double& number,
              const CellValue*& cell) {
    assert(p.kept && p.plain && p.count > 0);
    const uint32_t base = CellPosBase(origin);
    PlainStack st;
    const PlainStep* step = p.steps;
    const PlainStep* const end = step + p.count;
    if (!PlainPush(*step, sheet, base, st, cell)) return false;  // the first step pushes
    for (++step; step != end; ++step) {
        switch (step->kind) {
            case kPlainNumber:
            case kPlainCell:
                if (!PlainPush(*step, sheet, base, st, cell)) return false;
                break;
            default:
                if (!PlainArithmetic(*step, st)) return false;
                break;
        }
    }
    assert(st.n == 1);
    if (!p.cellAlone) cell = nullptr;
    number = st.top;
    return true;
}

}  // namespace

// ---- Run control -------------------------------------------------------------

void InitEvaluator() {
    // Entries are not released: the pools they referred to are already gone.
    EvalState& s = S();
    for (CellValue& v : s.stack) v = CellValue::Empty();
    s.ip = nullptr;
    s.resultValid = 1;
    s.running = 1;
    s.pendingError = kNoPendingError;
    s.nameDepth = 0;
    s.sp = kEvalStackStart;
    s.base = kEvalStackStart;
    s.taskDepth = 0;
    s.instructions = 0;
    s.taskReturn = 0;
    s.argCount = 0;
    s.current = CellPos{};
}

namespace {

// Stores the result of a plain run as the loop would: a reference alone
// gives a copy of the cell's value; a result that is no finite number
// becomes !!Num as SetError makes it. Written in two pieces, as stack slots
// are.
void StorePlainResult(FormulaRec& record, double number, const CellValue* cell) {
    uint32_t head = kValueNumber;
    uint64_t payload = std::bit_cast<uint64_t>(number);
    if (cell) {
        head = le::ReadU32(cell->bytes);
        payload = le::ReadU64(cell->bytes + 4);
    }
    if (!std::isfinite(number)) {
        head = (head & ~0xFFu) | kValueError;
        payload = (payload & ~uint64_t(0xFFFFFFFF)) | kValueErrNum;
    }
    const ValueType had = record.result.Type();
    if (had == kValueText || had == kValueFormula) ReleaseValue(EvalSession(), record.result, false);
    PutSlot(record.result, head, payload);
}

// The evaluator's state as the loop leaves it after the formula's program.
void LeavePlainState(const FormulaRec& record, const uint8_t* endIp) {
    EvalState& s = S();
    s.nameDepth = 0;
    s.pendingError = kNoPendingError;
    s.current = record.origin;
    s.ip = endIp;
}

// Runs the formula's program in the loop and stores its single result.
// Kept out of line: inlined, its frame would be paid by every plain formula.
[[gnu::noinline]] void EvaluateThroughLoop(Session& session, FormulaRec& record, const uint8_t* code) {
    EvalState& s = S();
    Session* const savedSession = s.session;
    s.session = &session;
    const int32_t savedBase = s.base;
    [[maybe_unused]] const int32_t savedSp = s.sp;
    s.base = s.sp;
    s.nameDepth = 0;
    s.pendingError = kNoPendingError;
    s.current = record.origin;
    s.ip = code;
    {
        NameResultScope names(true);
        RunLoop(false, nullptr);
    }
    // Nested runs (names, tasks) put back the base they found.
    assert(s.base == savedSp && "a nested run restored the base");

    bool stored = false;
    if (s.resultValid == 0 && s.base - s.sp > kEvalStackLimit) {
        // Nested too deep to evaluate (a foreign file's program): an error,
        // not a silent stale value.
        DropAboveBase();
        ReleaseValue(EvalSession(), record.result, false);
        record.result.SetError(kValueErrValue);
        stored = true;
    } else if (s.resultValid == 1 && s.base - s.sp == 1) {
        EvalDerefTop();
        CellValue result = s.stack[s.sp];
        // Only values a cell can hold become the result.
        ValueType t = result.Type();
        if (t != kValueSavedIp && t != kValueFormula) {
            s.stack[s.sp].SetEmpty();
            ++s.sp;
            if ((t == kValueNumber || t == kValueDate) && !std::isfinite(result.Number()))
                result.SetError(kValueErrNum);
            ReleaseValue(EvalSession(), record.result, false);
            record.result = result;
            stored = true;
        }
    }
    if (!stored) DropAboveBase();
    // Balanced: the run leaves the stack as it found it, its one result taken.
    assert(s.sp == s.base && "the formula's entries are gone");
    s.sp = s.base;
    s.resultValid = 1;
    s.pendingError = kNoPendingError;
    s.base = savedBase;
    s.session = savedSession;
}

}  // namespace

void EvaluateFormula(FormulaRec* record) { EvaluateFormulas(CurrentSession(), record, 1); }

FormulaRec* EvaluateFormulas(Session& session, FormulaRec* record, int count) {
    EvalState& s = S();
    // The plain path and the loop alike read the session through EvalSession.
    Session* const savedSession = s.session;
    s.session = &session;
    // The program of the formulas before and their sheet, kept for the next
    // formula while only the plain path runs: a formula the loop runs may
    // change anything, the pool and the sheets included.
    int32_t id = -1;
    const uint8_t* code = nullptr;
    const PlainProgram* plan = nullptr;  // program id, kept
    PlainSheets sheets;
    // The last formula run on the plain path, whose state is to be left
    // before the loop runs or another program is looked up, and the end of
    // its program.
    const FormulaRec* lastPlain = nullptr;
    const uint8_t* lastEnd = nullptr;
    uint32_t index = record ? FormulaRec::IndexOf(record) : 0;  // the record's, in the arena
    for (; record && count > 0; record = record->Next(index), --count) {
        SetFormulaStale(*record, false);
        double number;
        const CellValue* cell = nullptr;
        bool done = false;
        const PlainProgram* run = nullptr;  // a kept program to run
        if (plan && int32_t(record->program) == id) {
            run = plan;
        } else {
            if (lastPlain) LeavePlainState(*lastPlain, lastEnd);
            lastPlain = nullptr;
            plan = nullptr;
            id = int32_t(record->program);
            const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(session.formulaPool, id));
            assert(EvalStackSound());
            // never reached: the stack is sound between runs
            if (!blob || s.sp < 0 || s.sp > kEvalStackStart) continue;
            code = CodeBlobCode(blob);
            if (s.sp >= kPlainStackDepth) {
                const uint32_t length = CodeBlobLength(blob);
                PlainProgram& slot = PlainSlot(id);
                if (PlainSlotHolds(slot, code, length)) {
                    if (slot.plain) {
                        run = plan = &slot;
                        lastEnd = code + slot.endOffset;
                    }
                } else {
                    // Kept the second time: a program met once is not copied.
                    const bool keep = slot.candidate == id;
                    slot.candidate = keep ? -1 : id;
                    uint32_t endOffset = 0;
                    done = DecodeAndRunPlain(code, length, sheets, record->origin, keep ? &slot : nullptr, number, cell,
                                             endOffset);
                    if (done) lastEnd = code + endOffset;
                    // The slot may still hold another program when this
                    // one was not kept.
                    if (done && keep && slot.kept && slot.plain) plan = &slot;
                }
            }
        }
        if (run) done = RunPlain(*run, sheets.Of(record->origin.sheet), record->origin, number, cell);
        if (done) {
            StorePlainResult(*record, number, cell);
            lastPlain = record;
            continue;
        }
        // The loop leaves its own state.
        lastPlain = nullptr;
        plan = nullptr;
        EvaluateThroughLoop(session, *record, code);
        sheets.Forget();
    }
    if (lastPlain) LeavePlainState(*lastPlain, lastEnd);
    s.session = savedSession;
    return record;
}

void RunBytecode(Session& session, const uint8_t* blob, bool interruptible, const WCHAR* taskName) {
    if (!blob) return;
    EvalState& s = S();
    WorkbookDoc* doc = session.document;
    Session* const savedSession = s.session;
    const int32_t savedBase = s.base;
    const uint8_t* savedIp = s.ip;
    const CellPos savedCurrent = s.current;
    const int32_t savedNameDepth = s.nameDepth;
    const uint8_t savedArgCount = s.argCount;
    const uint32_t savedInstructions = s.instructions;
    TypedArray<TaskVariable>* savedFrame = doc ? doc->variables : nullptr;

    assert(EvalStackSound());
    [[maybe_unused]] const int32_t savedSp = s.sp;
    s.base = s.sp;
    s.session = &session;
    Worksheet* active = ActiveSheetOf(session);
    s.current = CellPos{0, 0, int16_t(active ? active->index : 0)};
    s.nameDepth = 0;
    s.pendingError = kNoPendingError;
    s.instructions = 0;
    s.ip = CodeBlobCode(blob);
    {
        NameResultScope names(false);
        RunLoop(interruptible, taskName);
    }

    assert(s.base == savedSp && "a nested run restored the base");
    // A complete program leaves nothing; a stopped or broken one may.
    DropAboveBase();
    s.resultValid = 1;
    s.pendingError = kNoPendingError;
    // A Return ends the calling tasks too (op 40 looks at the flag); the
    // outermost run is the last one it ends.
    if (s.taskDepth == 0) s.taskReturn = 0;
    if (session.document == doc && doc) doc->variables = savedFrame;
    assert(s.sp == savedSp && s.taskDepth >= 0);
    s.base = savedBase;
    s.ip = savedIp;
    s.current = savedCurrent;
    s.nameDepth = savedNameDepth;
    s.argCount = savedArgCount;
    s.instructions = savedInstructions;
    s.session = savedSession;
}

void RunBytecode(const uint8_t* blob, bool interruptible, const WCHAR* taskName) {
    RunBytecode(CurrentSession(), blob, interruptible, taskName);
}
