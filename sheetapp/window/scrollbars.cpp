#include "sheetapp/window/scrollbars.h"

#include <algorithm>

#include "engine/model/sheet.h"
#include "platform/user/control_defs.h"
#include "sheetapp/window/view.h"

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
    column = std::max(column, 0);
    if (ScrollBarMaximum(view.hwndHScroll) < column) SetScrollBarRange(view.hwndHScroll, std::min(column, kLastColumn));
    SetScrollBarPosition(view.hwndHScroll, column);
}

void SetVertScrollPos(View& view, int row) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    if (sheet.rowsFrozen) row -= sheet.lastFrozenRow + 1 - sheet.firstFrozenRow;
    row = std::max(row, 0);
    const int r = std::max(row, SheetLastRowIndex(sheet));
    const int maximum = ScrollBarMaximum(view.hwndVScroll);
    if (maximum < r)
        SetScrollBarRange(view.hwndVScroll, std::min(r, kLastRow));
    else if (r + kScrollBarRowSlack < maximum)
        SetScrollBarRange(view.hwndVScroll, r + kScrollBarRowSlack);
    SetScrollBarPosition(view.hwndVScroll, row);
}
