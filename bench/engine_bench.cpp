// Engine benchmarks: storing and clearing cells, the memory a full sheet
// takes, recalculation, ordering the chain and sorting. Run from a release
// build: build/release/bench/engine_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/whole_process.h"
#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/text/compare.h"
#include "engine/edit/context.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/model/session.h"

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
    CloseWorkbookState();
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    return doc->sheets[0];
}

void StoreFormula(Worksheet& sheet, int column, int row, int32_t program) {
    auto* rec = EngineNew<FormulaRec>();
    rec->program = uint32_t(PoolAddRef(CurrentSession().formulaPool, program));
    rec->origin = CellPos{int16_t(row), int16_t(column), 0};
    CellRecord cell;
    cell.value.SetFormula(rec);
    SheetStoreCell(sheet, column, row, cell);
}

// A finished program as a FormulaPool item with one reference.
int32_t PoolProgram(CommandStream& s) {
    uint8_t* blob = FinishCommandStream(s);
    int32_t id = PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1);
    HeapFreeBlock(blob);
    ResetCommandStream(s);
    return id;
}

void WriteCell(CommandStream& s, PackedCell c) { WriteOpU32(s, kOpCell, PackedCellBits(c)); }

PackedCell Relative(int dc, int dr) {
    return PackedCell{uint16_t(dr & 0x3FFF), uint16_t(kColumnRelative | kRowRelative | (dc & 0xFF))};
}

// "=<cell on the left>*2+1"
int32_t LeftTimesTwoPlusOne() {
    CommandStream s;
    CommandStreamInit(s);
    WriteCell(s, Relative(-1, 0));
    WriteOpF64(s, kOpNumber, 2);
    WriteOp(s, kOpMultiply);
    WriteOpF64(s, kOpNumber, 1);
    WriteOp(s, kOpAdd);
    return PoolProgram(s);
}

// Column A holds the row numbers; B..K hold "=<left>*2+1", one shared
// program, stored row by row as filling down does.
Worksheet* FilledSheet() {
    Worksheet* sheet = FreshSheet();
    int32_t program = LeftTimesTwoPlusOne();
    for (int r = 0; r < kRowCount; ++r) {
        CellRecord cell;
        cell.value.SetNumber(r + 1);
        SheetStoreCell(*sheet, 0, r, cell);
        for (int c = 1; c <= 10; ++c) StoreFormula(*sheet, c, r, program);
    }
    PoolRelease(CurrentSession().formulaPool, program);
    return sheet;
}

// sheet-eval as a whole process on 16384 rows of entries: A the row number,
// B..K "=<cell on the left>*2+1" (163,840 formulas): read, compile,
// recalculate, print. Reports the wall time of each run, the peak memory and
// the page faults of the child (whole_process.h). Registered first.
const std::filesystem::path& EntriesFile() {
    static const std::filesystem::path file = [] {
        std::filesystem::path f = bench::BenchOutputDir() / "engine_bench_entries.txt";
        std::ofstream out(f, std::ios::binary);
        const char* cols = "ABCDEFGHIJK";
        for (int r = 1; r <= kRowCount; ++r) {
            out << "A" << r << ": " << r << "\n";
            for (int c = 1; c <= 10; ++c) out << cols[c] << r << ": =" << cols[c - 1] << r << "*2+1\n";
        }
        return f;
    }();
    return file;
}

void BM_SheetEvalEndToEnd(benchmark::State& state) {
    bench::TimeWholeProcess(state, {bench::SuiteProgram("sheet-eval").string(), EntriesFile().string()});
}
BENCHMARK(BM_SheetEvalEndToEnd)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The peer on the same cells, Gnumeric's converter: comma-separated values
// whose cells B..K are the formulas, read, recalculated and written out;
// paired with sheet-eval on the entries.
void BM_SheetEvalEndToEndSsconvert(benchmark::State& state) {
    const std::filesystem::path csv = bench::BenchOutputDir() / "engine_bench_formulas.csv";
    if (!std::filesystem::exists(csv)) {
        std::ofstream out(csv, std::ios::binary);
        const char* cols = "ABCDEFGHIJK";
        for (int r = 1; r <= kRowCount; ++r) {
            out << r;
            for (int c = 1; c <= 10; ++c) out << ",=" << cols[c - 1] << r << "*2+1";
            out << "\n";
        }
    }
    bench::TimeSsconvert(state, csv, true, {bench::SuiteProgram("sheet-eval").string(), EntriesFile().string()});
}
BENCHMARK(BM_SheetEvalEndToEndSsconvert)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Clearing 163,840 formula cells (B..K of the filled sheet, recalculated
// once) unlinks each from the recalculation chain.
void BM_ClearFormulaCells(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FilledSheet();
        RecalcAll(CurrentSession());
        state.ResumeTiming();
        for (int r = 0; r < kRowCount; ++r)
            for (int c = 1; c <= 10; ++c) SheetStoreCell(*sheet, c, r, CellRecord{});
        benchmark::DoNotOptimize(CurrentSession().chain.anchor.nextLink);
    }
    state.SetItemsProcessed(state.iterations() * kRowCount * 10);
    CloseWorkbookState();
}
BENCHMARK(BM_ClearFormulaCells)->Unit(benchmark::kMillisecond);

// 163,840 formulas "=<left>*2+1": the first recalculation orders the chain
// and evaluates, the second only evaluates.
void BM_RecalcFilledFirst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        FilledSheet();
        state.ResumeTiming();
        RecalcAll(CurrentSession());
    }
    state.SetItemsProcessed(state.iterations() * kRowCount * 10);
    CloseWorkbookState();
}
BENCHMARK(BM_RecalcFilledFirst)->Unit(benchmark::kMillisecond);

void BM_RecalcFilledSecond(benchmark::State& state) {
    Worksheet* sheet = FilledSheet();
    RecalcAll(CurrentSession());
    for (auto _ : state) RecalcAll(CurrentSession());
    state.counters["K16384"] = SheetCellResultPtr(*sheet, 10, kLastRow)->Number();
    state.SetItemsProcessed(state.iterations() * kRowCount * 10);
    CloseWorkbookState();
}
BENCHMARK(BM_RecalcFilledSecond)->Unit(benchmark::kMillisecond);

// A1 = A2+1, ..., A16383 = A16384+1 entered top-down: ordering alone.
void BM_OrderChainTopDown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        CommandStream s;
        CommandStreamInit(s);
        WriteCell(s, Relative(0, 1));
        WriteOpF64(s, kOpNumber, 1);
        WriteOp(s, kOpAdd);
        int32_t program = PoolProgram(s);
        for (int r = 0; r < kLastRow; ++r) StoreFormula(*sheet, 0, r, program);
        PoolRelease(CurrentSession().formulaPool, program);
        CellRecord last;
        last.value.SetNumber(1);
        SheetStoreCell(*sheet, 0, kLastRow, last);
        state.ResumeTiming();
        RecalcOrder(CurrentSession());
    }
    state.SetItemsProcessed(state.iterations() * kLastRow);
    CloseWorkbookState();
}
BENCHMARK(BM_OrderChainTopDown)->Unit(benchmark::kMillisecond);

// 16384 running totals B<n> = Sum($A$1:A<n>): one recalculation, ordering
// included. Both the ordering pass and the sums walk every referenced cell.
void BM_RunningTotals(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        CommandStream s;
        CommandStreamInit(s);
        uint8_t range[8];
        PackedCell first{0, 0};  // $A$1
        PackedCell last = Relative(-1, 0);
        le::WriteU16(range, first.row);
        le::WriteU16(range + 2, first.col);
        le::WriteU16(range + 4, last.row);
        le::WriteU16(range + 6, last.col);
        WriteRecord(s, kOpRange, range, 8);
        WriteCall(s, kFnSum, 1);
        int32_t program = PoolProgram(s);
        for (int r = 0; r < kRowCount; ++r) {
            CellRecord cell;
            cell.value.SetNumber(1);
            SheetStoreCell(*sheet, 0, r, cell);
            StoreFormula(*sheet, 1, r, program);
        }
        PoolRelease(CurrentSession().formulaPool, program);
        state.ResumeTiming();
        RecalcAll(CurrentSession());
        state.PauseTiming();
        state.counters["B16384"] = SheetCellResultPtr(*sheet, 1, kLastRow)->Number();
        state.ResumeTiming();
    }
    CloseWorkbookState();
}
BENCHMARK(BM_RunningTotals)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sorting 16384 rows x 10 columns of numbers by the first column.
void BM_SortRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Worksheet* sheet = FreshSheet();
        uint32_t x = 12345;
        for (int r = 0; r < kRowCount; ++r)
            for (int c = 0; c < 10; ++c) {
                x = x * 1103515245u + 12345u;
                CellRecord cell;
                cell.value.SetNumber(double(x >> 8));
                SheetStoreCell(*sheet, c, r, cell);
            }
        sheet->selection.range = CellRange{0, 0, int16_t(kLastRow), 9};
        InitSortOptions(CurrentSession().settings.sort);
        CurrentSession().settings.sort.keys[0] = 0;
        state.ResumeTiming();
        SortRange(*sheet);
    }
    CloseWorkbookState();
}
BENCHMARK(BM_SortRows)->Unit(benchmark::kMillisecond);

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
    CloseWorkbookState();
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
    CloseWorkbookState();
}
BENCHMARK(BM_WalkFullSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
