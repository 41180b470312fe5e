// Lumo: start-up as a whole process, grid repaint, paging through a sheet of
// formulas, typing one entry that many formulas depend on, and a full
// workbook resized, paged through and typed into on a desktop-sized screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/lumo_session.h"
#include "bench/start_bench.h"
#include "engine/edit/context.h"
#include "engine/formula/recalc.h"
#include "engine/model/workbook.h"
#include "platform/display/harness.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/program/startup.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/view_editing.h"

namespace {

namespace fs = std::filesystem;

using Session = bench::LumoSession;

// Start to the first painted screen and out again: the Lumo binary,
// headless, with an empty script. `fresh`: on an empty device folder each
// time (the registry is created first); otherwise on one a first run made.
void StartToFirstScreen(benchmark::State& state, bool fresh) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    bench::TimeStartToFirstScreen(state, "Lumo", root, !fresh, [&] {
        if (fresh) fs::remove_all(root);
    });
}
void BM_StartToFirstScreen(benchmark::State& state) { StartToFirstScreen(state, true); }
BENCHMARK(BM_StartToFirstScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
void BM_StartToFirstScreenOnAUsedDevice(benchmark::State& state) { StartToFirstScreen(state, false); }
BENCHMARK(BM_StartToFirstScreenOnAUsedDevice)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A full repaint at zoom 100 with a formatted number in every visible cell.
void BM_RepaintFormattedNumbers(benchmark::State& state) {
    Session s;
    const CellRange visible = VisibleRange(*s.app);
    CellStyle currency = StyleAt(s.app->doc->styles, 0);
    currency.w[1] = 4;  // currency with two decimals
    const int style = InternStyle(s.app->doc->styles, currency);
    for (int r = visible.row1; r <= visible.row2; ++r)
        for (int c = visible.col1; c <= std::min<int>(visible.col2, kLastColumn); ++c) {
            SheetSetCellStyle(s.Sheet(), c, r, style);
            s.Enter(c, r, u"1234.5");
        }
    for (auto _ : state) s.Repaint();
}
BENCHMARK(BM_RepaintFormattedNumbers)->Unit(benchmark::kMicrosecond);

// 16384 rows of ten formulas (B..K referring to the cell on their left):
// each iteration pages down once and paints.
void BM_PageDownThroughFormulas(benchmark::State& state) {
    Session s;
    s.FillFormulas();
    Worksheet& sheet = s.Sheet();
    s.Repaint();
    for (auto _ : state) {
        if (sheet.topRow + 40 >= kRowCount) {
            state.PauseTiming();
            sheet.topRow = 0;
            s.Repaint();
            state.ResumeTiming();
        }
        OnVScroll(*s.app, 3 /* page down */, 0, s.app->hwndVScroll);
        UpdateWindow(s.app->hwndMain);
    }
}
BENCHMARK(BM_PageDownThroughFormulas)->Unit(benchmark::kMicrosecond);

// A1 with 16384 formulas depending on it: typing a new value, recalculating
// and repainting.
void BM_TypeIntoAPrecedent(benchmark::State& state) {
    Session s;
    Worksheet& sheet = s.Sheet();
    s.Enter(1, 0, u"=A$1+1");
    const CellRecord* first = SheetGetCell(sheet, 1, 0);
    for (int r = 1; r < kRowCount; ++r) {
        CellRecord copy;
        CopyFormulaCell(*first, copy, sheet.index, 1, r, false);
        SheetStoreCell(sheet, 1, r, copy);
    }
    RecalcAll(CurrentSession());
    s.Repaint();
    int n = 0;
    for (auto _ : state) {
        s.Enter(0, 0, n++ % 2 ? u"1" : u"2");
        UpdateWindow(s.app->hwndMain);
    }
}
BENCHMARK(BM_TypeIntoAPrecedent)->Unit(benchmark::kMillisecond);

// Every cell of the sheet holding a number: 16384 rows of 256 columns, some
// 4.2 million cells.
void FillEveryCell(Session& s) {
    Worksheet& sheet = s.Sheet();
    for (int r = 0; r < kRowCount; ++r)
        for (int c = 0; c < kColumnCount; ++c) {
            CellRecord number;
            number.value.SetNumber(r * kColumnCount + c);
            SheetStoreCell(sheet, c, r, number);
        }
}

// The desktop window of a full workbook resized between 1920 x 1080 and
// 1280 x 800 (the goal: under 16 ms): the screen and the windows laid out
// again, and the grid painted whole at the new size.
void BM_ResizeRepaintsAFullWorkbook(benchmark::State& state) {
    Session s;
    FillEveryCell(s);
    bool large = false;
    for (auto _ : state) {
        large = !large;
        user::ChangeScreenSize(large ? 1920 : 1280, large ? 1080 : 800);
        UpdateWindow(s.app->hwndMain);
    }
    user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
}
BENCHMARK(BM_ResizeRepaintsAFullWorkbook)->Unit(benchmark::kMillisecond);

// A page scrolled down in that workbook on a 1920 x 1080 screen (the goal:
// under 16 ms).
void BM_PageDownInAFullWorkbookAt1920(benchmark::State& state) {
    Session s;
    FillEveryCell(s);
    user::ChangeScreenSize(1920, 1080);
    Worksheet& sheet = s.Sheet();
    s.Repaint();
    for (auto _ : state) {
        if (sheet.topRow + 80 >= kRowCount) {
            state.PauseTiming();
            sheet.topRow = 0;
            s.Repaint();
            state.ResumeTiming();
        }
        OnVScroll(*s.app, 3 /* page down */, 0, s.app->hwndVScroll);
        UpdateWindow(s.app->hwndMain);
    }
    user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
}
BENCHMARK(BM_PageDownInAFullWorkbookAt1920)->Unit(benchmark::kMillisecond);

// Keys typed into a cell of that workbook on a 1920 x 1080 screen (the goal:
// under 16 ms a key): each iteration is one key, from its arrival to its echo
// painted. A word's first key opens the cell's editor, the others add to it;
// the word is then given up (Escape, not timed) and typed again.
void BM_KeystrokeEchoInAFullWorkbookAt1920(benchmark::State& state) {
    Session s;
    FillEveryCell(s);
    user::ChangeScreenSize(1920, 1080);
    s.Repaint();
    s.harness.PumpUntilIdle();
    const std::u16string word = u"Rent2024";
    size_t typed = 0;
    for (auto _ : state) {
        s.harness.Type(word.substr(typed % word.size(), 1));  // pumped until the echo is painted
        if (++typed % word.size() == 0) {
            state.PauseTiming();
            // The word whole in the cell's editor, or the figure is not an echo's.
            const FormulaBar& bar = EditingOf(*s.app).formulaBar;
            if (!bar.editing || GetWindowTextLengthW(bar.edit) != int(word.size())) {
                state.SkipWithError("the typed word did not reach the cell's editor");
                break;
            }
            s.harness.Key("Escape");
            state.ResumeTiming();
        }
    }
    user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
}
BENCHMARK(BM_KeystrokeEchoInAFullWorkbookAt1920)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
