/*
 * Implements the stack operations on the one EvalState: entries lie from stack[sp] up to base, a
 * push decrements sp before writing, and a pop clears its slot and then increments sp. Converting
 * pops go through TakeTop, which first turns a one-cell reference into a copy of that cell's
 * value. Failed conversions and error operands only set pendingError for EvalFlushError to push.
 * Bounds failures call EvalStopRun instead, which ends the run without a result.
 */
#include "engine/formula/evalstack.h"

#include <bit>
#include <cassert>

#include "engine/formula/evalconvert.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/numeric.h"

EvalState g_evalState;

namespace {

EvalState& S() { return TheEvalState(); }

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
    const Worksheet* sheet = EvalSheet(sheetIndex);
    // Coordinates outside the sheet's limits give the empty value, as a missing sheet or cell
    // does.
    if (!sheet || column < 0 || column > kLastColumn || row < 0 || row > kLastRow) return out;
    if (const CellValue* v = SheetCellResultPtr(*sheet, column, row)) CopyValue(EvalSession(), *v, out);
    return out;
}

// With base 396, sp 395 means one entry above the floor and sp 396 means none.
bool HasTop() {
    const EvalState& s = S();
    return s.sp < s.base && s.sp >= 0;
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
    // The freed slot is left empty, so no copy of the references now owned by out stays in the
    // stack.
    PutSlot(s.stack[s.sp], kValueEmpty, 0);
    ++s.sp;
    return true;
}

void SetPending(uint32_t code) { S().pendingError = code; }

// Reads a text as cell input where a value of `kind` is wanted; the text's
// reference is released. Input of any other kind is #VALUE!: false then.
bool ReadTextInputAs(CellValue& text, ValueType kind, CellValue& parsed) {
    // The text is released whatever the outcome; on a match the parsed value passes to the caller,
    // otherwise #VALUE! is left pending.
    EvalReadInput(EvalSession(), ValueText(EvalSession(), text), S().current, parsed);
    EvalReleaseValue(text);
    if (parsed.Type() == kind) return true;
    EvalReleaseValue(parsed);
    SetPending(kValueErrValue);
    return false;
}

// Moves the value 0.00001 away from zero before ClampToInt, so 6.999995 becomes 7.000005 and
// -2.999995 becomes -3.000005.
double ToIntegerPart(double x) { return x >= 0 ? x + 0.00001 : x - 0.00001; }

}  // namespace

// ---- Run state ---------------------------------------------------------------

void EvalStopRun() {
    // resultValid 0 makes the formula's caller keep no result; running 0 ends RunLoop once the
    // current handler returns.
    S().resultValid = 0;
    S().running = 0;
}

void EvalEndTaskRun() {
    // resultValid is kept here, and taskReturn stays set until the outermost RunBytecode clears
    // it.
    S().taskReturn = 1;
    S().running = 0;
}

int32_t EvalDepth() {
    const EvalState& s = S();
    return s.base - s.sp;
}

Session& EvalRunSession() {
    Session* session = S().session;
    assert(session && "a command runs inside a run");
    return *session;
}

// ---- Pushes ------------------------------------------------------------------

void EvalPushValue(const CellValue& value) {
    EvalState& s = S();
    // A push writes stack[sp - 1], so sp 0 leaves no room and sp above kEvalStackStart is out of
    // bounds; either way the value is released, as the push was to take over its references, and
    // the run stops.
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
    // The boolean is stored as given, not reduced to 0 or 1, and EvalPopBool passes it on
    // unchanged.
    le::WriteU32(v.Payload(), value);
    EvalPushValue(v);
}

void EvalPushText(const WCHAR* text) {
    CellValue v;
    SetTextValue(EvalSession(), v, text);
    EvalPushValue(v);
}

void EvalPushText(std::u16string_view text) {
    CellValue v;
    SetTextValue(EvalSession(), v, text.data(), text.size());
    EvalPushValue(v);
}

void EvalPushTextIndex(int32_t id) {
    CellValue v;
    // No reference is added: the id the caller held now belongs to the entry.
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
    // Only types from kValueCellRef to kValueAreaRef3D go on; any other value stays on top
    // untouched.
    if (type < kValueCellRef || type > kValueAreaRef3D) return;  // not a reference
    EvalState& s = S();
    switch (type) {
        case kValueCellRef: {
            PackedCell c = top->Cell();
            // A plain reference reads the current sheet, using only the low byte of the packed
            // column.
            PutSlot(*top, CellResultCopy(s.current.sheet, c.col & 0xFF, c.row));
            break;
        }
        case kValueAreaRef: {
            CellRange r = top->Range();
            // A one-cell area such as A1:A1 gives that cell's value; A1:B2 becomes #REF!.
            if (IsSingleCell(r)) PutSlot(*top, CellResultCopy(s.current.sheet, r.col1 & 0xFF, r.row1));
            else top->SetError(kValueErrRef);
            break;
        }
        case kValueCellRef3D:
        case kValueAreaRef3D: {
            SheetRange r = top->Sheets();
            int first, last;
            SheetsOf(r, first, last);
            // Both one sheet and one cell are needed: Sheet1:Sheet3!A1, or a multi-cell area on
            // one sheet, becomes #REF!.
            bool oneCell = top->Type() == kValueCellRef3D || IsSingleCell(r.range);
            if (first == last && oneCell) PutSlot(*top, CellResultCopy(first, r.range.col1 & 0xFF, r.range.row1));
            else top->SetError(kValueErrRef);
            break;
        }
        default: break;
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
    // At the floor the run stops, wasDate stays false and out is not written.
    if (!TakeTop(v)) return;
    switch (v.Type()) {
        case kValueEmpty: out = 0; break;
        case kValueBool: out = v.Bool() ? 1 : 0; break;
        // out is not written; the code waits for EvalFlushError.
        case kValueError: SetPending(v.ErrorCode()); break;
        case kValueText: {
            CellValue parsed;
            // A text that cell input reads as anything but a number gives 0 with #VALUE! pending.
            out = ReadTextInputAs(v, kValueNumber, parsed) ? parsed.Number() : 0;
            break;
        }
        case kValueDate:
            wasDate = true;
            out = v.Number();
            break;
        case kValueNumber: out = v.Number(); break;
        case kValueInteger: out = double(v.Integer()); break;
        default:
            // Any other type is released and counts as 0, with no error pending.
            EvalReleaseValue(v);
            out = 0;
            break;
    }
}

void EvalPopNumber(double& out) {
    bool wasDate;
    EvalPopNumberTyped(out, wasDate);
}

void EvalPopDate(double& out) {
    CellValue v;
    if (!TakeTop(v)) return;
    // Unlike EvalPopNumber, a boolean or an integer falls to the default and reads as 0 with no
    // error.
    switch (v.Type()) {
        case kValueEmpty: out = 0; break;
        case kValueError: SetPending(v.ErrorCode()); break;
        case kValueText: {
            CellValue parsed;
            // Only a text read as a date is accepted; one read as a number gives #VALUE!.
            out = ReadTextInputAs(v, kValueDate, parsed) ? parsed.Number() : 0;
            break;
        }
        case kValueNumber:
        case kValueDate: out = v.Number(); break;
        default:
            EvalReleaseValue(v);
            out = 0;
            break;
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
        // Any nonzero number counts as 1, so 0.5 gives 1 and -0.0 gives 0.
        case kValueDate: out = v.Number() != 0 ? 1 : 0; break;
        case kValueInteger: out = v.Integer() != 0 ? 1 : 0; break;
        default:
            // Unlike the number pops, an unconvertible type leaves #VALUE! pending.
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
        // Text is never parsed here: it is released and gives #VALUE!, unlike in EvalPopNumber.
        case kValueText:
            EvalReleaseValue(v);
            out = 0;
            SetPending(kValueErrValue);
            break;
        case kValueNumber:
        case kValueDate: out = ClampToInt<int32_t>(ToIntegerPart(v.Number())); break;
        case kValueInteger: out = v.Integer(); break;
        default:
            EvalReleaseValue(v);
            out = 0;
            break;
    }
}

void EvalPopText(int32_t& out) {
    CellValue v;
    if (!TakeTop(v)) return;
    switch (v.Type()) {
        // -1 stands for the empty text, and it also comes back for an error.
        case kValueEmpty: out = -1; break;
        case kValueError:
            SetPending(v.ErrorCode());
            out = -1;
            break;
        case kValueText: out = v.TextId(); break;
        default:
            // Numbers, booleans and other values become a new pool text as they would display, and
            // the popped value is then released.
            out = EvalValueToTextId(EvalSession(), v);
            EvalReleaseValue(v);
            break;
    }
}

uint32_t EvalPopError() {
    CellValue v;
    if (!TakeTop(v)) return 0;
    // A reference to an error cell counts too, since TakeTop dereferences it first.
    if (v.Type() == kValueError) return v.ErrorCode();
    EvalReleaseValue(v);
    return 0;
}

void EvalDrop(int32_t n) {
    EvalState& s = S();
    // Dropping 3 from a run with 2 entries releases both, then stops the run.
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
    // True means nothing was pending and the caller pushes its own result; a pending code, such as
    // #DIV/0! met by a pop, is pushed here instead and cleared.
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
    // No dereference or conversion; the slot is emptied without a release since its references now
    // belong to out.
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
    // The 8 payload bytes are taken whatever the entry's type, then the entry is released.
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
            RangeIterInit(out, EvalSheet(s.current.sheet), r, false);
            break;
        }
        case kValueAreaRef: RangeIterInit(out, EvalSheet(s.current.sheet), top->Range(), false); break;
        case kValueCellRef3D:
        case kValueAreaRef3D: {
            SheetRange r = top->Sheets();
            if (!SheetRangeHasSheets(r)) r.firstSheet = r.lastSheet = uint8_t(s.current.sheet);
            if (top->Type() == kValueCellRef3D) RangeIterInitSheetCell(out, EvalSession().document, r);
            else RangeIterInitSheetArea(out, EvalSession().document, r);
            break;
        }
        // Anything but a reference returns before popping, so the stack is unchanged.
        default: return false;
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
        default: return false;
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
    // Arguments were pushed in order onto a stack that grows down, so the first lies deepest: with
    // 3 arguments, i 0 is stack[sp + 2] and i 2 is stack[sp].
    return &s.stack[s.sp + count - 1 - i];
}

void EvalPushReturn() {
    CellValue v;
    v.SetSavedIp(uint64_t(reinterpret_cast<uintptr_t>(S().ip)));
    EvalPushValue(v);
}

bool EvalPopReturn() {
    CellValue* top = EvalTop();
    // Only a value pushed as a saved ip is turned back into an instruction pointer; anything else
    // stops the run.
    if (!top || top->Type() != kValueSavedIp) {
        EvalStopRun();
        return false;
    }
    CellValue v;
    EvalPopRaw(v);
    S().ip = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v.SavedIp()));
    return true;
}
