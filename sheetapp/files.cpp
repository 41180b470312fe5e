#include "sheetapp/files.h"

#include "engine/context.h"
#include "engine/heap.h"
#include "engine/workbook.h"
#include "sheetapp/app.h"

void CloseWorkbook(App& app) {
    if (!app.doc) return;
    CloseWorkbookState();
    app.doc = nullptr;
}

int NewWorkbook(App& app, int sheets) {
    CloseWorkbook(app);
    DestroyAppHeap();
    CreateAppHeap();
    app.doc = NewWorkbookDoc();
    if (!app.doc) return 0;
    return WorkbookNew(*app.doc, sheets);
}
