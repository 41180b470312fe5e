// Entering a mode (menu bar, layout, keypad page), and the commands of the
// Mode, Skin, Figures and Input menus with their check marks.
#include "calculator/view/modes.h"

#include "calculator/res/ids.h"
#include "calculator/view/calc_view.h"
#include "calculator/view/keypad_layout.h"
#include "platform/classlib/app.h"

namespace {

// One row per mode: its number, menu text, the command id of its Mode menu item, the menu-bar
// resource the frame shows, and its keypad page. FindMode and FindModeByCommand return the first
// matching row.
const ModeInfo kModes[] = {
    {kModeCalculator, u"Calculator", ID_MODE_CALCULATOR, IDR_MENU_CALCULATOR, keypad::kPageCalculator},
    {kModeEngineering, u"Engineering Calculator", ID_MODE_ENGINEERING, IDR_MENU_ENGINEERING,
     keypad::kPageEngineering},
    {kModeProgramming, u"Programming", ID_MODE_PROGRAMMING, IDR_MENU_PROGRAMMING, keypad::kPageProgramming},
    {kModeUnits, u"Unit Conversion", ID_MODE_UNITS, IDR_MENU_UNITS, keypad::kPageUnits},
    {kModeExchange, u"Exchange Rates", ID_MODE_EXCHANGE, IDR_MENU_EXCHANGE, keypad::kPageExchange},
    {kModeNotation, u"Notation Conversion", ID_MODE_NOTATION, IDR_MENU_NOTATION, keypad::kPageNotation},
    {kModeGraph, u"Graph", ID_MODE_GRAPH, IDR_MENU_GRAPH, keypad::kPageGraph},
};

// Where a mode puts its controls (x, y, width, height; combo heights include
// the drop-down list). Controls not listed stay collapsed.
struct Placement {
    int mode;
    int id;
    RECT box;  // left, top, width, height
};

// RECT's right and bottom hold width and height here. The Units row for IDC_FROM at {10, 50, 100,
// 100} spans x 10 to 110 and, with its list open, y 50 to 150. A control may appear under several
// modes, each with its own box.
const Placement kLayouts[] = {
    {kModeCalculator, IDC_ENTRY, {10, 10, 220, 77}},    {kModeCalculator, IDC_HISTORY, {10, 89, 220, 91}},
    {kModeEngineering, IDC_ENTRY, {10, 10, 220, 77}},   {kModeEngineering, IDC_HISTORY, {10, 89, 220, 91}},
    {kModeProgramming, IDC_ENTRY, {10, 10, 220, 77}},   {kModeProgramming, IDC_CATEGORY, {10, 89, 220, 91}},
    {kModeUnits, IDC_CATEGORY, {10, 20, 220, 100}},     {kModeUnits, IDC_FROM, {10, 50, 100, 100}},
    {kModeUnits, IDC_TO, {130, 50, 100, 100}},          {kModeUnits, IDC_VALUE, {10, 80, 100, 20}},
    {kModeUnits, IDC_RESULT, {130, 80, 100, 20}},       {kModeExchange, IDC_FROM, {10, 20, 100, 115}},
    {kModeExchange, IDC_TO, {130, 20, 100, 115}},       {kModeExchange, IDC_VALUE, {10, 50, 100, 20}},
    {kModeExchange, IDC_AMOUNT, {10, 80, 100, 20}},     {kModeExchange, IDC_RESULT, {130, 80, 100, 20}},
    {kModeNotation, IDC_ENTRY, {10, 10, 220, 70}},      {kModeNotation, IDC_HEX, {15, 87, 50, 20}},
    {kModeNotation, IDC_DEC, {70, 87, 50, 20}},         {kModeNotation, IDC_OCT, {125, 87, 50, 20}},
    {kModeNotation, IDC_BIN, {180, 87, 50, 20}},        {kModeGraph, IDC_VALUE, {50, 10, 180, 20}},
    {kModeGraph, IDC_AMOUNT, {50, 35, 180, 20}},        {kModeGraph, IDC_X_MIN, {50, 60, 60, 20}},
    {kModeGraph, IDC_X_MAX, {170, 60, 60, 20}},         {kModeGraph, IDC_Y_MIN, {50, 85, 60, 20}},
    {kModeGraph, IDC_Y_MAX, {170, 85, 60, 20}},
};

// Edits are the ids from IDC_ENTRY through IDC_AMOUNT and from IDC_X_MAX through IDC_Y_MIN, so
// both tests depend on those ids being consecutive.
bool IsEdit(int id) { return (id >= IDC_ENTRY && id <= IDC_AMOUNT) || (id >= IDC_X_MAX && id <= IDC_Y_MIN); }
// Combos are the ids IDC_HISTORY through IDC_CATEGORY; only Unit Conversion empties them on entry.
bool IsCombo(int id) { return id >= IDC_HISTORY && id <= IDC_CATEGORY; }

}  // namespace

// Linear search of kModes; a number that is no mode gives null, and EnterMode then does nothing.
const ModeInfo* FindMode(int mode) {
    for (const ModeInfo& m : kModes)
        if (m.mode == mode) return &m;
    return nullptr;
}

const ModeInfo* FindModeByCommand(unsigned command) {
    for (const ModeInfo& m : kModes)
        if (m.command == command) return &m;
    return nullptr;
}

// False for an unknown mode, otherwise whatever the keypad reports for the mode's page.
bool UsesThirtyFiveKeys(int mode) {
    const ModeInfo* m = FindMode(mode);
    return m && keypad::HasThirtyFiveKeys(m->page);
}

// Collapses every child window to zero size at the origin and drops the factor list, so each mode
// starts from an empty page.
void CCalcView::HideAllControls() {
    m_factors.clear();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::MoveWindow(child, 0, 0, 0, 0, TRUE);
}

void CCalcView::EnterMode(int mode) {
    const ModeInfo* info = FindMode(mode);
    if (!info) return;
    // Passes the mode's menu-bar id to the parent frame in a private message; with no parent the
    // menu bar is left as it is.
    if (CWnd* frame = GetParent()) frame->SendMessage(WM_USER + 2, info->menuBar);
    // Collapsing everything first is what keeps controls missing from the mode's layout collapsed.
    HideAllControls();
    for (const Placement& p : kLayouts) {
        if (p.mode != mode) continue;
        HWND control = ::GetDlgItem(m_hWnd, p.id);
        ::MoveWindow(control, p.box.left, p.box.top, p.box.right, p.box.bottom, TRUE);
        if (IsEdit(p.id)) ::SetWindowTextW(control, u"");
        if (IsCombo(p.id) && mode == kModeUnits) ::SendMessageW(control, CB_RESETCONTENT, 0, 0);
    }
    // Entering any of these three modes puts both the engineering and the graph CH pages back to
    // their first page and zeroes both press counts.
    if (mode == kModeEngineering || mode == kModeProgramming || mode == kModeGraph) {
        m_engineeringPage = m_engineeringPresses = 0;
        m_graphPage = m_graphPresses = 0;
    }
    m_settings.mode = mode;
    DrawKeypadPage(CurrentPage());
    SendMessage(WM_PAINT);
    Invalidate(FALSE);

    // The caret goes to the end of the edit the user types into; other modes place none here.
    switch (mode) {
        case kModeEngineering:
        case kModeNotation:
            CaretToEnd(m_entry);
            break;
        case kModeExchange:
        case kModeGraph:
            CaretToEnd(m_value);
            break;
    }
    if (mode == kModeProgramming) FillSubFunctionCombo();
    if (mode == kModeUnits) FillUnitCategories();
    if (mode == kModeExchange) {
        LoadNations();
        CaretToEnd(m_value);
    }
    if (mode == kModeNotation) {
        const int base = m_settings.base;
        // Maps the base to a radio index in Hex, Dec, Oct, Bin order: base 8 gives 2, checking the
        // third radio and clearing the rest. Any other base gives -1 and leaves the radios
        // untouched.
        const int checked = base == 16 ? 0 : base == 10 ? 1 : base == 8 ? 2 : base == 2 ? 3 : -1;
        if (checked >= 0)
            for (int i = 0; i < 4; ++i) m_radios[i].SetCheck(i == checked ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CCalcView::OnModeCommand(UINT id) {
    if (const ModeInfo* info = FindModeByCommand(id)) EnterMode(info->mode);
}

// Every Mode item stays enabled; only the current mode's item is checked, and a command not in
// kModes is unchecked.
void CCalcView::OnUpdateModeCommand(CCmdUI* ui) {
    const ModeInfo* info = FindModeByCommand(ui->m_nID);
    ui->Enable(TRUE);
    ui->SetCheck(info && info->mode == m_settings.mode);
}

void CCalcView::OnSkinCommand(UINT id) {
    // Any command other than the three listed falls back to the rubber skin.
    int skin = kSkinRubber;
    switch (id) {
        case ID_SKIN_ARMY: skin = kSkinArmy; break;
        case ID_SKIN_METAL: skin = kSkinMetal; break;
        case ID_SKIN_BW: skin = kSkinBlackWhite; break;
    }
    m_settings.skin = skin;
    LoadSkin(skin, true);
    if (m_settings.mode == kModeNotation) {
        EnterMode(kModeNotation);  // places the radio buttons anew, in the new colours
    } else {
        // Other modes keep their controls as placed and only repaint.
        SendMessage(WM_PAINT);
        Invalidate(FALSE);
    }
}

void CCalcView::LoadSkin(int skin, bool repaint) {
    const SkinLook look = LookOfSkin(skin);
    for (int i = 0; i < kSkinRoles; ++i) m_colours[i] = look.colours[i];
    CClientDC screen(this);
    CDC source, target;
    source.CreateCompatibleDC(&screen);
    target.CreateCompatibleDC(&screen);
    const UINT faces[2] = {look.releasedFace, look.pressedFace};
    CBitmap* copies[2] = {&m_faceReleased, &m_facePressed};
    // For the released face and then the pressed one, the bitmap resource is loaded and its
    // top-left 40 by 25 pixels are copied into the view's own bitmap; a resource that fails to
    // load is skipped, and that face keeps its previous picture.
    for (int i = 0; i < 2; ++i) {
        CBitmap loaded;
        if (!loaded.LoadBitmap(faces[i])) continue;
        CBitmap* oldSource = source.SelectObject(&loaded);
        CBitmap* oldTarget = target.SelectObject(copies[i]);
        target.BitBlt(0, 0, 40, 25, &source, 0, 0, SRCCOPY);
        // The old bitmaps go back into both DCs so no bitmap is still selected when the loaded one
        // and the DCs are destroyed.
        target.SelectObject(oldTarget);
        source.SelectObject(oldSource);
    }
    if (repaint) DrawKeypadPage(CurrentPage());
}
