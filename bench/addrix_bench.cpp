// Addrix on 10,000 contacts: from start to the first painted list as a whole
// headless process (goal: under 250 ms), a refill from the store (under
// 100 ms), Create Copy of one contact with the refill after it (under
// 120 ms), and one pen move of a drag over 100 rows with autoscroll (under
// 2 ms); one character typed into the search, the rows rebuilt, sorted and
// painted (under 30 ms); a letter-tab jump that finds nothing and so looks
// at every row (under 2 ms); a tap on the card to the painted editor
// (under 15 ms); closing the editor with Yes: save, refill, paint (under
// 150 ms); and "TEL,,<the last contact's number>" as a whole process to the
// painted viewer (under 400 ms). Run from a release build:
// build/release/bench/addrix_bench.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/start_bench.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "pim/contacts/program/contacts_app.h"
#include "pim/contacts/views/detail_view.h"
#include "pim/contacts/views/show_view.h"
#include "pim/contacts/program/main_frame.h"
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

void BM_OneCharacterTypedIntoTheSearch10000(benchmark::State& state) {
    Session s;
    CEdit& search = s.frame().m_contactBar.SearchEdit();
    for (auto _ : state) {
        state.PauseTiming();
        search.SetWindowText(u"");
        s.harness().PumpUntilIdle();
        state.ResumeTiming();
        search.SetWindowText(u"a");
        s.harness().PumpUntilIdle();
    }
    state.counters["rows"] = double(s.frame().m_list.GetItemCount());
}
BENCHMARK(BM_OneCharacterTypedIntoTheSearch10000)->Iterations(10)->Unit(benchmark::kMillisecond);

// No generated name begins with u, v or w: the jump looks at every row once.
void BM_LetterTabJumpFindingNothing10000(benchmark::State& state) {
    Session s;
    s.frame().m_letterBar.Jump(0);
    for (auto _ : state) s.frame().m_letterBar.Jump(7);
    state.counters["rows"] = double(s.frame().m_list.GetItemCount());
}
BENCHMARK(BM_LetterTabJumpFindingNothing10000)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_TapOnTheCardToTheEditor10000(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        state.PauseTiming();
        s.frame().m_list.m_rowLastOpened = 5000;
        s.frame().OpenContactCard();
        s.harness().PumpUntilIdle();
        CRect card;
        s.frame().m_pCardView->GetWindowRect(&card);
        state.ResumeTiming();
        s.harness().Tap(card.left + 100, card.top + 100);
        state.PauseTiming();
        s.frame().SendMessage(WM_CLOSE);  // back to the list, unchanged
        s.harness().PumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnTheCardToTheEditor10000)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CloseTheEditorWithYes10000(benchmark::State& state) {
    Session s;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.frame().m_list.m_rowLastOpened = 0;
        s.frame().OpenContactCard();
        s.frame().CreateEditorView();
        s.frame().m_pDetailView->Grid().SetItemText(1, 1, CString(u"Job " + Utf8ToUtf16(std::to_string(++n))));
        s.harness().PumpUntilIdle();
        s.harness().Answer("messagebox", IDYES);
        state.ResumeTiming();
        s.frame().SendMessage(WM_CLOSE);
        s.harness().PumpUntilIdle();
    }
    state.counters["rows"] = double(s.frame().m_list.GetItemCount());
}
BENCHMARK(BM_CloseTheEditorWithYes10000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The generated contacts' work numbers are "555-<index>": the last one's
// cleaned number occurs in no other, so every contact is loaded.
void BM_TelCommandLineToTheViewer10000(benchmark::State& state) {
    device::ScopedTempDevice device;
    const fs::path root = device.dir() / "root";
    device::SetRoot(root);
    SeedContacts();
    registry::CloseForTesting();
    bench::TimeStartToFirstScreen(state, "Addrix", root, true, {}, {"--", "TEL,,5559999"});
}
BENCHMARK(BM_TelCommandLineToTheViewer10000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
