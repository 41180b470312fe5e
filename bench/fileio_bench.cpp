// File interchange benchmarks: saving and loading a native workbook of 16384
// rows × 11 columns (163,840 formulas), with and without a password, the
// password's key derivation alone, and a comma-separated import of the same
// size as a whole sheet-eval process beside Gnumeric's ssconvert and a floor
// program (csv_floor.cpp) on the same file. Run from a release build:
// build/release/bench/fileio_bench.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/whole_process.h"
#include "engine/model/bytecode.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/edit/context.h"
#include "engine/model/fileutil.h"
#include "engine/model/password.h"
#include "engine/model/heap.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "engine/model/sheet.h"
#include "engine/model/host.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/workbook.h"
#include "fileio/streams/password.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"

namespace {

namespace fs = std::filesystem;

class PasswordHost : public EngineHost {
public:
    bool PromptPassword(std::u16string& password) override {
        password = u"bench password";
        return true;
    }
};
PasswordHost g_host;

// A device folder of the benchmark's own for the files it writes.
const fs::path& DeviceDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("fileio_bench_" + std::to_string(getpid()));
        fs::create_directories(d);
        device::SetRoot(d);
        return d;
    }();
    return dir;
}

// 16384 rows of 11 numbers, in the device folder.
const fs::path& CsvFile() {
    static const fs::path file = [] {
        fs::path f = DeviceDir() / "data.csv";
        std::ofstream out(f, std::ios::binary);
        for (int r = 1; r <= kRowCount; ++r) {
            for (int c = 0; c < 11; ++c) out << (c ? "," : "") << r * 11 + c << "." << (r + c) % 100;
            out << "\r\n";
        }
        return f;
    }();
    return file;
}

// The import as a whole process: sheet-eval opens the file and prints every
// cell (whole_process.h). Registered first.
std::vector<std::string> SheetEvalImport() {
    CsvFile();
    // clang-format off
    return {bench::SuiteProgram("sheet-eval").string(), "--device", DeviceDir().string(), "--open", "data.csv",
            "/dev/null"};
    // clang-format on
}
void BM_ImportCsvSheetEval(benchmark::State& state) { bench::TimeWholeProcess(state, SheetEvalImport()); }
BENCHMARK(BM_ImportCsvSheetEval)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The floor on the same file (csv_floor.cpp): mapped, each number read and
// printed, nothing else; paired with sheet-eval, whose goal is within 1.25
// times the floor (a ratio of at least 0.8).
void BM_ImportCsvFloor(benchmark::State& state) {
    const std::vector<std::string> sheetEval = SheetEvalImport();
    bench::TimePaired(state, sheetEval, {bench::SuiteProgram("csv-floor").string(), CsvFile().string()});
}
BENCHMARK(BM_ImportCsvFloor)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

// The peer on the same file: Gnumeric's converter reading it and writing it
// out again, paired with sheet-eval.
void BM_ImportCsvSsconvert(benchmark::State& state) {
    const std::vector<std::string> sheetEval = SheetEvalImport();
    bench::TimeSsconvert(state, CsvFile(), false, sheetEval);
}
BENCHMARK(BM_ImportCsvSsconvert)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// A: the row number; B..K: "=<cell on the left>*2+1", one shared program as
// a fill makes it; recalculated.
void BuildBook(bool password) {
    DeviceDir();
    CloseWorkbookState();
    SetEngineHost(&g_host);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    Worksheet& sheet = *doc->sheets[0];
    CommandStream s;
    CommandStreamInit(s);
    PackedCell left{0, uint16_t(kColumnRelative | kRowRelative | 0xFF)};
    WriteOpU32(s, kOpCell, PackedCellBits(left));
    WriteOpF64(s, kOpNumber, 2);
    WriteOp(s, kOpMultiply);
    WriteOpF64(s, kOpNumber, 1);
    WriteOp(s, kOpAdd);
    uint8_t* blob = FinishCommandStream(s);
    int32_t program = PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1);
    HeapFreeBlock(blob);
    for (int r = 0; r < kRowCount; ++r) {
        CellRecord cell;
        cell.style = 0;
        cell.value.SetNumber(r + 1);
        SheetStoreCell(sheet, 0, r, cell);
        for (int c = 1; c <= 10; ++c) {
            auto* rec = EngineNew<FormulaRec>();
            rec->program = uint32_t(PoolAddRef(CurrentSession().formulaPool, program));
            rec->origin = CellPos{int16_t(r), int16_t(c), 0};
            CellRecord f;
            f.style = 0;
            f.value.SetFormula(rec);
            SheetStoreCell(sheet, c, r, f);
        }
    }
    PoolRelease(CurrentSession().formulaPool, program);
    RecalcAll(CurrentSession());
    if (password) {
        std::u16string(u"bench password").copy(doc->password, 14);
        doc->passwordCheck = PasswordChecksum(doc->password);
    }
}

void Save(benchmark::State& state, bool password) {
    BuildBook(password);
    for (auto _ : state) {
        ClearAppError();
        WorkbookSave(*CurrentSession().document, u"\\book.lu", kFileNative);
        if (AppErrorPending()) state.SkipWithError("save failed");
    }
    state.counters["file_MB"] = double(fs::file_size(DeviceDir() / "book.lu")) / (1024.0 * 1024.0);
}

// Reading the file into a workbook, the engine holding no other: what an
// open costs beyond closing the workbook it replaces (BM_OpenReplacing).
void Load(benchmark::State& state, bool password) {
    BuildBook(password);
    WorkbookSave(*CurrentSession().document, u"\\book.lu", kFileNative);
    for (auto _ : state) {
        state.PauseTiming();
        CloseWorkbookState();
        ClearAppError();
        state.ResumeTiming();
        if (!WorkbookOpen(u"\\book.lu")) state.SkipWithError("load failed");
    }
    state.counters["cells"] = double(CurrentSession().document->sheets[0]->rows.size) * 11;
}

// Opening the file over an open workbook just like it: the old one is
// closed as part of the open.
void BM_OpenReplacing(benchmark::State& state) {
    BuildBook(false);
    WorkbookSave(*CurrentSession().document, u"\\book.lu", kFileNative);
    for (auto _ : state) {
        ClearAppError();
        if (!WorkbookOpen(u"\\book.lu")) state.SkipWithError("load failed");
    }
}

void BM_SaveNative(benchmark::State& state) { Save(state, false); }
void BM_LoadNative(benchmark::State& state) { Load(state, false); }
void BM_SaveNativePassword(benchmark::State& state) { Save(state, true); }
void BM_LoadNativePassword(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_SaveNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNativePassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNativePassword)->Unit(benchmark::kMillisecond);

// The same with the key derivation at its cheapest: what enciphering and the
// MAC add on their own.
void BM_SaveNativeCipherOnly(benchmark::State& state) {
    SetPasswordKeyCost(1, 8);
    Save(state, true);
    SetPasswordKeyCost(0, 0);
}
void BM_LoadNativeCipherOnly(benchmark::State& state) {
    SetPasswordKeyCost(1, 8);
    Load(state, true);
    SetPasswordKeyCost(0, 0);
}
BENCHMARK(BM_SaveNativeCipherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNativeCipherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReplacing)->Unit(benchmark::kMillisecond);

// 31 defined names, each the next one twice, the last NOW(), used by one
// cell: opened and recalculated. A name is computed once per formula run, so
// this costs 31 name evaluations, not 2^31 (goal: under 10 ms).
void BM_OpenAndRecalcNameFanOut(benchmark::State& state) {
    DeviceDir();
    CloseWorkbookState();
    SetEngineHost(&g_host);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 1);
    for (int i = 31; i >= 1; --i) {
        const std::u16string name = u"k_" + Utf8ToUtf16(std::to_string(i));
        const std::u16string next = u"k_" + Utf8ToUtf16(std::to_string(i + 1));
        DefineName(*doc->names, name.c_str(),
                   (i == 31 ? std::u16string(u"=NOW()") : u"=" + next + u"+" + next).c_str());
    }
    CellRecord cell;
    ParseCellInput(cell.value, u"=k_1", CellPos{0, 0, 0}, nullptr, false);
    SheetStoreCell(*doc->sheets[0], 0, 0, cell);
    ClearAppError();
    WorkbookSave(*doc, u"\\fanout.lu", kFileNative);
    if (AppErrorPending()) state.SkipWithError("save failed");
    for (auto _ : state) {
        ClearAppError();
        if (!WorkbookOpen(u"\\fanout.lu")) state.SkipWithError("open failed");
        RecalcAll(CurrentSession());
    }
}
BENCHMARK(BM_OpenAndRecalcNameFanOut)->Unit(benchmark::kMillisecond);

// The key derivation a password save and load each spend once.
void BM_PasswordKey(benchmark::State& state) {
    for (auto _ : state) {
        PasswordRecord record;
        PasswordKey key;
        benchmark::DoNotOptimize(MakePasswordKey(u"bench password", record, key));
    }
}
BENCHMARK(BM_PasswordKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(DeviceDir(), ec);
    return 0;
}
