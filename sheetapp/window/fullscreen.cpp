#include "sheetapp/window/fullscreen.h"

#include "engine/model/workbook.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/layout.h"

void SetFullScreen(App& app, bool on) {
    app.fullScreen = on;
    if (app.doc) {
        WorkbookDoc& doc = *app.doc;
        for (int32_t i = 0; i < doc.sheets.size; ++i) {
            Worksheet& sheet = *doc.sheets[i];
            if (on) {
                sheet.savedZoom = sheet.zoom;
                if (app.fullScreenZoomLimit && app.fullScreenZoom < sheet.zoom) sheet.zoom = app.fullScreenZoom;
            } else if (sheet.zoom == app.fullScreenZoom) {
                // A zoom chosen while in full screen stays.
                sheet.zoom = sheet.savedZoom;
            }
        }
    }
    if (app.hwndBands) {
        if (on) {
            // Kept in the main window's coordinates, where the bands go back to.
            GetWindowRect(app.hwndBands, &app.bandsRect);
            MapWindowPoints(nullptr, app.hwndMain, reinterpret_cast<POINT*>(&app.bandsRect), 2);
            // The bands keep the height of their rows whatever their size:
            // hidden, they leave the window to the grid.
            MoveWindow(app.hwndBands, 0, 0, 0, 0, TRUE);
            ShowWindow(app.hwndBands, SW_HIDE);
        } else {
            const RECT& r = app.bandsRect;
            MoveWindow(app.hwndBands, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            ShowWindow(app.hwndBands, SW_SHOW);
        }
    }
    app.calls.relayoutMainWindow(app);
    SyncScrollBars(app);
}
