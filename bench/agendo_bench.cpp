// Agendo with 10,000 tasks: start to the first painted list as a whole
// headless process (goal: under 250 ms); in this process, the reload after
// a delete (under 120 ms), a check-cell tap (find, save, repaint: under
// 5 ms) and sorting by subject with the rows refilled (under 40 ms).
// Run from a release build: build/release/bench/agendo_bench.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/start_bench.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/program/task_app.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTasks = 10000;

bool SeedTasks(const fs::path& root) {
    const fs::path seedTool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "store-seed";
    return device::RunChild({seedTool.string(), "--device", root.string(), "--tasks", std::to_string(kTasks)},
                            "", std::chrono::seconds(300))
               .status == 0;
}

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

// The program in this process on 10,000 seeded tasks.
class AgendoInProcess {
public:
    AgendoInProcess() {
        seeded_ = SeedTasks(device_.dir());
        AfxSetResourceHandle(agendoResourceModule());
        app_.m_hInstance = agendoResourceModule();
        started_ = seeded_ && app_.InitInstance();
        harness_.PumpUntilIdle();
    }
    ~AgendoInProcess() {
        if (agendo::CMainFrame* f = frame(); f && f->m_hWnd) f->DestroyWindow();
        harness_.PumpUntilIdle();
        registry::CloseForTesting();
    }
    agendo::CMainFrame* frame() { return agendo::GetMainFrame(); }
    // The frame, or null with the benchmark skipped.
    agendo::CMainFrame* FrameOrSkip(benchmark::State& state) {
        if (started_ && frame()) return frame();
        state.SkipWithError("Agendo did not start");
        return nullptr;
    }
    display::TestHarness& harness() { return harness_; }

private:
    device::ScopedTempDevice device_;
    display::TestHarness harness_;
    agendo::CTaskApp app_;
    bool seeded_ = false;
    bool started_ = false;
};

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
