// Agendo with 10,000 tasks: start to the first painted list as a whole
// headless process (goal: under 250 ms); in this process, the reload after
// a delete (under 120 ms), a check-cell tap (find, save, repaint: under
// 5 ms) and sorting by subject with the rows refilled (under 40 ms).
// Run from a release build: build/release/bench/agendo_bench.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/agendo_in_process.h"
#include "bench/start_bench.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/program/task_app.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

using bench::AgendoInProcess;
using bench::SeedTasks;
namespace fs = std::filesystem;

void BM_AgendoStartWith10000Tasks(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    fs::create_directories(root);
    if (!SeedTasks(root)) {
        state.SkipWithError("store-seed failed");
        return;
    }
    bench::TimeStartToFirstScreen(state, "Agendo", root, true);
}
BENCHMARK(BM_AgendoStartWith10000Tasks)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AgendoReloadAfterADelete(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    for (auto _ : state) {
        state.PauseTiming();
        f->m_store->DeleteTask(f->m_visible.front()->oid);
        state.ResumeTiming();
        f->RefreshTasks();
    }
}
BENCHMARK(BM_AgendoReloadAfterADelete)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AgendoCheckCellTap(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    const int row = 5;
    for (auto _ : state) {
        f->m_list.SetCheck(row, !f->m_list.GetCheck(row));
        f->SendMessage(agendo::kMsgToggleComplete, WPARAM(row));
        agendo.harness().PumpUntilIdle();
    }
}
BENCHMARK(BM_AgendoCheckCellTap)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_AgendoSortBySubjectAndRefill(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    int direction = 0;
    for (auto _ : state) {
        f->m_headerBar.m_sort = agendo::kSortSubject;
        f->RefreshList(direction);
        direction = 1 - direction;
    }
}
BENCHMARK(BM_AgendoSortBySubjectAndRefill)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
