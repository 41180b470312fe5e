/*
 * Implements the handler of each formula bytecode opcode and exposes them as a 256-entry table
 * indexed by opcode byte. Handlers read operands through the shared EvalState instruction pointer,
 * which the readers advance, and work on the evaluation stack through the Eval* helpers. Errors
 * found while popping wait in pendingError, and handlers check them with EvalFlushError before
 * pushing a result. Names run inline: OpName pushes a saved instruction pointer and jumps into the
 * name's program, and OpEnd at a nameDepth above zero returns from it.
 */
#include "engine/formula/opcodes.h"

#include <cassert>
#include <string>

#include "engine/model/bytecode.h"
#include "engine/formula/evalstack.h"
#include "engine/formula/functions/functions.h"
#include "engine/model/heap.h"
#include "engine/formula/nameresults.h"
#include "engine/model/pool.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

// Left null, EvalCallTask only sets up and frees an empty variable table.
void (*ExecTaskByIndexHook)(int32_t index) = nullptr;

namespace {

EvalState& S() { return TheEvalState(); }

// Operand readers: each moves the instruction pointer past what it reads.
uint8_t ReadU8() { return *S().ip++; }
uint16_t ReadU16() {
    uint16_t v = le::ReadU16(S().ip);
    S().ip += 2;
    return v;
}
uint32_t ReadU32() {
    uint32_t v = le::ReadU32(S().ip);
    S().ip += 4;
    return v;
}
double ReadF64() {
    double v = le::ReadF64(S().ip);
    S().ip += 8;
    return v;
}

// Relative references are resolved against the packed position of the cell being evaluated.
uint32_t Base() { return CellPosBase(S().current); }

// OpInvalid is the table's fallback for opcodes without a handler; it stops the run.
void OpInvalid() { EvalStopRun(); }

void OpEnd() {
    EvalState& s = S();
    // At depth zero, this op 0 ends the cell's own program.
    if (s.nameDepth <= 0) {
        s.running = 0;
        return;
    }
    // End of a defined name's program: its result replaces the saved
    // instruction pointer beneath it.
    CellValue result;
    EvalPopRaw(result);
    // When no saved instruction pointer lies beneath, the result is released and nameDepth is left
    // as it was.
    if (!EvalPopReturn()) {
        EvalReleaseValue(result);
        return;
    }
    // The result is offered for keeping before it is pushed, so later uses of the name can reuse
    // it.
    NameResultLeft(result);
    EvalPushValue(result);
    --s.nameDepth;
    assert(s.nameDepth >= 0);
}

void OpNumber() { EvalPushNumber(ReadF64()); }

void OpCall() {
    // The operands are a 2-byte function id and a 1-byte argument count.
    uint16_t id = ReadU16();
    uint8_t count = ReadU8();
    S().argCount = count;
    // An IF whose count exceeds kIfJumpFormBias is the jump form; the bias is subtracted to get
    // the real argument count.
    if (id == kFnIf && count > kIfJumpFormBias) {
        IfJumpTail(uint8_t(count - kIfJumpFormBias));
        return;
    }
    FunctionHandler handler = FunctionHandlerFor(id);
    if (!handler) {
        // An unknown function id stops the run.
        EvalStopRun();
        return;
    }
    handler();
}

void OpValue() {
    CellValue v;
    v.Read(S().ip);
    // The inline value is 12 bytes long.
    S().ip += 12;
    CellValue copy;
    CopyValue(EvalSession(), v, copy);  // a text gains a reference; a formula shares the program's record
    EvalPushValue(copy);
}

void OpSmallInt() {
    CellValue v;
    // The 16-bit operand is unsigned, so it spans 0 to 65535; OpInteger reads its 32-bit operand
    // as signed, so 0xFFFFFFFF gives -1.
    v.SetInteger(int32_t(ReadU16()));
    EvalPushValue(v);
}

void OpInteger() {
    CellValue v;
    v.SetInteger(int32_t(ReadU32()));
    EvalPushValue(v);
}

// Arithmetic: a date operand makes the result a date.
template <int Op>
void OpArithmetic() {
    double right = 0, left = 0;
    bool rightDate = false, leftDate = false;
    // The right operand is on top, so it is popped first. For example, the date 45000 plus 1 gives
    // the date 45001, while 2 * 3 stays a number.
    EvalPopNumberTyped(right, rightDate);
    EvalPopNumberTyped(left, leftDate);
    if (!EvalFlushError()) return;
    double r;
    switch (Op) {
        case kOpAdd: r = left + right; break;
        case kOpSubtract: r = left - right; break;
        case kOpMultiply: r = left * right; break;
        default:
            // Only the divide instantiation reaches here; a zero divisor pushes #DIV/0! instead of
            // computing a quotient.
            if (right == 0) {
                EvalPushError(kValueErrDiv0);
                return;
            }
            r = left / right;
            break;
    }
    if (leftDate || rightDate) EvalPushDate(r);
    else EvalPushNumber(r);
}

void OpNothing() {}

void OpNegate() {
    double x = 0;
    bool date = false;
    EvalPopNumberTyped(x, date);
    if (!EvalFlushError()) return;
    if (date) EvalPushDate(-x);
    else EvalPushNumber(-x);
}

void OpText() {
    int32_t id = int32_t(ReadU32());
    // The pushed text takes its own reference, leaving the program's reference in place.
    PoolAddRef(EvalSession().stringPool, id);
    EvalPushTextIndex(id);
}

void OpCell() {
    PackedCell c{0, 0};
    c.row = ReadU16();
    c.col = ReadU16();
    MakeRefAbsolute(c, Base());
    CellValue v;
    v.SetCell(c);
    EvalPushValue(v);
}

CellRange ReadRange() {
    CellRange r;
    r.row1 = int16_t(ReadU16());
    r.col1 = int16_t(ReadU16());
    r.row2 = int16_t(ReadU16());
    r.col2 = int16_t(ReadU16());
    return r;
}

void FixLastRow(CellRange& r) {
    // Runs after the range is made absolute, so it sees the resolved last row.
    if (uint16_t(r.row2) == 0xFFFF) r.row2 = 0x3FFF;
}

void OpRange() {
    CellRange r = ReadRange();
    MakeRangeAbsolute(r, Base());
    FixLastRow(r);
    CellValue v;
    v.SetRange(r);
    EvalPushValue(v);
}

SheetRange ReadSheetRange() {
    SheetRange r;
    r.type = ReadU8();
    r.reserved = ReadU8();
    r.firstSheet = ReadU8();
    r.lastSheet = ReadU8();
    r.range = ReadRange();
    return r;
}

void OpCell3D() {
    SheetRange r = ReadSheetRange();
    // Only the first corner matters for a cell, so the second corner and the reserved byte are
    // cleared.
    PackedCell c = RangeFirstCell(r.range);
    MakeRefAbsolute(c, Base());
    r.range.row1 = int16_t(c.row);
    r.range.col1 = int16_t(c.col);
    r.range.row2 = 0;
    r.range.col2 = 0;
    r.reserved = 0;
    CellValue v;
    v.SetSheets(kValueCellRef3D, r);
    EvalPushValue(v);
}

void OpRange3D() {
    SheetRange r = ReadSheetRange();
    MakeRangeAbsolute(r.range, Base());
    FixLastRow(r.range);
    r.reserved = 0;
    CellValue v;
    v.SetSheets(kValueAreaRef3D, r);
    EvalPushValue(v);
}

// Comparisons. The right operand's type decides how both compare.
enum class Cmp { Equal, Less, Greater };

bool Decide(Cmp how, int order) {
    switch (how) {
        case Cmp::Equal: return order == 0;
        case Cmp::Less: return order < 0;
        default: return order > 0;
    }
}

template <class T>
int Order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

void Compare(Cmp how) {
    EvalDerefTop();
    CellValue* top = EvalTop();
    // An empty stack stops the run.
    if (!top) {
        EvalStopRun();
        return;
    }
    switch (top->Type()) {
        // After dereferencing, an empty right operand compares as follows: empty equals empty,
        // FALSE equals empty and TRUE is greater, "" equals empty and other text is greater, and a
        // number compares with 0, so -1 < empty is TRUE. A left error becomes pending and FALSE is
        // pushed.
        case kValueEmpty: {
            EvalDrop(1);
            EvalDerefTop();
            CellValue left;
            EvalPopRaw(left);
            bool r = false;
            switch (left.Type()) {
                case kValueEmpty: r = how == Cmp::Equal; break;
                case kValueBool:
                    r = how == Cmp::Equal ? !left.Bool() : how == Cmp::Greater ? left.Bool() : false;
                    break;
                case kValueText: {
                    bool empty = ValueText(EvalSession(), left)[0] == 0;
                    r = how == Cmp::Equal ? empty : how == Cmp::Greater ? !empty : false;
                    break;
                }
                case kValueNumber:
                case kValueDate: r = Decide(how, Order(left.Number(), 0.0)); break;
                case kValueError: S().pendingError = left.ErrorCode(); break;
                default: break;
            }
            EvalReleaseValue(left);
            EvalPushBool(r ? 1 : 0);
            return;
        }
        case kValueBool: {
            uint32_t right = 0, left = 0;
            EvalPopBool(right);
            EvalPopBool(left);
            if (!EvalFlushError()) return;
            // FALSE and TRUE compare as 0 and 1, so FALSE < TRUE.
            EvalPushBool(Decide(how, Order(int32_t(left), int32_t(right))) ? 1 : 0);
            return;
        }
        case kValueError:
            // Both operands are dropped, and FALSE is pushed with the error pending.
            S().pendingError = top->ErrorCode();
            EvalDrop(2);
            EvalPushBool(0);
            return;
        case kValueText: {
            int32_t right = -1, left = -1;
            EvalPopText(right);
            EvalPopText(left);
            int order = 0;
            bool ok = S().pendingError == kNoPendingError;
            if (ok) {
                CellValue a, b;
                a.SetTextId(left);
                b.SetTextId(right);
                // The comparison ignores case, so "ABC" = "abc" is TRUE; both ids are released
                // whether or not they were compared.
                order = _wcsicmp(ValueText(EvalSession(), a), ValueText(EvalSession(), b));
            }
            PoolRelease(EvalSession().stringPool, left);
            PoolRelease(EvalSession().stringPool, right);
            if (!EvalFlushError()) return;
            EvalPushBool(Decide(how, order) ? 1 : 0);
            return;
        }
        default: {
            double right = 0, left = 0;
            EvalPopNumber(right);
            EvalPopNumber(left);
            // For example, "x" = 1 pops a #VALUE! from the text and gives FALSE, while "x" < 1
            // gives #VALUE!.
            if (how == Cmp::Equal && S().pendingError == kValueErrValue) {
                // A text that is no number is simply unequal to a number.
                S().pendingError = kNoPendingError;
                EvalPushBool(0);
                return;
            }
            if (!EvalFlushError()) return;
            EvalPushBool(Decide(how, Order(left, right)) ? 1 : 0);
            return;
        }
    }
}

void OpEqual() { Compare(Cmp::Equal); }
void OpLess() { Compare(Cmp::Less); }
void OpGreater() { Compare(Cmp::Greater); }

// <=, >= and <> negate the opposite comparison. An error that comparison
// produced stays the result rather than turning into TRUE.
void Negated(Cmp how) {
    // For example, 2 <= 3 runs 2 > 3, gets FALSE and pushes TRUE.
    Compare(how);
    uint32_t b = 0;
    EvalPopBool(b);
    if (!EvalFlushError()) return;
    EvalPushBool(b ? 0 : 1);
}
void OpLessEqual() { Negated(Cmp::Greater); }
void OpGreaterEqual() { Negated(Cmp::Less); }
void OpNotEqual() { Negated(Cmp::Equal); }

void OpConcat() {
    int32_t right = -1, left = -1;
    EvalPopText(right);
    EvalPopText(left);
    std::u16string joined;
    bool ok = S().pendingError == kNoPendingError;
    if (ok) {
        CellValue a, b;
        a.SetTextId(left);
        b.SetTextId(right);
        // The joined text is built before the ids are released, and it is pushed as a new text.
        joined = ValueText(EvalSession(), a);
        joined += ValueText(EvalSession(), b);
    }
    PoolRelease(EvalSession().stringPool, left);
    PoolRelease(EvalSession().stringPool, right);
    if (!EvalFlushError()) return;
    EvalPushText(joined.c_str());
}

void OpPercent() {
    double x = 0;
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    // For example, 50% evaluates as 0.5.
    EvalPushNumber(x * 0.01);
}

// Only the low byte is the error code, so a kept formula's kKeptWithoutValue flag is ignored.
void OpError() { EvalPushError(ReadU16() & 0xFF); }
void OpBool() { EvalPushBool(ReadU8()); }

template <int Skip>
void OpDeleted() {
    // Skips the deleted reference's Skip-byte operand and pushes #REF! in its place.
    S().ip += Skip;
    EvalPushError(kValueErrRef);
}

void OpDate() { EvalPushDate(ReadF64()); }

void OpJump() {
    const uint8_t* operand = S().ip;
    int16_t offset = int16_t(le::ReadU16(operand));
    // The offset counts from the operand's start plus 3, so an offset of 10 lands 13 bytes after
    // the operand.
    S().ip = operand + offset + 3;
}

void OpJumpIfFalse() {
    const uint8_t* operand = S().ip;
    int16_t offset = int16_t(le::ReadU16(operand));
    uint32_t condition = 0;
    EvalPopBool(condition);
    // A true condition falls through past the 2-byte operand; a false one lands offset + 2 bytes
    // past the operand's start.
    S().ip = condition ? operand + 2 : operand + offset + 2;
    // An error or unconvertible condition counts as false and is dropped.
    S().pendingError = kNoPendingError;
}

void OpName() {
    uint16_t index = ReadU16();
    WorkbookDoc* doc = EvalSession().document;
    const uint8_t* program = nullptr;
    if (doc && doc->names && doc->names->InRange(index)) program = (*doc->names)[index].program;
    // A missing document, names table, index or program gives #NAME?.
    if (!program) {
        EvalPushError(kValueErrName);
        return;
    }
    if (NameResultPushKept(index)) return;
    NameResultEntered(index);
    EvalState& s = S();
    ++s.nameDepth;
    // The saved instruction pointer lets the name's own op 0 return here, and nameDepth counts the
    // names entered.
    EvalPushReturn();
    s.ip = CodeBlobCode(program);
}

void OpPop() { EvalDrop(1); }

TaskVariable* Variable(uint16_t index) {
    WorkbookDoc* doc = EvalSession().document;
    if (!doc || !doc->variables || !doc->variables->InRange(index)) return nullptr;
    return &(*doc->variables)[index];
}

void OpSetVariable() {
    uint16_t index = ReadU16();
    CellValue* top = EvalTop();
    // A single-cell reference is read to its value, so the variable holds that value; ranges stay
    // references.
    if (top && (top->Type() == kValueCellRef || top->Type() == kValueCellRef3D)) EvalDerefTop();
    CellValue v;
    EvalPopRaw(v);
    TaskVariable* var = Variable(index);
    // Formulas and saved instruction pointers are not stored, and the popped value is released.
    if (!var || v.Type() == kValueFormula || v.Type() == kValueSavedIp) {
        EvalReleaseValue(v);
        return;
    }
    ReleaseValue(EvalSession(), var->value, false);
    // Ownership of the popped value moves to the variable.
    var->value = v;
}

void OpGetVariable() {
    uint16_t index = ReadU16();
    CellValue copy;
    // A missing variable pushes the default-constructed value.
    if (TaskVariable* var = Variable(index)) CopyValue(EvalSession(), var->value, copy);
    EvalPushValue(copy);
}

void OpRunTask() { EvalCallTask(ReadU16()); }

// Each handler's position is its opcode number, so the order must follow the opcode values.
constexpr OpcodeHandler kHandlers[kLastOpcode + 1] = {
    OpEnd,                      // 0
    OpNumber,                   // 1
    OpCall,                     // 2
    OpValue,                    // 3
    OpSmallInt,                 // 4
    OpArithmetic<kOpAdd>,       // 5
    OpArithmetic<kOpSubtract>,  // 6
    OpArithmetic<kOpMultiply>,  // 7
    OpArithmetic<kOpDivide>,    // 8
    OpNothing,                  // 9 unary plus
    OpNegate,                   // 10
    OpText,                     // 11
    OpCell,                     // 12
    OpInteger,                  // 13
    OpRange,                    // 14
    OpCell3D,                   // 15
    OpRange3D,                  // 16
    OpEqual,                    // 17
    OpLess,                     // 18
    OpGreater,                  // 19
    OpLessEqual,                // 20
    OpGreaterEqual,             // 21
    OpNotEqual,                 // 22
    OpConcat,                   // 23
    FnPower,                    // 24
    OpPercent,                  // 25
    OpNothing,                  // 26 parentheses
    OpError,                    // 27
    OpBool,                     // 28
    OpDeleted<12>,              // 29
    OpDeleted<12>,              // 30
    OpDeleted<4>,               // 31
    OpDeleted<8>,               // 32
    OpDate,                     // 33
    OpJump,                     // 34
    OpJumpIfFalse,              // 35
    OpName,                     // 36
    OpPop,                      // 37
    OpSetVariable,              // 38
    OpGetVariable,              // 39
    OpRunTask,                  // 40
};

constexpr OpcodeTable<OpcodeHandler> kTable = MakeOpcodeTable(kHandlers, OpInvalid);

}  // namespace

// Four 64-entry expansions give exactly 256 entries, one for every opcode byte.
const OpcodeHandler OpcodeHandlers[256] = {
#define H(i) kTable.entries[i]
#define H8(i) H(i), H((i) + 1), H((i) + 2), H((i) + 3), H((i) + 4), H((i) + 5), H((i) + 6), H((i) + 7)
#define H64(i) H8(i), H8((i) + 8), H8((i) + 16), H8((i) + 24), H8((i) + 32), H8((i) + 40), H8((i) + 48), H8((i) + 56)
    H64(0), H64(64), H64(128), H64(192)
#undef H64
#undef H8
#undef H
};

void EvalCallTask(uint32_t index) {
    EvalState& s = S();
    WorkbookDoc* doc = EvalSession().document;
    if (!doc) return;
    // Past kMaxTaskNesting nested tasks, the run stops instead of going deeper.
    if (s.taskDepth >= kMaxTaskNesting) {
        EvalStopRun();
        return;
    }
    auto* fresh = EngineNew<TypedArray<TaskVariable>>();
    if (!fresh) {
        SetAppError(kErrOutOfMemory);
        return;
    }
    TypedArray<TaskVariable>* saved = doc->variables;
    // The task gets an empty variable table of its own; the caller's table is saved and put back
    // at the end.
    doc->variables = fresh;
    ++s.taskDepth;
    if (ExecTaskByIndexHook) ExecTaskByIndexHook(int32_t(index));
    --s.taskDepth;
    assert(s.taskDepth >= 0 && "task runs end in the order they began");
    // The called task returned with Return: this task ends as well.
    if (s.taskReturn) s.running = 0;
    // A task that closed the workbook took the table with it.
    if (EvalSession().document != doc) return;
    TypedArray<TaskVariable>* used = doc->variables;  // the runs restore the frame they found
    // Another table here would be freed in place of this one, which would leak.
    assert(used == fresh && "the task's runs restored its frame");
    if (used) {
        // Each variable's name block and value are released before the table itself is freed.
        for (int32_t i = 0; i < used->size; ++i) {
            HeapFreeBlock((*used)[i].name);
            ReleaseValue(EvalSession(), (*used)[i].value, false);
        }
        ArrayFree(*used);
        EngineDelete(used);
    }
    doc->variables = saved;
}
