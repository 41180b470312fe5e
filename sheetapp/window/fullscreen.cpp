#include "sheetapp/window/fullscreen.h"

#include "engine/model/workbook.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/view_fullscreen.h"

void SetFullScreen(View& view, bool on) {
    BookWindow& book = BookOf(view);
    FullScreenState& full = FullScreenOf(view);
    full.fullScreen = on;
    if (book.doc) {
        WorkbookDoc& doc = *book.doc;
        for (int32_t i = 0; i < doc.sheets.size; ++i) {
            Worksheet& sheet = *doc.sheets[i];
            if (on) {
                sheet.savedZoom = sheet.zoom;
                if (full.fullScreenZoomLimit && full.fullScreenZoom < sheet.zoom) sheet.zoom = full.fullScreenZoom;
            } else if (sheet.zoom == full.fullScreenZoom) {
                // A zoom chosen while in full screen stays.
                sheet.zoom = sheet.savedZoom;
            }
        }
    }
    if (book.hwndBands) {
        if (on) {
            // Kept in the main window's coordinates, where the bands go back to.
            GetWindowRect(book.hwndBands, &full.bandsRect);
            MapWindowPoints(nullptr, book.hwndMain, reinterpret_cast<POINT*>(&full.bandsRect), 2);
            // The bands keep the height of their rows whatever their size:
            // hidden, they leave the window to the grid.
            MoveWindow(book.hwndBands, 0, 0, 0, 0, TRUE);
            ShowWindow(book.hwndBands, SW_HIDE);
        } else {
            const RECT& r = full.bandsRect;
            MoveWindow(book.hwndBands, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            ShowWindow(book.hwndBands, SW_SHOW);
        }
    }
    CallsOf(view).relayoutMainWindow();
    SyncScrollBars(view);
}
