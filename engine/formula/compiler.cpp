/*
 * Compiles formula and task texts into postfix bytecode by recursive descent, writing each operand
 * and then its operator straight into a CommandStream. Expressions descend from comparisons
 * (lowest precedence) through concatenation, addition, multiplication, power, percent and unary
 * signs down to Primary; every binary level shares the Binary loop. Task texts add statement
 * lists, if/elsif/else and while, built from placeholder jumps that PatchJump fills in once the
 * target offset is known. Errors live in the global application error, which every step tests
 * through Failed() and then returns on. CompileText drives one compile; CompileCellFormula turns a
 * successful stream into a formula pool item and a FormulaRec.
 */
#include "engine/formula/compiler.h"

#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/formulahooks.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/text/lexer.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

// The compile state: the target stream, the lexer, the origin and the mode.
struct FormulaCompiler {
    Session* session = nullptr;  // its pools take the texts; its workbook the new task variables
    CommandStream* stream = nullptr;
    FormulaLexer lexer;
    CellPos origin;
    bool taskMode = false;
    // Raised and lowered only by DepthGuard, so it is back at 0 when the outermost construct
    // returns.
    int32_t depth = 0;  // nesting of expressions, bounded so deep texts cannot exhaust the stack
};

namespace {

// The first recorded error sticks, because each step returns as soon as this turns true and emits
// nothing more.
bool Failed() { return AppErrorPending() != 0; }

void Next(FormulaCompiler& c) { LexerNext(c.lexer); }

// Records an error against the current token.
void Fail(int32_t code) { SetAppError(code); }

CommandStream& Out(FormulaCompiler& c) { return *c.stream; }

// A placeholder jump whose offset is patched once the target is known.
uint32_t EmitJump(FormulaCompiler& c, uint8_t op) {
    // The jump record is 3 bytes, the op byte then an i16 operand, and pos is where its op byte
    // sits; the +3 offsets in Arguments rely on this size.
    uint32_t pos = Out(c).length;
    WriteOpU16(Out(c), op, 0);
    return pos;
}

// Sets the jump at pos to continue at target. An offset that does not fit the
// i16 operand is refused rather than wrapped into a jump somewhere else.
void PatchJump(FormulaCompiler& c, uint32_t pos, int64_t target) {
    if (Failed()) return;
    // The op byte is read back from the buffer so that the right base is chosen; with no buffer it
    // reads as 0 and the kJumpIfFalseBase branch is taken.
    uint8_t op = Out(c).buffer ? Out(c).buffer[pos] : 0;
    // The stored value is relative to the jump's own position less a per-op base: a jump at 10
    // aiming at 40 stores 30 minus the base, and a backward jump stores a negative value.
    int64_t offset = target - int64_t(pos) - (op == kOpJump ? kJumpBase : kJumpIfFalseBase);
    if (offset < INT16_MIN || offset > INT16_MAX) {
        Fail(kErrTooComplex);
        return;
    }
    uint8_t b[2];
    le::WriteI16(b, int16_t(offset));
    // The operand begins one byte after the op byte.
    Out(c).WriteAt(pos + 1, b, 2);
}

// Counts one nesting level for its scope. Past kMaxFormulaNesting it records the error but does
// not stop, so the caller must test Failed() itself; the destructor undoes the count on every
// return path.
struct DepthGuard {
    FormulaCompiler& c;
    explicit DepthGuard(FormulaCompiler& compiler) : c(compiler) {
        if (++c.depth > kMaxFormulaNesting) Fail(kErrTooComplex);
    }
    ~DepthGuard() { --c.depth; }
};

void Expression(FormulaCompiler& c);

// 4 bytes, row then column, each u16 little-endian.
void WriteCellBytes(uint8_t* at, PackedCell cell) {
    le::WriteU16(at, cell.row);
    le::WriteU16(at + 2, cell.col);
}

// 8 bytes as i16: row1, col1, row2, col2.
void WriteRangeBytes(uint8_t* at, const CellRange& r) {
    le::WriteI16(at, r.row1);
    le::WriteI16(at + 2, r.col1);
    le::WriteI16(at + 4, r.row2);
    le::WriteI16(at + 6, r.col2);
}

// The argument list of a call, the current token being the function's name.
// Returns the argument count, or -1 after an error. If (kFnIf) is laid out in
// its jump form as it goes.
int32_t Arguments(FormulaCompiler& c, int32_t id) {
    // Moves from the function name onto what must be "(".
    Next(c);
    if (Failed()) return -1;
    if (c.lexer.kind != kTokOpen) {
        Fail(kErrOpenMissing);
        return -1;
    }
    Next(c);
    if (Failed()) return -1;
    const bool jumpForm = id == kFnIf;
    uint32_t falseJump = 0, thenJump = 0, elseJump = 0;
    int32_t count = 0;
    // "()" leaves count at 0, and the table's minimum argument count alone decides whether that is
    // allowed.
    if (c.lexer.kind != kTokClose) {
        for (;;) {
            Expression(c);
            if (Failed()) return -1;
            ++count;
            bool more = c.lexer.kind == kTokListSep;
            if (jumpForm) {
                // J-if-false goes out only when a second argument follows. After the second
                // argument J1 is emitted even when the list ends there, which gives If(c, t) its
                // jump over the call record.
                if (count == 1 && more) falseJump = EmitJump(c, kOpJumpIfFalse);
                else if (count == 2) thenJump = EmitJump(c, kOpJump);
                else if (count == 3) elseJump = EmitJump(c, kOpJump);
            }
            if (!more) break;
            Next(c);
            if (Failed()) return -1;
        }
    }
    // The counts are checked only after the list is read, so the error is reported at the token
    // that ended the list.
    const FunctionEntry& e = FunctionTable[id];
    if (count < e.minArgs) {
        Fail(kErrFewArguments);
        return -1;
    }
    if (count > e.maxArgs) {
        Fail(kErrManyArguments);
        return -1;
    }
    if (c.lexer.kind != kTokClose) {
        Fail(kErrCloseMissing);
        return -1;
    }
    if (jumpForm) {
        // If(c, t, e): c, op 35, t, op 34 (J1), e, op 34 (J2), call. A false
        // condition continues after J1; J1 and J2 both continue after the
        // call record. If(c, t): a false condition reaches the call record,
        // whose handler supplies the missing branch.
        PatchJump(c, falseJump, int64_t(thenJump) + 3);
        if (count == 3) {
            // The +3 skips J2 and the +4 skips the 4-byte call record that FunctionCall writes
            // next; with J2 at 40, both J1 and J2 land at 47.
            PatchJump(c, thenJump, int64_t(elseJump) + 3 + 4);
            PatchJump(c, elseJump, int64_t(elseJump) + 3 + 4);
        } else {
            PatchJump(c, thenJump, int64_t(thenJump) + 3 + 4);
        }
        if (Failed()) return -1;
    }
    return count;
}

void FunctionCall(FormulaCompiler& c, int32_t id) {
    int32_t count = Arguments(c, id);
    if (count < 0) return;
    // The bias marks an If call laid out in jump form, so its handler can tell it apart from a
    // plain argument count.
    WriteCall(Out(c), id, uint8_t(id == kFnIf ? count + kIfJumpFormBias : count));
    // Arguments stops on the ")", so this steps past it.
    Next(c);
}

void SheetReference(FormulaCompiler& c) {
    uint8_t first = uint8_t(c.lexer.firstSheet);
    uint8_t last = uint8_t(c.lexer.lastSheet);
    Next(c);
    if (Failed()) return;
    if (c.lexer.kind != kTokBang) {
        Fail(kErrBangExpected);
        return;
    }
    Next(c);
    if (Failed()) return;
    // A 12-byte operand: byte 0 is the value kind, byte 1 is 0, bytes 2 and 3 hold the first and
    // last sheet, and then come 4 cell bytes (the rest stays 0) or 8 range bytes.
    uint8_t operand[12] = {0, 0, first, last};
    if (c.lexer.kind == kTokCell) {
        operand[0] = kValueCellRef3D;
        WriteCellBytes(operand + 4, c.lexer.Cell());
        WriteRecord(Out(c), kOpCell3D, operand, 12);
    } else if (c.lexer.kind == kTokRange) {
        operand[0] = kValueAreaRef3D;
        WriteRangeBytes(operand + 4, c.lexer.Range());
        WriteRecord(Out(c), kOpRange3D, operand, 12);
    } else {
        Fail(kErrReferenceAfterBang);
        return;
    }
    Next(c);
}

void Primary(FormulaCompiler& c) {
    if (Failed()) return;
    FormulaLexer& lx = c.lexer;
    switch (lx.kind) {
        case kTokNumber: WriteOpF64(Out(c), kOpNumber, lx.Number()); break;
        case kTokBool: WriteOpU8(Out(c), kOpBool, lx.Bool() ? 1 : 0); break;
        case kTokDate: WriteOpF64(Out(c), kOpDate, lx.Number()); break;
        case kTokErrorLiteral: WriteOpU16(Out(c), kOpError, lx.ErrorCode()); break;
        case kTokString: WriteStringRecord(*c.session, Out(c), lx.Text()); break;
        case kTokCell: {
            uint8_t b[4];
            WriteCellBytes(b, lx.Cell());
            WriteRecord(Out(c), kOpCell, b, 4);
            break;
        }
        case kTokRange: {
            uint8_t b[8];
            WriteRangeBytes(b, lx.Range());
            WriteRecord(Out(c), kOpRange, b, 8);
            break;
        }
        // The inner Expression counts one nesting level. kOpParen keeps the parentheses in the
        // program, and the Next at the end of Primary steps past the ")".
        case kTokOpen:
            Next(c);
            Expression(c);
            if (Failed()) return;
            if (lx.kind != kTokClose) {
                Fail(kErrCloseMissing);
                return;
            }
            WriteOp(Out(c), kOpParen);
            break;
        case kTokClose: Fail(kErrRedundantClose); return;
        case kTokEnd: Fail(kErrUnexpectedEnd); return;
        case kTokUnknownName: Fail(kErrUnknownName); return;
        case kTokIdentifier:
            switch (lx.Subkind()) {
                // SheetReference and FunctionCall move the lexer on themselves, so these cases
                // return rather than break to the shared Next.
                case kIdentSheet: SheetReference(c); return;
                case kIdentDefinedName: WriteOpU16(Out(c), kOpName, uint16_t(lx.Index())); break;
                case kIdentVariable:
                    // Task variables are visible only in task texts.
                    if (!c.taskMode) {
                        Fail(kErrUnexpectedToken);
                        return;
                    }
                    WriteOpU16(Out(c), kOpGetVariable, uint16_t(lx.Index()));
                    break;
                case kIdentFunction: {
                    int32_t id = int32_t(lx.Index());
                    // Outside task mode, task functions are reported as unknown names rather than
                    // as misplaced tokens.
                    if (IsTaskFunction(id) && !c.taskMode) {
                        Fail(kErrUnknownName);
                        return;
                    }
                    FunctionCall(c, id);
                    return;
                }
                default:  // a task name
                    Fail(kErrUnexpectedToken);
                    return;
            }
            break;
        default: Fail(kErrUnexpectedToken); return;
    }
    // Every case that breaks consumed exactly one token.
    Next(c);
}

void Unary(FormulaCompiler& c) {
    if (Failed()) return;
    int32_t kind = c.lexer.kind;
    // Signs recurse, so they apply right to left: "--1" emits 1, negate, negate. The guard bounds
    // long runs of signs.
    if (kind == kTokPlus || kind == kTokMinus) {
        DepthGuard guard(c);
        if (Failed()) return;
        Next(c);
        Unary(c);
        if (Failed()) return;
        WriteOp(Out(c), kind == kTokPlus ? kOpUnaryPlus : kOpNegate);
        return;
    }
    Primary(c);
}

// Postfix and repeatable: "5%%" emits 5, percent, percent.
void Percent(FormulaCompiler& c) {
    Unary(c);
    while (!Failed() && c.lexer.kind == kTokPercent) {
        WriteOp(Out(c), kOpPercent);
        Next(c);
    }
}

// One binary level: operands at `next`, operators mapped by `opFor` (0 = not
// an operator of this level).
template <class NextLevel, class OpFor>
void Binary(FormulaCompiler& c, NextLevel next, OpFor opFor) {
    // Left-associative: "1-2-3" emits 1 2 subtract 3 subtract, i.e. (1-2)-3.
    next(c);
    while (!Failed()) {
        uint8_t op = opFor(c.lexer.kind);
        if (!op) return;
        Next(c);
        next(c);
        if (Failed()) return;
        WriteOp(Out(c), op);
    }
}

// Built on the same left-associative loop, so 2^3^2 compiles as (2^3)^2.
void Power(FormulaCompiler& c) {
    Binary(c, Percent, [](int32_t k) -> uint8_t { return k == kTokPower ? kOpPower : 0; });
}

void Multiplicative(FormulaCompiler& c) {
    Binary(c, Power, [](int32_t k) -> uint8_t {
        return k == kTokTimes ? kOpMultiply : k == kTokDivide ? kOpDivide : 0;
    });
}

void Additive(FormulaCompiler& c) {
    Binary(c, Multiplicative, [](int32_t k) -> uint8_t {
        return k == kTokPlus ? kOpAdd : k == kTokMinus ? kOpSubtract : 0;
    });
}

void Concatenation(FormulaCompiler& c) {
    Binary(c, Additive, [](int32_t k) -> uint8_t { return k == kTokAmpersand ? kOpConcat : 0; });
}

void Expression(FormulaCompiler& c) {
    // The comparison level, lowest precedence. Each parenthesised expression and each argument
    // enters here, so each one costs a nesting level.
    DepthGuard guard(c);
    Binary(c, Concatenation, [](int32_t k) -> uint8_t {
        switch (k) {
            case kTokEqual: return kOpEqual;
            case kTokLess: return kOpLess;
            case kTokGreater: return kOpGreater;
            case kTokLessEqual: return kOpLessEqual;
            case kTokGreaterEqual: return kOpGreaterEqual;
            case kTokNotEqual: return kOpNotEqual;
            default: return 0;
        }
    });
}

// Task mode.

void StatementList(FormulaCompiler& c);

// The tokens that close a branch or a loop body; they are left for the enclosing statement to
// consume.
bool EndsStatementList(int32_t kind) {
    return kind == kTokEnd || kind == kTokElse || kind == kTokElsif || kind == kTokEndKeyword;
}

// if condition [then] statements { elsif condition [then] statements }
// [else statements] end
void IfStatement(FormulaCompiler& c) {
    DepthGuard guard(c);
    std::vector<uint32_t> endJumps;
    Next(c);
    for (;;) {
        if (Failed()) return;
        Expression(c);
        if (Failed()) return;
        // Each condition gets a false-jump to the next clause, patched once that branch's
        // statements are laid out.
        uint32_t falseJump = EmitJump(c, kOpJumpIfFalse);
        if (c.lexer.kind == kTokThen) Next(c);
        StatementList(c);
        if (Failed()) return;
        int32_t kind = c.lexer.kind;
        // Only a branch that another clause follows needs a jump past the rest.
        if (kind == kTokElsif || kind == kTokElse) endJumps.push_back(EmitJump(c, kOpJump));
        // Patched after the end jump is emitted, so a false condition skips it and lands on the
        // elsif condition, the else statements or the end.
        PatchJump(c, falseJump, Out(c).length);
        if (kind == kTokElsif) {
            Next(c);
            continue;
        }
        if (kind == kTokElse) {
            Next(c);
            StatementList(c);
            if (Failed()) return;
        }
        break;
    }
    // Every if must be closed by "end"; the end jumps are patched only after this check.
    if (c.lexer.kind != kTokEndKeyword) {
        Fail(kErrUnexpectedToken);
        return;
    }
    // Each branch's jump reaches the next one; the last reaches the end.
    for (size_t i = 0; i < endJumps.size(); ++i)
        PatchJump(c, endJumps[i], i + 1 < endJumps.size() ? int64_t(endJumps[i + 1]) : int64_t(Out(c).length));
    Next(c);
}

// while condition [do] statements end
void WhileStatement(FormulaCompiler& c) {
    DepthGuard guard(c);
    // The loop jumps back here to evaluate the condition again.
    uint32_t start = Out(c).length;
    Next(c);
    if (Failed()) return;
    Expression(c);
    if (Failed()) return;
    uint32_t exitJump = EmitJump(c, kOpJumpIfFalse);
    if (c.lexer.kind == kTokDo) Next(c);
    StatementList(c);
    if (Failed()) return;
    uint32_t back = EmitJump(c, kOpJump);
    // A backward, negative offset to the condition.
    PatchJump(c, back, start);
    // The exit lands just after the back jump.
    PatchJump(c, exitJump, Out(c).length);
    if (c.lexer.kind != kTokEndKeyword) {
        Fail(kErrUnexpectedToken);
        return;
    }
    Next(c);
}

// An unknown name followed by "=": the name becomes a new (empty) task
// variable and the lexer is put back on it, so the assignment is compiled
// as the next statement.
void DefineVariable(FormulaCompiler& c) {
    FormulaLexer& lx = c.lexer;
    const WCHAR* start = lx.tokenStart;
    Next(c);
    if (Failed()) return;
    if (lx.kind != kTokEqual) {
        // Puts the error position back on the unknown name rather than on the token after it.
        lx.tokenStart = start;
        Fail(kErrUnknownName);
        return;
    }
    WorkbookDoc* doc = c.session->document;
    if (!doc || !doc->variables) {
        Fail(kErrUnexpectedToken);
        return;
    }
    // Re-lexes the name with defineFlag set, after which the lexer leaves a copy of the name in
    // nameCopy; it is taken out here and freed on the failure path.
    lx.cursor = start;
    lx.defineFlag = true;
    Next(c);
    if (Failed()) return;
    WCHAR* name = lx.nameCopy;
    lx.nameCopy = nullptr;
    if (lx.kind != kTokUnknownName || !name) {
        HeapFreeBlock(name);
        if (!Failed()) Fail(kErrUnexpectedToken);
        return;
    }
    SetVariable(*doc->session, *doc->variables, name);
    if (Failed()) return;
    // Rewinds once more: the name now resolves as a variable, and the caller's statement loop
    // compiles "name = expr" as an assignment.
    lx.cursor = start;
    Next(c);
    if (!Failed() && !(lx.kind == kTokIdentifier && lx.Subkind() == kIdentVariable)) Fail(kErrUnexpectedToken);
}

void Statement(FormulaCompiler& c) {
    FormulaLexer& lx = c.lexer;
    if (lx.kind == kTokUnknownName) {
        DefineVariable(c);
        return;
    }
    if (lx.kind == kTokWhile) {
        WhileStatement(c);
        return;
    }
    if (lx.kind != kTokIdentifier) {
        Fail(kErrUnexpectedToken);
        return;
    }
    switch (lx.Subkind()) {
        case kIdentVariable: {
            uint16_t index = uint16_t(lx.Index());
            Next(c);
            if (Failed()) return;
            if (lx.kind != kTokEqual) {
                Fail(kErrUnexpectedToken);
                return;
            }
            Next(c);
            Expression(c);
            if (Failed()) return;
            WriteOpU16(Out(c), kOpSetVariable, index);
            return;
        }
        // A task run takes no arguments.
        case kIdentTask:
            WriteOpU16(Out(c), kOpRunTask, uint16_t(lx.Index()));
            Next(c);
            return;
        case kIdentFunction: {
            int32_t id = int32_t(lx.Index());
            if (id == kFnIf) {
                IfStatement(c);
                return;
            }
            // A worksheet function's value would be dropped: not a statement.
            if (IsWorksheetFunction(id)) {
                Fail(kErrUnexpectedToken);
                return;
            }
            // Only non-worksheet functions get here. Their result is dropped with kOpPop so that a
            // statement leaves nothing behind.
            int32_t count = Arguments(c, id);
            if (count >= 0) WriteCall(Out(c), id, uint8_t(count));
            WriteOp(Out(c), kOpPop);
            if (count >= 0) Next(c);
            return;
        }
        default: Fail(kErrUnexpectedToken); return;
    }
}

// Stops at end of text, else, elsif or end, leaving that token to the caller.
void StatementList(FormulaCompiler& c) {
    while (!Failed() && !EndsStatementList(c.lexer.kind)) Statement(c);
}

// Look-ups the lexer makes into the workbook compiled for.
int32_t LookupDefinedName(const WorkbookDoc* doc, const WCHAR* name, int length, int32_t sheet) {
    // -1 when there is no workbook or no table, the same as not found.
    return doc && doc->names ? FindDefinedNameN(*doc->names, name, length, sheet) : -1;
}

int32_t LookupVariable(const WorkbookDoc* doc, const WCHAR* name, int length) {
    return doc && doc->variables ? FindVariableN(*doc->variables, name, length) : -1;
}

int32_t LookupTask(const WorkbookDoc* doc, const WCHAR* name, int length) {
    if (!doc || !doc->tasks) return -1;
    // Matches on exact length and case-insensitive text; the first match wins.
    for (int32_t i = 0; i < doc->tasks->size; ++i) {
        const WCHAR* n = (*doc->tasks)[i].name;
        if (n && int(wcslen(n)) == length && _wcsnicmp(n, name, size_t(length)) == 0) return i;
    }
    return -1;
}

int32_t LookupSheet(const WorkbookDoc* doc, const WCHAR* name) { return doc ? WorkbookFindSheet(*doc, name) : -1; }

}  // namespace

void InstallLexerLookups() {
    LexerLookups& l = TheLexerLookups();
    l.function = FindFunction;
    l.definedName = LookupDefinedName;
    l.variable = LookupVariable;
    l.task = LookupTask;
    l.sheet = LookupSheet;
}

void InstallFormulaHooks() {
    InstallLexerLookups();
    CellInputHooks& hooks = TheCellInputHooks();
    hooks.compileCellFormula = CompileCellFormula;
    hooks.formulaText = FormulaRecText;
}

int32_t CompileText(Session& session, const WCHAR* text, CommandStream& stream, const CellPos& origin, bool taskMode) {
    // Null is compiled as an empty text: in formula mode that fails with kErrUnexpectedEnd, while
    // in task mode it compiles an empty statement list.
    if (!text) text = u"";
    InstallLexerLookups();
    // The separators are saved and put back after parsing, and no return comes between the two, so
    // a failed compile also restores them.
    LocaleInfo& locale = TheLocale();
    const WCHAR decimal = locale.decimalSeparator;
    const WCHAR list = locale.listSeparator;
    if (taskMode) {
        // Task texts are written the same everywhere.
        locale.decimalSeparator = u'.';
        locale.listSeparator = u',';
    }
    if (*text == u'=') ++text;
    FormulaCompiler c;
    c.session = &session;
    c.stream = &stream;
    c.origin = origin;
    c.taskMode = taskMode;
    LexerInit(c.lexer, text, origin);
    c.lexer.book = session.document;
    Next(c);
    if (taskMode) StatementList(c);
    else Expression(c);
    // Anything left after a complete expression or statement list is an error.
    if (c.lexer.kind != kTokEnd) Fail(kErrUnexpectedToken);
    locale.decimalSeparator = decimal;
    locale.listSeparator = list;
    LexerFree(c.lexer);
    // The position counts from after "=": for "=1+)" it is 2, the index of ")" in "1+)".
    if (!Failed()) return -1;
    return int32_t(c.lexer.tokenStart - text);
}

int32_t CompileText(const WCHAR* text, CommandStream& stream, const CellPos& origin, bool taskMode) {
    return CompileText(CurrentSession(), text, stream, origin, taskMode);
}

bool CompileCellFormula(Session& session, CellValue& out, const CellPos& origin, const WCHAR* text) {
    out = CellValue::Empty();
    CommandStream stream;
    if (CompileText(session, text, stream, origin, false) == -1) {
        uint8_t* blob = FinishCommandStream(stream);
        // The pool item starts with one reference.
        int32_t id = blob ? PoolAdd(session.formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1) : -1;
        if (id >= 0) {
            HeapFreeBlock(blob);  // the pool item holds the copy and its references
            FormulaRec* rec = EngineNew<FormulaRec>();
            if (rec) {
                rec->origin = origin;
                rec->program = uint32_t(id);
                out.SetFormula(rec);
            } else {
                // Without a record the pool item has no owner, so the string references its
                // program holds are released before the item itself.
                ReleaseTokenRefs(session, static_cast<uint8_t*>(PoolItem(session.formulaPool, id)));
                PoolRelease(session.formulaPool, id);
                SetAppError(kErrOutOfMemory);
            }
        } else {
            // The program is not kept, so FreeCodeBlob is given the blob, which holds the
            // program's references to the strings already pooled.
            FreeCodeBlob(session, blob);
        }
    } else if (stream.buffer) {
        // Text literals already pooled belong to the failed program.
        uint8_t* blob = FinishCommandStream(stream);
        FreeCodeBlob(session, blob);
    }
    // FinishCommandStream left the buffer with the stream, so it is freed here on every path.
    stream.FreeBuffer();
    return !Failed();
}

bool CompileCellFormula(CellValue& out, const CellPos& origin, const WCHAR* text) {
    return CompileCellFormula(CurrentSession(), out, origin, text);
}
