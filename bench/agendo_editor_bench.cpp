// Agendo's task editor with 10,000 tasks stored, in this process: "Новое
// де" to the editor painted with its subject list open (goal: under 15 ms);
// closing a new task's editor, which saves, reloads the 10,000 and repaints
// (under 150 ms); "<Edit Pattern...>" to the wizard's first page painted
// (under 10 ms); Finish with the first occurrence worked out in the store
// (under 10 ms). Run from a release build: build/release/bench/agendo_editor_bench.
#include <benchmark/benchmark.h>

#include "bench/agendo_in_process.h"
#include "pim/tasks/editor/entry_prop_view.h"

namespace {

using agendo_bench::AgendoInProcess;
constexpr UINT kNewTaskCommand = 32776;

agendo::CEntryPropView* Editor(agendo::CMainFrame* f) { return static_cast<agendo::CEntryPropView*>(f->m_editorView); }

void BM_AgendoNewTaskToTheEditor(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    for (auto _ : state) {
        f->SendMessage(WM_COMMAND, kNewTaskCommand);
        agendo.harness().PumpUntilIdle();
        state.PauseTiming();
        if (!Editor(f) || !Editor(f)->Grid().TextCombo()) state.SkipWithError("no subject list");
        f->CloseTopView(TRUE);
        agendo.harness().PumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendoNewTaskToTheEditor)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AgendoCloseANewTasksEditor(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    for (auto _ : state) {
        state.PauseTiming();
        f->SendMessage(WM_COMMAND, kNewTaskCommand);
        agendo.harness().PumpUntilIdle();
        state.ResumeTiming();
        f->CloseTopView(FALSE);
        agendo.harness().PumpUntilIdle();
    }
}
BENCHMARK(BM_AgendoCloseANewTasksEditor)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AgendoEditPatternToTheFirstPage(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    f->SendMessage(WM_COMMAND, kNewTaskCommand);
    agendo.harness().PumpUntilIdle();
    agendo::CEntryPropView* editor = Editor(f);
    if (!editor) return state.SkipWithError("no editor");
    for (auto _ : state) {
        editor->SendMessage(agendo::kMsgOpenWizard, agendo::kRowOccurs);
        agendo.harness().PumpUntilIdle();
        state.PauseTiming();
        editor->SendMessage(agendo::kMsgWizardCancelled);
        agendo.harness().PumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendoEditPatternToTheFirstPage)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_AgendoFinishWithTheFirstOccurrence(benchmark::State& state) {
    AgendoInProcess agendo;
    agendo::CMainFrame* f = agendo.FrameOrSkip(state);
    if (!f) return;
    f->SendMessage(agendo::kMsgOpenCard, 0);
    agendo.harness().PumpUntilIdle();
    agendo::CEntryPropView* editor = Editor(f);
    if (!editor) return state.SkipWithError("no editor");
    auto next = [&] {
        if (CWnd* wizard = editor->Wizard())
            wizard->SendMessage(WM_COMMAND, MAKEWPARAM(agendo::IDC_WIZARD_NEXT, BN_CLICKED),
                                LPARAM(::GetDlgItem(wizard->m_hWnd, agendo::IDC_WIZARD_NEXT)));
        agendo.harness().PumpUntilIdle();
    };
    for (auto _ : state) {
        state.PauseTiming();
        editor->SendMessage(agendo::kMsgOpenWizard, agendo::kRowOccurs);
        next();
        next();
        state.ResumeTiming();
        next();
    }
}
BENCHMARK(BM_AgendoFinishWithTheFirstOccurrence)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
