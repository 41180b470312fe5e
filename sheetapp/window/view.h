// The view: the main window showing the open workbook's active sheet. It is
// the part of the App that every room working on what is shown is handed
// (window/app.h holds the rest), and it is made of parts, a header each:
//   - the book window (bookwindow.h): the workbook, the main window and its
//     command bands;
//   - the screen (view_screen.h): where the window's parts lie, the scroll
//     bars, the tab bar and split box, the repaint batch;
//   - full screen (view_fullscreen.h) and its options;
//   - editing (view_editing.h): the formula bar with its in-cell editor,
//     reference pointing, the selection gesture, where Enter goes;
//   - the clipboard's promise (view_clipboard.h);
//   - the calls the lower rooms make upward (calls.h).
// A room handed the view passes it on to the view's operations (the refresh,
// refresh.h; the selection, grid/selection.h; the editor, grid/formulabar.h)
// and reads or sets only the parts it names, asking the view for each
// (BookOf, ScreenOf, FullScreenOf, EditingOf, ClipboardPromiseOf, CallsOf):
// it takes those parts' headers, not this one, and sees nothing else. A room
// that needs no operation of the view is handed the part itself, as the rooms
// that only read the workbook or own a dialog are handed their book window.
// This header, the parts together, is for the code that lays out, refreshes,
// paints and takes input over all of them, and for the program room, which
// makes the view. Laying it out is layout.h's, refreshing it refresh.h's.
#pragma once
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/view_clipboard.h"
#include "sheetapp/window/view_editing.h"
#include "sheetapp/window/view_fullscreen.h"
#include "sheetapp/window/view_screen.h"

struct View : BookWindow, ViewScreen, FullScreenState, CellEditing, ClipboardPromise {
    View();
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The rooms above the window and the grid, handed in at start.
    RoomCalls calls;
};
