// Agendo with 10,000 tasks: start to the first painted list as a whole
// headless process (goal: under 250 ms); in this process, the reload after
// a delete (under 120 ms), a check-cell tap (find, save, repaint: under
// 5 ms), sorting by subject with the rows refilled (under 40 ms), and
// following another program's rename: the change looked at, the list read
// again with its selection and top row kept (under 60 ms; the change is
// handed to the frame as its notification brings it, the delivery itself
// not counted).
// Run from a release build: build/release/bench/agendo_bench.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/agendo_in_process.h"
#include "bench/start_bench.h"
#include "pim/common/item_find.h"
#include "pim/common/poom_session.h"

namespace {

using agendo_bench::AgendoInProcess;
using agendo_bench::kTasks;
using agendo_bench::SeedTasks;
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

void BM_AgendoFollowsAnotherProgramsRename(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    pim::PoomSession other;  // another program's application object and handles
    const pim::FolderRequest folders[] = {{olFolderTasks, true, true}};
    if (!other.Open(nullptr, pim::StoreTexts{}, folders)) {
        state.SkipWithError("the second session did not open");
        return;
    }
    f->m_list.SetItemState(5010, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_Scroll(f->m_list.m_hWnd, 0, 5000 * agendo::kRowHeight);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CEOID oid = f->m_visible[size_t(100 + n % 50)]->oid;
        ITask* task = pim::FindItemAs<ITask>(other.Items(0), oid, IID_ITask);
        const std::u16string subject = u"Renamed " + std::u16string(1, char16_t(u'a' + n++ % 26));
        BSTR text = SysAllocStringLen(subject.data(), UINT(subject.size()));
        if (task) task->put_Subject(text);
        if (task) task->Save();
        SysFreeString(text);
        if (task) task->Release();
        CENOTIFICATION note{sizeof(CENOTIFICATION), 0, DB_CEOID_CHANGED, {}, oid, 0};
        f->m_storeChanges.Note(&f->m_notifyRequest, &note);
        state.ResumeTiming();
        f->FollowStore();
    }
    state.counters["top"] = ListView_GetTopIndex(f->m_list.m_hWnd);
}
BENCHMARK(BM_AgendoFollowsAnotherProgramsRename)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
