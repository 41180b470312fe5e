// Addrix on 10,000 contacts: from start to the first painted list as a whole
// headless process (goal: under 250 ms), a refill from the store (under
// 100 ms), Create Copy of one contact with the refill after it (under
// 120 ms), and one pen move of a drag over 100 rows with autoscroll (under
// 2 ms). Run from a release build: build/release/bench/addrix_bench.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/start_bench.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "pim/contacts/contacts_app.h"
#include "pim/contacts/main_frame.h"
#include "pim/contacts/res/ids.h"
#include "tools/store-seed/seed.h"

HINSTANCE addrixResourceModule();

namespace {

namespace fs = std::filesystem;

constexpr int kContacts = 10000;

void SeedContacts() {
    char name[] = "store-seed", flag[] = "--contacts", count[] = "10000";
    char* argv[] = {name, flag, count};
    seed::Main(3, argv);
}

// The program's frame in this process, on a device seeded once.
class Session {
public:
    Session() {
        SeedContacts();
        AfxSetResourceHandle(addrixResourceModule());
        frame_ = new addrix::CMainFrame;
        app_.m_pMainWnd = frame_;
        frame_->LoadFrame(IDR_MAINFRAME, FWS_ADDTOTITLE);
        frame_->ShowWindow(SW_SHOW);
        harness_.PumpUntilIdle();
    }
    ~Session() {
        frame_->DestroyWindow();
        app_.m_pMainWnd = nullptr;
        registry::CloseForTesting();
    }
    addrix::CMainFrame& frame() { return *frame_; }
    display::TestHarness& harness() { return harness_; }

private:
    device::ScopedTempDevice device_;
    display::TestHarness harness_;
    addrix::CContactsApp app_;
    addrix::CMainFrame* frame_ = nullptr;
};

void BM_AddrixStartWith10000Contacts(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    device::SetRoot(root);
    SeedContacts();
    registry::CloseForTesting();
    bench::TimeStartToFirstScreen(state, "Addrix", root, true);
}
BENCHMARK(BM_AddrixStartWith10000Contacts)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RefillFromTheStore10000(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        s.frame().RefillContactList();
        s.harness().PumpUntilIdle();
    }
    state.counters["rows"] = double(s.frame().m_list.GetItemCount());
}
BENCHMARK(BM_RefillFromTheStore10000)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CreateCopyThenRefill10000(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        s.frame().m_list.SelectOnly(0);
        s.frame().CopySelectedContacts();
        s.harness().PumpUntilIdle();
    }
    state.counters["rows"] = double(s.frame().m_list.GetItemCount());
}
BENCHMARK(BM_CreateCopyThenRefill10000)->Iterations(10)->Unit(benchmark::kMillisecond);

// One pen move of a drag that runs from the first row past the list's bottom
// edge, so that every move scrolls a row and selects it.
void BM_DragOver100RowsPerPenMove(benchmark::State& state) {
    Session s;
    addrix::CAgenListCtrl& list = s.frame().m_list;
    CRect box;
    list.GetWindowRect(&box);
    for (auto _ : state) {
        list.EnsureVisible(0, FALSE);
        s.harness().PenDown(40, box.top + 5);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) s.harness().PenMove(40, box.bottom + 5 + (i % 2));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds / 100);
        s.harness().PenUp(40, box.bottom + 5);
    }
    state.counters["selected"] = double(list.SelectedRows().size());
}
BENCHMARK(BM_DragOver100RowsPerPenMove)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
