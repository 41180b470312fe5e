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
#include "engine/model/rangeiter.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/strings.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

EvalState g_evalState;

namespace {

EvalState& S() { return TheEvalState(); }

// Stack slots are written and read in two pieces only: the 4-byte head (the
// type and its spare bytes) and the 8-byte payload. A read that spans two
// earlier writes of other widths cannot be forwarded from them and stalls
// the processor; on the stack that happened for nearly every value.
void PutSlot(CellValue& slot, uint32_t head, uint64_t payload) {
    le::WriteU32(slot.bytes, head);
    le::WriteU64(slot.bytes + 4, payload);
}

void PutSlot(CellValue& slot, const CellValue& value) {
    uint32_t head;
    uint64_t payload;
    std::memcpy(&head, value.bytes, 4);
    std::memcpy(&payload, value.bytes + 4, 8);
    std::memcpy(slot.bytes, &head, 4);
    std::memcpy(slot.bytes + 4, &payload, 8);
}

// The sheets a reference with sheets names; "no sheet given" means the
// current sheet.
void SheetsOf(const SheetRange& r, int& first, int& last) {
    if (!SheetRangeHasSheets(r)) {
        first = last = S().current.sheet;
        return;
    }
    first = r.firstSheet;
    last = r.lastSheet;
}

// The value of one cell with its references added; empty for a sheet or
// cell that does not exist.
CellValue CellResultCopy(int sheetIndex, int column, int row) {
    CellValue out;
    const Worksheet* sheet = DocumentSheet(sheetIndex);
    if (!sheet || column < 0 || column > kLastColumn || row < 0 || row > kLastRow) return out;
    if (const CellValue* v = SheetCellResultPtr(*sheet, column, row)) CopyValue(*v, out);
    return out;
}

bool HasTop() { return S().sp < S().base && S().sp >= 0; }

// The stack's bounds: entries lie at sp and above, up to the current run's
// base, and no run's base lies above the first entry. Every push and pop
// keeps this; a program, however damaged, only stops its run.
[[maybe_unused]] bool StackSound() {
    const EvalState& s = S();
    return s.sp >= 0 && s.sp <= s.base && s.base <= kEvalStackStart;
}

// Pops the top for a conversion: dereferenced, then moved out. False at the
// run's floor (the run is stopped and out is left empty).
bool TakeTop(CellValue& out) {
    EvalDerefTop();
    if (!HasTop()) {
        EvalStopRun();
        return false;
    }
    EvalState& s = S();
    PutSlot(out, s.stack[s.sp]);
    PutSlot(s.stack[s.sp], kValueEmpty, 0);
    ++s.sp;
    return true;
}

void SetPending(uint32_t code) { S().pendingError = code; }

// Reads a text as cell input where a value of `kind` is wanted; the text's
// reference is released. Input of any other kind is #VALUE!: false then.
bool ReadTextInputAs(CellValue& text, ValueType kind, CellValue& parsed) {
    EvalReadInput(ValueText(text), parsed);
    EvalReleaseValue(text);
    if (parsed.Type() == kind) return true;
    EvalReleaseValue(parsed);
    SetPending(kValueErrValue);
    return false;
}

double ToIntegerPart(double x) { return x >= 0 ? x + 0.00001 : x - 0.00001; }

}  // namespace

void EvalReleaseValue(CellValue& value) {
    // A formula value on the stack (op 3) shares its record with the program
    // that holds it: the program frees it, never the stack.
    if (value.Type() == kValueFormula) value.SetEmpty();
    else ReleaseValue(value, false);
}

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

void EvalStopRun() {
    S().resultValid = 0;
    S().running = 0;
}

void EvalEndTaskRun() {
    S().taskReturn = 1;
    S().running = 0;
}

int32_t EvalDepth() { return S().base - S().sp; }

namespace {

void DropAboveBase() {
    EvalState& s = S();
    assert(StackSound());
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
        assert(StackSound());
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

void EvaluateFormula(FormulaRec* record) {
    if (!record) return;
    EvalState& s = S();
    const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(FormulaPool(), int32_t(record->program)));
    if (!blob) return;
    const int32_t savedBase = s.base;
    assert(StackSound());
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

    assert(StackSound());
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

// ---- Pushes ------------------------------------------------------------------

void EvalPushValue(const CellValue& value) {
    EvalState& s = S();
    if (s.sp <= 0 || s.sp > kEvalStackStart) {
        CellValue dropped = value;
        EvalReleaseValue(dropped);
        EvalStopRun();
        return;
    }
    --s.sp;
    PutSlot(s.stack[s.sp], value);
}

void EvalPushNumber(double value) {
    EvalState& s = S();
    if (s.sp <= 0 || s.sp > kEvalStackStart) {
        EvalStopRun();
        return;
    }
    --s.sp;
    PutSlot(s.stack[s.sp], kValueNumber, std::bit_cast<uint64_t>(value));
}

void EvalPushDate(double serial) {
    CellValue v;
    v.SetDate(serial);
    EvalPushValue(v);
}

void EvalPushBool(uint32_t value) {
    CellValue v;
    v.bytes[0] = kValueBool;
    le::WriteU32(v.Payload(), value);
    EvalPushValue(v);
}

void EvalPushText(const WCHAR* text) {
    CellValue v;
    SetTextValue(v, text);
    EvalPushValue(v);
}

void EvalPushText(std::u16string_view text) {
    CellValue v;
    SetTextValue(v, text.data(), text.size());
    EvalPushValue(v);
}

void EvalPushTextIndex(int32_t id) {
    CellValue v;
    v.SetTextId(id);
    EvalPushValue(v);
}

void EvalPushError(uint32_t code) { EvalPushValue(CellValue::MakeError(code)); }

// ---- Pops --------------------------------------------------------------------

CellValue* EvalTop() { return HasTop() ? &S().stack[S().sp] : nullptr; }

void EvalDerefTop() {
    CellValue* top = EvalTop();
    if (!top) return;
    const ValueType type = top->Type();
    if (type < kValueCellRef || type > kValueAreaRef3D) return;  // not a reference
    EvalState& s = S();
    switch (type) {
    case kValueCellRef: {
        PackedCell c = top->Cell();
        PutSlot(*top, CellResultCopy(s.current.sheet, c.col & 0xFF, c.row));
        break;
    }
    case kValueAreaRef: {
        CellRange r = top->Range();
        if (IsSingleCell(r)) PutSlot(*top, CellResultCopy(s.current.sheet, r.col1 & 0xFF, r.row1));
        else top->SetError(kValueErrRef);
        break;
    }
    case kValueCellRef3D:
    case kValueAreaRef3D: {
        SheetRange r = top->Sheets();
        int first, last;
        SheetsOf(r, first, last);
        bool oneCell = top->Type() == kValueCellRef3D || IsSingleCell(r.range);
        if (first == last && oneCell) PutSlot(*top, CellResultCopy(first, r.range.col1 & 0xFF, r.range.row1));
        else top->SetError(kValueErrRef);
        break;
    }
    default:
        break;
    }
}

void EvalPopNumberTyped(double& out, bool& wasDate) {
    wasDate = false;
    EvalState& s = S();
    // Most operands are numbers already: taken where they lie.
    if (HasTop() && s.stack[s.sp].Type() == kValueNumber) {
        out = s.stack[s.sp].Number();
        s.stack[s.sp].SetEmpty();
        ++s.sp;
        return;
    }
    CellValue v;
    if (!TakeTop(v)) return;
    switch (v.Type()) {
    case kValueEmpty: out = 0; break;
    case kValueBool: out = v.Bool() ? 1 : 0; break;
    case kValueError: SetPending(v.ErrorCode()); break;
    case kValueText: {
        CellValue parsed;
        out = ReadTextInputAs(v, kValueNumber, parsed) ? parsed.Number() : 0;
        break;
    }
    case kValueDate: wasDate = true; out = v.Number(); break;
    case kValueNumber: out = v.Number(); break;
    case kValueInteger: out = double(v.Integer()); break;
    default: EvalReleaseValue(v); out = 0; break;
    }
}

void EvalPopNumber(double& out) {
    bool wasDate;
    EvalPopNumberTyped(out, wasDate);
}

void EvalPopDate(double& out) {
    CellValue v;
    if (!TakeTop(v)) return;
    switch (v.Type()) {
    case kValueEmpty: out = 0; break;
    case kValueError: SetPending(v.ErrorCode()); break;
    case kValueText: {
        CellValue parsed;
        out = ReadTextInputAs(v, kValueDate, parsed) ? parsed.Number() : 0;
        break;
    }
    case kValueNumber:
    case kValueDate: out = v.Number(); break;
    default: EvalReleaseValue(v); out = 0; break;
    }
}

void EvalPopBool(uint32_t& out) {
    CellValue v;
    if (!TakeTop(v)) return;
    switch (v.Type()) {
    case kValueEmpty: out = 0; break;
    case kValueBool: out = v.PayloadU32(); break;
    case kValueError: SetPending(v.ErrorCode()); break;
    case kValueText: {
        CellValue parsed;
        out = ReadTextInputAs(v, kValueBool, parsed) ? parsed.PayloadU32() : 0;
        break;
    }
    case kValueNumber:
    case kValueDate: out = v.Number() != 0 ? 1 : 0; break;
    case kValueInteger: out = v.Integer() != 0 ? 1 : 0; break;
    default:
        EvalReleaseValue(v);
        out = 0;
        SetPending(kValueErrValue);
        break;
    }
}

void EvalPopInt(int32_t& out) {
    CellValue v;
    if (!TakeTop(v)) return;
    switch (v.Type()) {
    case kValueEmpty: out = 0; break;
    case kValueBool: out = v.PayloadU32() != 0 ? 1 : 0; break;
    case kValueError: SetPending(v.ErrorCode()); break;
    case kValueText:
        EvalReleaseValue(v);
        out = 0;
        SetPending(kValueErrValue);
        break;
    case kValueNumber:
    case kValueDate: out = ClampToInt<int32_t>(ToIntegerPart(v.Number())); break;
    case kValueInteger: out = v.Integer(); break;
    default: EvalReleaseValue(v); out = 0; break;
    }
}

void EvalPopText(int32_t& out) {
    CellValue v;
    if (!TakeTop(v)) return;
    switch (v.Type()) {
    case kValueEmpty: out = -1; break;
    case kValueError:
        SetPending(v.ErrorCode());
        out = -1;
        break;
    case kValueText: out = v.TextId(); break;
    default:
        out = EvalValueToTextId(v);
        EvalReleaseValue(v);
        break;
    }
}

uint32_t EvalPopError() {
    CellValue v;
    if (!TakeTop(v)) return 0;
    if (v.Type() == kValueError) return v.ErrorCode();
    EvalReleaseValue(v);
    return 0;
}

void EvalDrop(int32_t n) {
    EvalState& s = S();
    for (int32_t i = 0; i < n; ++i) {
        if (!HasTop()) {
            EvalStopRun();
            return;
        }
        EvalReleaseValue(s.stack[s.sp]);
        ++s.sp;
    }
}

bool EvalFlushError() {
    EvalState& s = S();
    if (s.pendingError == kNoPendingError) return true;
    uint32_t code = s.pendingError;
    s.pendingError = kNoPendingError;
    EvalPushError(code);
    return false;
}

void EvalPopRaw(CellValue& out) {
    if (!HasTop()) {
        EvalStopRun();
        return;
    }
    EvalState& s = S();
    out = s.stack[s.sp];
    s.stack[s.sp].SetEmpty();
    ++s.sp;
}

void EvalPopRangeBytes(uint8_t out[8]) {
    CellValue v;
    if (!HasTop()) {
        EvalStopRun();
        return;
    }
    EvalPopRaw(v);
    std::memcpy(out, v.Payload(), 8);
    EvalReleaseValue(v);
}

bool EvalPopRange(RangeIter& out) {
    CellValue* top = EvalTop();
    if (!top) return false;
    EvalState& s = S();
    switch (top->Type()) {
    case kValueCellRef: {
        PackedCell c = top->Cell();
        CellRange r{int16_t(c.row), int16_t(c.col & 0xFF), int16_t(c.row), int16_t(c.col & 0xFF)};
        RangeIterInit(out, DocumentSheet(s.current.sheet), r, false);
        break;
    }
    case kValueAreaRef:
        RangeIterInit(out, DocumentSheet(s.current.sheet), top->Range(), false);
        break;
    case kValueCellRef3D:
    case kValueAreaRef3D: {
        SheetRange r = top->Sheets();
        if (!SheetRangeHasSheets(r)) r.firstSheet = r.lastSheet = uint8_t(s.current.sheet);
        if (top->Type() == kValueCellRef3D) RangeIterInitSheetCell(out, r);
        else RangeIterInitSheetArea(out, r);
        break;
    }
    default:
        return false;
    }
    CellValue dropped;
    EvalPopRaw(dropped);
    return true;
}

bool EvalReferenceRange(const CellValue& v, SheetRange& out) {
    const uint8_t sheet = uint8_t(S().current.sheet);
    out.reserved = 0;
    switch (v.Type()) {
    case kValueCellRef: {
        PackedCell c = v.Cell();
        out.firstSheet = out.lastSheet = sheet;
        out.range = CellRange{int16_t(c.row), int16_t(c.col & 0xFF), int16_t(c.row), int16_t(c.col & 0xFF)};
        return true;
    }
    case kValueAreaRef:
        out.firstSheet = out.lastSheet = sheet;
        out.range = v.Range();
        return true;
    case kValueCellRef3D: {
        SheetRange r = v.Sheets();
        out.firstSheet = r.firstSheet;
        out.lastSheet = r.lastSheet;
        out.range = CellRange{r.range.row1, r.range.col1, r.range.row1, r.range.col1};
        return true;
    }
    case kValueAreaRef3D:
        out = v.Sheets();
        out.reserved = 0;
        return true;
    default:
        return false;
    }
}

void EvalPopRef3D(SheetRange& out) {
    CellValue v;
    EvalPopRaw(v);
    if (!EvalReferenceRange(v, out)) {
        EvalReleaseValue(v);
        SetPending(kValueErrRef);
    }
}

const CellValue* EvalArgument(int i) {
    EvalState& s = S();
    const int count = s.argCount;
    if (i < 0 || i >= count || s.sp < 0 || s.base - s.sp < count) {
        EvalStopRun();
        return nullptr;
    }
    return &s.stack[s.sp + count - 1 - i];
}

void EvalPushReturn() {
    CellValue v;
    v.SetSavedIp(uint64_t(reinterpret_cast<uintptr_t>(S().ip)));
    EvalPushValue(v);
}

bool EvalPopReturn() {
    CellValue* top = EvalTop();
    if (!top || top->Type() != kValueSavedIp) {
        EvalStopRun();
        return false;
    }
    CellValue v;
    EvalPopRaw(v);
    S().ip = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v.SavedIp()));
    return true;
}
