// Worksheet function benchmarks: lookups, conditional sums, text formulas, a
// very long formula, and ordering sums over ranges of formulas. Formulas are
// typed as a user types them and compiled by the engine's compiler. Run from
// a release build: build/release/bench/functions_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/compiler.h"
#include "engine/edit/context.h"
#include "engine/formula/evaluator.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "bench/typed_sheet.h"

namespace {

using bench::Enter;
using bench::FreshSheet;
using bench::Number;

// 1,000 exact VLookups into a 16384-row table (keys 1..16384 in A, a value
// in B), looking up keys spread over the whole table: one recalculation.
void BM_VLookupExact(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        for (int r = 0; r < kRowCount; ++r) {
            Enter(*sheet, 0, r, Number(r + 1));
            Enter(*sheet, 1, r, Number((r * 7) % 1000));
        }
        for (int i = 0; i < 1000; ++i)
            Enter(*sheet, 3, i, u"=VLookup(" + Number(i * 16 + 9) + u", $A$1:$B$16384, 2, FALSE)");
        state.ResumeTiming();
        RecalcAll(CurrentSession());
    }
    CloseWorkbookState();
}
BENCHMARK(BM_VLookupExact)->Unit(benchmark::kMillisecond);

// 16384 Sumif and Countif formulas (half each) over a 16384-row column of
// numbers: one recalculation.
void BM_SumifCountif(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        for (int r = 0; r < kRowCount; ++r) Enter(*sheet, 0, r, Number(r % 100));
        for (int r = 0; r < kRowCount; ++r) {
            const std::u16string criterion = u"\">" + Number(r % 100) + u"\"";
            Enter(*sheet, 1, r, (r % 2 ? u"=Sumif($A$1:$A$16384, " : u"=Countif($A$1:$A$16384, ") + criterion + u")");
        }
        state.ResumeTiming();
        RecalcAll(CurrentSession());
    }
    CloseWorkbookState();
}
BENCHMARK(BM_SumifCountif)->Unit(benchmark::kMillisecond);

// 16384 text formulas, Mid, Substitute and Upper in turn, each on its own
// text of 100 units: one recalculation.
void BM_TextFormulas(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        std::u16string text;
        for (int i = 0; i < 100; ++i) text += char16_t(u'a' + (i * 7) % 26);
        for (int r = 0; r < kRowCount; ++r) {
            text[size_t(r % 100)] = char16_t(u'a' + r % 26);
            Enter(*sheet, 0, r, u"'" + text);
            const std::u16string at = u"A" + Number(r + 1);
            switch (r % 3) {
                case 0: Enter(*sheet, 1, r, u"=Mid(" + at + u", 20, 50)"); break;
                case 1: Enter(*sheet, 1, r, u"=Substitute(" + at + u", \"e\", \"EE\", 2)"); break;
                default: Enter(*sheet, 1, r, u"=Upper(" + at + u")"); break;
            }
        }
        state.ResumeTiming();
        RecalcAll(CurrentSession());
    }
    CloseWorkbookState();
}
BENCHMARK(BM_TextFormulas)->Unit(benchmark::kMillisecond);

// One formula of 200,000 terms, "=A1+2+A1+2...": compiled into a program and
// evaluated.
void BM_LongFormula(benchmark::State& state) {
    Worksheet* sheet = FreshSheet();
    Enter(*sheet, 0, 0, u"1");
    std::u16string text = u"=A1";
    for (int i = 1; i < 200000; ++i) text += i % 2 ? u"+2" : u"+A1";
    double result = 0;
    for (auto _ : state) {
        CommandStream stream;
        CompileText(text.c_str(), stream, CellPos{0, 1, 0}, false);
        uint8_t* blob = FinishCommandStream(stream);
        const int32_t id = PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1);
        FreeCodeBlob(blob);
        FormulaRec rec;
        rec.origin = CellPos{0, 1, 0};
        rec.program = uint32_t(id);
        EvaluateFormula(&rec);
        result = rec.result.Number();
        PoolRelease(CurrentSession().formulaPool, id);
    }
    state.counters["result"] = result;
    CloseWorkbookState();
}
BENCHMARK(BM_LongFormula)->Unit(benchmark::kMillisecond);

// 3,000 Sums over A1:B16384 (32,768 cells): ordering and one recalculation,
// with the cells holding formulas and with them holding numbers.
void SumsOver(benchmark::State& state, bool formulas) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        for (int r = 0; r < kRowCount; ++r)
            for (int c = 0; c < 2; ++c) Enter(*sheet, c, r, formulas ? u"=1+1" : u"2");
        for (int r = 0; r < 3000; ++r) Enter(*sheet, 2, r, u"=Sum($A$1:$B$16384)");
        state.ResumeTiming();
        RecalcAll(CurrentSession());
    }
    CloseWorkbookState();
}
void BM_SumsOverFormulaCells(benchmark::State& state) { SumsOver(state, true); }
void BM_SumsOverConstants(benchmark::State& state) { SumsOver(state, false); }
BENCHMARK(BM_SumsOverFormulaCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumsOverConstants)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
