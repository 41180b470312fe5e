// The App: Lumo's whole application state in one object, made once for the
// run of the program and handed to every window procedure, dialog, command
// and painting routine (a window or dialog keeps it from its creation on,
// appdialog.h). It owns the workbook, the formula bar, the painted window
// parts of the bottom strip, its parts (layout, pointing, the resize drag,
// the paint cache) and the settings; the
// pools, the application error and the recalculation chain live in the
// engine's context (engine/edit/context.h). Making an App starts nothing:
// the program starts and ends around it (StartProgram, StopProgram in
// sheetapp/program/startup.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/edit/fill.h"
#include "engine/model/host.h"
#include "engine/model/sheet.h"
#include "engine/model/value.h"
#include "fileio/xlsread.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/formulabarstate.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"

struct WorkbookDoc;
struct PrintState;

constexpr int kRecentFileCount = 4;
constexpr int kPathMax = 260;
constexpr int kUsedFunctionCount = 10;
// Where Enter takes the active cell after an entry (Options; the registry
// value "MoveEnter").
enum EnterMove : int32_t { kEnterStays = 0, kEnterMovesRight = 1, kEnterMovesDown = 2 };
// lastPen.x when the pen has not moved since the button went down.
constexpr int32_t kNoPenPosition = -9999;

// Where the main window's parts lie; ComputeLayout sets them.
struct AppLayout {
    RECT viewRect{}, clientRect{}, hScrollRect{}, vScrollRect{}, tabScrollRect{}, bottomStripRect{}, gridRect{},
        colHeaderRect{}, rowHeaderRect{}, cornerRect{}, selFrameRect{};
};

// Reference pointing: while an edit is open, the pen and the keys pick a
// reference to insert into it (BeginPointMode).
struct PointingState {
    bool on = false;
    Worksheet* sheet = nullptr;    // the sheet the edit began on
    SheetSelection range;          // the reference being picked
    SheetSelection previousRange;  // the one drawn last
    int32_t savedLeft = 0, savedTop = 0;  // the view the edit began with
};

// A column's right or a row's bottom border being dragged.
struct ResizeDrag {
    int16_t column = 0;
    int32_t x = 0, startX = 0, oldX = -1;
    int16_t row = 0;
    int32_t y = 0, startY = 0, oldY = -1;
};

// What painting keeps from cell to cell of a row.
struct PaintCache {
    int32_t fontIndex = -1;
    int16_t rowStyles[kColumnCount] = {};
    int16_t rowWidths[kColumnCount] = {};
    // The cell font selected while cells are painted (fontIndex's), and the
    // device context whose selected font measures cell texts meanwhile.
    HFONT cellFont = nullptr;
    HDC measureDc = nullptr;
};

struct App {
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppLayout layout;
    PointingState point;
    ResizeDrag resize;
    PaintCache paintCache;

    bool selectionMoved = false;
    RECT bandsRect{};
    WCHAR recentFiles[kRecentFileCount][kPathMax] = {};
    SheetRange lastCopiedRange;
    WCHAR docDir[kPathMax] = {};
    RECT editorRect{};
    bool fullScreen = false;
    int32_t fullScreenZoomLimit = 1;
    int32_t fullScreenZoom = 90;
    int32_t moveEnter = kEnterMovesDown;  // EnterMove, kept in the registry
    bool mouseCaptured = false;
    int32_t mouseMode = 0;
    int32_t updateBatch = 0;
    std::unique_ptr<SheetTabBar> tabBar;
    std::unique_ptr<SplitBox> splitBox;
    uint16_t selectGesture = 0;
    uint16_t formatCellsPage = 0;
    int32_t usedFunctions[kUsedFunctionCount] = {};
    std::vector<std::u16string> customLists;
    uint16_t optionsPage = 0;
    // The Series dialog's options, kept between uses.
    SeriesOptions seriesOptions;
    CellRange fillSource;
    WorkbookDoc* doc = nullptr;
    FormulaBar formulaBar;
    HINSTANCE hInstance = nullptr;
    HWND hwndMain = nullptr;
    HWND hwndBands = nullptr;
    HWND hwndVScroll = nullptr, hwndHScroll = nullptr;
    HWND hwndTabScroll = nullptr;
    uint32_t clipboardFormat = 0;
    uint32_t openFilterIndex = 0;
    // The Excel file last opened, when its reading kept formulas as values
    // or left cells out: saving over it asks first.
    std::u16string partlyReadPath;
    XlsReadNotes partlyRead;
    struct {
        uint32_t flags = 0;
        int32_t x = kNoPenPosition;
        int32_t y = 0;
    } lastPen;
    bool printing = false;
    // Not of the model: the engine's host (the program's, made at start).
    std::unique_ptr<EngineHost> host;
    // Page setup and the page being printed (print.h), made when first used;
    // the printing room, which knows it, deletes it.
    struct PrintStateDeleter {
        void operator()(PrintState* state) const;
    };
    std::unique_ptr<PrintState, PrintStateDeleter> print;

    // The toolbar's tooltip texts; the command bar points at them.
    std::vector<std::u16string> tooltips;
    // WM_CLOSE came while a task ran; it is posted again when the task ends.
    bool closePending = false;
    // ExitApp ran: the quit is posted and the workbook gone.
    bool exiting = false;
    // The rooms above the window and the grid, handed in at start.
    RoomCalls calls;
};

// The one App of the program; null outside a run. The rooms are handed
// their App; this is for the calls that come with nothing to find it by
// (the engine's task function handlers, the printer's abort procedure).
App* TheApp();

// The program's resources (sheetapp/res/lumo.rc).
HINSTANCE lumoResourceModule();
std::u16string LoadAppString(UINT id);
// Usually the active sheet of the open workbook; null without one.
Worksheet* AppActiveSheet(const App& app);

