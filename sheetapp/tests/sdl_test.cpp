/*
 * Runs Lumo in a real SDL2 window on an Xvfb display and checks that desktop input reaches the
 * program: a pushed mouse press and release selects the cell under it, and Copy and Paste pass
 * through the desktop's clipboard. Each scenario is a plain function that returns an exit code to
 * RunUnderXvfb; the gtest case only reads that code, where 0 is success and 10 and up name the
 * step that failed. Inside a scenario the order is fixed: temporary device and harness, SDL back
 * end, program started and main window created, then events pushed and served by polling the back
 * end and pumping the harness until idle.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/edit/context.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "platform/display/backend.h"
#include "platform/display/harness.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/res/ids.h"
#include "platform/display/tests/xvfb.h"
#include "platform/kernel/testing.h"
#include "platform/user/clipboard.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/program/startup.h"

namespace {

// Window pixels per Lumo pixel: the back end is opened at this scale, so grid coordinates from
// ColumnLeftX and RowTopY are multiplied by it before they go into an SDL event.
constexpr int kScale = 2;

// Lumo in an SDL2 window: a click on a cell selects it as a tap does.
int ClickSelectsACell() {
    // Declared outside the inner block so that the App, and the StopProgram that Stop runs, are
    // torn down while the device folder and the harness still exist.
    device::ScopedTempDevice device;
    display::TestHarness harness;
    std::string error;
    auto backend = display::OpenSdlBackend(kScale, &error);
    if (!backend) return 10;
    // Window id 1 is taken as the window the back end has just opened; each pushed event is
    // addressed to it.
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) return 11;
    int result = 0;
    {
        App app;
        StartProgram(app);
        // Stop calls StopProgram when the block ends, including on the early return 12 below, so a
        // failed InitInstance still undoes StartProgram.
        struct Stop {
            App& app;
            ~Stop() { StopProgram(app); }
        } stop{app};
        if (!InitInstance(app, lumoResourceModule(), nullptr, SW_SHOW)) return 12;
        bool close = false;
        // One turn of the loop before the click serves the new window's first events.
        backend->Poll(&close, false);
        harness.PumpUntilIdle();
        // A point 10 pixels right of column 2's left edge and 8 pixels below row 2's top, which
        // lies inside the cell at column 2, row 2, both counted from 0.
        const int x = ColumnLeftX(app, 2, false) + 10, y = RowTopY(app, 2, false) + 8;
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x * kScale;
        e.button.y = y * kScale;
        // Press and release are both queued before any polling, so the loop below receives them as
        // one tap.
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        const Worksheet& sheet = *ActiveSheetOf(app);
        // Up to 50 turns, stopping early once the active column is 2; the row is checked only
        // afterwards, so a tap that lands in the right column but the wrong row still gives 13.
        for (int i = 0; i < 50 && sheet.selection.active.col != 2; ++i) {
            backend->Poll(&close, false);
            harness.PumpUntilIdle();
        }
        if (sheet.selection.active.col != 2 || sheet.selection.active.row != 2) result = 13;
        // The main window is destroyed and its messages pumped before the App leaves scope and
        // Stop runs.
        DestroyWindow(app.hwndMain);
        harness.PumpUntilIdle();
    }
    return result;
}

TEST(LumoSdl, AClickInTheWindowIsATapOnTheGrid) {
    // A missing Xvfb skips the test instead of failing it; any other code comes from the scenario.
    const int result = display::testing::RunUnderXvfb(ClickSelectsACell);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    EXPECT_EQ(result, 0) << "10 no SDL back end, 11 no window, 12 no main window, 13 the tap selected nothing";
}

// Lumo's Copy reaches the desktop's clipboard, where another desktop program
// (xclip) reads it as text; what that program copies reaches Lumo's Paste
// when the window gets the focus back.
// Exit codes: 10 no SDL back end, 11 no window, 12 no main window, 13 the
// desktop did not answer, 14 Lumo's Copy did not reach it, 15 the desktop's
// text was not taken, 16 Paste did not put it in the cells.
int CopyAndPasteGoThroughTheDesktop() {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    std::string error;
    auto backend = display::OpenSdlBackend(kScale, &error);
    if (!backend) return 10;
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) return 11;
    int result = 0;
    {
        App app;
        StartProgram(app);
        struct Stop {
            App& app;
            ~Stop() { StopProgram(app); }
        } stop{app};
        if (!InitInstance(app, lumoResourceModule(), nullptr, SW_SHOW)) return 12;
        bool close = false;
        // One turn of the event loop; DesktopClipboard and OfferOnDesktop receive it so the window
        // keeps serving events while they wait on the desktop.
        auto serve = [&] {
            backend->Poll(&close, false);
            harness.PumpUntilIdle();
        };
        // The window looks at the device's clipboard every 32 turns of its loop.
        auto settle = [&] {
            // 64 turns are twice the 32 between clipboard checks, so at least one check falls
            // inside them whichever turn the loop is on.
            for (int i = 0; i < 64; ++i) serve();
        };
        // Reads a cell by copying its record and turning the value into the text the edit line
        // would show.
        auto cell = [&](int column, int row) {
            CellRecord record;
            SheetCopyCell(*ActiveSheetOf(app), column, row, record);
            return ValueToEditText(record.value);
        };
        serve();
        Worksheet& sheet = *ActiveSheetOf(app);
        // A1 gets Cyrillic text and A2 a number, each committed with the style its cell already
        // has, so the copy covers both non-ASCII text and a number.
        CommitCellEntry(app, 0, 0, u"Ячейка", StyleAt(app.doc->styles, SheetCellStyle(sheet, 0, 0)));
        CommitCellEntry(app, 0, 1, u"12.5", StyleAt(app.doc->styles, SheetCellStyle(sheet, 0, 1)));
        auto select = [&](int col1, int row1, int col2, int row2) {
            SheetSelection& sel = sheet.selection;
            // CellRange and PackedCell both take the row first, while this lambda takes the column
            // first.
            sel.range = CellRange{int16_t(row1), int16_t(col1), int16_t(row2), int16_t(col2)};
            sel.anchor = sel.active = PackedCell{uint16_t(row1), uint16_t(col1)};
            sel.moving = PackedCell{uint16_t(row2), uint16_t(col2)};
        };
        auto command = [&](UINT id) {
            SendMessageW(app.hwndMain, WM_COMMAND, id, 0);
            harness.PumpUntilIdle();
        };
        // A1:A2, the two cells just entered.
        select(0, 0, 0, 1);
        command(ID_EDIT_COPY);
        settle();
        std::optional<std::string> desk = display::testing::DesktopClipboard(serve);
        if (!desk) result = 13;
        else if (*desk != "Ячейка\n12.5\n") result = 14;  // the desktop's lines end in a line feed

        // The desktop's copy, pasted at C1.
        auto held = display::testing::OfferOnDesktop("desk\t7\n", device.dir() / "offer.txt", serve);
        if (!held) return 13;
        // Per the note above, Lumo reads the desktop's copy when its window gains the focus, so a
        // focus event is pushed and served before Paste.
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.windowID = SDL_GetWindowID(window);
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&focus);
        serve();
        std::u16string text;
        // The device clipboard must now hold the desktop's text exactly; result ? result : 15
        // keeps an earlier failure code instead of overwriting it.
        if (!user::clipboard::GetText(&text) || text != u"desk\t7\n") result = result ? result : 15;
        // Only C1 is selected; the tab in "desk\t7\n" splits the row, so Paste fills C1 and D1.
        select(2, 0, 2, 0);
        command(ID_EDIT_PASTE);
        if (cell(2, 0) != u"desk" || cell(3, 0) != u"7") result = result ? result : 16;
        DestroyWindow(app.hwndMain);
        harness.PumpUntilIdle();
    }
    return result;
}

TEST(LumoSdl, CopyAndPasteGoThroughTheDesktopsClipboard) {
    // Without xclip the desktop side of the clipboard cannot be driven at all, so the test is
    // skipped rather than failed.
    if (!display::testing::HasXclip()) GTEST_SKIP() << "xclip is not available";
    const int result = display::testing::RunUnderXvfb(CopyAndPasteGoThroughTheDesktop);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    EXPECT_EQ(result, 0) << "10 no SDL back end, 11 no window, 12 no main window, 13 the desktop did not answer, "
                            "14 Lumo's Copy did not reach it, 15 the desktop's text was not taken, 16 Paste did not "
                            "put it in the cells";
}

}  // namespace
