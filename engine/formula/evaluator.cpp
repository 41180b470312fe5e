#include "engine/formula/evaluator.h"

#include <bit>
#include <cassert>
#include <cmath>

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
    const Worksheet* sheet = DocumentSheet(S().current.sheet);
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
                std::u16string text = FormatW(EngineString(kBreakTaskString).c_str(),
                                              taskName && *taskName ? taskName : u" ");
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
        default:
            break;
        }
        OpcodeHandlers[op]();
    }
    s.running = 1;
}

// Straight arithmetic on plain numbers, the bulk of most sheets' formulas,
// run on a small stack of doubles: number literals, references to cells of
// the formula's sheet holding numbers, the four operations, unary plus and
// parentheses. False, with nothing changed, for any other opcode or
// operand, a division by zero or a deeper stack: the loop then runs the
// program from its start.
constexpr int kPlainStackDepth = 16;

// On success `number` is the result; `cell` the cell whose value it is when
// the program is a reference alone (else null), and `endIp` the position
// after the program's end.
bool RunPlainArithmetic(const uint8_t* blob, const CellPos& origin, double& number, const CellValue*& cell,
                        const uint8_t*& endIp) {
    const uint8_t* ip = CodeBlobCode(blob);
    const uint8_t* const end = ip + CodeBlobLength(blob);
    const Worksheet* sheet = nullptr;
    const uint32_t base = CellPosBase(origin);
    double stack[kPlainStackDepth];
    const CellValue* cellOf[kPlainStackDepth];  // the cell an entry was read from, if it was
    int depth = 0;
    while (ip < end) {
        switch (*ip++) {
        case kOpNumber:
            if (depth == kPlainStackDepth || end - ip < 8) return false;
            stack[depth] = le::ReadF64(ip);
            cellOf[depth++] = nullptr;
            ip += 8;
            break;
        case kOpCell: {
            if (depth == kPlainStackDepth || end - ip < 4) return false;
            PackedCell c{le::ReadU16(ip), le::ReadU16(ip + 2)};
            ip += 4;
            MakeRefAbsolute(c, base);
            if (!sheet && !(sheet = DocumentSheet(origin.sheet))) return false;
            const CellValue* v = SheetCellResultPtr(*sheet, c.col & 0xFF, c.row);
            if (!v || v->Type() != kValueNumber) return false;
            stack[depth] = v->Number();
            cellOf[depth++] = v;
            break;
        }
        case kOpAdd:
        case kOpSubtract:
        case kOpMultiply:
        case kOpDivide: {
            if (depth < 2 || !PlainOperation(ip[-1], stack[depth - 2], stack[depth - 1], stack[depth - 2]))
                return false;
            --depth;
            cellOf[depth - 1] = nullptr;
            break;
        }
        case kOpUnaryPlus:
        case kOpParen:
            break;
        case kOpEnd:
            if (depth != 1) return false;
            number = stack[0];
            cell = cellOf[0];
            endIp = ip;
            return true;
        default:
            return false;
        }
    }
    return false;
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

void EvaluateFormula(FormulaRec* record) {
    if (!record) return;
    EvalState& s = S();
    const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(FormulaPool(), int32_t(record->program)));
    if (!blob) return;
    const int32_t savedBase = s.base;
    assert(EvalStackSound());
    if (s.sp < 0 || s.sp > kEvalStackStart) return;  // never reached: the stack is sound between runs
    [[maybe_unused]] const int32_t savedSp = s.sp;
    double number;
    const CellValue* cell = nullptr;
    const uint8_t* endIp = nullptr;
    if (s.sp >= kPlainStackDepth && RunPlainArithmetic(blob, record->origin, number, cell, endIp)) {
        // The state and the result as the loop leaves them: a reference
        // alone gives a copy of the cell's value; a result that is no finite
        // number becomes !!Num as SetError makes it. Written in two pieces,
        // as stack slots are.
        s.nameDepth = 0;
        s.pendingError = kNoPendingError;
        s.current = record->origin;
        s.ip = endIp;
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
        const ValueType had = record->result.Type();
        if (had == kValueText || had == kValueFormula) ReleaseValue(record->result, false);
        PutSlot(record->result, head, payload);
        return;
    }
    s.base = s.sp;
    s.nameDepth = 0;
    s.pendingError = kNoPendingError;
    s.current = record->origin;
    s.ip = CodeBlobCode(blob);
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
        ReleaseValue(record->result, false);
        record->result.SetError(kValueErrValue);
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
            ReleaseValue(record->result, false);
            record->result = result;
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
}

void RunBytecode(const uint8_t* blob, bool interruptible, const WCHAR* taskName) {
    if (!blob) return;
    EvalState& s = S();
    WorkbookDoc* doc = TheDocument();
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
    Worksheet* active = ActiveSheet();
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
    if (TheDocument() == doc && doc) doc->variables = savedFrame;
    assert(s.sp == savedSp && s.taskDepth >= 0);
    s.base = savedBase;
    s.ip = savedIp;
    s.current = savedCurrent;
    s.nameDepth = savedNameDepth;
    s.argCount = savedArgCount;
    s.instructions = savedInstructions;
}
