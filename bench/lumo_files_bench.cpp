// Lumo's file and clipboard commands: opening a large workbook from the
// recent-file menu to the first painted screen, and copying and pasting a
// large block with its undo.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/lumo_session.h"
#include "sheetapp/files/files.h"
#include "sheetapp/files/recentfiles.h"
#include "sheetapp/res/ids.h"

namespace {

// The session, with commands sent as the menu sends them, each followed by
// the repaint it causes.
struct Session : bench::LumoSession {
    void Command(UINT id) {
        SendMessageW(app->hwndMain, WM_COMMAND, id, 0);
        UpdateWindow(app->hwndMain);
    }
    void Select(int col1, int row1, int col2, int row2) {
        SheetSelection& sel = Sheet().selection;
        sel.range = CellRange{int16_t(row1), int16_t(col1), int16_t(row2), int16_t(col2)};
        sel.anchor = sel.active = PackedCell{uint16_t(row1), uint16_t(col1)};
        sel.moving = PackedCell{uint16_t(row2), uint16_t(col2)};
    }
};

// 163,840 formulas saved as a Lumo file, opened again and again from the
// first entry of the recent-file menu; each iteration ends with the screen
// painted.
void BM_OpenRecentFormulas(benchmark::State& state) {
    Session s;
    s.FillFormulas();
    std::filesystem::create_directories(s.device.dir() / "My Documents");
    const WCHAR* path = u"\\My Documents\\formulas.lu";
    if (!SaveWorkbook(*s.app, s.app->files, path)) {
        state.SkipWithError("the workbook was not saved");
        return;
    }
    AddRecentFile(*s.app, s.app->files, path);
    // Opening asks nothing: the workbook was just written.
    s.app->doc->modified = 0;
    for (auto _ : state) s.Command(ID_FILE_RECENT1);
    const CellRecord* last = SheetGetCell(s.Sheet(), 10, kLastRow);
    if (!last || last->value.Type() != kValueFormula) state.SkipWithError("the workbook did not come back whole");
}
BENCHMARK(BM_OpenRecentFormulas)->Unit(benchmark::kMillisecond);

// B1:K16384 of that sheet copied, pasted at M1 and the paste undone.
void BM_CopyPasteUndoBlock(benchmark::State& state) {
    Session s;
    s.FillFormulas();
    for (auto _ : state) {
        s.Select(1, 0, 10, kLastRow);
        s.Command(ID_EDIT_COPY);
        s.Select(12, 0, 12, 0);
        s.Command(ID_EDIT_PASTE);
        s.Command(ID_EDIT_UNDO);
    }
    s.Command(ID_EDIT_REDO);
    const CellRecord* pasted = SheetGetCell(s.Sheet(), 21, kLastRow);
    if (!pasted || pasted->value.Type() != kValueFormula) state.SkipWithError("the block was not pasted");
}
BENCHMARK(BM_CopyPasteUndoBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
