/*
 * Finds a command bar by band id by turning the id into a band index. Missing bands or a negative
 * index give null, and the menu and toolbar lookups build on that.
 */
#include "sheetapp/window/bandbars.h"

#include "platform/controls/commctrl.h"
#include "sheetapp/window/bookwindow.h"

HWND BandBar(const BookWindow& book, UINT bandId) {
    if (!book.hwndBands) return nullptr;
    const LRESULT index = SendMessageW(book.hwndBands, RB_IDTOINDEX, bandId, 0);
    return index < 0 ? nullptr : CommandBands_GetCommandBar(book.hwndBands, UINT(index));
}

HMENU GetMainMenu(const BookWindow& book) {
    HWND bar = BandBar(book, kMenuBandId);
    return bar ? CommandBar_GetMenu(bar, 0) : nullptr;
}

HWND GetToolbar(const BookWindow& book) { return BandBar(book, kToolbarBandId); }
