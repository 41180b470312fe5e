// Numora: start to the first painted keypad as a whole headless process, on
// a fresh device folder (goal: under 40 ms) and on one a first run made
// (under 30 ms); a key tap, pen down and up on "7", to the repainted keypad
// and entry (under 0.5 ms). Run from a release build:
// build/release/bench/numora_bench.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/start_bench.h"
#include "calculator/program/numora_app.h"
#include "calculator/view/calc_view.h"
#include "calculator/view/keypad_layout.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"

HINSTANCE numoraResourceModule();

namespace {

namespace fs = std::filesystem;

void BM_NumoraStartOnFreshDevice(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    bench::TimeStartToFirstScreen(state, "Numora", root, false, [&] {
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(root);
    });
}
BENCHMARK(BM_NumoraStartOnFreshDevice)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_NumoraStartAfterFirstRun(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    fs::create_directories(root);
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
    POINT p{(key.left + key.right) / 2, (key.top + key.bottom) / 2};
    ::ClientToScreen(view->m_hWnd, &p);
    for (auto _ : state) {
        harness.PenDown(p.x, p.y);
        harness.PenUp(p.x, p.y);
        harness.PumpUntilIdle();
        state.PauseTiming();
        if (view->m_entry.GetWindowTextLength() > 1000) view->m_entry.SetWindowText(u"");
        state.ResumeTiming();
    }
    app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
}
BENCHMARK(BM_NumoraKeyTap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
