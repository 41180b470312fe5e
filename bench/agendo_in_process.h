// Agendo in a benchmark's own process on 10,000 seeded tasks, through the
// test harness; shared by the benchmarks of its list and of its editor.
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

namespace bench {

constexpr int kTasks = 10000;

// kTasks tasks seeded into a device folder by store-seed.
inline bool SeedTasks(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const fs::path seedTool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "store-seed";
    return device::RunChild({seedTool.string(), "--device", root.string(), "--tasks", std::to_string(kTasks)},
                            "", std::chrono::seconds(300))
               .status == 0;
}

// The program in this process on kTasks seeded tasks.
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

}  // namespace bench
