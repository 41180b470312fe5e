// The App: Lumo's whole application state in one object, made once for the
// run of the program. It is the view (view.h: the main window showing the
// workbook, with everything that showing and editing it read) and the parts
// that rooms keep besides: the pen's state (pen.h), the paint cache
// (paintcache.h), the file state (filestate.h), the print state
// (printstate.h), what the dialogs remember, the custom lists, and the
// program's own: the engine's host, the engine session of the window's
// workbook (its pools, undo history and recalculation chain:
// engine/model/session.h), the toolbar's tooltips, the exit.
//
// The program room (sheetapp/program) makes the App and hands each room the
// parts it uses: a room's functions take those parts, a dialog or window
// keeps them in its user data, the calls the lower rooms make upward are
// bound to them at start (calls.h). Making an App starts nothing: the
// program starts and ends around it (StartProgram, StopProgram in
// sheetapp/program/startup.h).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/edit/context.h"
#include "engine/edit/fill.h"
#include "engine/model/host.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/window/filestate.h"
#include "sheetapp/window/paintcache.h"
#include "sheetapp/window/pen.h"
#include "sheetapp/window/printstate.h"
#include "sheetapp/window/usedfunctions.h"
#include "sheetapp/window/view.h"

struct App : View {
    PenState pen;
    PaintCache paintCache;
    FileState files;
    PrintState print;
    // The pages Format Cells and Options show first: the ones left last.
    uint16_t formatCellsPage = 0;
    uint16_t optionsPage = 0;
    // The Series dialog's options, kept between uses.
    SeriesOptions seriesOptions;
    int32_t usedFunctions[kUsedFunctionCount] = {};
    CustomLists customLists;
    // Not of the model: the engine's host (the program's, made at start).
    std::unique_ptr<EngineHost> host;
    // The window's workbook with everything of it, current from StartProgram
    // to StopProgram; a file opened is read into a session of its own and
    // swapped in here. The book window reads the workbook from it (doc).
    std::optional<SessionScope> session;
    // The toolbar's tooltip texts; the command bar points at them.
    std::vector<std::u16string> tooltips;
    // ExitApp ran: the quit is posted and the workbook gone.
    bool exiting = false;
};
