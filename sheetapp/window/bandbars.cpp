#include "sheetapp/window/bandbars.h"

#include "platform/controls/commctrl.h"
#include "sheetapp/window/app.h"

HWND BandBar(const App& app, UINT bandId) {
    if (!app.hwndBands) return nullptr;
    const LRESULT index = SendMessageW(app.hwndBands, RB_IDTOINDEX, bandId, 0);
    return index < 0 ? nullptr : CommandBands_GetCommandBar(app.hwndBands, UINT(index));
}

HMENU GetMainMenu(const App& app) {
    HWND bar = BandBar(app, kMenuBandId);
    return bar ? CommandBar_GetMenu(bar, 0) : nullptr;
}

HWND GetToolbar(const App& app) { return BandBar(app, kToolbarBandId); }
