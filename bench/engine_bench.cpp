// Engine benchmarks: storing and clearing cells, and the memory a full sheet
// takes. Run from a release build: build/release/bench/engine_bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "engine/context.h"
#include "engine/pool.h"
#include "engine/rangeiter.h"
#include "engine/recalc.h"
#include "engine/reference.h"
#include "engine/sheet.h"
#include "engine/workbook.h"

namespace {

long ResidentKilobytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

Worksheet* FreshSheet() {
    ResetEngine();
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    return doc->sheets[0];
}

int32_t DummyProgram() { return PoolAdd(FormulaPool(), "\x01\x00\x00\x00\x00", 5, 1); }

void StoreFormula(Worksheet& sheet, int column, int row, int32_t program) {
    auto* rec = EngineNew<FormulaRec>();
    rec->program = uint32_t(PoolAddRef(FormulaPool(), program));
    rec->origin = CellPos{int16_t(row), int16_t(column), 0};
    CellRecord cell;
    cell.value.SetFormula(rec);
    SheetStoreCell(sheet, column, row, cell);
}

// Clearing 160,000 formula cells unlinks each from the recalculation chain.
void BM_ClearFormulaCells(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        int32_t program = DummyProgram();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 10; ++c) StoreFormula(*sheet, c, r, program);
        state.ResumeTiming();
        // Front to back: the worst order for a chain searched from its head.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 10; ++c) SheetStoreCell(*sheet, c, r, CellRecord{});
        benchmark::DoNotOptimize(TheRecalcChain().anchor.next);
    }
    state.SetItemsProcessed(state.iterations() * rows * 10);
    ResetEngine();
}
BENCHMARK(BM_ClearFormulaCells)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

// A full 16384 x 256 sheet of numbers; reports the memory it takes.
void BM_FullSheetOfNumbers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        long before = ResidentKilobytes();
        state.ResumeTiming();
        for (int r = 0; r < kRowCount; ++r)
            for (int c = 0; c < kColumnCount; ++c) {
                CellRecord cell;
                cell.value.SetNumber(r * 256.0 + c);
                SheetStoreCell(*sheet, c, r, cell);
            }
        state.PauseTiming();
        state.counters["RSS_MB"] = double(ResidentKilobytes() - before) / 1024.0;
        double bytes = double(sheet->rows.capacity) * sizeof(RowRecord*);
        for (int r = 0; r < sheet->rows.size; ++r)
            bytes += sizeof(RowRecord) + double(sheet->rows[r]->cells.capacity) * sizeof(CellRecord);
        state.counters["model_MB"] = bytes / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    ResetEngine();
}
BENCHMARK(BM_FullSheetOfNumbers)->Iterations(1)->Unit(benchmark::kMillisecond);

// Walking every value of the full sheet.
void BM_WalkFullSheet(benchmark::State& state) {
    Worksheet* sheet = FreshSheet();
    for (int r = 0; r < kRowCount; ++r)
        for (int c = 0; c < kColumnCount; ++c) {
            CellRecord cell;
            cell.value.SetNumber(1);
            SheetStoreCell(*sheet, c, r, cell);
        }
    CellRange whole;
    SetWholeSheetRange(whole);
    for (auto _ : state) {
        RangeIter it;
        RangeIterInit(it, sheet, whole, false);
        CellValue v;
        double sum = 0;
        while (RangeIterNextValue(it, v)) sum += v.Number();
        benchmark::DoNotOptimize(sum);
    }
    ResetEngine();
}
BENCHMARK(BM_WalkFullSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
