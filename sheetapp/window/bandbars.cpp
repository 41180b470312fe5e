#include "sheetapp/window/bandbars.h"

#include "platform/controls/commctrl.h"
#include "sheetapp/window/view.h"

HWND BandBar(const View& view, UINT bandId) {
    if (!view.hwndBands) return nullptr;
    const LRESULT index = SendMessageW(view.hwndBands, RB_IDTOINDEX, bandId, 0);
    return index < 0 ? nullptr : CommandBands_GetCommandBar(view.hwndBands, UINT(index));
}

HMENU GetMainMenu(const View& view) {
    HWND bar = BandBar(view, kMenuBandId);
    return bar ? CommandBar_GetMenu(bar, 0) : nullptr;
}

HWND GetToolbar(const View& view) { return BandBar(view, kToolbarBandId); }
