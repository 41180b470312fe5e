// Agendo in a benchmark: a device seeded with 10,000 tasks by store-seed,
// and the program started on it in this process.
#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>

#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/program/task_app.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace agendo_bench {

namespace fs = std::filesystem;
constexpr int kTasks = 10000;

inline bool SeedTasks(const fs::path& root) {
    const fs::path seedTool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "store-seed";
    return device::RunChild({seedTool.string(), "--device", root.string(), "--tasks", std::to_string(kTasks)}, "",
                            std::chrono::seconds(300))
               .status == 0;
}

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

}  // namespace agendo_bench
