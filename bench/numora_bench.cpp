// Numora: start to the first painted keypad as a whole headless process, on
// a fresh device folder (goal: under 40 ms) and on one a first run made
// (under 30 ms); a key tap, pen down and up on "7", to the repainted keypad
// and entry (under 0.5 ms). Run from a release build:
// build/release/bench/numora_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/start_bench.h"
#include "calculator/data/data_files.h"
#include "calculator/engine/basic_interpreter.h"
#include "calculator/graph/graph_dlg.h"
#include "calculator/program/numora_app.h"
#include "calculator/res/ids.h"
#include "calculator/view/calc_view.h"
#include "calculator/view/modes/programming_mode.h"
#include "calculator/view/modes/unit_mode.h"
#include "calculator/view/parts/keypad_layout.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/base/text.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"

// Handed to AfxSetResourceHandle before each InitInstance below, so the calculator loads its
// resources from this module.
HINSTANCE numoraResourceModule();

namespace {

namespace fs = std::filesystem;

// The setup lambda clears and recreates root before every start, so each timed start finds an
// empty device folder; false is passed here, while the after-first-run case passes true.
void BM_NumoraStartOnFreshDevice(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    bench::TimeStartToFirstScreen(state, "Numora", root, false, [&] {
        std::error_code ec;
        // The error_code overload keeps a missing root on the first run from throwing.
        fs::remove_all(root, ec);
        fs::create_directories(root);
    });
}
BENCHMARK(BM_NumoraStartOnFreshDevice)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_NumoraStartAfterFirstRun(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    fs::create_directories(root);
    // No setup lambda: root is created once and never cleared, so the later starts find what the
    // first run left there.
    bench::TimeStartToFirstScreen(state, "Numora", root, true);
}
BENCHMARK(BM_NumoraStartAfterFirstRun)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_NumoraKeyTap(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    AfxSetResourceHandle(numoraResourceModule());
    CNumoraApp app;
    if (!app.InitInstance()) {
        state.SkipWithError("Numora did not start");
        return;
    }
    harness.PumpUntilIdle();
    CCalcView* view = GetCalcView();
    const RECT key = keypad::KeyRect(false, 15);  // "7"
    // The centre of the key's client rectangle, made screen-relative on the next line because the
    // harness takes screen coordinates; a key from 0 to 60 across gives x = 30.
    POINT p{(key.left + key.right) / 2, (key.top + key.bottom) / 2};
    ::ClientToScreen(view->m_hWnd, &p);
    for (auto _ : state) {
        harness.PenDown(p.x, p.y);
        harness.PenUp(p.x, p.y);
        // Pumping to idle puts the repaint of the keypad and entry inside the timed region.
        harness.PumpUntilIdle();
        state.PauseTiming();
        // Each tap adds to the entry, so it is emptied once it passes 1000 characters, untimed, to
        // keep its length from growing without bound.
        if (view->m_entry.GetWindowTextLength() > 1000) view->m_entry.SetWindowText(u"");
        state.ResumeTiming();
    }
    app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
}
BENCHMARK(BM_NumoraKeyTap)->Unit(benchmark::kMicrosecond);

// A started calculator in this process, for the window benchmarks.
struct Running {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    CNumoraApp app;
    CCalcView* view = nullptr;
    Running() {
        AfxSetResourceHandle(numoraResourceModule());
        if (app.InitInstance()) view = GetCalcView();
        harness.PumpUntilIdle();
    }
    ~Running() {
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    // SendMessage runs the command synchronously; the pump then finishes the work and painting it
    // leaves queued.
    void Command(UINT id) {
        app.m_pMainWnd->SendMessage(WM_COMMAND, id);
        harness.PumpUntilIdle();
    }
};

// Five presses of "left" on Y1 = sin(X)*X^2: 1,000 samples with the grid,
// axes and copies (goal: under 5 ms in all).
void BM_NumoraGraphFiveLefts(benchmark::State& state) {
    Running r;
    r.Command(ID_MODE_GRAPH);
    r.view->m_value.SetWindowText(u"sin(X)*X^2");
    r.view->m_limits[0].SetWindowText(u"10");
    r.view->m_limits[1].SetWindowText(u"-10");
    r.view->m_limits[2].SetWindowText(u"100");
    r.view->m_limits[3].SetWindowText(u"-100");
    CGraphDlg* dlg = nullptr;
    // The callback is registered before the tap at the end: the tap opens the graph window, which
    // is found as the active window once the harness is idle, and the timed loop runs inside the
    // callback.
    r.harness.WhenIdle([&] {
        dlg = dynamic_cast<CGraphDlg*>(CWnd::FromHandlePermanent(GetActiveWindow()));
        for (auto _ : state) {
            for (int i = 0; i < 5; ++i) {
                // One iteration is five of these commands, each pumped to idle so every redraw is
                // timed.
                dlg->SendMessage(WM_COMMAND, IDC_GRAPH_LEFT);
                r.harness.PumpUntilIdle();
            }
        }
        ::PostMessageW(dlg->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    const RECT enter = keypad::KeyRect(true, 3);
    POINT p{(enter.left + enter.right) / 2, (enter.top + enter.bottom) / 2};
    ::ClientToScreen(r.view->m_hWnd, &p);
    r.harness.Tap(p.x, p.y);
}
BENCHMARK(BM_NumoraGraphFiveLefts)->Unit(benchmark::kMillisecond);

// A million-iteration loop by Programming mode's Enter, stop checks included
// (goal: within 10 % of the engine alone).
void BM_NumoraProgramLoop(benchmark::State& state) {
    Running r;
    r.Command(ID_MODE_PROGRAMMING);
    for (auto _ : state) {
        // The program is set again each iteration; it sums 1 to 1,000,000, printing 500000500000.
        r.view->m_entry.SetWindowText(u"s = 0\r\nfor i = 1 to 1000000\r\ns = s + i\r\nnext\r\nprint s");
        // The dynamic_cast to a reference throws std::bad_cast if the current mode is not
        // ProgrammingMode.
        dynamic_cast<ProgrammingMode&>(r.view->CurrentMode()).RunProgram();
    }
}
BENCHMARK(BM_NumoraProgramLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine alone, as the baseline for the goal above: a new interpreter each iteration, with
// DoNotOptimize keeping its output from being discarded.
void BM_EngineProgramLoop(benchmark::State& state) {
    for (auto _ : state) {
        CBasicInterpreter interpreter;
        interpreter.LoadProgram(u"s = 0\r\nfor i = 1 to 1000000\r\ns = s + i\r\nnext\r\nprint s");
        interpreter.Run();
        benchmark::DoNotOptimize(interpreter.GetOutputText());
    }
}
BENCHMARK(BM_EngineProgramLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// Entering Programming with 1,000 subfunction files in the folder (goal:
// under 20 ms).
void BM_NumoraEnterProgrammingWith1000Files(benchmark::State& state) {
    Running r;
    const fs::path folder = device::HostPath(u"\\Program Files\\Numora");
    fs::create_directories(folder);
    // Files f0(x).txt to f999(x).txt, written once, untimed.
    for (int i = 0; i < 1000; ++i) std::ofstream(folder / ("f" + std::to_string(i) + "(x).txt")) << "/\0*\0";
    for (auto _ : state) {
        // Returning to the calculator first makes each EnterMode a real change into Programming;
        // this switch is timed as well.
        r.Command(ID_MODE_CALCULATOR);
        r.view->EnterMode(ModeId::Programming);
    }
}
BENCHMARK(BM_NumoraEnterProgrammingWith1000Files)->Unit(benchmark::kMillisecond);

// Entering Unit Conversion: UnitData.txt read, split, the combos filled
// (goal: under 2 ms).
void BM_NumoraEnterUnitConversion(benchmark::State& state) {
    Running r;
    for (auto _ : state) r.view->EnterMode(ModeId::Units);
}
BENCHMARK(BM_NumoraEnterUnitConversion)->Unit(benchmark::kMillisecond);

// A category change to a section of 1,000 units (goal: under 5 ms).
void BM_NumoraCategoryOf1000Units(benchmark::State& state) {
    Running r;
    std::u16string text = u"%%Length%%\r\n";
    for (int i = 0; i < 1000; ++i)
        text += u"Unit " + Utf8ToUtf16(std::to_string(i)) + u" : " + Utf8ToUtf16(std::to_string(i + 1)) + u"\r\n";
    text += u"%%End Length%%\r\n";
    std::string bytes;
    // Each char16_t becomes two bytes, low byte first, so 'U' (0x0055) is written as 0x55, 0x00.
    for (char16_t c : text) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    // Binary mode keeps the \r\n pairs from being translated.
    std::ofstream(device::HostPath(data_files::kUnitDataFile), std::ios::binary) << bytes;
    // Units is entered once, untimed; the loop only reloads category 0, the one section the file
    // holds.
    r.view->EnterMode(ModeId::Units);
    for (auto _ : state) {
        dynamic_cast<UnitConversionMode&>(r.view->CurrentMode()).LoadUnitCategory(0);
        r.harness.PumpUntilIdle();
    }
}
BENCHMARK(BM_NumoraCategoryOf1000Units)->Unit(benchmark::kMillisecond);

// A constant editor's apply with 1,000 constants: the list and the rewrite of
// Data.txt (goal: under 15 ms).
void BM_NumoraConstantApplyWith1000(benchmark::State& state) {
    Running r;
    std::u16string text = u"%%PhysicsConst%%\r\n";
    for (int i = 0; i < 1000; ++i)
        text += u"Constant " + Utf8ToUtf16(std::to_string(i)) + u" : " + Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    text += u"%%End PhysicsConst%%\r\n";
    std::string bytes;
    for (char16_t c : text) bytes += std::string{char(c & 0xFF), char(c >> 8)};
    std::ofstream(device::HostPath(data_files::kDataFile), std::ios::binary) << bytes;
    r.Command(ID_MODE_ENGINEERING);
    // As in the graph benchmark, the loop runs in a callback once the dialog that ID_CONSTANTS
    // opens is active; each iteration pairs an add with a delete.
    r.harness.WhenIdle([&] {
        HWND dlg = GetActiveWindow();
        for (auto _ : state) {
            ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_ADD, BN_CLICKED), 0);
            SetDlgItemTextW(dlg, IDC_EDIT_NAME, u"New");
            SetDlgItemTextW(dlg, IDC_EDIT_VALUE, u"1");
            ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_EDIT_DELETE, BN_CLICKED), 0);
        }
        ::SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    r.Command(ID_CONSTANTS);
}
BENCHMARK(BM_NumoraConstantApplyWith1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
