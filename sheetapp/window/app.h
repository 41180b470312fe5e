// The App: Lumo's whole application state in one object, made once for the
// run of the program and reached by every window procedure, command and
// painting routine. It owns the workbook, the formula bar, the painted window
// parts of the bottom strip, the pointing buffers and the settings; the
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
// lastPen.x when the pen has not moved since the button went down.
constexpr int32_t kNoPenPosition = -9999;

struct App {
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    uint32_t selectionMoved = 0;
    RECT bandsRect{};
    WCHAR recentFiles[kRecentFileCount][kPathMax] = {};
    SheetRange lastCopiedRange;
    WCHAR docDir[kPathMax] = {};
    RECT editorRect{};
    // Layout (ComputeLayout).
    RECT viewRect{}, clientRect{}, hScrollRect{}, vScrollRect{}, tabScrollRect{}, bottomStripRect{}, gridRect{},
        colHeaderRect{}, rowHeaderRect{}, cornerRect{}, selFrameRect{};
    int32_t fullScreen = 0;
    int32_t fullScreenZoomLimit = 1;
    int32_t fullScreenZoom = 90;
    int16_t resizeColumn = 0;
    int32_t resizeX = 0, resizeStartX = 0, resizeOldX = -1;
    int16_t resizeRow = 0;
    int32_t resizeY = 0, resizeStartY = 0, resizeOldY = -1;
    int32_t moveEnter = 2;
    int32_t mouseCaptured = 0;
    int32_t mouseMode = 0;
    int32_t updateBatch = 0;
    std::unique_ptr<SheetTabBar> tabBar;
    std::unique_ptr<SplitBox> splitBox;
    uint16_t selectGesture = 0;
    // Reference pointing.
    Worksheet* pointSheet = nullptr;
    SheetSelection pointRange;
    SheetSelection prevPointRange;
    int32_t pointing = 0;
    int32_t pointSavedLeft = 0, pointSavedTop = 0;
    // Row painting caches.
    int32_t fontCacheIndex = -1;
    int16_t rowStyleCache[kColumnCount] = {};
    int16_t rowWidthCache[kColumnCount] = {};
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
    uint32_t printing = 0;
    // Page setup and the page being printed (print.h), made when first used;
    // the printing room, which knows it, deletes it.
    struct PrintStateDeleter {
        void operator()(PrintState* state) const;
    };
    std::unique_ptr<PrintState, PrintStateDeleter> print;

    // Not of the model: the engine's host (the program's, made at start),
    // and the device context whose selected font measures cell texts while
    // cells are painted.
    std::unique_ptr<EngineHost> host;
    HDC measureDc = nullptr;
    // The cell font selected while cells are painted (fontCacheIndex's).
    HFONT cellFont = nullptr;
    // The toolbar's tooltip texts; the command bar points at them.
    std::vector<std::u16string> tooltips;
    // WM_CLOSE came while a task ran; it is posted again when the task ends.
    bool closePending = false;
    // The rooms above the window and the grid, handed in at start.
    RoomCalls calls;
};

// The one App of the program; null outside a run.
App* TheApp();

// The program's resources (sheetapp/res/lumo.rc).
HINSTANCE lumoResourceModule();
std::u16string LoadAppString(UINT id);
// A property sheet over the main window, captioned by string `caption`, with
// a page for each template, each run by `proc` with its index as lParam; a
// start page out of range is the first. PropertySheetW's result (1 after OK).
INT_PTR RunAppPropertySheet(App& app, UINT caption, const int* templates, int count, DLGPROC proc, int startPage);

// Usually the active sheet of the open workbook; null without one.
Worksheet* AppActiveSheet(const App& app);

