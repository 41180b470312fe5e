// What the lower rooms of the program ask of the rooms above them. The window
// and grid rooms lay out, paint and take input, but the main window, the
// command UI, the dialogs a tap opens and the task menu belong to rooms that
// use them, not the other way round: those rooms are handed in here, once,
// when the program starts (StartProgram in sheetapp/program/startup.h), as
// the engine is handed its host. Each call is bound there to the parts of
// the App it works on, so a lower room asks without holding them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/user.h"

struct FontRec;
struct TextLayout;
struct View;
struct Worksheet;

struct RoomCalls {
    // The main window (program/): the bands, bars and view laid out again;
    // the view reset after a workbook was read; the title; the command UI.
    std::function<void()> relayoutMainWindow;
    std::function<void()> resetViewAfterLoad;
    std::function<void()> setWindowTitle;
    std::function<void()> updateCommandUI;
    // The bands' saved layout (kBandRestoreSize bytes per band, bandbars.h).
    std::function<bool(uint8_t* out)> getBandsRestoreData;
    std::function<void(const uint8_t* data)> restoreBands;
    // Tasks (tasks/): the workbook's Tasks menu and the Cell Task dialog.
    std::function<void()> insertTaskMenu;
    std::function<void()> cellTaskCommand;
    // Files (files/): what follows a task run (a file it opened or closed).
    std::function<void()> afterTaskRun;
    // Dialogs (dialogs/): the Sheets dialog and a filter column's dialog.
    std::function<void()> sheetsCommand;
    std::function<void(int column)> filterColumnCommand;
    // The Text File dialog: the layout of a text file to open (its first
    // bytes in `head`) or of the active sheet to save; false when cancelled.
    std::function<bool(bool saving, const std::string& head, TextLayout& layout)> askTextLayout;
    // Printing (printing/): a cell font at the printer's scale.
    std::function<HFONT(const FontRec& font)> createPrintCellFont;
    // The grid (grid/): the editor kept over the active cell, the row
    // header's text width, pointing begun by a scroll.
    std::function<void()> syncEditor;
    std::function<int(const Worksheet& sheet, int row)> rowHeaderTextWidth;
    std::function<bool()> beginPointMode;
};

// The view's calls, for a room handed the view (view.h says how).
RoomCalls& CallsOf(View& view);
const RoomCalls& CallsOf(const View& view);
