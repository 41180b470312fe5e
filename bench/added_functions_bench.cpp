// The worksheet functions added for today's workbooks, in recalculations
// over 16,384 rows (the grid's height): the conditional ones against Sumif on
// the same cells, the others one formula a row, and the ones whose input is
// a range at two sizes, so that a cost growing faster than its input shows.
// Formulas are typed as a user types them. Run from a release build:
// build/release/bench/added_functions_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/edit/context.h"
#include "engine/formula/compiler.h"
#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/cellinput.h"
#include "platform/base/text.h"
#include "bench/typed_sheet.h"

namespace {

using bench::Enter;
using bench::FreshSheet;
using bench::Number;

// Columns A:E of `rows` rows: A a number 0..99, B an amount, C one of ten
// words, D a date, E a number 0..9.
void FillData(Worksheet& sheet, int rows) {
    // Exactly ten words, picked by r % 10 below. Of them only "banana" contains "an", and only
    // "grape" has five letters with "rape" after the first.
    static const char16_t* const kWords[] = {u"apple", u"banana", u"cherry", u"date", u"elder",
                                             u"fig",   u"grape",  u"hazel",  u"iris", u"juniper"};
    // r is 0-based and the column argument counts from 0 for A. For example, r = 123 fills A 23, B
    // 861, C "date", D 41123 and E 3.
    for (int r = 0; r < rows; ++r) {
        // Each value 0..99 recurs once per hundred rows, so a criterion ">k" keeps 99 - k rows of
        // every hundred. For example, ">40" keeps 41..99, which is 59 rows.
        Enter(sheet, 0, r, Number(r % 100));
        // 7 and 1000 share no factor, so any 1000 consecutive rows hold each amount 0..999 exactly
        // once. The exact-match lookups further down rely on this to find every value.
        Enter(sheet, 1, r, Number((r * 7) % 1000));
        Enter(sheet, 2, r, kWords[r % 10]);
        // Date serials over 730 consecutive days, repeating every 730 rows.
        Enter(sheet, 3, r, Number(41000 + r % 730));
        Enter(sheet, 4, r, Number(r % 10));
    }
}

// `formulas` formulas in column G, each made by make(row), over the data:
// one recalculation is timed.
template <class Make>
void Recalculation(benchmark::State& state, int dataRows, int formulas, Make make) {
    // Only RecalcAll is timed; everything before it in the iteration runs with the clock paused.
    for (auto _ : state) {
        state.PauseTiming();
        // A sheet is taken anew on every iteration and filled again below, so each timed
        // recalculation starts from the same entered cells.
        Worksheet* sheet = FreshSheet();
        FillData(*sheet, dataRows);
        // Formulas go into column G (index 6), rows 0..formulas-1. make gets the 0-based row.
        for (int r = 0; r < formulas; ++r) Enter(*sheet, 6, r, make(r));
        Session& session = CurrentSession();
        // Runs while the timing is paused, so the ordering work is left out of the measurement and
        // only the evaluation that follows is counted.
        RecalcOrder(session);
        state.ResumeTiming();
        RecalcAll(session);
    }
    // Called once, after the last iteration, not per sheet.
    CloseWorkbookState();
}

// Matches the 16384 written into every absolute range below, so those ranges cover exactly the
// filled rows.
constexpr int kRows = 16384;
// Conditional formulas over all the rows: each reads every row.
constexpr int kConditionalFormulas = 1024;

// Builds a quoted comparison for the formula text. For example, r = 137 gives "\">37\"", which
// keeps A values 38..99.
std::u16string Criterion(int r) { return u"\">" + Number(r % 100) + u"\""; }

// ---- Conditional ones, each against Sumif over the same cells -------------------

void BM_Sumif(benchmark::State& state) {
    // Sumif takes the criteria range first and the sum range last, the reverse of Sumifs below;
    // both read the same A and B cells.
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Sumif($A$1:$A$16384, " + Criterion(r) + u", $B$1:$B$16384)"; });
    // Items are cells scanned: 1024 formulas × 16384 rows is 16,777,216 per iteration, so the
    // reported rate can be compared across the conditional functions.
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Sumif)->Unit(benchmark::kMillisecond);

void BM_Sumifs(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Sumifs($B$1:$B$16384, $A$1:$A$16384, " + Criterion(r) + u")"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Sumifs)->Unit(benchmark::kMillisecond);

// With no sum range, only column A is read per row.
void BM_Countifs(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Countifs($A$1:$A$16384, " + Criterion(r) + u")"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Countifs)->Unit(benchmark::kMillisecond);

// The same criterion over A and values from B as Sumif, so the two timings differ only in what is
// done with a matching row.
void BM_Averageif(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Averageif($A$1:$A$16384, " + Criterion(r) + u", $B$1:$B$16384)"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Averageif)->Unit(benchmark::kMillisecond);

void BM_Averageifs(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Averageifs($B$1:$B$16384, $A$1:$A$16384, " + Criterion(r) + u")"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Averageifs)->Unit(benchmark::kMillisecond);

// Maxifs and Minifs take the same argument order as Sumifs.
void BM_Maxifs(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Maxifs($B$1:$B$16384, $A$1:$A$16384, " + Criterion(r) + u")"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Maxifs)->Unit(benchmark::kMillisecond);

void BM_Minifs(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Minifs($B$1:$B$16384, $A$1:$A$16384, " + Criterion(r) + u")"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Minifs)->Unit(benchmark::kMillisecond);

// Texts with a wildcard, regardless of case.
void BM_CountifsWildcard(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas, [](int r) {
        // Odd rows get "*an*" and even rows "G?APE", both over column C. Read as wildcards with
        // case ignored, they match only banana or grape: 1639 and 1638 of the 16384 rows.
        return std::u16string(u"=Countifs($C$1:$C$16384, \"") + (r % 2 ? u"*an*" : u"G?APE") + u"\")";
    });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_CountifsWildcard)->Unit(benchmark::kMillisecond);

// Sumifs over N rows with M criteria: the cost per row and criterion stays.
void BM_SumifsRowsByCriteria(benchmark::State& state) {
    // range(0) is the data's row count and range(1) the number of criteria pairs.
    const int rows = int(state.range(0)), criteria = int(state.range(1));
    // The ranges end at the last filled row. For example, 4096 gives $B$1:$B$4096.
    const std::u16string last = Number(rows);
    Recalculation(state, rows, 256, [&](int r) {
        std::u16string f = u"=Sumifs($B$1:$B$" + last;
        // Every pair reuses column A with a threshold one higher. For example, r = 5 and two
        // criteria give ">5" and ">6".
        for (int k = 0; k < criteria; ++k) f += u", $A$1:$A$" + last + u", " + Criterion(r + k);
        return f + u")";
    });
    // 256 formulas × rows × criteria. For example, 16384 rows and 4 criteria give 16,777,216 per
    // iteration.
    state.SetItemsProcessed(state.iterations() * 256 * int64_t(rows) * criteria);
}
// Six runs, one for each of {4096, 16384} rows × {1, 2, 4} criteria.
BENCHMARK(BM_SumifsRowsByCriteria)->ArgsProduct({{4096, 16384}, {1, 2, 4}})->Unit(benchmark::kMillisecond);

void BM_SumProduct(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int) { return std::u16string(u"=SumProduct($A$1:$A$16384, $B$1:$B$16384)"); });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_SumProduct)->Unit(benchmark::kMillisecond);

void BM_Subtotal(benchmark::State& state) {
    Recalculation(state, kRows, kConditionalFormulas,
                  [](int r) { return u"=Subtotal(" + Number(r % 2 ? 9 : 109) + u", $B$1:$B$16384)"; });
    state.SetItemsProcessed(state.iterations() * int64_t(kConditionalFormulas) * kRows);
}
BENCHMARK(BM_Subtotal)->Unit(benchmark::kMillisecond);

// ---- One formula a row --------------------------------------------------------------

// The formula of each function, at row r (1-based row number n).
const struct {
    const char* name;
    // Takes the 1-based row number as text, not the 0-based index.
    std::u16string (*make)(const std::u16string& n);
} kPerRow[] = {
    {"IfError", [](const std::u16string& n) { return u"=IfError(B" + n + u" / A" + n + u", 0)"; }},
    {"IfNA", [](const std::u16string& n) { return u"=IfNA(B" + n + u", 0)"; }},
    {"Ifs", [](const std::u16string& n) { return u"=Ifs(A" + n + u" > 50, 1, A" + n + u" > 20, 2, TRUE, 3)"; }},
    {"Switch", [](const std::u16string& n) { return u"=Switch(E" + n + u", 1, \"a\", 2, \"b\", \"c\")"; }},
    {"Xor", [](const std::u16string& n) { return u"=Xor(A" + n + u" > 50, E" + n + u" > 5)"; }},
    {"Error.Type", [](const std::u16string& n) { return u"=IfError(Error.Type(B" + n + u" / A" + n + u"), 0)"; }},
    {"Type", [](const std::u16string& n) { return u"=Type(C" + n + u")"; }},
    {"SumSq", [](const std::u16string& n) { return u"=SumSq(A" + n + u", B" + n + u", E" + n + u")"; }},
    {"Text", [](const std::u16string& n) { return u"=Text(B" + n + u", \"#,##0.00\")"; }},
    {"TextDate", [](const std::u16string& n) { return u"=Text(D" + n + u", \"yyyy-mm-dd\")"; }},
    {"Concatenate", [](const std::u16string& n) { return u"=Concatenate(C" + n + u", \"-\", A" + n + u")"; }},
    {"Concat", [](const std::u16string& n) { return u"=Concat(A" + n + u":C" + n + u")"; }},
    {"TextJoin", [](const std::u16string& n) { return u"=TextJoin(\", \", TRUE, A" + n + u":E" + n + u")"; }},
    {"Trim", [](const std::u16string& n) { return u"=Trim(\"  \" & C" + n + u" & \"   x  \")"; }},
    {"NumberValue", [](const std::u16string& n) { return u"=NumberValue(\"1,234.\" & A" + n + u")"; }},
    {"EDate", [](const std::u16string& n) { return u"=EDate(D" + n + u", E" + n + u")"; }},
    {"EoMonth", [](const std::u16string& n) { return u"=EoMonth(D" + n + u", E" + n + u")"; }},
    {"Workday", [](const std::u16string& n) { return u"=Workday(D" + n + u", A" + n + u")"; }},
    {"NetworkDays", [](const std::u16string& n) { return u"=NetworkDays(D" + n + u", D" + n + u" + A" + n + u")"; }},
    {"DateDif", [](const std::u16string& n) { return u"=DateDif(41000, D" + n + u", \"MD\")"; }},
    {"WeekNum", [](const std::u16string& n) { return u"=WeekNum(D" + n + u", 2)"; }},
    {"IsoWeekNum", [](const std::u16string& n) { return u"=IsoWeekNum(D" + n + u")"; }},
    {"YearFrac", [](const std::u16string& n) { return u"=YearFrac(41000, D" + n + u", 1)"; }},
    {"MRound", [](const std::u16string& n) { return u"=MRound(B" + n + u", 7)"; }},
    {"Indirect", [](const std::u16string& n) { return u"=Indirect(\"B\" & " + n + u")"; }},
    {"Offset", [](const std::u16string& n) { return u"=Sum(Offset(B" + n + u", 0, 0, 1, 3))"; }},
    {"Address", [](const std::u16string& n) { return u"=Address(A" + n + u" + 1, E" + n + u" + 1)"; }},
};

void BM_OneFormulaARow(benchmark::State& state) {
    // range(0) selects the table entry; its name labels the run.
    const auto& f = kPerRow[state.range(0)];
    state.SetLabel(f.name);
    // One formula per data row. r + 1 turns the 0-based index into a cell row, so the formula in
    // G1 reads A1, B1 and so on.
    Recalculation(state, kRows, kRows, [&](int r) { return f.make(Number(r + 1)); });
    // One item per formula: 16384 per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(kRows));
}
// One run for each of the 27 entries; an entry added to kPerRow gets its own run without further
// change.
BENCHMARK(BM_OneFormulaARow)->DenseRange(0, int(std::size(kPerRow)) - 1)->Unit(benchmark::kMillisecond);

// ---- Ranges as input, at two sizes -------------------------------------------------

// 64 formulas each over `rows` rows of column B: the cost per cell read
// stays from 4,096 rows to 16,384.
const struct {
    const char* name;
    // last is the row count as text, and r is the formula's 0-based index 0..63.
    std::u16string (*make)(const std::u16string& last, int r);
} kOverRanges[] = {
    {"Median", [](const std::u16string& last, int) { return u"=Median($B$1:$B$" + last + u")"; }},
    {"Mode", [](const std::u16string& last, int) { return u"=Mode($E$1:$E$" + last + u")"; }},
    {"Large",
     [](const std::u16string& last, int r) { return u"=Large($B$1:$B$" + last + u", " + Number(r + 1) + u")"; }},
    {"Small",
     [](const std::u16string& last, int r) { return u"=Small($B$1:$B$" + last + u", " + Number(r + 1) + u")"; }},
    {"Rank", [](const std::u16string& last, int r) { return u"=Rank(" + Number(r * 7) + u", $B$1:$B$" + last + u")"; }},
    {"Percentile",
     [](const std::u16string& last, int r) { return u"=Percentile($B$1:$B$" + last + u", " + Number(r) + u" / 64)"; }},
    {"Quartile",
     [](const std::u16string& last, int r) { return u"=Quartile($B$1:$B$" + last + u", " + Number(r % 5) + u")"; }},
    {"Slope", [](const std::u16string& last, int) { return u"=Slope($B$1:$B$" + last + u", $A$1:$A$" + last + u")"; }},
    {"XLookup",
     [](const std::u16string& last, int r) {
         // Lookup values cycle through 0..999, and each one appears in column B. For example, r =
         // 10 looks up 130, first found at row index 590 (7 × 590 = 4130), which is cell B591.
         return u"=XLookup(" + Number(r * 13 % 1000) + u", $B$1:$B$" + last + u", $C$1:$C$" + last + u", 0)";
     }},
    {"Match", [](const std::u16string& last,
                 int r) { return u"=Match(" + Number(r * 13 % 1000) + u", $B$1:$B$" + last + u", 0)"; }},
    {"Index",
     [](const std::u16string& last, int r) {
         // The same lookup as XLookup, split into Match and then Index.
         return u"=Index($C$1:$C$" + last + u", Match(" + Number(r * 13 % 1000) + u", $B$1:$B$" + last + u", 0))";
     }},
    {"SumIndirect", [](const std::u16string& last, int) { return u"=Sum(Indirect(\"B1:B" + last + u"\"))"; }},
    {"SumOffset", [](const std::u16string& last, int) { return u"=Sum(Offset($B$1, 0, 0, " + last + u", 1))"; }},
    {"TextJoin", [](const std::u16string& last, int) { return u"=Len(TextJoin(\"\", TRUE, $E$1:$E$" + last + u"))"; }},
};

void BM_OverARange(benchmark::State& state) {
    const auto& f = kOverRanges[state.range(0)];
    // range(1) sets both the filled rows and the end of every range.
    const int rows = int(state.range(1));
    state.SetLabel(f.name);
    const std::u16string last = Number(rows);
    Recalculation(state, rows, 64, [&](int r) { return f.make(last, r); });
    // 64 × rows cells read: 262,144 at 4096 rows and 1,048,576 at 16384. An equal rate at both
    // sizes means the cost grows linearly.
    state.SetItemsProcessed(state.iterations() * 64 * int64_t(rows));
}
// 14 table entries × 2 sizes gives 28 runs.
BENCHMARK(BM_OverARange)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kOverRanges)) - 1, 1), {4096, 16384}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main for the benchmark library; it runs every registered benchmark above.
BENCHMARK_MAIN();
