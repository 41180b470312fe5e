/*
 * Ties the sheet's scroll position to the horizontal and vertical scroll bar controls. Scroll
 * messages become a new left column or top row through ScrollTarget, which is stored on the sheet
 * and refreshed through InvalidateView. SyncScrollBars and the Set*ScrollPos functions move the
 * bars to the sheet's position and widen their ranges as needed. Bar positions leave out the
 * frozen pane's columns or rows.
 */
#include "sheetapp/window/scrollbars.h"

#include <algorithm>

#include "engine/model/sheet.h"
#include "platform/user/control_defs.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/view.h"

namespace {

// The new first column (or row) a scroll bar code asks for; -1 for none.
int ScrollTarget(int code, int position, int current, int page, int last) {
    // A page is the count of indexes shown from the current one. Example: left column 10, last
    // visible 17: page down asks for 17.
    int target;
    switch (code) {
        case SB_LINEUP: target = current - 1; break;
        case SB_LINEDOWN: target = current + 1; break;
        case SB_PAGEUP: target = current - page; break;
        case SB_PAGEDOWN: target = current + page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: target = position; break;
        case SB_TOP: target = 0; break;
        case SB_BOTTOM: target = last; break;
        default: return -1;
    }
    return std::clamp(target, 0, last);
}

}  // namespace

int ScrollBarMaximum(HWND bar) {
    if (!bar) return 0;
    int minimum = 0, maximum = 0;
    SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
    return maximum;
}

void SetScrollBarRange(HWND bar, int maximum) {
    if (bar) SendMessageW(bar, SBM_SETRANGEREDRAW, 0, maximum);
}

void SetScrollBarPosition(HWND bar, int position) {
    if (bar) SendMessageW(bar, SBM_SETPOS, WPARAM(position), TRUE);
}

void SetHorzScrollPos(View& view, int column) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    // The first scrolling column shows as the frozen pane's first column.
    if (sheet.columnsFrozen) column -= sheet.lastFrozenColumn + 1 - sheet.firstFrozenColumn;
    // Example: columns 0 and 1 frozen, left column 5: the bar shows 3.
    column = std::max(column, 0);
    // The horizontal range only grows here, and never past the last column.
    if (ScrollBarMaximum(view.hwndHScroll) < column) SetScrollBarRange(view.hwndHScroll, std::min(column, kLastColumn));
    SetScrollBarPosition(view.hwndHScroll, column);
}

void SetVertScrollPos(View& view, int row) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    if (sheet.rowsFrozen) row -= sheet.lastFrozenRow + 1 - sheet.firstFrozenRow;
    row = std::max(row, 0);
    // The vertical range follows the larger of the position and the sheet's last row index. It
    // grows to that when short and shrinks to that plus kScrollBarRowSlack when it is more than
    // the slack above it.
    const int r = std::max(row, SheetLastRowIndex(sheet));
    const int maximum = ScrollBarMaximum(view.hwndVScroll);
    if (maximum < r) SetScrollBarRange(view.hwndVScroll, std::min(r, kLastRow));
    else if (r + kScrollBarRowSlack < maximum) SetScrollBarRange(view.hwndVScroll, r + kScrollBarRowSlack);
    SetScrollBarPosition(view.hwndVScroll, row);
}

void OnHScroll(View& view, int code, int position, HWND control) {
    // Messages from the sheet tabs' scroll bar arrive here too and go to the tab bar.
    if (control && control == view.hwndTabScroll) return SheetTabBarScroll(*view.tabBar, code, position);
    Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet || control != view.hwndHScroll) return;
    const int left = sheet->leftColumn;
    int target = ScrollTarget(code, position, left, LastVisibleColumn(view) - left, kLastColumn);
    if (target < 0 || target == left) return;
    // The scroll position never lands inside or before the frozen pane.
    if (sheet->columnsFrozen) target = std::max(target, sheet->lastFrozenColumn + 1);
    view.calls.beginPointMode();
    SetHorzScrollPos(view, target);
    sheet->leftColumn = target;
    InvalidateView(view, kRedrawScrolled);
}

void OnVScroll(View& view, int code, int position, HWND control) {
    Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet || control != view.hwndVScroll) return;
    const int top = sheet->topRow;
    int target = ScrollTarget(code, position, top, LastVisibleRow(view) - top, kLastRow);
    if (target < 0 || target == top) return;
    if (sheet->rowsFrozen) target = std::max(target, sheet->lastFrozenRow + 1);
    view.calls.beginPointMode();
    SetVertScrollPos(view, target);
    sheet->topRow = target;
    InvalidateView(view, kRedrawScrolled);
}

void SyncScrollBars(View& view) {
    const Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet) return;
    // Call after anything that moves the sheet's scroll position without going through the bars.
    SetHorzScrollPos(view, sheet->leftColumn);
    SetVertScrollPos(view, sheet->topRow);
}
