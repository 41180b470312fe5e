// What the Lumo benchmarks share: a Lumo with its main window in the
// benchmark's process, and the sheet of formulas they work on.
#pragma once
#include <memory>

#include "engine/formula/recalc.h"
#include "engine/model/workbook.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/program/startup.h"
#include "sheetapp/grid/cell_edit.h"

namespace bench {

struct LumoSession {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    std::unique_ptr<App> app = std::make_unique<App>();

    LumoSession() {
        StartProgram(*app);
        InitInstance(*app, lumoResourceModule(), nullptr, SW_SHOW);
        harness.PumpUntilIdle();
    }
    ~LumoSession() {
        // Closing asks nothing: what the benchmark made may go.
        if (app->doc) app->doc->modified = 0;
        DestroyWindow(app->hwndMain);
        harness.PumpUntilIdle();
        StopProgram(*app);
        app.reset();
    }
    Worksheet& Sheet() { return *ActiveSheetOf(*app); }
    void Repaint() {
        Sheet().redraw = kRedrawAll;
        InvalidateRect(app->hwndMain, nullptr, FALSE);
        UpdateWindow(app->hwndMain);
    }
    void Enter(int column, int row, const std::u16string& text) {
        CommitCellEntry(*app, column, row, text, StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row)));
    }
    // 16384 rows: a number in A, then ten formulas (B..K) each referring to
    // the cell on its left, recalculated.
    void FillFormulas() {
        Enter(1, 0, u"=A1*2+1");
        Worksheet& sheet = Sheet();
        for (int r = 0; r < kRowCount; ++r) {
            CellRecord number;
            number.value.SetNumber(r + 1);
            SheetStoreCell(sheet, 0, r, number);
            for (int c = 1; c <= 10; ++c) {
                if (r == 0 && c == 1) continue;
                // Looked up each time: a store into the first row may move
                // that row's cells.
                CellRecord copy;
                CopyFormulaCell(*SheetGetCell(sheet, 1, 0), copy, sheet.index, c, r, false);
                SheetStoreCell(sheet, c, r, copy);
            }
        }
        RecalcAll(CurrentSession());
    }
};

}  // namespace bench
