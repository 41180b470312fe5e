// Excel's conditional aggregates: Sumifs, Countifs, Averageif, Averageifs,
// Maxifs and Minifs. Each tests ranges of one shape against criteria
// (criteria.h: Excel's rule, unlike Sumif and Countif) and aggregates the
// cells of a target range at the positions where every criterion holds.
// The arguments are read in place and dropped at the end; the cost is the
// cells of the ranges, each criterion tested once per position.
#include <vector>

#include "engine/formula/functions/args.h"
#include "engine/formula/functions/criteria.h"
#include "engine/formula/functions/functions.h"

namespace {

enum class Aggregate : uint8_t { Sum, Count, Average, Max, Min };

// A range and the criterion its cells must meet.
struct Condition {
    const Worksheet* sheet;
    CellRange range;
    Criterion criterion;
    const RowRecord* row = nullptr;  // the record of the row being tested
};

struct Total {
    double sum = 0;
    double count = 0;
    double best = 0;
    uint32_t error = kNoPendingError;  // the first error met in the target cells
};

// Takes one target cell of a matching position.
void Take(Aggregate kind, const CellValue& v, Total& t) {
    if (kind == Aggregate::Count) {
        t.count += 1;
        return;
    }
    if (v.Type() == kValueError) {
        if (t.error == kNoPendingError) t.error = v.ErrorCode();
        return;
    }
    if (v.Type() != kValueNumber && v.Type() != kValueDate) return;
    const double x = v.Number();
    if (t.count == 0 || (kind == Aggregate::Max ? x > t.best : x < t.best)) t.best = x;
    t.sum += x;
    t.count += 1;
}

void PushTotal(Aggregate kind, const Total& t) {
    if (t.error != kNoPendingError) {
        EvalPushError(t.error);
        return;
    }
    switch (kind) {
        case Aggregate::Sum: EvalPushNumber(t.sum); break;
        case Aggregate::Count: EvalPushNumber(t.count); break;
        case Aggregate::Average:
            if (t.count == 0) EvalPushError(kValueErrDiv0);
            else EvalPushNumber(t.sum / t.count);
            break;
        case Aggregate::Max:
        case Aggregate::Min: EvalPushNumber(t.count ? t.best : 0); break;
    }
}

// Walks the positions of `rows` x `columns` where every condition holds and
// hands the target cell there (empty without a target) to Take.
void Scan(Aggregate kind, std::vector<Condition>& conditions, const Worksheet* targetSheet, const CellRange* target,
          int rows, int columns, Total& total) {
    for (int i = 0; i < rows; ++i) {
        bool possible = true;
        for (Condition& c : conditions) {
            c.row = RowAt(c.sheet, c.range.row1 + i);
            // A row never stored is all empty cells.
            if (!c.row && !c.criterion.MatchesEmpty()) possible = false;
        }
        if (!possible) continue;
        const RowRecord* targetRow = target ? RowAt(targetSheet, target->row1 + i) : nullptr;
        for (int j = 0; j < columns; ++j) {
            bool all = true;
            for (const Condition& c : conditions) {
                if (!c.criterion.Matches(ResultIn(c.row, c.range.col1 + j))) {
                    all = false;
                    break;
                }
            }
            if (!all) continue;
            Take(kind, target ? ResultIn(targetRow, target->col1 + j) : CellValue::Empty(), total);
        }
    }
}

// The call's (range, criterion) pairs from argument `first` on, each range
// of the shape rows x columns; false when one is no reference or of another
// shape.
bool ReadConditions(int first, int rows, int columns, std::vector<Condition>& out) {
    const int count = EvalArgCount();
    for (int i = first; i + 1 < count; i += 2) {
        SheetRange range;
        if (!ArgumentRange(i, range) || RangeRows(range.range) != rows || RangeColumns(range.range) != columns)
            return false;
        CellValue value = ArgumentValue(i + 1);
        OwnedValue owned(value);
        out.push_back(Condition{EvalSheet(FirstSheetOf(range)), range.range, Criterion(value)});
    }
    return true;
}

void Answer(Aggregate kind, bool ok, const Total& total) {
    EvalDrop(EvalArgCount());
    if (!ok) EvalPushError(kValueErrValue);
    else PushTotal(kind, total);
}

// Sumifs, Averageifs, Maxifs, Minifs: target, then pairs; Countifs: pairs.
void Ifs(Aggregate kind) {
    const int count = EvalArgCount();
    const bool hasTarget = kind != Aggregate::Count;
    const int first = hasTarget ? 1 : 0;
    SheetRange shape;
    Total total;
    std::vector<Condition> conditions;
    bool ok = (count - first) % 2 == 0 && ArgumentRange(0, shape);
    const int rows = RangeRows(shape.range), columns = RangeColumns(shape.range);
    ok = ok && ReadConditions(first, rows, columns, conditions);
    if (ok)
        Scan(kind, conditions, EvalSheet(FirstSheetOf(shape)), hasTarget ? &shape.range : nullptr, rows, columns,
             total);
    Answer(kind, ok, total);
}

}  // namespace

void FnSumifs() { Ifs(Aggregate::Sum); }
void FnCountifs() { Ifs(Aggregate::Count); }
void FnAverageifs() { Ifs(Aggregate::Average); }
void FnMaxifs() { Ifs(Aggregate::Max); }
void FnMinifs() { Ifs(Aggregate::Min); }

void FnAverageif() {
    // range, criterion[, averageRange]: the averaged cells stand at the
    // positions of the tested ones from averageRange's first cell, whatever
    // its own size, as Sumif takes its sum range.
    SheetRange range, target;
    Total total;
    std::vector<Condition> conditions;
    bool ok = ArgumentRange(0, range);
    if (ok) {
        target = range;
        if (EvalArgCount() == 3) ok = ArgumentRange(2, target);
    }
    const int rows = RangeRows(range.range), columns = RangeColumns(range.range);
    if (ok) {
        CellValue value = ArgumentValue(1);
        OwnedValue owned(value);
        conditions.push_back(Condition{EvalSheet(FirstSheetOf(range)), range.range, Criterion(value)});
        CellRange averaged = target.range;
        averaged.row2 = int16_t(averaged.row1 + rows - 1);
        averaged.col2 = int16_t(averaged.col1 + columns - 1);
        Scan(Aggregate::Average, conditions, EvalSheet(FirstSheetOf(target)), &averaged, rows, columns, total);
    }
    Answer(Aggregate::Average, ok, total);
}
