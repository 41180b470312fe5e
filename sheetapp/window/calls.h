// What the lower rooms of the program ask of the rooms above them. The window
// and grid rooms lay out, paint and take input, but the main window, the
// command UI, the dialogs a tap opens and the task menu belong to rooms that
// use them, not the other way round: those rooms are handed in here, once,
// when the program starts (StartProgram in sheetapp/program/startup.h), as
// the engine is handed its host.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct App;
struct FontRec;
struct Worksheet;

struct RoomCalls {
    // The main window (program/): the bands, bars and view laid out again;
    // the view reset after a workbook was read; the title; the command UI.
    void (*relayoutMainWindow)(App& app) = nullptr;
    void (*resetViewAfterLoad)(App& app) = nullptr;
    void (*setWindowTitle)(App& app) = nullptr;
    void (*updateCommandUI)(App& app) = nullptr;
    // The bands' saved layout (kBandRestoreSize bytes per band, bandbars.h).
    bool (*getBandsRestoreData)(const App& app, uint8_t* out) = nullptr;
    void (*restoreBands)(App& app, const uint8_t* data) = nullptr;
    // Tasks (tasks/): the workbook's Tasks menu and the Cell Task dialog.
    void (*insertTaskMenu)(App& app) = nullptr;
    void (*cellTaskCommand)(App& app) = nullptr;
    // Files (files/): what follows a task run (a file it opened or closed).
    void (*afterTaskRun)(App& app) = nullptr;
    // Dialogs (dialogs/): the Sheets dialog and a filter column's dialog.
    void (*sheetsCommand)(App& app) = nullptr;
    void (*filterColumnCommand)(App& app, int column) = nullptr;
    // Printing (printing/): a cell font at the printer's scale.
    HFONT (*createPrintCellFont)(App& app, const FontRec& font) = nullptr;
    // The grid (grid/): the editor kept over the active cell, the row
    // header's text width, pointing begun by a scroll.
    void (*syncEditor)(App& app) = nullptr;
    int (*rowHeaderTextWidth)(const Worksheet& sheet, int row) = nullptr;
    bool (*beginPointMode)(App& app) = nullptr;
};
