/*
 * The calculator's child window: its constructor fills the shared state from LoadSettings, and
 * WM_CREATE fits the geometry, builds the keypad, fonts and controls, loads the skin and enters
 * the saved mode. Most behaviour lives in a mode object that MakeMode builds from m_context, which
 * bundles the view, its controls, the state, the status line, the label font and the geometry. Pen
 * taps go from button-down through the keypad's pressed-key rectangle to button-up, where
 * DispatchKey turns the key's action into mode calls or posted key messages. Menu commands reach
 * the view through the message map. Resizes go through ViewGeometry::Fit and Relayout, and the
 * settings are saved on WM_DESTROY.
 */
#include "calculator/view/calc_view.h"

#include "calculator/res/ids.h"
#include "calculator/view/modes/mode_table.h"
#include "calculator/view/parts/keypad_layout.h"
#include "platform/classlib/app.h"
#include "platform/classlib/frame.h"

namespace {

// Right and bottom edges are excluded, so a point on a key's right edge falls outside it.
bool Contains(const RECT& r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// These are the same two id ranges the EN_SETFOCUS entries of the message map cover.
bool IsEdit(int id) { return (id >= IDC_ENTRY && id <= IDC_AMOUNT) || (id >= IDC_X_MAX && id <= IDC_Y_MIN); }

}  // namespace

// The single-id ranges let OnModeSwitch and OnUpdateModeSwitch serve scattered mode ids; each
// looks its command up with FindModeByCommand.
BEGIN_MESSAGE_MAP(CCalcView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_COMMAND_RANGE(ID_MODE_CALCULATOR, ID_MODE_EXCHANGE, OnModeSwitch)
    ON_COMMAND_RANGE(ID_MODE_NOTATION, ID_MODE_NOTATION, OnModeSwitch)
    ON_COMMAND_RANGE(ID_MODE_PROGRAMMING, ID_MODE_PROGRAMMING, OnModeSwitch)
    ON_COMMAND_RANGE(ID_MODE_GRAPH, ID_MODE_GRAPH, OnModeSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_CALCULATOR, ID_MODE_EXCHANGE, OnUpdateModeSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_NOTATION, ID_MODE_NOTATION, OnUpdateModeSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_PROGRAMMING, ID_MODE_PROGRAMMING, OnUpdateModeSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_GRAPH, ID_MODE_GRAPH, OnUpdateModeSwitch)
    ON_COMMAND_RANGE(ID_SKIN_ARMY, ID_SKIN_METAL, OnSkinCommand)
    ON_COMMAND_RANGE(ID_SKIN_RUBBER, ID_SKIN_BW, OnSkinCommand)
    ON_COMMAND_RANGE(ID_FIGURES_1, ID_FIGURES_9, OnFiguresCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FIGURES_1, ID_FIGURES_9, OnUpdateFiguresCommand)
    ON_COMMAND_RANGE(ID_INPUT_DEGREES, ID_INPUT_GRADS, OnInputCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INPUT_DEGREES, ID_INPUT_GRADS, OnUpdateInputCommand)
    ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_CLEAR, OnEditCommand)
    ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_CUT, OnEditCommand)
    ON_COMMAND_RANGE(ID_EDIT_PASTE, ID_EDIT_PASTE, OnEditCommand)
    ON_COMMAND_RANGE(ID_EDIT_SELECT_ALL, ID_EDIT_UNDO, OnEditCommand)
    ON_EN_CHANGE(IDC_ENTRY, OnEntryChange)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_ENTRY, IDC_AMOUNT, OnEditFocus)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_X_MAX, IDC_Y_MIN, OnEditFocus)
    ON_COMMAND_RANGE(ID_SUB_SAVE, ID_SUB_MAKE, OnModeItem)
    ON_COMMAND_RANGE(ID_CURRENCY_CONFIG, ID_CONSTANTS, OnModeItem)
    ON_UPDATE_COMMAND_UI_RANGE(ID_SUB_SAVE, ID_SUB_MAKE, OnUpdateModeItem)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CURRENCY_CONFIG, ID_CONSTANTS, OnUpdateModeItem)
END_MESSAGE_MAP()

CCalcView* GetCalcView() {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return nullptr;
    // dynamic_cast yields null if the child with that id is not a CCalcView; FromHandlePermanent
    // yields null if it has no permanent object.
    auto* view = dynamic_cast<CCalcView*>(CWnd::FromHandlePermanent(::GetDlgItem(main->m_hWnd, IDC_CALC_VIEW)));
    return view;
}

// LoadSettings fills m_state here, so the saved mode and skin are known before WM_CREATE uses
// them.
CCalcView::CCalcView()
    : m_state{LoadSettings()},
      m_context{*this,
                CalcControls{m_entry, m_result, m_value, m_amount, m_limits, m_history, m_fromCombo, m_toCombo,
                             m_categoryCombo, m_radios},
                m_state,
                m_statusLine,
                m_labelFont,
                m_geometry} {}

CCalcView::~CCalcView() = default;

BOOL CCalcView::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    // The window is always created at the design size, whatever size the caller asks for.
    cs.cx = ViewGeometry::kDesignWidth;
    cs.cy = ViewGeometry::kDesignHeight;
    return TRUE;
}

int CCalcView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    RECT client;
    GetClientRect(&client);
    // Fit runs before the keypad is created so that the keypad is built from a fitted geometry.
    m_geometry.Fit(client.right, client.bottom);
    m_keypad.Create(*this, m_geometry);
    // Our system font is wider than the handheld's, and "X Min=" must fit the
    // 40 pixels left of its edit: the labels take a small face of their own.
    CreateTahoma(m_labelFont, 12, FW_NORMAL);
    // The paint font is 12 design pixels scaled by the geometry, unlike the fixed label font
    // above.
    CreateTahoma(m_paintFont, m_geometry.Length(12), FW_NORMAL);
    CreateControls();
    // No repaint here: EnterMode draws the page straight after.
    LoadSkin(m_state.settings.skin, false);
    // A saved mode number that ModeOfNumber does not know starts the Calculator.
    EnterMode(ModeOfNumber(static_cast<int>(m_state.settings.mode)).value_or(ModeId::Calculator));
    return 0;
}

void CCalcView::OnSize(UINT, int cx, int cy) {
    // m_mode stays null until OnCreate's EnterMode, so a WM_SIZE during creation does no relayout.
    if (m_mode) Relayout(cx, cy);
}

void CCalcView::Relayout(int cx, int cy) {
    // When Fit reports false, nothing below is redone.
    if (!m_geometry.Fit(cx, cy)) return;
    m_keypad.Resize();
    m_paintFont.DeleteObject();
    CreateTahoma(m_paintFont, m_geometry.Length(12), FW_NORMAL);
    // At design size the control font is deleted and not rebuilt, so its handle is null, and
    // WM_SETFONT with null gives the children the system font again.
    m_controlFont.DeleteObject();
    if (!m_geometry.AtDesignSize()) {
        LOGFONTW face{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
        // The stock GUI font's height is scaled like every other design length.
        face.lfHeight = m_geometry.Length(face.lfHeight);
        m_controlFont.CreateFontIndirect(&face);
    }
    const HFONT font = static_cast<HFONT>(m_controlFont.GetSafeHandle());
    // WM_SETFONT is sent with FALSE for no redraw, because PlaceControls and the final Invalidate
    // repaint everything anyway.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    PlaceControls();
    m_keypad.DrawPage(CurrentPage());
    Invalidate(FALSE);
}

void CCalcView::CreateControls() {
    // Controls start with no size; PlaceControls sizes them from the mode's layout.
    const RECT none{0, 0, 0, 0};
    m_status.Create(WS_VISIBLE | WS_BORDER | ES_READONLY, none, this, IDC_STATUS);
    m_entry.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL, none, this, IDC_ENTRY);
    m_result.Create(WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, none, this, IDC_RESULT);
    m_value.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, none, this, IDC_VALUE);
    m_amount.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, none, this, IDC_AMOUNT);
    for (int i = 0; i < 4; ++i)
        m_limits[i].Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, none, this, UINT(IDC_X_MAX + i));
    const DWORD comboStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
    m_history.Create(comboStyle, none, this, IDC_HISTORY);
    m_fromCombo.Create(comboStyle, none, this, IDC_FROM);
    m_toCombo.Create(comboStyle, none, this, IDC_TO);
    m_categoryCombo.Create(comboStyle, none, this, IDC_CATEGORY);
    const char16_t* const captions[4] = {u"Hex", u"Dec", u"Oct", u"Bin"};
    for (int i = 0; i < 4; ++i) {
        // The radios must follow the keypad's colours before they are created, so a later skin
        // change reaches them.
        m_radios[i].FollowColours(&m_keypad.Colours());
        m_radios[i].Create(captions[i], WS_VISIBLE | BS_AUTORADIOBUTTON, none, this, UINT(IDC_HEX + i));
    }
}

void CCalcView::OnDestroy() {
    // Saved before the base OnDestroy, while the view and its state still exist.
    SaveSettings(m_state.settings);
    CWnd::OnDestroy();
}

// Before the first mode exists, the calculator page is used.
int CCalcView::CurrentPage() const { return m_mode ? m_mode->Page() : keypad::kPageCalculator; }

// ---- Modes ------------------------------------------------------------------------

void CCalcView::HideAllControls() {
    // Each child is moved to zero size rather than hidden, so placing a control again is enough to
    // show it.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::MoveWindow(child, 0, 0, 0, 0, TRUE);
}

void CCalcView::EnterMode(ModeId mode) {
    const ModeInfo* info = FindMode(mode);
    if (!info) return;
    // The frame is told the new mode's menu bar before the mode object is made.
    if (CWnd* frame = GetParent()) frame->SendMessage(WM_USER + 2, info->menuBar);
    // The new mode object replaces the previous one.
    m_mode = MakeMode(mode, m_context);
    HideAllControls();
    PlaceControls();
    for (const Placement& p : m_mode->Layout())
        if (IsEdit(p.id)) ::SetWindowTextW(::GetDlgItem(m_hWnd, p.id), u"");
    m_state.settings.mode = mode;
    m_keypad.DrawPage(m_mode->Page());
    // The paint is sent synchronously first, then the whole view is invalidated again.
    SendMessage(WM_PAINT);
    Invalidate(FALSE);
    m_mode->Enter();
    // The keypad's DEL and BS act on the focused window: the edit the user
    // types into holds the focus from the start.
    m_mode->EntryEdit().SetFocus();
}

// A placement is the design's left, top, width and height.
void CCalcView::PlaceControls() {
    for (const Placement& p : m_mode->Layout()) {
        // Example: a design box of (10, 89, 220, 20) goes to Point(10, 89), with width Length(220)
        // and height Length(20).
        const POINT at = m_geometry.Point(p.box.left, p.box.top);
        ::MoveWindow(::GetDlgItem(m_hWnd, p.id), at.x, at.y, m_geometry.Length(p.box.right),
                     m_geometry.Length(p.box.bottom), TRUE);
    }
}

void CCalcView::OnModeSwitch(UINT id) {
    if (const ModeInfo* info = FindModeByCommand(id)) EnterMode(info->mode);
}

void CCalcView::OnUpdateModeSwitch(CCmdUI* ui) {
    const ModeInfo* info = FindModeByCommand(ui->m_nID);
    // Mode switches are always enabled; only the current mode is checked.
    ui->Enable(TRUE);
    ui->SetCheck(info && info->mode == m_state.settings.mode);
}

void CCalcView::OnModeItem(UINT id) {
    // Commands the current mode does not enable are ignored even if they arrive.
    if (m_mode->Enables(id)) m_mode->OnCommand(id);
}

void CCalcView::OnUpdateModeItem(CCmdUI* ui) { ui->Enable(m_mode->Enables(ui->m_nID)); }

// ---- Skins, Figures and angles ---------------------------------------------------

void CCalcView::OnSkinCommand(UINT id) {
    // ID_SKIN_RUBBER, and any other id in the two ranges, takes the default Rubber.
    SkinId skin = SkinId::Rubber;
    switch (id) {
        case ID_SKIN_ARMY: skin = SkinId::Army; break;
        case ID_SKIN_METAL: skin = SkinId::Metal; break;
        case ID_SKIN_BW: skin = SkinId::BlackWhite; break;
    }
    m_state.settings.skin = skin;
    LoadSkin(skin, true);
    // A mode that re-enters for a skin change has its edits emptied by EnterMode.
    if (m_mode->ReentersForSkin()) {
        EnterMode(m_mode->Id());
    } else {
        SendMessage(WM_PAINT);
        Invalidate(FALSE);
    }
}

void CCalcView::LoadSkin(SkinId skin, bool repaint) {
    m_keypad.LoadSkin(skin);
    if (repaint) m_keypad.DrawPage(CurrentPage());
}

// An id offset of k from ID_FIGURES_1 gives 1 + 2k figures: offset 0 gives 1, offset 3 gives 7.
void CCalcView::OnFiguresCommand(UINT id) { m_state.settings.figures = 1 + 2 * int(id - ID_FIGURES_1); }

void CCalcView::OnUpdateFiguresCommand(CCmdUI* ui) {
    const int figures = 1 + 2 * int(ui->m_nID - ID_FIGURES_1);
    ui->Enable(m_mode->Enables(ui->m_nID));
    ui->SetCheck(figures == m_state.settings.figures);
}

// The angle unit's value is the command id itself.
void CCalcView::OnInputCommand(UINT id) { m_state.settings.angle = static_cast<AngleUnit>(id); }

void CCalcView::OnUpdateInputCommand(CCmdUI* ui) {
    ui->SetCheck(static_cast<AngleUnit>(ui->m_nID) == m_state.settings.angle);
}

// ---- Painting and the status line ------------------------------------------------

// The page buffer already holds the keypad; a paint copies it and adds the
// mode's labels.
void CCalcView::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // Only what needs painting: after a tap that is one key.
    RECT area;
    // IntersectRect gives an empty area when there is no overlap; the area is set to zero
    // explicitly so the keypad paints nothing.
    if (!::IntersectRect(&area, &client, &dc.m_ps.rcPaint)) area = RECT{0, 0, 0, 0};
    m_keypad.Paint(dc, CurrentPage(), area);
    CFont* old = dc.SelectObject(&m_paintFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    // Labels are drawn in black over the keypad, with no background box.
    if (m_mode) m_mode->PaintLabels(dc);
    dc.SelectObject(old);
}

// Any timer hides the status line; the timer id is not checked.
void CCalcView::OnTimer(UINT_PTR) { m_statusLine.Hide(); }

// ---- Pen input and the keys -------------------------------------------------------

void CCalcView::OnLButtonDown(UINT, CPoint point) {
    m_penDown = point;
    m_keypad.PressKeyAt(CurrentPage(), point);
}

void CCalcView::OnLButtonDblClk(UINT, CPoint point) {
    // A quick second tap counts as a double click, and it presses a key exactly like a first tap.
    m_penDown = point;
    m_keypad.PressKeyAt(CurrentPage(), point);
}

void CCalcView::OnMouseMove(UINT nFlags, CPoint point) {
    const RECT& pressed = m_keypad.PressedKey();
    if (!(nFlags & MK_LBUTTON) || ::IsRectEmpty(&pressed)) return;
    // Moving back into the pressed key presses it again from the original down point; moving out
    // redraws the key from the page buffer, so it shows released.
    if (Contains(pressed, point)) m_keypad.PressKeyAt(CurrentPage(), m_penDown);
    else InvalidateRect(&pressed, FALSE);
}

void CCalcView::OnLButtonUp(UINT, CPoint point) {
    // The key runs only if the pen is lifted inside the key it pressed.
    if (Contains(m_keypad.PressedKey(), point)) {
        // A key may run a modal window (the graph) or a long program; a
        // close asked for meanwhile waits for the key to be done.
        CModalScope keyRuns;
        DispatchKey(point);
    }
    // OFF's WM_CLOSE destroys the window, so nothing may be drawn after it.
    if (!m_hWnd) return;  // OFF closed the view
    // Only the pressed key differs from the page buffer; a key that changes
    // the page (CH) has invalidated the whole view itself.
    const RECT& pressed = m_keypad.PressedKey();
    if (!::IsRectEmpty(&pressed)) InvalidateRect(&pressed, FALSE);
}

void CCalcView::DispatchKey(CPoint point) {
    const int page = CurrentPage();
    const int index = m_keypad.KeyAt(page, point);
    // KeyAt returns a negative index outside every key.
    if (index < 0) return;
    const keypad::KeyAction a = keypad::ActionOf(page, index);
    switch (a.action) {
        case keypad::Action::None: break;
        case keypad::Action::Code: m_mode->OnKeyCode(a.code); break;
        case keypad::Action::Enter: m_mode->OnEnter(); break;
        case keypad::Action::Off:
            // The quit code is posted before the close, so the message loop ends with status 18.
            PostQuitMessage(18);
            SendMessage(WM_CLOSE);
            break;
        case keypad::Action::Answer: m_mode->OnAnswerKey(); break;
        case keypad::Action::Delete:
        case keypad::Action::Backspace: {
            const WPARAM vk = a.action == keypad::Action::Delete ? VK_DELETE : VK_BACK;
            // The key is posted to whichever window has the focus; PreTranslateMessage may
            // redirect it to an edit. Bit 30 and bit 31 in the key-up lParam mark the key as
            // previously down and now being released.
            if (HWND focus = ::GetFocus()) {
                ::PostMessageW(focus, WM_KEYDOWN, vk, 1);
                ::PostMessageW(focus, WM_KEYUP, vk, LPARAM(0xC0000001));
            }
            break;
        }
        case keypad::Action::Clear: m_mode->OnClearKey(); break;
        case keypad::Action::CycleCh:
            // The page is redrawn only when the mode reports that CH changed something.
            if (m_mode->OnChKey()) {
                m_keypad.DrawPage(CurrentPage());
                Invalidate(FALSE);
            }
            break;
        case keypad::Action::Store1: m_mode->OnMemoryKey(1, true); break;
        case keypad::Action::Load1: m_mode->OnMemoryKey(1, false); break;
        case keypad::Action::Store2: m_mode->OnMemoryKey(2, true); break;
        case keypad::Action::Load2: m_mode->OnMemoryKey(2, false); break;
    }
}

// ---- Focus, the controls and the edit commands -------------------------------------

void CCalcView::OnEditFocus(UINT id) {
    switch (id) {
        case IDC_RESULT: m_state.focusIndex = kFocusResult; break;
        case IDC_ENTRY: m_state.focusIndex = kFocusEntry; break;
        case IDC_VALUE: m_state.focusIndex = kFocusValue; break;
        case IDC_AMOUNT: m_state.focusIndex = kFocusAmount; break;
        // Any other id is one of the four limit edits, indexed by its offset from IDC_X_MAX.
        default: m_state.focusIndex = kFocusFirstLimit + int(id - IDC_X_MAX); break;
    }
}

// Any change to the entry clears the fresh flag.
void CCalcView::OnEntryChange() { m_state.fresh = false; }

// The mode has the first say on what its controls report; what it leaves
// (focus, changes of the entry) goes through the message map.
BOOL CCalcView::OnCommand(WPARAM wParam, LPARAM lParam) {
    // lParam is non-zero only for notifications from controls, so menu and accelerator commands
    // skip the mode and go straight to the message map.
    if (lParam && m_mode && m_mode->OnControl(LOWORD(wParam), HIWORD(wParam))) return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

void CCalcView::OnEditCommand(UINT id) {
    // EditOfFocus maps the focus index to an edit; when it finds none, the command does nothing.
    CEdit* edit = EditOfFocus(m_context.controls, m_state.focusIndex, false);
    if (!edit) return;  // the Graph limits take no edit commands
    switch (id) {
        case ID_EDIT_CLEAR: edit->Clear(); break;
        case ID_EDIT_COPY: edit->Copy(); break;
        case ID_EDIT_CUT: edit->Cut(); break;
        case ID_EDIT_PASTE: edit->Paste(); break;
        case ID_EDIT_UNDO: edit->SendMessage(EM_UNDO); break;
        case ID_EDIT_SELECT_ALL:
            // Selecting from 0 to -1 selects the whole text; the caret is then scrolled into view.
            edit->SetSel(0, -1);
            edit->SendMessage(EM_SCROLLCARET);
            break;
    }
}

// The hardware Enter key runs the mode's Enter where the entry is one line of
// input; in Programming and Graph it reaches the edit as a new line.
// Backspace and Delete, from the keypad's BS and DEL (sent to the focused
// window) or from a keyboard, edit the edit of the focus index even when a
// radio button or a list kept the focus after a tap.
BOOL CCalcView::PreTranslateMessage(MSG* pMsg) {
    const bool editingKey = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) &&
                            (pMsg->wParam == VK_BACK || pMsg->wParam == VK_DELETE);
    // BS or DEL aimed at a child that is not an edit, such as a radio or a list, is redirected to
    // the edit of the current focus index.
    if (editingKey && pMsg->hwnd != m_hWnd && ::GetParent(pMsg->hwnd) == m_hWnd &&
        !IsEdit(::GetDlgCtrlID(pMsg->hwnd))) {
        if (CEdit* edit = EditOfFocus(m_context.controls, m_state.focusIndex, true)) pMsg->hwnd = edit->m_hWnd;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_mode && m_mode->TakesHardwareEnter()) {
        m_mode->OnEnter();
        // Zeroing wParam stops the edit from also receiving the Enter as a new line.
        pMsg->wParam = 0;
    }
    return CWnd::PreTranslateMessage(pMsg);
}
