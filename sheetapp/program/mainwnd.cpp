#include "sheetapp/program/mainwnd.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/model/apperror.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/user/control_defs.h"
#include "platform/user/remote.h"
#include "platform/user/sip.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/program/commands.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/program/commandui.h"
#include "sheetapp/files/files.h"
#include "sheetapp/files/recentfiles.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/input.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/tasks/picture.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/grid/cell_edit.h"
#include "engine/model/session.h"

namespace {

// The window that became active when ours was deactivated; it gets the
// focus back when another program brings us forward.
HWND g_savedActive = nullptr;
// The file an open request asked for while the workbook had unsaved changes
// (the last such request wins); empty when none waits.
std::u16string g_requestedOpen;

constexpr int kMinFonts = 6;

void MoveChild(HWND child, const RECT& r, bool width15, bool height15) {
    if (!child) return;
    const int w = width15 ? kScrollBarSize : r.right - r.left;
    const int h = height15 ? kScrollBarSize : r.bottom - r.top;
    MoveWindow(child, r.left, r.top, w, h, TRUE);
}

void Report() { ReportAppError(nullptr); }

// The tab scroller's range: its middle position 1 is put back after each
// arrow.
constexpr int kTabScrollMaximum = 2;

HWND CreateScrollBar(App& app, HWND parent, const RECT& r, DWORD style, int maximum) {
    HWND bar = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, nullptr, app.hInstance, nullptr);
    SetScrollBarRange(bar, maximum);
    return bar;
}

// WM_CREATE: the bands, the settings, the formula bar, the layout, the scroll
// bars and the tab scroller, then the view of the new workbook.
void OnMainWindowCreate(App& app, HWND hwnd) {
    app.hwndMain = hwnd;
    LoadDefaultCustomLists(app.customLists);
    app.hwndBands = CreateCommandBands(app, hwnd);
    LoadSettings(app);
    RECT client;
    GetClientRect(hwnd, &client);
    FormulaBarCreateIfShown(app, client, hwnd);
    app.splitBox->bounds.left = (client.right - client.left) * 2 / 3 + 1;
    ComputeLayout(app, client, false);
    app.hwndVScroll = CreateScrollBar(app, hwnd, app.layout.vScrollRect, SBS_VERT, kInitialRowRange);
    app.hwndHScroll = CreateScrollBar(app, hwnd, app.layout.hScrollRect, SBS_HORZ, kInitialColumnRange);
    app.hwndTabScroll =
        CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | UDS_HORZ, app.layout.tabScrollRect.left,
                        app.layout.tabScrollRect.top, app.layout.tabScrollRect.right - app.layout.tabScrollRect.left,
                        kScrollBarSize, hwnd, reinterpret_cast<HMENU>(IDC_TABSCROLL), app.hInstance, nullptr);
    SendMessageW(app.hwndTabScroll, UDM_SETRANGE, 0, MAKELPARAM(kTabScrollMaximum, 0));
    SendMessageW(app.hwndTabScroll, UDM_SETPOS, 0, MAKELPARAM(1, 0));
    app.tabBar->owner = hwnd;
    app.tabBar->scroller = app.hwndTabScroll;
    ResetViewAfterLoad(app);
    RecentMenuBuild(app, app.files);
}

// A command from the menu, an accelerator, the toolbar or the formula bar:
// its row (commands.h) says whether it may run now and what runs.
LRESULT OnCommand(App& app, HWND hwnd, WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    // A greyed command stays refused however it arrives (an accelerator
    // does not look at the menu); the beep says the key was heard.
    if (!CommandEnabled(app, id)) {
        MessageBeep(MB_OK);
        return 0;
    }
    const CommandRow* row = FindCommandRow(id);
    const CommandRun run = !row ? nullptr : app.formulaBar.editing ? row->runEditing : row->run;
    if (!run) {
        LRESULT result = DefWindowProcW(hwnd, WM_COMMAND, w, l);
        Report();
        return result;
    }
    run(app, *row, id);
    // The command ended the program (Close): nothing is updated or reported.
    if (app.exiting) return 0;
    UpdateCommandUI(app);
    Report();
    AfterTaskRun(app, app.files);
    return 0;
}

// Another program's request: come forward, or open a file. An open request
// is refused while a task runs, a dialog is up or a recalculation holds the
// workbook. With unsaved changes it is taken, and the user asked whether to
// save them once the other program has its answer: it never waits on the
// user (OnOpenAfterRequest).
LRESULT OnCopyData(App& app, const COPYDATASTRUCT* data) {
    if (!data) return FALSE;
    if (data->dwData == kCopyDataForeground) {
        SetForegroundWindow(app.hwndMain);
        if (g_savedActive && IsWindow(g_savedActive)) SetActiveWindow(g_savedActive);
        return TRUE;
    }
    std::u16string path;
    if (data->dwData != kCopyDataOpen || !CopyDataPath(*data, &path)) return FALSE;
    if (!WorkbookMayBeReplaced(app)) return FALSE;
    if (app.doc->modified) {
        const bool waiting = !g_requestedOpen.empty();
        g_requestedOpen = path;
        if (!waiting) PostMessageW(app.hwndMain, kOpenAfterRequestMessage, 0, 0);
        return TRUE;
    }
    return OpenWorkbook(app, app.files, path) ? TRUE : FALSE;
}

// The open a request left for after its answer: Cancel keeps the workbook.
void OnOpenAfterRequest(App& app) {
    const std::u16string path = std::exchange(g_requestedOpen, std::u16string());
    if (path.empty()) return;
    if (!WorkbookMayBeReplaced(app)) {
        MessageBeep(MB_OK);
        return;
    }
    if (QuerySave(app, app.files)) OpenWorkbook(app, app.files, path);
}

// WM_CLOSE. While a task runs or a dialog is up the close waits for it: the
// task's or the command's end posts WM_CLOSE again.
void OnClose(App& app, HWND hwnd) {
    if (!WorkbookMayBeReplaced(app)) {
        app.files.closePending = true;
        return;
    }
    if (!QuerySave(app, app.files)) return;
    SaveSettings(app);
    CloseWorkbook(app);
    if (app.hwndBands) DestroyWindow(app.hwndBands);
    app.hwndBands = nullptr;
    DestroyWindow(hwnd);
}

// Messages that work on the workbook: commands, keys and the pen. Another
// program may send them while a recalculation looks for Escape (which lets
// sent messages through); they are refused then, as a disabled window
// refuses input, since they would change or free the formulas under it.
bool WorksOnTheWorkbook(UINT msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_TIMER:
        case kClearUndoMessage: return true;
        default: return false;
    }
}

}  // namespace

LRESULT MainWndProc(App& app, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (WorkbookHeld() && WorksOnTheWorkbook(msg)) {
        MessageBeep(MB_OK);
        return 0;
    }
    // Between Close and the window's end there is no workbook: keys typed
    // after the tap on Close, or another program's requests, find none.
    if (!app.doc && WorksOnTheWorkbook(msg)) return 0;
    LRESULT result = 0;
    switch (msg) {
        case WM_CREATE:
            // Other programs may clear the undo history; its arguments are unused.
            user::remote::AcceptFromOutside(hwnd, kClearUndoMessage);
            OnMainWindowCreate(app, hwnd);
            result = 1;
            break;
        case WM_DESTROY:
            g_requestedOpen.clear();  // its message, if still queued, goes with the window
            PostQuitMessage(0);
            break;
        case WM_ACTIVATE:
            if (LOWORD(w) != WA_INACTIVE) {
                RelayoutMainWindow(app);
                if (PictureWindow* picture = CurrentPicture()) ClosePicture(*picture);
            } else g_savedActive = reinterpret_cast<HWND>(l);
            break;
        case WM_PAINT: {
            if (!app.doc) return DefWindowProcW(hwnd, msg, w, l);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            PaintGrid(app, app.pen, app.paintCache, dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            break;
        }
        case WM_CLOSE: OnClose(app, hwnd); break;
        case WM_ERASEBKGND: result = 1; break;
        case WM_SIZE: {
            // A window made wider or narrower keeps the split between the
            // sheet tabs and the scroll bar where it was, as a share of the width.
            // Where it was not moved, it stays at its first place (two thirds).
            const int before = app.layout.viewRect.right - app.layout.viewRect.left, now = LOWORD(l);
            if (app.splitBox && before > 0 && now > 0 && now != before) {
                LONG& left = app.splitBox->bounds.left;
                left = left == before * 2 / 3 + 1 ? now * 2 / 3 + 1 : LONG(int64_t(left) * now / before);
                RelayoutMainWindow(app);
            }
            result = DefWindowProcW(hwnd, msg, w, l);
            break;
        }
        case WM_SETTINGCHANGE:
            if (w == SPI_SETSIPINFO) FitToVisibleDesktop(app);
            RelayoutMainWindow(app);
            // The panel coming up must not cover the cell being typed into.
            if (w == SPI_SETSIPINFO) ScrollActiveCellIntoView(app);
            break;
        case WM_DRAWITEM:
            if (l) DrawFormulaBarButton(app, *reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            result = TRUE;
            break;
        case WM_COPYDATA: {
            // Nothing is reported while the other program waits for the
            // answer, not even by the messages the open sends on its way.
            const uint32_t show = TheAppError().show;
            TheAppError().show = 0;
            result = OnCopyData(app, reinterpret_cast<const COPYDATASTRUCT*>(l));
            TheAppError().show = show;
            if (const int32_t code = AppErrorPending()) {
                ClearAppError();
                PostMessageW(hwnd, kReportRequestErrorMessage, WPARAM(code), 0);
            }
            break;
        }
        case kReportRequestErrorMessage: SetAppError(int32_t(w)); break;
        case kOpenAfterRequestMessage: OnOpenAfterRequest(app); break;
        case WM_NOTIFY: {
            result = DefWindowProcW(hwnd, msg, w, l);
            const NMHDR* header = reinterpret_cast<const NMHDR*>(l);
            if (header && header->code == RBN_HEIGHTCHANGE) {
                InvalidateView(app, kRedrawAll);
                MoveChild(app.hwndVScroll, app.layout.vScrollRect, true, false);
            }
            break;
        }
        case kClearUndoMessage:
            UndoClear(UndoHistoryOf(SessionOf(app)));
            UpdateCommandUI(app);
            break;
        case WM_HELP: ShowHelp(nullptr); break;
        case WM_KEYDOWN:
            OnKeyDown(app, int(w));
            UpdateCommandUI(app);
            break;
        case WM_CHAR:
            // Only a printable character starts an edit; Enter and Escape
            // move or do nothing on a locked cell as on any other.
            if (w > 31 && CheckLockedCell(app)) return 0;
            OnChar(app, WCHAR(w));
            break;
        case WM_COMMAND: return OnCommand(app, hwnd, w, l);
        case WM_HSCROLL: OnHScroll(app, LOWORD(w), int16_t(HIWORD(w)), reinterpret_cast<HWND>(l)); break;
        case WM_VSCROLL: OnVScroll(app, LOWORD(w), int16_t(HIWORD(w)), reinterpret_cast<HWND>(l)); break;
        case WM_MOUSEMOVE: OnMouseMove(app, app.pen, uint32_t(w), LOWORD(l), HIWORD(l)); break;
        case WM_LBUTTONDOWN:
            OnLButtonDown(app, app.pen, uint32_t(w), LOWORD(l), HIWORD(l));
            UpdateCommandUI(app);
            break;
        case WM_LBUTTONUP: OnLButtonUp(app, app.pen, uint32_t(w), LOWORD(l), HIWORD(l)); break;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(app, app.pen, uint32_t(w), LOWORD(l), HIWORD(l)); break;
        case WM_RENDERFORMAT:
        case WM_RENDERALLFORMATS: RenderClipboardText(app); break;
        case WM_TIMER:
            if (w == kAutoScrollTimer && app.pen.lastPen.x != kNoPenPosition)
                OnMouseMove(app, app.pen, app.pen.lastPen.flags, app.pen.lastPen.x, app.pen.lastPen.y);
            break;
        default: result = DefWindowProcW(hwnd, msg, w, l); break;
    }
    Report();
    // A close that came while this message's work held the workbook (an
    // open request's recalculation, say) is carried out now.
    AfterTaskRun(app, app.files);
    return result;
}

void FitToVisibleDesktop(App& app) {
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!app.hwndMain || !SipGetInfo(&info)) return;
    const RECT& r = info.rcVisibleDesktop;
    MoveWindow(app.hwndMain, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void RelayoutMainWindow(App& app) {
    RECT client;
    GetClientRect(app.hwndMain, &client);
    // The command bands span the window, whatever its width (the screen may
    // have taken another size).
    RECT bands{};
    if (app.hwndBands && GetWindowRect(app.hwndBands, &bands) && bands.right - bands.left != client.right)
        SetWindowPos(app.hwndBands, nullptr, 0, 0, client.right, bands.bottom - bands.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ComputeLayout(app, client, false);
    if (Worksheet* sheet = ActiveSheetOf(app)) sheet->redraw = kRedrawAll;
    InvalidateRect(app.hwndMain, nullptr, FALSE);
    MoveChild(app.hwndVScroll, app.layout.vScrollRect, true, false);
    MoveChild(app.hwndHScroll, app.layout.hScrollRect, false, true);
    MoveChild(app.hwndTabScroll, app.layout.tabScrollRect, false, true);
}

void ResetViewAfterLoad(App& app) {
    WorkbookDoc& doc = *app.doc;
    if (doc.fonts.size >= 1 && doc.fonts.size < kMinFonts) {
        const FontRec last = doc.fonts[doc.fonts.size - 1];
        while (doc.fonts.size < kMinFonts && ArraySetAtGrow(doc.fonts, doc.fonts.size, last)) {}
    }
    SheetTabBarResetMetrics(*app.tabBar);
    for (int32_t i = 0; i < doc.sheets.size; ++i) SheetTabBarAddTab(*app.tabBar, false, doc.sheets[i], -1);
    if (doc.activeSheet) SheetTabBarSelectTab(*app.tabBar, doc.activeSheet->index, true);
    for (int32_t i = 0; i < doc.sheets.size && app.fullScreen; ++i) {
        Worksheet& sheet = *doc.sheets[i];
        sheet.savedZoom = sheet.zoom;
        if (app.fullScreenZoomLimit && sheet.zoom > app.fullScreenZoom) sheet.zoom = app.fullScreenZoom;
    }
    SyncScrollBars(app);
    UpdateCommandUI(app);
    InvalidateView(app, kRedrawAll);
}

void SetWindowTitle(App& app) {
    const WCHAR* path = app.doc ? app.doc->path : u"";
    if (!*path) {
        SetWindowTextW(app.hwndMain, kProgramTitle);
        return;
    }
    const WCHAR* slash = wcsrchr(path, u'\\');
    SetWindowTextW(app.hwndMain, slash ? slash + 1 : path);
}

bool CopyDataPath(const COPYDATASTRUCT& data, std::u16string* path) {
    if (!data.lpData) return false;
    const size_t units = data.cbData / sizeof(WCHAR);
    std::u16string text(units, u'\0');
    if (units) std::memcpy(text.data(), data.lpData, units * sizeof(WCHAR));
    const size_t end = text.find(u'\0');
    if (end == std::u16string::npos) return false;
    text.resize(end);
    *path = text;
    return true;
}
