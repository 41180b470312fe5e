/*
 * Builds the command bands control with two bands: a fixed-width menu band, and a toolbar band
 * that starts its own row. The first band gets the main menu, the second gets buttons made from
 * the command rows, and the help adornment is added. App.hwndBands holds the control once both
 * bands exist, and the restore functions work through it. They find each band by its id and write
 * or read one little-endian record per band, menu band first.
 */
#include "sheetapp/program/bands.h"

#include <algorithm>

#include "platform/base/endian.h"
#include "platform/controls/commctrl.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/program/commands.h"
#include "sheetapp/res/ids.h"

namespace {

constexpr DWORD kBandsStyle = RBS_AUTOSIZE | RBS_BANDBORDERS | RBS_VARHEIGHT;
constexpr UINT kMenuBandStyle = RBBS_NOGRIPPER | RBBS_CHILDEDGE;
constexpr UINT kToolbarBandStyle = RBBS_GRIPPERALWAYS | RBBS_BREAK;
constexpr UINT kMenuBandWidth = 150;
constexpr int kToolbarImages = 21;
constexpr int kToolbarImageSize = 16;
// Tooltips are loaded into buffers of this many characters.
constexpr size_t kTooltipMax = 20;

// The toolbar: a button for each command row that has one, in the rows'
// order, with the separators the rows ask for.
void AddToolbar(App& app, HWND bar) {
    // A separator is pushed before each button whose row asks for a gap, so buttons can outnumber
    // the tooltips.
    std::vector<TBBUTTON> buttons;
    // The tooltip list is rebuilt from empty, so a second call does not append to the old list.
    app.tooltips.clear();
    for (const CommandRow& row : Commands()) {
        if (row.button.image < 0) continue;
        if (row.button.gapBefore) {
            TBBUTTON gap{};
            gap.fsStyle = TBSTYLE_SEP;
            buttons.push_back(gap);
        }
        TBBUTTON t{};
        t.iBitmap = row.button.image;
        t.idCommand = int(row.id);
        t.fsState = TBSTATE_ENABLED;
        // Rows that have a checked callback become toggle buttons.
        t.fsStyle = row.checked ? TBSTYLE_CHECK : TBSTYLE_BUTTON;
        buttons.push_back(t);
        // Each tip is cut to kTooltipMax - 1 characters, leaving room for the terminator: a
        // 25-character tip keeps its first 19.
        app.tooltips.push_back(LoadAppString(row.button.tooltip).substr(0, kTooltipMax - 1));
    }
    // The pointers are taken only after the loop, because pushing into app.tooltips can move the
    // strings and leave earlier pointers dangling.
    std::vector<LPCWSTR> tips;
    for (const auto& tip : app.tooltips) tips.push_back(tip.c_str());
    CommandBar_AddBitmap(bar, app.hInstance, IDB_TOOLBAR, kToolbarImages, kToolbarImageSize, kToolbarImageSize);
    CommandBar_AddButtons(bar, UINT(buttons.size()), buttons.data());
    CommandBar_AddToolTips(bar, UINT(tips.size()), tips.data());
}

}  // namespace

HWND CreateCommandBands(App& app, HWND main) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&init);
    HWND bands = CommandBands_Create(app.hInstance, main, IDC_COMMANDBANDS, kBandsStyle, nullptr);
    if (!bands) return nullptr;
    REBARBANDINFOW info[2]{};
    for (auto& band : info) band.cbSize = sizeof band;
    info[0].fMask = RBBIM_ID | RBBIM_STYLE | RBBIM_SIZE;
    info[0].wID = kMenuBandId;
    info[0].fStyle = kMenuBandStyle;
    info[0].cx = kMenuBandWidth;
    info[1].fMask = RBBIM_ID | RBBIM_STYLE | RBBIM_IMAGE;
    info[1].wID = kToolbarBandId;
    info[1].fStyle = kToolbarBandStyle;
    info[1].iImage = 1;
    // If the bands cannot be added, the control is destroyed and null is returned, so hwndBands is
    // never set to a half-made control.
    if (!CommandBands_AddBands(bands, app.hInstance, 2, info)) {
        DestroyWindow(bands);
        return nullptr;
    }
    // hwndBands is set before the BandBar lookups below, which are given the App rather than the
    // bands' handle.
    app.hwndBands = bands;
    if (HWND menuBar = BandBar(app, kMenuBandId)) CommandBar_InsertMenubar(menuBar, app.hInstance, IDM_MAIN, 0);
    if (HWND toolbar = BandBar(app, kToolbarBandId)) AddToolbar(app, toolbar);
    CommandBands_AddAdornments(bands, app.hInstance, CMDBAR_HELP, nullptr);
    return bands;
}

bool GetBandsRestoreData(const App& app, uint8_t* out) {
    if (!app.hwndBands) return false;
    // Bands are looked up by id, so the records stay in the order menu band, then toolbar band,
    // even if the user has reordered them.
    for (UINT i = 0; i < 2; ++i) {
        const UINT bandId = i == 0 ? kMenuBandId : kToolbarBandId;
        const LRESULT index = SendMessageW(app.hwndBands, RB_IDTOINDEX, bandId, 0);
        COMMANDBANDSRESTOREINFO info{};
        info.cbSize = sizeof info;
        // A missing band or a failed query returns false, possibly after the first record has
        // already been written.
        if (index < 0 || !CommandBands_GetRestoreInformation(app.hwndBands, UINT(index), &info)) return false;
        uint8_t* record = out + i * kBandRestoreSize;
        le::WriteU32(record, info.cbSize);
        le::WriteU32(record + 4, info.wID);
        le::WriteU32(record + 8, info.fStyle);
        le::WriteU32(record + 12, info.cxRestored);
        le::WriteU32(record + 16, uint32_t(info.fMaximized));
    }
    return true;
}

void RestoreBands(App& app, const uint8_t* data) {
    if (!app.hwndBands) return;
    for (UINT i = 0; i < 2; ++i) {
        const UINT bandId = i == 0 ? kMenuBandId : kToolbarBandId;
        const LRESULT index = SendMessageW(app.hwndBands, RB_IDTOINDEX, bandId, 0);
        // A band that is not found is skipped, and the other band still gets its record.
        if (index < 0) continue;
        const uint8_t* record = data + i * kBandRestoreSize;
        REBARBANDINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_STYLE | RBBIM_SIZE;
        // Only style and width are taken from a record; its size, id and maximized fields are
        // ignored.
        info.fStyle = le::ReadU32(record + 8);
        // The value may come from anywhere: no band is wider than the
        // screen, and the bands' layout adds the widths up.
        info.cx = std::min<uint32_t>(le::ReadU32(record + 12), UINT(GetSystemMetrics(SM_CXSCREEN)));
        SendMessageW(app.hwndBands, RB_SETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
    }
}
