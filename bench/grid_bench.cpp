// The whole grid: 16,384 rows by 256 columns of formulas (4,194,304), each row
// "A<n>: =<n>" then "=<cell on the left>*2+1" across, the handheld's largest
// sheet. As whole sheet-eval processes (whole_process.h): the entries read,
// recalculated and printed (goal: under 0.7 s and 200 MB on one processor);
// the workbook saved as .lu and as .xlsx after that, and each file opened,
// recalculated and printed again (goal: the saving and the opening in under
// 2 s each). In process, the workbook saved and opened alone in each format.
// No peer runs the case: Gnumeric takes minutes on a grid of numbers alone.
// Each case reports its median time, its largest peak, its page faults and
// the machine's load; for figures on one or two processors run the
// benchmark under taskset, which the processes it starts inherit.
// Run from a release build: build/release/bench/grid_bench.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/whole_process.h"
#include "engine/edit/context.h"
#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/host.h"
#include "engine/model/session.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/workbook_file.h"
#include "platform/kernel/device.h"

namespace {

namespace fs = std::filesystem;

// A column's letters, as the entries name it.
std::string ColumnName(int column) {
    std::string name;
    if (column >= 26) name += char('A' + column / 26 - 1);
    name += char('A' + column % 26);
    return name;
}

// The entries file and the two saved workbooks, made once in a folder of the
// build's bench folder (the workbooks by a sheet-eval run of its own); the
// runs' device is a folder of its own beside it, which holds nothing else.
const fs::path& Files() {
    static const fs::path dir = [] {
        const fs::path d = bench::BenchOutputDir() / "grid";
        fs::create_directories(d);
        const fs::path entries = d / "grid.txt";
        if (!fs::exists(entries)) {
            std::ofstream out(entries, std::ios::binary);
            for (int row = 1; row <= 16384; ++row) {
                out << "A" << row << ": =" << row << "\n";
                for (int column = 1; column < 256; ++column)
                    out << ColumnName(column) << row << ": =" << ColumnName(column - 1) << row << "*2+1\n";
            }
        }
        for (const char* saved : {"grid.lu", "grid.xlsx"})
            if (!fs::exists(d / saved))
                bench::RunWholeProcess({bench::SuiteProgram("sheet-eval").string(), "--device",
                                        (bench::BenchOutputDir() / "grid_device").string(), "--save",
                                        (d / saved).string(), entries.string()});
        return d;
    }();
    return dir;
}

std::vector<std::string> SheetEval(std::vector<std::string> args) {
    Files();
    const fs::path device = bench::BenchOutputDir() / "grid_device";
    fs::create_directories(device);
    args.insert(args.begin(), {bench::SuiteProgram("sheet-eval").string(), "--device", device.string()});
    return args;
}

void Report(benchmark::State& state) { state.counters["load"] = bench::LoadAverage(); }

// The entries read, recalculated and printed.
void BM_GridEntries(benchmark::State& state) {
    bench::TimeWholeProcess(state, SheetEval({(Files() / "grid.txt").string()}));
    Report(state);
}
BENCHMARK(BM_GridEntries)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same, then saved: the time beyond BM_GridEntries is the saving's.
void BM_GridEntriesSavedAs(benchmark::State& state, const char* extension) {
    const std::string out = (Files() / (std::string("saved.") + extension)).string();
    bench::TimeWholeProcess(state, SheetEval({"--save", out, (Files() / "grid.txt").string()}));
    Report(state);
}
BENCHMARK_CAPTURE(BM_GridEntriesSavedAs, lu, "lu")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridEntriesSavedAs, xlsx, "xlsx")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A saved workbook opened, recalculated and printed.
void BM_GridOpened(benchmark::State& state, const char* file) {
    bench::TimeWholeProcess(state, SheetEval({"--open", (Files() / file).string()}));
    Report(state);
}
BENCHMARK_CAPTURE(BM_GridOpened, lu, "grid.lu")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridOpened, xlsx, "grid.xlsx")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// In process, the files' folder as the device: the workbook, opened from
// its .lu once, saved alone; and each file opened alone, the workbook it
// replaces closed first.
void Open(const char* file) {
    static EngineHost host;
    SetEngineHost(&host);
    device::SetRoot(Files());
    CloseWorkbookState();
    ClearAppError();
    WorkbookOpen((u"\\" + std::u16string(file, file + std::char_traits<char>::length(file))).c_str());
}

void BM_GridSave(benchmark::State& state, int kind, const char16_t* file) {
    Open("grid.lu");
    if (AppErrorPending()) state.SkipWithError("grid.lu did not open");
    for (auto _ : state) {
        ClearAppError();
        WorkbookSave(*StartSession().document, file, kind);  // the process never switches sessions
        if (AppErrorPending()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    CloseWorkbookState();
}
BENCHMARK_CAPTURE(BM_GridSave, lu, kFileNative, u"\\saved_in_process.lu")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridSave, xlsx, kFileXlsx, u"\\saved_in_process.xlsx")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_GridOpen(benchmark::State& state, const char* file) {
    for (auto _ : state) {
        state.PauseTiming();
        CloseWorkbookState();
        state.ResumeTiming();
        Open(file);
        if (AppErrorPending()) {
            state.SkipWithError("the workbook did not open");
            break;
        }
    }
    CloseWorkbookState();
}
BENCHMARK_CAPTURE(BM_GridOpen, lu, "grid.lu")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridOpen, xlsx, "grid.xlsx")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
