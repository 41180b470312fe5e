/*
 * Keeps App's doc pointer in step with the engine's workbook through new, open and close, and
 * carries out a close asked for during a task run once no run is active.
 */
#include "sheetapp/files.h"

#include "engine/context.h"
#include "engine/heap.h"
#include "engine/tasks.h"
#include "engine/workbook.h"
#include "fileio/workbook_file.h"
#include "sheetapp/app.h"
#include "sheetapp/mainwnd.h"

void CloseWorkbook(App& app) {
    if (!app.doc) return;
    CloseWorkbookState();
    app.doc = nullptr;
}

int NewWorkbook(App& app, int sheets) {
    CloseWorkbook(app);
    // The heap is rebuilt only after the old workbook is closed, so the new one starts in an empty
    // heap.
    DestroyAppHeap();
    CreateAppHeap();
    app.doc = NewWorkbookDoc();
    if (!app.doc) return 0;
    return WorkbookNew(*app.doc, sheets);
}

bool OpenWorkbook(App& app, const std::u16string& path) {
    const bool opened = WorkbookOpen(path.c_str());
    // A refused file leaves the workbook that was open.
    app.doc = TheDocument();
    if (!app.doc) NewWorkbook(app, 3);
    ResetViewAfterLoad(app);
    SetWindowTitle(app);
    return opened;
}

bool WorkbookMayBeReplaced(const App& app) { return app.doc && TaskRunDepth() == 0; }

void AfterTaskRun(App& app) {
    // Nested runs wait for the outermost one; the close is posted, so it happens after this
    // returns.
    if (TaskRunDepth() > 0 || !app.closePending) return;
    app.closePending = false;
    PostMessageW(app.hwndMain, WM_CLOSE, 0, 0);
}
