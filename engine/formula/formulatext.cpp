/*
 * Rebuilds a formula's text from its compiled postfix program. ReadProgram first records the
 * offset of every token, then reads them from the last one back to the first, through a chain of
 * precedence levels: Expression (comparisons), Concatenation, Additive, Multiplicative, Power,
 * Percent, Unary and Primary. Each level prepends its piece to a reversed string, so right
 * operands are written before left ones and a single reversal at the end gives the text. Every
 * step shares one FormulaTextState, which holds the current opcode and operand, the count of
 * unread tokens, the nesting depth and an overflow flag that turns all later output off once it is
 * set. Kept formulas skip the reader and show their stored text.
 */
#include "engine/formula/formulatext.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/reftext.h"
#include "engine/text/valuetext.h"
#include "engine/formula/functable.h"
#include "engine/formula/keptformula.h"
#include "engine/model/locale.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Records kErrTooComplex only on the first refusal, so a failed conversion reports a single error.
// The flag it sets makes every later Prepend do nothing.
void Refuse(FormulaTextState& s) {
    if (!s.overflow) SetAppError(kErrTooComplex);
    s.overflow = true;
}

// Appends the piece back to front, so that it reads forwards once the whole string is reversed.
// For example, prepending "<=" appends '=' and then '<'. A piece that would pass s.limit refuses
// the whole conversion; it is never cut short.
void Prepend(FormulaTextState& s, const WCHAR* text, size_t length) {
    if (s.overflow) return;
    if (s.reversed.size() + length > s.limit) return Refuse(s);
    for (size_t i = length; i > 0; --i) s.reversed += text[i - 1];
}

// Counts one more level of nesting for the rest of a reading step.
class Nested {
public:
    // The depth goes up here and comes back down in the destructor on every exit path, including
    // early returns. Past kFormulaTextMaxDepth the overflow flag stops the recursion, which bounds
    // the stack for programs nested arbitrarily deep.
    explicit Nested(FormulaTextState& s) : s_(s) {
        if (++s_.depth > kFormulaTextMaxDepth) Refuse(s_);
    }
    ~Nested() { --s_.depth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    FormulaTextState& s_;
};

void Prepend(FormulaTextState& s, const WCHAR* text) { Prepend(s, text, wcslen(text)); }
void Prepend(FormulaTextState& s, const std::u16string& text) { Prepend(s, text.data(), text.size()); }

// The current token becomes the one recorded before it.
void Consume(FormulaTextState& s) {
    // Because the reading runs backwards, the token recorded before the current one is the next
    // one to read. Op 0 with a null operand marks that every token has been read.
    if (s.count == 0) {
        s.op = 0;
        s.operand = nullptr;
        return;
    }
    --s.count;
    s.op = s.code[s.offsets[s.count]];
    // An operand begins right after its one-byte opcode.
    s.operand = s.code + s.offsets[s.count] + 1;
}

// A cell as it reads from the origin, "$" where the part is absolute.
std::u16string CellText(PackedCell cell, uint32_t base) {
    WCHAR buffer[16];
    std::u16string out;
    if (!(cell.col & kColumnRelative)) out += u'$';
    ColumnToLetters(RefColumn(cell, base), buffer);
    out += buffer;
    int row = cell.row;
    // For example, a stored row of 0x3FFF with origin row 5 gives (0x3FFF + 5) & 0x3FFF = 4.
    if (cell.col & kRowRelative) row = (row + int(uint16_t(base))) & 0x3FFF;
    else out += u'$';
    if (row > kLastRow) row = kLastRow;  // a whole-column image's 0xFFFF
    RowToText(row, buffer);
    out += buffer;
    return out;
}

// Builds the cell from two 16-bit words at p and p + 2, in PackedCell's field order.
PackedCell CellAt(const uint8_t* p) { return PackedCell{le::ReadU16(p), le::ReadU16(p + 2)}; }

// Operand bytes 2 and 3 hold the first and last sheet indexes. A sheet the document lacks, or a
// missing document, is written as "#REF". Passing first != last asks for a two-sheet span.
std::u16string SheetPrefix(const FormulaTextState& s, const uint8_t* operand) {
    uint8_t first = operand[2], last = operand[3];
    if (first == kNoFirstSheet && last == kNoLastSheet) return {};  // the sheet it is used on
    const WorkbookDoc* doc = s.session->document;
    const Worksheet* a = doc ? WorkbookSheet(*doc, first) : nullptr;
    const Worksheet* b = doc ? WorkbookSheet(*doc, last) : nullptr;
    WCHAR buffer[kRefTextMax];
    SheetPrefixToText(a ? a->name : u"#REF", b ? b->name : u"#REF", first != last, buffer);
    return buffer;
}

// Wraps the literal in a CellValue so that it is formatted by the same ValueToText that cell
// values use.
std::u16string LiteralText(uint8_t type, const uint8_t* operand) {
    CellValue v;
    switch (type) {
        case kOpNumber: v.SetNumber(le::ReadF64(operand)); break;
        case kOpDate: v.SetDate(le::ReadF64(operand)); break;
        case kOpInteger: v.SetInteger(le::ReadI32(operand)); break;
        default: v.SetError(operand[0]); break;  // op 27: the low byte
    }
    return ValueToText(v);
}

// Declared ahead because Primary reaches back into Expression for parentheses, calls and bare
// operator operands.
void Expression(FormulaTextState& s);
void Unary(FormulaTextState& s);

// The tokens the operator levels below read.
bool IsOperator(uint32_t op) {
    switch (op) {
        case kOpAdd:
        case kOpSubtract:
        case kOpMultiply:
        case kOpDivide:
        case kOpPower:
        case kOpConcat:
        case kOpEqual:
        case kOpLess:
        case kOpGreater:
        case kOpLessEqual:
        case kOpGreaterEqual:
        case kOpNotEqual:
        case kOpPercent:
        case kOpNegate:
        case kOpUnaryPlus: return true;
        default: return false;
    }
}

// The operand holds a 16-bit function id and an argument-count byte. The arguments are read from
// the last one to the first, with the separator put between them. An unknown id is written as
// "!!Err(...)".
void Call(FormulaTextState& s) {
    uint16_t id = le::ReadU16(s.operand);
    int count = s.operand[2];
    Consume(s);
    // A jump token just before the call in program order belongs to If's jump form and has no text
    // of its own.
    if (s.op == kOpJump || s.op == kOpJumpIfFalse) Consume(s);
    // In the jump form If's count is raised by kIfJumpFormBias; taking the bias off leaves the
    // real number of arguments.
    if (id == kFnIf && count > kIfJumpFormBias) count -= kIfJumpFormBias;
    const FunctionEntry* e = FunctionEntryAt(id);
    const WCHAR separator[2] = {TheLocale().listSeparator, 0};
    Prepend(s, u")");
    // Stops as soon as overflow is set, so that no further tokens are read.
    for (int i = count; i >= 1 && !s.overflow; --i) {
        Expression(s);
        if (i > 1) {
            Prepend(s, separator);
            // Jump tokens that sit between If's arguments are also skipped.
            if (s.op == kOpJump || s.op == kOpJumpIfFalse) Consume(s);
        }
    }
    Prepend(s, u"(");
    Prepend(s, e && e->name ? e->name : u"!!Err");
}

// Reads a single operand token and consumes it. The base is computed once for any reference the
// token holds.
void Primary(FormulaTextState& s) {
    if (s.overflow) return;
    const uint8_t* p = s.operand;
    const uint32_t base = CellPosBase(s.origin);
    switch (s.op) {
        case kOpNumber:
        case kOpDate:
        case kOpInteger:
        case kOpError:
            Prepend(s, LiteralText(uint8_t(s.op), p));
            Consume(s);
            return;
        case kOpBool:
            Prepend(s, p[0] ? u"true" : u"false");
            Consume(s);
            return;
        case kOpText: {
            // A free slot holds no text: only a live item is read.
            int32_t id = int32_t(le::ReadU32(p));
            const Pool& strings = s.session->stringPool;
            const auto* text = PoolIdValid(strings, id) ? static_cast<const WCHAR*>(PoolItem(strings, id)) : u"";
            std::u16string quoted = u"\"";
            for (const WCHAR* t = text; *t; ++t) {
                // A quote inside the text is doubled, so a"b is written as "a""b".
                if (*t == u'"') quoted += u'"';
                quoted += *t;
            }
            quoted += u'"';
            Prepend(s, quoted);
            Consume(s);
            return;
        }
        case kOpCell:
            Prepend(s, CellText(CellAt(p), base));
            Consume(s);
            return;
        case kOpCell3D: {
            // A 3D operand starts with a 4-byte sheet part, and the cell follows it at offset 4.
            std::u16string text = SheetPrefix(s, p) + CellText(CellAt(p + 4), base);
            Prepend(s, text);
            Consume(s);
            return;
        }
        case kOpRange:
        case kOpRange3D: {
            // A range holds its two cells 4 bytes apart; a 3D range places them after its sheet
            // part.
            const uint8_t* r = s.op == kOpRange ? p : p + 4;
            std::u16string text = CellText(CellAt(r), base) + u":" + CellText(CellAt(r + 4), base);
            if (s.op == kOpRange3D) text = SheetPrefix(s, p) + text;
            Prepend(s, text);
            Consume(s);
            return;
        }
        // In postfix a parenthesis token follows its contents, so it is met first, and exactly one
        // whole expression lies inside it.
        case kOpParen:
            Consume(s);
            Prepend(s, u")");
            Expression(s);
            Prepend(s, u"(");
            return;
        case kOpDeletedCell3D:
        case kOpDeletedRange3D:
        case kOpDeletedCell:
        case kOpDeletedRange:
            Prepend(s, u"!!Ref");
            Consume(s);
            return;
        case kOpName: {
            uint16_t index = le::ReadU16(p);
            const WorkbookDoc* doc = s.session->document;
            // The index is checked against the workbook's name list; an index outside it, or a
            // missing list, gives "!!Err".
            const WCHAR* name = doc && doc->names && doc->names->InRange(index) ? (*doc->names)[index].name : nullptr;
            Prepend(s, name ? name : u"!!Err");
            Consume(s);
            return;
        }
        case kOpCall: Call(s); return;
        default:
            if (IsOperator(s.op)) {
                // An operand that is itself an operation, with no parenthesis
                // token around it (a foreign program: 1 2 3 - -): it is
                // parenthesised, so that the text compiles to the same value.
                Prepend(s, u")");
                Expression(s);
                Prepend(s, u"(");
                return;
            }
            // Not a token a formula holds: marked, and left in place.
            Prepend(s, u"!!Err");
            return;
    }
}

// A sign follows its operand in the program, so it is read first, then its operand, and the sign
// is prepended last. For example, the tokens A1 - - read as "--A1". Nested bounds long chains of
// signs.
void Unary(FormulaTextState& s) {
    const Nested nested(s);
    if (s.overflow) return;
    if (s.op == kOpUnaryPlus || s.op == kOpNegate) {
        const WCHAR* sign = s.op == kOpUnaryPlus ? u"+" : u"-";
        Consume(s);
        Unary(s);
        Prepend(s, sign);
        return;
    }
    Primary(s);
}

// Each percent follows its operand in the program. For example, the tokens A1 % % prepend "%"
// twice and then "A1", giving "A1%%".
void Percent(FormulaTextState& s) {
    while (s.op == kOpPercent && !s.overflow) {
        Consume(s);
        Prepend(s, u"%");
    }
    Unary(s);
}

using Level = void (*)(FormulaTextState&);

// A binary level read backwards: each operator of the level is followed (to
// its left in the program) by its right operand; the leftmost operand comes
// last.
template <class OpText>
void Binary(FormulaTextState& s, Level next, OpText opText) {
    // Worked example: "1-2-3" compiles to 1 2 - 3 -. The reader consumes the last "-", reads 3 and
    // prepends "-3". It then meets the other "-", reads 2 and prepends "-2". The 1 is not an
    // operator, so the loop ends and the final next(s) reads it.
    while (!s.overflow) {
        const WCHAR* text = opText(s.op);
        if (!text) break;
        Consume(s);
        next(s);
        Prepend(s, text);
    }
    next(s);
}

// Power binds tightest of the binary levels, then * and /, then + and -, then &, then the
// comparisons. Each level reads its operands through the next tighter level.
void Power(FormulaTextState& s) {
    Binary(s, Percent, [](uint32_t op) -> const WCHAR* { return op == kOpPower ? u"^" : nullptr; });
}

void Multiplicative(FormulaTextState& s) {
    Binary(s, Power, [](uint32_t op) -> const WCHAR* {
        return op == kOpMultiply ? u"*" : op == kOpDivide ? u"/" : nullptr;
    });
}

void Additive(FormulaTextState& s) {
    Binary(s, Multiplicative, [](uint32_t op) -> const WCHAR* {
        return op == kOpAdd ? u"+" : op == kOpSubtract ? u"-" : nullptr;
    });
}

void Concatenation(FormulaTextState& s) {
    Binary(s, Additive, [](uint32_t op) -> const WCHAR* { return op == kOpConcat ? u"&" : nullptr; });
}

void Expression(FormulaTextState& s) {
    // Counts parenthesised contents, call arguments and bare operator operands, all of which come
    // through Expression.
    const Nested nested(s);
    Binary(s, Concatenation, [](uint32_t op) -> const WCHAR* {
        switch (op) {
            case kOpEqual: return u"=";
            case kOpLess: return u"<";
            case kOpGreater: return u">";
            case kOpLessEqual: return u"<=";
            case kOpGreaterEqual: return u">=";
            case kOpNotEqual: return u"<>";
            default: return nullptr;
        }
    });
}

// Reads the program into s.reversed: tokens at most maxTokens, the text at
// most s.limit units. False (kErrTooComplex recorded) when it did not fit.
bool ReadProgram(FormulaTextState& s, const uint8_t* blob, const CellPos& origin, size_t maxTokens) {
    // Every field is reset, so one FormulaTextState can be reused for many programs.
    s.origin = origin;
    s.reversed.clear();
    s.offsets.clear();
    s.count = 0;
    s.depth = 0;
    s.overflow = false;
    s.op = 0;
    s.operand = nullptr;
    s.code = CodeBlobCode(blob);
    bool tooMany = false;
    // Collects token offsets up to the first kOpEnd, stopping early once maxTokens offsets are
    // held.
    ForEachToken(s.code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        if (op == kOpEnd) return false;
        if (s.offsets.size() >= maxTokens) {
            tooMany = true;
            return false;
        }
        s.offsets.push_back(pos);
        return true;
    });
    if (tooMany) {
        Refuse(s);
        return false;
    }
    s.count = uint32_t(s.offsets.size());
    // With count equal to the number of tokens, this makes the last token the current one.
    Consume(s);
    Expression(s);
    // "=" is prepended last, so it ends up first once the string is reversed.
    Prepend(s, u"=");
    return !s.overflow;
}

}  // namespace

// out is emptied first, so every failure path returns the empty text.
WCHAR* FormulaToText(FormulaTextState& s, const uint8_t* blob, const CellPos& origin, WCHAR* out) {
    out[0] = 0;
    if (!s.session) s.session = &CurrentSession();
    if (IsKeptFormula(blob)) {
        // Another program's text, shown as it came.
        const std::u16string kept = KeptFormulaShownText(*s.session, blob);
        // Kept text that would fill the buffer with no room left for the NUL is refused as a
        // whole.
        if (kept.size() >= size_t(kFormulaTextUnits)) {
            SetAppError(kErrTooComplex);
            return out;
        }
        std::copy(kept.begin(), kept.end(), out);
        out[kept.size()] = 0;
        return out;
    }
    // One unit is held back for the terminating NUL.
    s.limit = kFormulaTextUnits - 1;
    if (!blob || !ReadProgram(s, blob, origin, kFormulaTextMaxTokens)) return out;
    const size_t n = s.reversed.size();
    // Copies the reversed string out back to front.
    for (size_t i = 0; i < n; ++i) out[i] = s.reversed[n - 1 - i];
    out[n] = 0;
    return out;
}

std::u16string FormulaToString(const uint8_t* blob, const CellPos& origin) {
    FormulaTextState s;
    s.session = &CurrentSession();
    if (IsKeptFormula(blob)) return KeptFormulaShownText(*s.session, blob);
    // With no length or token limit, only depth overflow can make this fail.
    s.limit = std::numeric_limits<size_t>::max();
    if (!blob || !ReadProgram(s, blob, origin, std::numeric_limits<size_t>::max())) return {};
    return std::u16string(s.reversed.rbegin(), s.reversed.rend());
}

WCHAR* FormulaToTextAt(const FormulaRec& record, WCHAR* out) {
    FormulaTextState state;
    // The record's program number is an item of the current session's formula pool, and a fresh
    // state is used for each call.
    const auto* blob = static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(record.program)));
    return FormulaToText(state, blob, record.origin, out);
}

std::u16string FormulaRecText(const FormulaRec* record) {
    // A null record gives the empty text.
    if (!record) return {};
    return FormulaToString(
        static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(record->program))), record->origin);
}
