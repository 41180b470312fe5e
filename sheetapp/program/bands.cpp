#include "sheetapp/program/bands.h"

#include <algorithm>

#include "platform/base/endian.h"
#include "platform/controls/commctrl.h"
#include "platform/user/menu.h"
#include "sheetapp/window/app.h"
#include "sheetapp/program/commandui.h"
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

constexpr ToolbarButton kButtons[] = {
    {9, ID_FILE_NEW, false},       {10, ID_FILE_OPEN, false},       {11, ID_FILE_SAVE, false},
    {-1, 0, false},                {0, ID_EDIT_UNDO, false},        {20, ID_EDIT_REDO, false},
    {-1, 0, false},                {1, ID_EDIT_CUT, false},         {2, ID_EDIT_COPY, false},
    {3, ID_EDIT_PASTE, false},     {-1, 0, false},                  {19, ID_VIEW_FULLSCREEN, true},
    {-1, 0, false},                {18, ID_FORMAT_CELLS, false},    {-1, 0, false},
    {6, ID_TOOL_BOLD, true},       {7, ID_TOOL_ITALIC, true},       {8, ID_TOOL_UNDERLINE, true},
    {-1, 0, false},                {12, ID_TOOL_ALIGNLEFT, true},   {13, ID_TOOL_CENTER, true},
    {14, ID_TOOL_ALIGNRIGHT, true}, {-1, 0, false},                 {4, ID_TOOL_AUTOSUM, false},
    {15, ID_EDIT_FIND, false},     {16, ID_TOOLS_SORT, false},      {5, ID_INSERT_CHART, false},
};

// One tooltip per button that is not a separator, in the buttons' order.
constexpr UINT kTooltipIds[] = {2700, 2701, 2702, 2703, 2719, 2704, 2705, 2706, 2707, 2708,
                                2709, 2710, 2711, 2712, 2713, 2714, 2715, 2716, 2717, 2718};
static_assert(std::size(kButtons) == 27);

void AddToolbar(App& app, HWND bar) {
    app.tooltips.clear();
    for (UINT id : kTooltipIds) app.tooltips.push_back(LoadAppString(id).substr(0, kTooltipMax - 1));
    std::vector<LPCWSTR> tips;
    for (const auto& tip : app.tooltips) tips.push_back(tip.c_str());
    CommandBar_AddBitmap(bar, app.hInstance, IDB_TOOLBAR, kToolbarImages, kToolbarImageSize, kToolbarImageSize);
    std::vector<TBBUTTON> buttons;
    for (const ToolbarButton& b : kButtons) {
        TBBUTTON t{};
        t.iBitmap = b.image < 0 ? 0 : b.image;
        t.idCommand = int(b.command);
        t.fsState = b.image < 0 ? 0 : TBSTATE_ENABLED;
        t.fsStyle = b.image < 0 ? TBSTYLE_SEP : b.check ? TBSTYLE_CHECK : TBSTYLE_BUTTON;
        buttons.push_back(t);
    }
    CommandBar_AddButtons(bar, UINT(buttons.size()), buttons.data());
    CommandBar_AddToolTips(bar, UINT(tips.size()), tips.data());
}

}  // namespace

std::span<const ToolbarButton> ToolbarButtons() { return kButtons; }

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
    if (!CommandBands_AddBands(bands, app.hInstance, 2, info)) {
        DestroyWindow(bands);
        return nullptr;
    }
    app.hwndBands = bands;
    if (HWND menuBar = BandBar(app, kMenuBandId)) CommandBar_InsertMenubar(menuBar, app.hInstance, IDM_MAIN, 0);
    if (HWND toolbar = BandBar(app, kToolbarBandId)) AddToolbar(app, toolbar);
    CommandBands_AddAdornments(bands, app.hInstance, CMDBAR_HELP, nullptr);
    return bands;
}

void ApplyCommandUi(App& app, const CommandUi& ui) {
    if (HMENU menu = GetMainMenu(app)) {
        for (const auto& [id, enabled] : ui.menuEnabled)
            EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        for (const auto& [id, checked] : ui.menuChecked)
            CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
        for (const auto& [id, text] : ui.menuText) {
            const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
            if (state == kMenuStateNotFound) continue;
            ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id, text.c_str());
        }
    }
    if (HWND toolbar = GetToolbar(app)) {
        for (const auto& [id, enabled] : ui.buttonEnabled) SendMessageW(toolbar, TB_ENABLEBUTTON, id, enabled);
        for (const auto& [id, pressed] : ui.buttonPressed) SendMessageW(toolbar, TB_CHECKBUTTON, id, pressed);
    }
}

bool GetBandsRestoreData(const App& app, uint8_t* out) {
    if (!app.hwndBands) return false;
    for (UINT i = 0; i < 2; ++i) {
        const UINT bandId = i == 0 ? kMenuBandId : kToolbarBandId;
        const LRESULT index = SendMessageW(app.hwndBands, RB_IDTOINDEX, bandId, 0);
        COMMANDBANDSRESTOREINFO info{};
        info.cbSize = sizeof info;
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
        if (index < 0) continue;
        const uint8_t* record = data + i * kBandRestoreSize;
        REBARBANDINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_STYLE | RBBIM_SIZE;
        info.fStyle = le::ReadU32(record + 8);
        // The value may come from anywhere: no band is wider than the
        // screen, and the bands' layout adds the widths up.
        info.cx = std::min<uint32_t>(le::ReadU32(record + 12), UINT(GetSystemMetrics(SM_CXSCREEN)));
        SendMessageW(app.hwndBands, RB_SETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
    }
}
