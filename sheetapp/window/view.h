// The view: the main window showing the open workbook's active sheet. It
// holds the workbook, the windows (the main window, the command bands, the
// scroll bars), where the window's parts lie, the parts painted or laid on
// it (the formula bar with its in-cell editor, the tab bar and split box),
// and what showing and editing the sheet read: reference pointing, the
// selection gesture, where Enter goes, the repaint batch, full screen and
// the range the window promised the clipboard. It is the part of the App
// that every room working on what is shown is handed (window/app.h holds
// the rest); a room that only reads the workbook or owns a dialog is handed
// its book window (bookwindow.h). Laying it out is layout.h's, refreshing
// it refresh.h's.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/model/sheet.h"
#include "engine/model/value.h"
#include "platform/user/user.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/formulabarstate.h"

class SheetTabBar;
class SplitBox;

// Where the main window's parts lie; ComputeLayout sets them.
struct AppLayout {
    RECT viewRect{}, clientRect{}, hScrollRect{}, vScrollRect{}, tabScrollRect{}, bottomStripRect{}, gridRect{},
        colHeaderRect{}, rowHeaderRect{}, cornerRect{}, selFrameRect{};
};

// Where Enter takes the active cell after an entry (Options; the registry
// value "MoveEnter").
enum EnterMove : int32_t { kEnterStays = 0, kEnterMovesRight = 1, kEnterMovesDown = 2 };

// Reference pointing: while an edit is open, the pen and the keys pick a
// reference to insert into it (BeginPointMode).
struct PointingState {
    bool on = false;
    Worksheet* sheet = nullptr;           // the sheet the edit began on
    SheetSelection range;                 // the reference being picked
    SheetSelection previousRange;         // the one drawn last
    int32_t savedLeft = 0, savedTop = 0;  // the view the edit began with
};

struct View : BookWindow {
    View();
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    HWND hwndVScroll = nullptr, hwndHScroll = nullptr;
    HWND hwndTabScroll = nullptr;
    AppLayout layout;
    std::unique_ptr<SheetTabBar> tabBar;
    std::unique_ptr<SplitBox> splitBox;
    FormulaBar formulaBar;
    RECT editorRect{};  // last given to the in-cell editor
    PointingState point;
    uint16_t selectGesture = 0;
    // A task function moved the selection while an entry was committed: the
    // move after Enter is skipped.
    bool selectionMoved = false;
    int32_t moveEnter = kEnterMovesDown;  // EnterMove, kept in the registry
    int32_t updateBatch = 0;
    bool fullScreen = false;
    int32_t fullScreenZoomLimit = 1;
    int32_t fullScreenZoom = 90;
    RECT bandsRect{};  // the command bands' place before full screen hid them
    // The main window owns the clipboard's contents: the private format and
    // the range it promised as text.
    uint32_t clipboardFormat = 0;
    SheetRange lastCopiedRange;
    // The rooms above the window and the grid, handed in at start.
    RoomCalls calls;
};
