// A running Lumo inside the test: a fresh device folder, the window manager
// on a manual clock with the test hooks, the fixed-advance test font, and
// the App with its main window made as the program makes it.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "engine/edit/context.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/program/startup.h"
#include "sheetapp/grid/cell_edit.h"

class LumoTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<App>();
        StartProgram(*app);
        ASSERT_TRUE(InitInstance(*app, lumoResourceModule(), nullptr, SW_SHOW));
        harness.PumpUntilIdle();
    }
    void TearDown() override {
        if (app->hwndMain && IsWindow(app->hwndMain)) DestroyWindow(app->hwndMain);
        harness.PumpUntilIdle();
        StopProgram(*app);
        app.reset();
    }

    Worksheet& Sheet() { return *ActiveSheetOf(*app); }
    // The cell's text as the formula bar would show it.
    std::u16string CellText(int column, int row) {
        CellRecord cell;
        SheetCopyCell(Sheet(), column, row, cell);
        return ValueToEditText(cell.value);
    }
    const CellValue* Value(int column, int row) { return SheetCellResultPtr(Sheet(), column, row); }
    // Typed into the cell with its own style, as one undoable entry.
    void Enter(int column, int row, const std::u16string& text) {
        CommitCellEntry(*app, column, row, text, StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row)));
    }
    // Selects the range with its top-left cell active, as the pen would.
    void Select(int col1, int row1, int col2, int row2) {
        SheetSelection& sel = Sheet().selection;
        sel.range = CellRange{int16_t(row1), int16_t(col1), int16_t(row2), int16_t(col2)};
        sel.anchor = sel.active = PackedCell{uint16_t(row1), uint16_t(col1)};
        sel.moving = PackedCell{uint16_t(row2), uint16_t(col2)};
    }
    // Runs the menu command; each step acts, in turn, on the dialog that is
    // up when the program next waits (the command's dialog, then any other).
    void Run(UINT id, const std::vector<std::function<void(HWND)>>& steps = {}) {
        for (const auto& step : steps) harness.WhenIdle([step] { step(GetActiveWindow()); });
        harness.Command(int(id));
        harness.PumpUntilIdle();
        EXPECT_EQ(harness.IdleStepsLeft(), 0u) << id;
    }
    static void Click(HWND dialog, int id) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    static std::u16string Text(HWND dialog, int id) {
        WCHAR text[512] = {};
        GetDlgItemTextW(dialog, id, text, 512);
        return text;
    }
    // A key as the program's message loop takes it: every message goes
    // through the accelerator table before it is dispatched.
    void KeyThroughLoop(const std::string& name, HACCEL table) {
        ASSERT_TRUE(display::PressKey(name)) << name;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorW(app->hwndMain, table, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        harness.PumpUntilIdle();
    }
    // Repaints the whole window now.
    void Repaint() {
        Sheet().redraw = kRedrawAll;
        InvalidateRect(app->hwndMain, nullptr, FALSE);
        UpdateWindow(app->hwndMain);
    }

    device::ScopedTempDevice device;
    gdi::testing::ScopedTestFont font;
    display::TestHarness harness;
    std::unique_ptr<App> app;
};
