/*
 * Shows the chart of the active sheet's selection in an owner-drawn picture button stretched to
 * fill the main window, and redraws it from the cells whenever the type list, Chart Options or a
 * copy request invalidates it. The dialog procedures and the painting share three file-level
 * values: the save-to-cell flag, the copy request and the tip box rectangle. A paint with the
 * button pressed draws a box naming the item under the tap, and a paint with a copy request
 * pending also puts the picture on the clipboard. Chart Options edits TheChart() and, when Save is
 * checked, stores a validated target cell in TaskCellPos(). SaveChartIntoCell writes the chart
 * there when the Chart dialog closes with either OK or Cancel.
 */
#include "sheetapp/charts/chartdlg.h"

#include <cstring>

#include "engine/model/apperror.h"
#include "engine/text/lexer.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/reftext.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/charts/chart.h"
#include "sheetapp/charts/chartdraw.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/viewcommands.h"

namespace {

// The target cell's edit takes at most this many characters.
constexpr int kTargetTextMax = 59;

// OK in Chart Options sets this only after the target cell parses, and each opening of the Chart
// dialog clears it. Closing the Chart dialog reads it to decide whether to write the cell.
uint32_t g_saveChartToCell = 0;
// Set when the zoom dialog returns 1. PaintPicture clears it once it finishes, so only one paint
// copies.
uint32_t g_copyChartRequested = 0;
// While top is kNoChartTip no tip box is on screen. Otherwise the rectangle is the last box drawn,
// kept so that the next pressed paint can blank it.
RECT g_chartTipRect{0, kNoChartTip, 0, 0};

// The clipboard picture's 16 colours.
constexpr BYTE kPalette[16][3] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};

// The header is followed directly by its 16 colours, so the struct can be passed as a BITMAPINFO
// and copied as the head of the clipboard's packed bitmap block.
struct SixteenColourInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
};
// 40 header bytes plus 16 four-byte colours; any padding would shift the pixel data that follows
// the struct in the clipboard block.
static_assert(sizeof(SixteenColourInfo) == 104);

// The picture button's own procedure; the picture takes no part in the
// dialog's default-button frame, which would restyle it as a push button.
WNDPROC g_pictureButtonProc = nullptr;

// Every other message is forwarded to the procedure saved at subclassing, so g_pictureButtonProc
// must be set before the button gets its next message.
LRESULT PictureButtonProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_GETDLGCODE) return DLGC_BUTTON;
    if (msg == BM_SETSTYLE) return 0;
    return CallWindowProcW(g_pictureButtonProc, hwnd, msg, w, l);
}

// Only the top is changed, because the top alone marks whether a box exists.
void ResetTip() { g_chartTipRect.top = kNoChartTip; }

// The button is invalidated without erasing its background; the unpressed paint clears the picture
// itself by passing erase to DrawChart.
void Repaint(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_CHART_PICTURE), nullptr, FALSE); }

// Owner-draw of the picture: the chart is rebuilt from the selection each
// time, so that it follows the cells and the type list.
void PaintPicture(View& view, HWND dialog, const DRAWITEMSTRUCT& item) {
    // With no active sheet the paint returns before the copy request is cleared.
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    if (!sheet) return;
    Chart& chart = TheChart();
    // CB_ERR (-1), or an index past the known types, leaves the chart's previous type in place.
    const LRESULT type = SendDlgItemMessageW(dialog, IDC_CHART_TYPE, CB_GETCURSEL, 0, 0);
    if (type >= 0 && type < kChartTypeCount) chart.type = uint32_t(type);
    // The series are rebuilt from the current selection on every paint, so the picture always
    // matches the cells.
    ChartBuildSeries(chart, sheet->selection.range);
    const RECT r = item.rcItem;
    // An XY chart needs its X series plus at least one Y series; every other type needs one
    // series.
    if (ChartSeriesCount(chart) > (IsXYChart(chart.type) ? 1 : 0)) {
        const bool pressed = (item.itemState & ODS_SELECTED) != 0;
        // The unpressed paint erases and redraws the whole picture, which also covers any old tip
        // box, so the tip is forgotten. The copy uses the same rectangle as the screen picture.
        if (!pressed) {
            DrawChart(chart, item.hDC, r.left, r.top, r.right, r.bottom, true);
            if (g_copyChartRequested) CopyChartToClipboard(view, dialog, r);
            ResetTip();
        } else {
            // The old box is filled with the window colour first, and then the chart is drawn
            // without erasing, so only the box's area is cleared.
            if (g_chartTipRect.top != kNoChartTip) {
                FillRect(item.hDC, &g_chartTipRect, GetSysColorBrush(COLOR_WINDOW));
                ResetTip();
            }
            DrawChart(chart, item.hDC, r.left, r.top, r.right, r.bottom, false);
            const DWORD pos = GetMessagePos();
            // GetMessagePos packs screen coordinates into two 16-bit halves. Casting them to
            // int16_t keeps coordinates left of or above the primary screen negative.
            POINT tap{int16_t(LOWORD(pos)), int16_t(HIWORD(pos))};
            ScreenToClient(item.hwndItem, &tap);
            if (tap.x >= r.left && tap.x < r.right && tap.y >= r.top && tap.y < r.bottom) {
                std::u16string text;
                ChartHitText(chart, text, tap.x, tap.y);
                // The box's rectangle is kept so that the next paint can blank it.
                if (!text.empty()) g_chartTipRect = DrawChartTextBox(item.hDC, tap.x, tap.y, text, r);
            }
        }
    }
    // ChartEndDrawing runs even when nothing was drawn, and clearing the copy request here limits
    // it to this one paint.
    ChartEndDrawing(chart);
    g_copyChartRequested = 0;
}

// The dialog fills the main window; the picture takes what the window has
// beyond the template.
void OpenChartDialog(View& view, HWND dialog) {
    RECT main{}, own{}, picture{};
    GetWindowRect(BookOf(view).hwndMain, &main);
    GetWindowRect(dialog, &own);
    // Width and height the dialog lacks compared with the main window. For example, a main window
    // 800 wide and a dialog 600 wide widen the picture by 200.
    const int grow = (main.right - main.left) - (own.right - own.left);
    const int growDown = (main.bottom - main.top) - (own.bottom - own.top);
    MoveWindow(dialog, main.left, main.top, main.right - main.left, main.bottom - main.top, FALSE);
    HWND button = GetDlgItem(dialog, IDC_CHART_PICTURE);
    // The button is subclassed before its first paint, so its custom button handling is in place
    // from the start.
    g_pictureButtonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(PictureButtonProc)));
    GetWindowRect(button, &picture);
    // MoveWindow places a child in its parent's client coordinates, so the corner is converted
    // from screen coordinates. The picture keeps its place and only grows.
    POINT corner{picture.left, picture.top};
    ScreenToClient(dialog, &corner);
    MoveWindow(button, corner.x, corner.y, picture.right - picture.left + grow, picture.bottom - picture.top + growDown,
               FALSE);
    // Both flags start cleared on each opening, so a save or copy from an earlier session does not
    // carry over.
    g_copyChartRequested = 0;
    g_saveChartToCell = 0;
    // The type names come from consecutive string ids, so a list index equals a chart type value.
    // PaintPicture relies on this when it copies CB_GETCURSEL into chart.type.
    for (int i = 0; i < kChartTypeCount; ++i)
        SendDlgItemMessageW(dialog, IDC_CHART_TYPE, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(LoadAppString(IDS_CHART_TYPE_FIRST + i).c_str()));
    SendDlgItemMessageW(dialog, IDC_CHART_TYPE, CB_SETCURSEL, TheChart().type, 0);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void OpenChartOptions(View& view, HWND dialog) {
    const Chart& chart = TheChart();
    SendDlgItemMessageW(dialog, IDC_CHART_SERIES_IN, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(LoadAppString(IDS_CHART_ROWS).c_str()));
    SendDlgItemMessageW(dialog, IDC_CHART_SERIES_IN, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(LoadAppString(IDS_CHART_COLUMNS).c_str()));
    // List index 0 is rows and 1 is columns, matching the order of the two strings added above.
    SendDlgItemMessageW(dialog, IDC_CHART_SERIES_IN, CB_SETCURSEL, chart.seriesInRows == 1 ? 0 : 1, 0);
    SetDlgItemTextW(dialog, IDC_CHART_TITLE, chart.title.c_str());
    SetDlgItemTextW(dialog, IDC_CHART_XTITLE, chart.xTitle.c_str());
    SetDlgItemTextW(dialog, IDC_CHART_YTITLE, chart.yTitle.c_str());
    Check(dialog, IDC_CHART_LEGEND, chart.legend);
    Check(dialog, IDC_CHART_XAXIS, chart.xAxis);
    Check(dialog, IDC_CHART_YAXIS, chart.yAxis);
    Check(dialog, IDC_CHART_XGRID, chart.xGrid);
    Check(dialog, IDC_CHART_YGRID, chart.yGrid);
    // The Autoscale box is the inverse of zeroBased.
    Check(dialog, IDC_CHART_AUTOSCALE, chart.zeroBased == 0);
    Check(dialog, IDC_CHART_SAVE, g_saveChartToCell);
    const CellPos& target = TaskCellPos();
    // In a protected book Save is disabled and the target is not filled in.
    if (IsProtected(BookOf(view))) {
        EnableWindow(GetDlgItem(dialog, IDC_CHART_SAVE), FALSE);
    } else if (target.col != -1 && target.row != -1) {
        // A one-cell 3D reference on the target's own sheet, so that the text names the sheet.
        SheetRange ref{};
        ref.type = kValueAreaRef3D;
        ref.firstSheet = ref.lastSheet = uint8_t(target.sheet);
        ref.range = CellRange{target.row, target.col, target.row, target.col};
        WCHAR text[kRefTextMax];
        SheetRangeToText(ref, text, false);
        SetDlgItemTextW(dialog, IDC_CHART_TARGET, text);
    }
    // The target edit is usable only while Save is checked; ChartOptionsDlgProc repeats this each
    // time the box is toggled.
    EnableWindow(GetDlgItem(dialog, IDC_CHART_TARGET), Checked(dialog, IDC_CHART_SAVE));
}

// The typed target: one cell, on the reference's sheet or the active one.
bool ReadTarget(View& view, HWND dialog, CellPos& out) {
    BookWindow& book = BookOf(view);
    const std::u16string text = DialogItemText(dialog, IDC_CHART_TARGET, kTargetTextMax);
    // An empty field is not a target.
    if (text.empty()) return false;
    SheetRange ref{};
    const WCHAR* end = nullptr;
    if (!ParseRefText(text.c_str(), ref, &end)) return false;
    // Only trailing spaces may follow the reference. For example, "B3  " is accepted and "B3 x" is
    // rejected.
    if (end) {
        while (*end == u' ') ++end;
        if (*end) return false;
    }
    // A range of more than one cell is rejected.
    if (ref.range.row1 != ref.range.row2 || ref.range.col1 != ref.range.col2) return false;
    // A reference without sheets lands on the active sheet, or on sheet 0 when there is none.
    int sheet = ActiveSheetOf(book) ? ActiveSheetOf(book)->index : 0;
    if (SheetRangeHasSheets(ref)) {
        // A sheet reference must name exactly one sheet, and that sheet must exist in the
        // workbook.
        if (ref.firstSheet != ref.lastSheet || !WorkbookSheet(*book.doc, ref.firstSheet)) return false;
        sheet = ref.firstSheet;
    }
    out = CellPos{ref.range.row1, ref.range.col1, int16_t(sheet)};
    return true;
}

// Every chart option is stored before the target is checked, so the options take effect even when
// a bad target keeps the dialog open.
void ChartOptionsOk(View& view, HWND dialog) {
    Chart& chart = TheChart();
    // Index 0 (rows) gives seriesInRows 1; any other result, including CB_ERR, gives 0.
    chart.seriesInRows = SendDlgItemMessageW(dialog, IDC_CHART_SERIES_IN, CB_GETCURSEL, 0, 0) == 0 ? 1 : 0;
    chart.title = DialogItemText(dialog, IDC_CHART_TITLE, int(kChartTitleMax));
    chart.xTitle = DialogItemText(dialog, IDC_CHART_XTITLE, int(kChartTitleMax));
    chart.yTitle = DialogItemText(dialog, IDC_CHART_YTITLE, int(kChartTitleMax));
    chart.legend = Checked(dialog, IDC_CHART_LEGEND);
    chart.xAxis = Checked(dialog, IDC_CHART_XAXIS);
    chart.yAxis = Checked(dialog, IDC_CHART_YAXIS);
    chart.xGrid = Checked(dialog, IDC_CHART_XGRID);
    chart.yGrid = Checked(dialog, IDC_CHART_YGRID);
    chart.zeroBased = Checked(dialog, IDC_CHART_AUTOSCALE) ? 0 : 1;
    if (!Checked(dialog, IDC_CHART_SAVE)) {
        g_saveChartToCell = 0;
        EndDialog(dialog, IDOK);
        return;
    }
    g_saveChartToCell = 1;
    CellPos target{};
    // TaskCellPos() is replaced only by a target that parses; otherwise the earlier target stays.
    if (ReadTarget(view, dialog, target)) {
        TaskCellPos() = target;
        EndDialog(dialog, IDOK);
        return;
    }
    // On a bad target the dialog stays open with the error shown and focus in the target edit. The
    // save flag is cleared so that cancelling Options afterwards leaves no save pending.
    SetAppError(kErrReferenceExpected);
    ReportAppError(dialog);
    SetFocus(GetDlgItem(dialog, IDC_CHART_TARGET));
    g_saveChartToCell = 0;
}

}  // namespace

// These accessors hand the file's state to callers as references, so writes through them change
// the shared values.
uint32_t& SaveChartToCell() { return g_saveChartToCell; }
uint32_t& CopyChartRequested() { return g_copyChartRequested; }
RECT& ChartTipRect() { return g_chartTipRect; }

// Row and column -1 mean "no target cell". Chart Options then shows an empty target, and
// SaveChartIntoCell writes nothing unless a target is typed.
void ChartMenuCommand(View& view) {
    const Worksheet* sheet = ActiveSheetOf(BookOf(view));
    TaskCellPos() = CellPos{-1, -1, int16_t(sheet ? sheet->index : 0)};
    ChartCommand(view);
}

void ChartCommand(View& view) {
    // When the selection cannot be charted the command ends here without opening the dialog.
    if (!ChartSelectionFits(view)) return;
    // Cleared so that the first pressed paint does not blank a rectangle left from an earlier
    // session.
    ResetTip();
    RunDialog(view, IDD_CHART, BookOf(view).hwndMain, ChartDlgProc);
}

void SaveChartIntoCell(View& view) {
    BookWindow& book = BookOf(view);
    Worksheet* active = ActiveSheetOf(book);
    const CellPos target = TaskCellPos();
    // Nothing is written without an active sheet or with a row or column below 0.
    if (!active || target.row < 0 || target.col < 0) return;
    const Chart& chart = TheChart();
    WCHAR range[kRefTextMax];
    // On the chart's own sheet the plain range text is used. For another sheet, the range becomes
    // a 3D reference to the active sheet and is built before the switch, while the active sheet is
    // still the chart's.
    if (target.sheet == active->index) {
        RangeToText(chart.wholeRange, range, true);
    } else {
        if (!WorkbookSheet(*book.doc, target.sheet)) return;
        SheetRange ref{};
        ref.type = kValueAreaRef3D;
        ref.firstSheet = ref.lastSheet = uint8_t(active->index);
        ref.range = chart.wholeRange;
        SheetRangeToText(ref, range, true);
        // The target's sheet is made active, and scroll bars and view are refreshed, because the
        // commit below acts on the active sheet.
        ActivateSheet(*book.doc, target.sheet);
        SyncScrollBars(view);
        InvalidateView(view, kRedrawAll);
    }
    Worksheet& sheet = *ActiveSheetOf(book);
    // The cell's existing task display text is kept. Only when it is empty does the chart title
    // become the text shown.
    std::u16string display = CellTaskDisplayText(CellTextValue(sheet, target.col, target.row));
    if (display.empty()) display = chart.title;
    const std::u16string text = MakeCellTaskText(display, ChartTaskText(chart, range), kTaskIconChart);
    // The entry keeps the style the target cell already has.
    CommitCellEntry(view, target.col, target.row, text,
                    StyleAt(book.doc->styles, SheetCellStyle(sheet, target.col, target.row)));
}

void CopyChartToClipboard(View& view, HWND, const RECT& rect) {
    BookWindow& book = BookOf(view);
    const int32_t zoom = ZoomDialogPercent();
    // Zoom scales the rectangle. For example, 400x300 at 150 gives a 600x450 bitmap.
    const int width = int((rect.right - rect.left) * zoom * 0.01);
    const int height = int((rect.bottom - rect.top) * zoom * 0.01);
    // A size of zero or less leaves the clipboard untouched.
    if (width <= 0 || height <= 0) return;
    // A failure here returns before any GDI object or memory exists.
    if (!OpenClipboard(book.hwndMain)) {
        SetAppError(kErrClipboard);
        return;
    }
    SixteenColourInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    // Four bits per pixel index the 16-entry colour table.
    info.header.biBitCount = 4;
    info.header.biCompression = BI_RGB;
    info.header.biXPelsPerMeter = info.header.biYPelsPerMeter = 3780;
    // RGBQUAD stores blue, green, red, so each triple is reversed into it.
    for (int i = 0; i < 16; ++i) info.colours[i] = RGBQUAD{kPalette[i][2], kPalette[i][1], kPalette[i][0], 0};
    HDC windowDC = GetDC(book.hwndMain);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    void* bits = nullptr;
    // The DIB section gives direct access to the pixels GDI draws, which are then copied into the
    // clipboard block.
    HBITMAP dib =
        CreateDIBSection(memoryDC, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(memoryDC, dib);
        DrawChart(TheChart(), memoryDC, 0, 0, width, height, true);
        // The clipboard is emptied only after the bitmap exists and the chart has been drawn into
        // it.
        EmptyClipboard();
        // Rows are padded to 32 bits. For example, width 601 gives 2404 bits, and (2404 + 31) / 32
        // = 76 words, so 304 bytes per row.
        const size_t rowBytes = size_t((width * 4 + 31) / 32) * 4;
        const size_t imageBytes = rowBytes * size_t(height);
        info.header.biSizeImage = DWORD(imageBytes);
        // A fixed LocalAlloc block holds the header, colours and pixels in one packed piece, the
        // layout CF_DIB expects.
        auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, sizeof info + imageBytes));
        if (block) {
            std::memcpy(block, &info, sizeof info);
            std::memcpy(block + sizeof info, bits, imageBytes);
            // The clipboard owns the block from here; a refusal is not reported.
            if (!SetClipboardData(CF_DIB, block)) LocalFree(block);
        } else {
            SetAppError(kErrOutOfMemory);
        }
        // The old bitmap is restored so the DIB is no longer selected when it is deleted below.
        SelectObject(memoryDC, old);
    } else {
        SetAppError(kErrOutOfMemory);
    }
    // The clipboard is closed on every path that opened it, before the DC and bitmap are released.
    CloseClipboard();
    ReleaseDC(book.hwndMain, windowDC);
    if (dib) DeleteObject(dib);
    DeleteDC(memoryDC);
}

BOOL ChartDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    // A message for which DialogHanded gives no view goes to default handling.
    View* view = DialogHanded<View>(dialog, msg, l);
    if (!view) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: OpenChartDialog(*view, dialog); return TRUE;
        case WM_HELP: ShowHelp(u"chart"); return TRUE;
        case WM_DRAWITEM:
            // Only the picture button's owner-draw requests are handled; other controls fall
            // through to default handling.
            if (w == IDC_CHART_PICTURE && l) {
                PaintPicture(*view, dialog, *reinterpret_cast<const DRAWITEMSTRUCT*>(l));
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_CHART_TYPE:
                    // The repaint reads the new selection from the list.
                    if (HIWORD(w) == CBN_SELCHANGE) Repaint(dialog);
                    return TRUE;
                case IDC_CHART_OPTIONS:
                    RunDialog(*view, IDD_CHART_OPTIONS, dialog, ChartOptionsDlgProc);
                    // The picture is repainted after Options closes, so changed titles, axes or
                    // series orientation show at once.
                    Repaint(dialog);
                    return TRUE;
                case IDC_CHART_COPY:
                    // The zoom starts at 100 each time. Only a result of 1 requests a copy, and
                    // the repaint that follows performs it in PaintPicture.
                    ZoomDialogPercent() = 100;
                    if (DialogBoxParamW(BookOf(*view).hInstance, MAKEINTRESOURCEW(IDD_CHART_ZOOM), dialog, ZoomDlgProc,
                                        0) == 1)
                        g_copyChartRequested = 1;
                    Repaint(dialog);
                    return TRUE;
                case IDOK:
                case IDCANCEL:
                    // OK and Cancel both write the chart when a target was accepted in Options.
                    if (g_saveChartToCell) SaveChartIntoCell(*view);
                    EndDialog(dialog, LOWORD(w));
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

BOOL ChartOptionsDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    if (!view) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: OpenChartOptions(*view, dialog); return TRUE;
        case WM_HELP: ShowHelp(u"chart_options"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_CHART_SAVE:
                    // Toggling Save enables or disables the target edit to match.
                    EnableWindow(GetDlgItem(dialog, IDC_CHART_TARGET), Checked(dialog, IDC_CHART_SAVE));
                    return TRUE;
                // ChartOptionsOk may leave the dialog open when the target is rejected.
                case IDOK: ChartOptionsOk(*view, dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}
