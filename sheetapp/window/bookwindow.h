// The book window: the open workbook and the main window that shows it, with
// its command bands. It is the part of the view that a room needs to read the
// workbook, to own a dialog or a message box, or to add to the menus (the
// About box, list picks, cell tasks, the band bars, recent files, the Tasks
// menu); such a room is handed this part, not the whole view (view.h), and
// knows nothing of the layout, the formula bar or the painting.
#pragma once
#include "platform/user/user.h"

struct Session;
struct View;
struct WorkbookDoc;
struct Worksheet;

// The workbook of a session, read from the session at each use, so that it
// has one home: a file opened into the session, or a workbook closed there,
// is what the holder sees at once, with no copy to put back in step. Reads
// as a pointer to the workbook; null while the session has none.
struct SessionWorkbook {
    Session* session = nullptr;

    WorkbookDoc* Get() const;
    operator WorkbookDoc*() const { return Get(); }
    WorkbookDoc* operator->() const { return Get(); }
    WorkbookDoc& operator*() const { return *Get(); }
};

struct BookWindow {
    // The window's session (the program's, from start to stop) and through
    // it the one open workbook; the files room replaces that workbook in the
    // session (files/files.h).
    SessionWorkbook doc;
    HINSTANCE hInstance = nullptr;
    HWND hwndMain = nullptr;
    HWND hwndBands = nullptr;  // the command bands: the menu bar and the toolbar
};

// The view's book window, for a room handed the view (view.h says how).
BookWindow& BookOf(View& view);
const BookWindow& BookOf(const View& view);

// Usually the active sheet of the open workbook; null without one.
Worksheet* ActiveSheetOf(const BookWindow& book);
// The window's session: its workbook with the pools, the chain and the undo
// history, handed to the engine's commands.
Session& SessionOf(const BookWindow& book);
Session& SessionOf(const View& view);
