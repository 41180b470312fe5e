// Agendo's screens over 10,000 tasks, in this process: a tap on a row to the
// painted card (goal: under 15 ms); a sort chosen from the header menu (under
// 40 ms); a category filter (under 40 ms); a quick-entry task made, with the
// 10,000 tasks reloaded and painted (under 150 ms); the category picker
// opened on 100 categories (under 10 ms).
// Run from a release build: build/release/bench/agendo_views_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/agendo_in_process.h"
#include "pim/tasks/store/task_settings.h"

namespace {

using agendo_bench::AgendoInProcess;

void BM_AgendoRowTapToPaintedCard(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    // Per iteration: open the card, paint it, then close it untimed.
    for (auto _ : state) {
        // SendMessage returns only after the handler has run, so opening the card falls inside the
        // timed span.
        f->SendMessage(agendo::kMsgOpenCard, 5);
        // UpdateWindow paints right away instead of waiting for the queue, so the paint is timed
        // too. It is skipped if no card view was made.
        if (f->m_cardView) f->m_cardView->UpdateWindow();
        state.PauseTiming();
        // Closing and pumping happen while paused, so each iteration starts again from the list.
        f->CloseTopView(FALSE);
        agendo.harness().PumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendoRowTapToPaintedCard)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AgendoSortFromTheHeaderMenu(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    // The three sorts are cycled so that every Choose changes the order.
    const UINT sorts[] = {UINT(agendo::kSortPriority), UINT(agendo::kSortDue), UINT(agendo::kSortSubject)};
    size_t n = 0;
    for (auto _ : state) {
        // n runs 0, 1, 2, 3, … and the index wraps after three. For example, the fourth iteration
        // sorts by priority again.
        f->m_headerBar.Choose(sorts[n++ % std::size(sorts)]);
        f->m_list.UpdateWindow();
    }
}
BENCHMARK(BM_AgendoSortFromTheHeaderMenu)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AgendoCategoryFilter(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    // The seeded tasks name "Work" (every third one).
    const auto at = std::find(f->m_categories.begin(), f->m_categories.end(), u"Work");
    // A category at or past kMenuCategories has no menu item, so the run is skipped.
    if (at == f->m_categories.end() || at - f->m_categories.begin() >= agendo::kMenuCategories) {
        state.SkipWithError("no Work category in the menu");
        return;
    }
    // The menu id is the first item plus index × step. For example, "Work" at index 2 gives
    // kFirstCategoryItem + 2 × kCategoryItemStep.
    const UINT item = agendo::kFirstCategoryItem + UINT(at - f->m_categories.begin()) * agendo::kCategoryItemStep;
    for (auto _ : state) {
        f->m_headerBar.Choose(item);
        f->m_list.UpdateWindow();
        state.PauseTiming();
        // Goes back to the open-task filter while paused, so each timed filter starts from the
        // same list.
        f->m_headerBar.Choose(agendo::kFilterOpen);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendoCategoryFilter)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AgendoQuickEntryTask(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    const std::u16string subject = u"Купить хлеб";
    for (auto _ : state) {
        // The pointer stays valid because subject outlives the call and SendMessage waits for the
        // handler to finish.
        f->SendMessage(agendo::kMsgQuickCreate, 2, reinterpret_cast<LPARAM>(subject.c_str()));
        f->m_list.UpdateWindow();
    }
}
BENCHMARK(BM_AgendoQuickEntryTask)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AgendoPickerWith100Categories(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    std::vector<std::u16string> names;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "Category " + std::to_string(i);
        // The names are ASCII, so widening each byte to char16_t is exact.
        names.emplace_back(name.begin(), name.end());
    }
    // Written before the loop so that every opening reads the same 100 names.
    agendo::WriteCategoryList(names);
    // Two of the names are marked beforehand, so the picker opens with checked items.
    agendo::CurrentTask().Categories = u"Category 3, Category 50";
    for (auto _ : state) {
        f->SendMessage(agendo::kMsgPickCategories, 1, 0);
        if (f->m_categoryPicker) f->m_categoryPicker->UpdateWindow();
        state.PauseTiming();
        // Closed untimed, so each iteration opens the picker from the frame again.
        f->CloseTopView(FALSE);
        agendo.harness().PumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendoPickerWith100Categories)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
