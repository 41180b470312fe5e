#include "sheetapp/window/fullscreen.h"

#include "engine/model/workbook.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/view.h"
#include "sheetapp/window/layout.h"

void SetFullScreen(View& view, bool on) {
    view.fullScreen = on;
    if (view.doc) {
        WorkbookDoc& doc = *view.doc;
        for (int32_t i = 0; i < doc.sheets.size; ++i) {
            Worksheet& sheet = *doc.sheets[i];
            if (on) {
                sheet.savedZoom = sheet.zoom;
                if (view.fullScreenZoomLimit && view.fullScreenZoom < sheet.zoom) sheet.zoom = view.fullScreenZoom;
            } else if (sheet.zoom == view.fullScreenZoom) {
                // A zoom chosen while in full screen stays.
                sheet.zoom = sheet.savedZoom;
            }
        }
    }
    if (view.hwndBands) {
        if (on) {
            // Kept in the main window's coordinates, where the bands go back to.
            GetWindowRect(view.hwndBands, &view.bandsRect);
            MapWindowPoints(nullptr, view.hwndMain, reinterpret_cast<POINT*>(&view.bandsRect), 2);
            // The bands keep the height of their rows whatever their size:
            // hidden, they leave the window to the grid.
            MoveWindow(view.hwndBands, 0, 0, 0, 0, TRUE);
            ShowWindow(view.hwndBands, SW_HIDE);
        } else {
            const RECT& r = view.bandsRect;
            MoveWindow(view.hwndBands, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            ShowWindow(view.hwndBands, SW_SHOW);
        }
    }
    view.calls.relayoutMainWindow();
    SyncScrollBars(view);
}
