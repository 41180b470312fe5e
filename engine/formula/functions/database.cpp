// Database and conditional functions: the twelve database functions (Dsum
// ... Dget) over one core, DatabaseFunction, and Sumif and Countif over
// CountSumIf. Both read conditions from a criteria text the same way.
//
// A database is a rectangle whose first row holds column titles and whose
// later rows are records; a criteria table's first row holds titles and its
// later rows conditions. Only the first sheet of either is read.
#include <cmath>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/compare.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functionids.h"
#include "engine/formula/functions/functions.h"
#include "engine/text/lexer.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

enum class Comparison : uint8_t { Equal, Greater, Less, GreaterOrEqual, LessOrEqual, NotEqual };

// A condition value with the references it owns.
struct Condition {
    int column = 0;  // the database column it tests (DatabaseFunction)
    Comparison comparison = Comparison::Equal;
    CellValue value;

    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    Condition(Condition&& other) noexcept : column(other.column), comparison(other.comparison), value(other.value) {
        other.value.SetEmpty();
    }
    ~Condition() { ReleaseValue(EvalSession(), value, false); }

    // Whether `cell` satisfies the condition: CompareValues(cell, value),
    // texts case-sensitively. Two numbers (or two dates) are compared in
    // place: conditional sums test cells by the million.
    bool Holds(const CellValue& cell) const {
        int c;
        const ValueType t = cell.Type();
        if (t == value.Type() && (t == kValueNumber || t == kValueDate)) {
            const double x = cell.Number(), y = value.Number();
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            c = CompareValues(EvalSession(), &cell, &value, true);
        }
        switch (comparison) {
            case Comparison::Equal: return c == 0;
            case Comparison::Greater: return c > 0;
            case Comparison::Less: return c < 0;
            case Comparison::GreaterOrEqual: return c >= 0;
            case Comparison::LessOrEqual: return c <= 0;
            case Comparison::NotEqual: return c != 0;
        }
        return false;
    }
};

// The comparison a criteria text begins with, with the text after it; none
// for a text that does not begin with one of > < >= <= <>. The formula lexer
// reads the first token; what it records as an error only means "no
// operator", so the application error is left as it was.
bool LeadingComparison(const WCHAR* text, Comparison& comparison, const WCHAR*& rest) {
    AppError& error = TheAppError();
    const int32_t saved = error.code;
    error.code = 0;
    FormulaLexer lx;
    LexerInit(lx, text, CellPos{});
    LexerNext(lx);
    bool found = true;
    switch (lx.kind) {
        case kTokGreater: comparison = Comparison::Greater; break;
        case kTokLess: comparison = Comparison::Less; break;
        case kTokGreaterEqual: comparison = Comparison::GreaterOrEqual; break;
        case kTokLessEqual: comparison = Comparison::LessOrEqual; break;
        case kTokNotEqual: comparison = Comparison::NotEqual; break;
        default: found = false; break;
    }
    rest = lx.cursor;
    LexerFree(lx);
    error.code = saved;
    return found && rest;
}

// A condition from a criterion value (its references are copied): a text
// beginning with a comparison compares with the rest of the text read as cell
// input; any other value is an equality with itself.
void ReadCondition(const CellValue& criterion, Condition& out) {
    out.comparison = Comparison::Equal;
    ReleaseValue(EvalSession(), out.value, false);
    if (criterion.Type() == kValueText) {
        const WCHAR* text = ValueText(EvalSession(), criterion);
        const WCHAR* rest = nullptr;
        if (LeadingComparison(text, out.comparison, rest)) {
            // A rest that would be a formula is compared as the whole text.
            if (rest[0] == u'=') CopyValue(EvalSession(), criterion, out.value);
            else ParseCellInput(EvalSession(), out.value, rest, EvalCurrentCell(), nullptr, false);
            return;
        }
    }
    CopyValue(EvalSession(), criterion, out.value);
}

// ---- Database functions ------------------------------------------------------------

// The database column whose title (a text in the first row) equals `title`
// regardless of case; -1 when none does.
int FindTitle(const Worksheet* sheet, const CellRange& db, const WCHAR* title) {
    for (int col = db.col1; col <= db.col2; ++col) {
        const CellValue& v = ResultAt(sheet, col, db.row1);
        if (v.Type() == kValueText && _wcsicmp(ValueText(EvalSession(), v), title) == 0) return col;
    }
    return -1;
}

// What a database function gathers from the field cells of the matching
// records.
struct Accumulator {
    double sum = 0, sumOfSquares = 0, product = 1, count = 0, extreme = 0;
    bool seeded = false;
    int64_t matches = 0;
    CellValue only;  // Dget's value (borrowed from the sheet)
};

// Takes one field value; false when it ends the scan (an error value for
// the functions that take numbers, except Dcount).
bool Accumulate(int32_t id, const CellValue& v, Accumulator& a) {
    if (id == kFnDget) {
        if (++a.matches == 1) a.only = v;
        return true;
    }
    if (id == kFnDcounta) {
        if (!v.IsEmpty()) a.count += 1;
        return true;
    }
    if (v.Type() == kValueError) {
        if (id == kFnDcount) return true;
        SetPendingError(v.ErrorCode());
        return false;
    }
    if (v.Type() != kValueNumber) return true;
    const double x = v.Number();
    a.count += 1;
    a.sum += x;
    a.sumOfSquares += x * x;
    a.product *= x;
    if (!a.seeded || (id == kFnDmin ? x < a.extreme : x > a.extreme)) a.extreme = x;
    a.seeded = true;
    return true;
}

void PushDatabaseResult(int32_t id, const Accumulator& a) {
    const double n = a.count;
    const double d = n * a.sumOfSquares - a.sum * a.sum;
    switch (id) {
        case kFnDsum: EvalPushNumber(a.sum); return;
        case kFnDcount:
        case kFnDcounta: EvalPushNumber(n); return;
        case kFnDproduct: EvalPushNumber(a.product); return;
        case kFnDmin:
        case kFnDmax: EvalPushNumber(a.seeded ? a.extreme : 0); return;
        case kFnDget: {
            if (a.matches == 0) EvalPushError(kValueErrValue);
            else if (a.matches > 1) EvalPushError(kValueErrNum);
            else {
                CellValue copy;
                CopyValue(EvalSession(), a.only, copy);
                EvalPushValue(copy);
            }
            return;
        }
        default: break;
    }
    if (n == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    switch (id) {
        case kFnDaverage: EvalPushNumber(a.sum / n); return;
        case kFnDvar: EvalPushNumber(d / ((n - 1) * n)); return;
        case kFnDstdev: EvalPushNumber(std::sqrt(d / ((n - 1) * n))); return;
        case kFnDvarp: EvalPushNumber(d / (n * n)); return;
        case kFnDstdevp: EvalPushNumber(std::sqrt(d / (n * n))); return;
        default: EvalPushError(kValueErrValue); return;
    }
}

// The field argument: a number value on the stack is a column number;
// anything else (a cell's value included) is read as a title text.
struct Field {
    bool byNumber = false;
    int32_t number = 0;
    int32_t title = -1;  // StringPool id the field owns

    ~Field() { PoolRelease(EvalSession().stringPool, title); }
    void Pop() {
        const CellValue* top = EvalTop();
        if (top && top->Type() == kValueNumber) {
            byNumber = true;
            EvalPopInt(number);
            return;
        }
        EvalDerefTop();
        EvalPopText(title);
    }
};

void DatabaseFunction(int32_t id) {
    SheetRange criteria, db;
    const bool criteriaIsRef = EvalTop() && IsReference(*EvalTop());
    EvalPopRef3D(criteria);
    Field field;
    field.Pop();
    const bool dbIsRef = EvalTop() && IsReference(*EvalTop());
    EvalPopRef3D(db);
    if (!criteriaIsRef || !dbIsRef) {
        EvalTakePendingError();
        EvalPushError(kValueErrValue);
        return;
    }
    if (!EvalFlushError()) return;

    const Worksheet* dbSheet = EvalSheet(FirstSheetOf(db));
    const Worksheet* critSheet = EvalSheet(FirstSheetOf(criteria));
    const CellRange& d = db.range;
    const CellRange& c = criteria.range;

    // The field column; a number is not checked against the database's
    // width (a column off the sheet reads as empty cells).
    int64_t fieldColumn;
    if (field.byNumber) {
        fieldColumn = int64_t(d.col1) + field.number - 1;
    } else {
        const WCHAR* title = static_cast<const WCHAR*>(PoolItem(EvalSession().stringPool, field.title));
        fieldColumn = FindTitle(dbSheet, d, title ? title : u"");
        if (fieldColumn < 0) {
            EvalPushError(kValueErrValue);
            return;
        }
    }

    // Conditions, one list per criteria row; each criteria column maps to the
    // database column of the same title, and the first that maps to none
    // ends the columns read.
    std::vector<int> columnOf;
    for (int col = c.col1; col <= c.col2; ++col) {
        const CellValue& title = ResultAt(critSheet, col, c.row1);
        const int mapped = title.Type() == kValueText ? FindTitle(dbSheet, d, ValueText(EvalSession(), title)) : -1;
        if (mapped < 0) break;
        columnOf.push_back(mapped);
    }
    // A criteria row without conditions matches nothing: only the others are
    // kept (a row never stored has none).
    std::vector<std::vector<Condition>> rows;
    for (int row = c.row1 + 1; row <= c.row2 && !columnOf.empty(); ++row) {
        if (!RowAt(critSheet, row)) continue;
        std::vector<Condition> conditions;
        for (size_t k = 0; k < columnOf.size(); ++k) {
            Condition condition;
            condition.column = columnOf[k];
            ReadCondition(ResultAt(critSheet, c.col1 + int(k), row), condition);
            if (condition.value.IsEmpty()) continue;
            conditions.push_back(std::move(condition));
        }
        if (!conditions.empty()) rows.push_back(std::move(conditions));
    }

    Accumulator acc;
    const int fieldCol = fieldColumn < 0 || fieldColumn > kLastColumn ? -1 : int(fieldColumn);
    for (int record = d.row1 + 1; record <= d.row2 && !rows.empty(); ++record) {
        bool matched = false;
        for (const std::vector<Condition>& conditions : rows) {
            bool all = true;
            for (const Condition& condition : conditions) {
                if (!condition.Holds(ResultAt(dbSheet, condition.column, record))) {
                    all = false;
                    break;
                }
            }
            if (all) {
                matched = true;
                break;
            }
        }
        if (!matched) continue;
        if (!Accumulate(id, ResultAt(dbSheet, fieldCol, record), acc)) break;
        if (EvalPendingError() != kNoPendingError) break;
    }
    if (!EvalFlushError()) return;
    PushDatabaseResult(id, acc);
}

// ---- Sumif and Countif ---------------------------------------------------------------

void CountSumIf(int32_t id) {
    const bool sum = id == kFnSumif;
    SheetRange sumRange, range;
    bool refsOk = true;
    if (EvalArgCount() >= 3) {
        refsOk = EvalTop() && IsReference(*EvalTop());
        EvalPopRef3D(sumRange);
    }
    CellValue criterion;
    PopDereferenced(criterion);
    OwnedValue ownedCriterion(criterion);
    refsOk = refsOk && EvalTop() && IsReference(*EvalTop());
    EvalPopRef3D(range);
    if (EvalArgCount() < 3) sumRange = range;
    EvalTakePendingError();
    if (!refsOk) {
        EvalPushError(kValueErrValue);
        return;
    }

    Condition condition;
    ReadCondition(criterion, condition);
    const ValueType type = condition.value.Type();
    const Worksheet* sheet = EvalSheet(FirstSheetOf(range));
    const Worksheet* sumSheet = EvalSheet(FirstSheetOf(sumRange));
    const CellRange& r = range.range;
    double total = 0;
    uint32_t error = kNoPendingError;
    // Only cells of the condition value's type take part, never-stored cells
    // as empty ones.
    auto visit = [&](const CellValue& cell, int col, int row) {
        if (cell.Type() != type || !condition.Holds(cell)) return;
        if (!sum) {
            if (type != kValueError) total += 1;
            return;
        }
        const CellValue& add =
            ResultAt(sumSheet, sumRange.range.col1 + (col - r.col1), sumRange.range.row1 + (row - r.row1));
        if (add.Type() == kValueNumber) total += add.Number();
        else if (add.Type() == kValueError) error = add.ErrorCode();
    };
    const CellValue empty;
    const bool emptyMatches = type == kValueEmpty && condition.Holds(empty);
    for (int row = r.row1 < 0 ? 0 : r.row1; row <= r.row2 && row <= kLastRow; ++row) {
        const RowRecord* rec = RowAt(sheet, row);
        if (!rec) {
            // A row never stored matches only an empty condition, in every
            // cell; Countif counts them at once.
            if (!emptyMatches) continue;
            if (!sum) {
                total += double(int64_t(r.col2) - r.col1 + 1);
                continue;
            }
        }
        for (int col = r.col1; col <= r.col2; ++col) visit(ResultIn(rec, col), col, row);
    }
    if (error != kNoPendingError) EvalPushError(error);
    else EvalPushNumber(total);
}

}  // namespace

void FnDsum() { DatabaseFunction(kFnDsum); }
void FnDcount() { DatabaseFunction(kFnDcount); }
void FnDaverage() { DatabaseFunction(kFnDaverage); }
void FnDmin() { DatabaseFunction(kFnDmin); }
void FnDmax() { DatabaseFunction(kFnDmax); }
void FnDcounta() { DatabaseFunction(kFnDcounta); }
void FnDproduct() { DatabaseFunction(kFnDproduct); }
void FnDstdev() { DatabaseFunction(kFnDstdev); }
void FnDvar() { DatabaseFunction(kFnDvar); }
void FnDstdevp() { DatabaseFunction(kFnDstdevp); }
void FnDvarp() { DatabaseFunction(kFnDvarp); }
void FnDget() { DatabaseFunction(kFnDget); }
void FnSumif() { CountSumIf(kFnSumif); }
void FnCountif() { CountSumIf(kFnCountif); }
