#include "calculator/view/calc_view.h"

#include "calculator/res/ids.h"
#include "calculator/view/keypad_layout.h"
#include "calculator/view/modes.h"
#include "platform/classlib/app.h"
#include "platform/classlib/frame.h"

namespace {

constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusMs = 2000;
constexpr int kViewWidth = 242, kViewHeight = 270;

}  // namespace

BEGIN_MESSAGE_MAP(CCalcView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_COMMAND_RANGE(ID_MODE_CALCULATOR, ID_MODE_EXCHANGE, OnModeCommand)
    ON_COMMAND_RANGE(ID_MODE_NOTATION, ID_MODE_NOTATION, OnModeCommand)
    ON_COMMAND_RANGE(ID_MODE_PROGRAMMING, ID_MODE_PROGRAMMING, OnModeCommand)
    ON_COMMAND_RANGE(ID_MODE_GRAPH, ID_MODE_GRAPH, OnModeCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_CALCULATOR, ID_MODE_EXCHANGE, OnUpdateModeCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_NOTATION, ID_MODE_NOTATION, OnUpdateModeCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_PROGRAMMING, ID_MODE_PROGRAMMING, OnUpdateModeCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_GRAPH, ID_MODE_GRAPH, OnUpdateModeCommand)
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
    ON_CBN_SELCHANGE(IDC_HISTORY, OnHistorySelChange)
    ON_CBN_DROPDOWN(IDC_HISTORY, OnHistoryDropDown)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_HEX, IDC_BIN, OnBaseRadio)
    ON_CBN_SELCHANGE(IDC_CATEGORY, OnCategorySelChange)
    ON_CBN_SELCHANGE(IDC_FROM, OnUnitSelChange)
    ON_CBN_SELCHANGE(IDC_TO, OnUnitSelChange)
    ON_COMMAND(ID_SUB_SAVE, OnSubFunctionSave)
    ON_COMMAND(ID_SUB_MAKE, OnSubFunctionMake)
    ON_COMMAND(ID_SUB_LOAD, OnSubFunctionLoad)
    ON_UPDATE_COMMAND_UI_RANGE(ID_SUB_SAVE, ID_SUB_MAKE, OnUpdateProgrammingOnly)
    ON_COMMAND(ID_CONSTANTS, OnConstants)
    ON_COMMAND(ID_UNIT_CONFIG, OnUnitConfiguration)
    ON_COMMAND(ID_CURRENCY_CONFIG, OnCurrencyConfiguration)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CURRENCY_CONFIG, ID_CONSTANTS, OnUpdateModeOnly)
END_MESSAGE_MAP()

CCalcView* GetCalcView() {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return nullptr;
    auto* view = dynamic_cast<CCalcView*>(CWnd::FromHandlePermanent(::GetDlgItem(main->m_hWnd, IDC_CALC_VIEW)));
    return view;
}

void CreateTahoma(CFont& font, int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = FF_SWISS;
    const char16_t face[] = u"Tahoma";
    for (size_t i = 0; i < std::size(face); ++i) lf.lfFaceName[i] = face[i];
    font.CreateFontIndirect(&lf);
}

std::u16string WindowText(const CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return std::u16string(text.GetString(), size_t(text.GetLength()));
}

void CaretToEnd(CEdit& edit) {
    const int length = edit.GetWindowTextLength();
    edit.SetSel(length, length);
}

CCalcView::CCalcView() : m_settings(LoadSettings()) {}

CCalcView::~CCalcView() = default;

BOOL CCalcView::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.cx = kViewWidth;
    cs.cy = kViewHeight;
    return TRUE;
}

int CCalcView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    CreatePageBuffers();
    CreateControls();
    LoadSkin(m_settings.skin, false);
    EnterMode(FindMode(m_settings.mode) ? m_settings.mode : kModeCalculator);
    return 0;
}

void CCalcView::CreatePageBuffers() {
    CreateTahoma(m_keyFont, 14, FW_BOLD);
    // Our system font is wider than the handheld's, and "X Min=" must fit the
    // 40 pixels left of its edit: the labels take a small face of their own.
    CreateTahoma(m_labelFont, 12, FW_NORMAL);
    CClientDC dc(this);
    RECT client;
    GetClientRect(&client);
    m_page25.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    m_page35.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    m_faceReleased.CreateCompatibleBitmap(&dc, 40, 25);
    m_facePressed.CreateCompatibleBitmap(&dc, 40, 25);
    m_work.CreateCompatibleBitmap(&dc, 85, 25);
}

void CCalcView::CreateControls() {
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
    for (int i = 0; i < 4; ++i)
        m_radios[i].Create(captions[i], WS_VISIBLE | BS_AUTORADIOBUTTON, none, this, UINT(IDC_HEX + i));
}

void CCalcView::OnDestroy() {
    SaveSettings(m_settings);
    CWnd::OnDestroy();
}

int CCalcView::CurrentPage() const {
    const ModeInfo* info = FindMode(m_settings.mode);
    if (!info) return keypad::kPageCalculator;
    if (m_settings.mode == kModeEngineering) return keypad::kPageEngineering + m_engineeringPage;
    if (m_settings.mode == kModeGraph) return keypad::kPageGraph + m_graphPage;
    return info->page;
}

// The page buffer already holds the keypad; a paint copies it and adds the
// mode's labels.
void CCalcView::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(UsesThirtyFiveKeys(m_settings.mode) ? &m_page35 : &m_page25);
    // Only what needs painting: after a tap that is one key.
    RECT area;
    if (!::IntersectRect(&area, &client, &dc.m_ps.rcPaint)) area = RECT{0, 0, 0, 0};
    dc.BitBlt(area.left, area.top, area.right - area.left, area.bottom - area.top, &memory, area.left, area.top,
              SRCCOPY);
    memory.SelectObject(old);
    PaintModeLabels(dc);
}

void CCalcView::PaintModeLabels(CDC& dc) {
    struct Label {
        int mode;
        RECT rect;
        const char16_t* text;
    };
    static const Label kLabels[] = {
        {kModeUnits, {107, 44, 137, 70}, u"-->"},       {kModeExchange, {103, 20, 137, 40}, u"-->"},
        {kModeGraph, {10, 10, 40, 30}, u"Y1 ="},        {kModeGraph, {10, 35, 40, 55}, u"Y2 ="},
        {kModeGraph, {10, 60, 50, 80}, u"X Min="},      {kModeGraph, {130, 60, 170, 80}, u"X Max="},
        {kModeGraph, {10, 85, 50, 105}, u"Y Min="},     {kModeGraph, {130, 85, 170, 105}, u"Y Max="},
    };
    CFont* old = dc.SelectObject(&m_labelFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    for (const Label& label : kLabels) {
        if (label.mode != m_settings.mode) continue;
        RECT r = label.rect;
        dc.DrawText(label.text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (m_settings.mode == kModeExchange) {
        // The rate's unit: the target currency per source currency.
        CString to, from;
        if (m_toCombo.GetCurSel() >= 0) m_toCombo.GetLBText(m_toCombo.GetCurSel(), to);
        if (m_fromCombo.GetCurSel() >= 0) m_fromCombo.GetLBText(m_fromCombo.GetCurSel(), from);
        CFont rateFont;
        CreateTahoma(rateFont, 13, FW_NORMAL);
        dc.SelectObject(&rateFont);
        const std::u16string unit = std::u16string(to.GetString()) + u" / " + std::u16string(from.GetString());
        RECT r{110, 50, 230, 70};
        dc.DrawText(unit.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

// ---- The status line --------------------------------------------------------

void CCalcView::StartStatusTimer() { SetTimer(kStatusTimer, kStatusMs); }

void CCalcView::ShowStatusMessage(const std::u16string& text) {
    StartStatusTimer();
    m_status.MoveWindow(10, 89, 75, 20, FALSE);
    m_status.SetWindowText(text.c_str());
}

void CCalcView::ShowStatusError(const std::u16string& text, int y) {
    StartStatusTimer();
    m_status.MoveWindow(10, y, 220, 20, FALSE);
    m_status.SetWindowText(text.c_str());
}

void CCalcView::HideStatusLine() {
    m_status.MoveWindow(0, 0, 0, 0, FALSE);
    m_status.SetWindowText(u"");
    KillTimer(kStatusTimer);
}

void CCalcView::OnTimer(UINT_PTR) { HideStatusLine(); }

// ---- Focus and the edit commands ----------------------------------------------

void CCalcView::OnEditFocus(UINT id) {
    switch (id) {
        case IDC_RESULT: m_focusIndex = -1; break;
        case IDC_ENTRY: m_focusIndex = 0; break;
        case IDC_VALUE: m_focusIndex = 1; break;
        case IDC_AMOUNT: m_focusIndex = 2; break;
        default: m_focusIndex = 3 + int(id - IDC_X_MAX); break;
    }
}

CEdit* CCalcView::FocusedEdit(bool includeLimits) const {
    CCalcView* self = const_cast<CCalcView*>(this);
    switch (m_focusIndex) {
        case -1: return &self->m_result;
        case 0: return &self->m_entry;
        case 1: return &self->m_value;
        case 2: return &self->m_amount;
    }
    if (includeLimits && m_focusIndex >= 3 && m_focusIndex <= 6) return &self->m_limits[m_focusIndex - 3];
    return nullptr;
}

void CCalcView::OnEditCommand(UINT id) {
    CEdit* edit = FocusedEdit(false);
    if (!edit) return;  // the Graph limits take no edit commands
    switch (id) {
        case ID_EDIT_CLEAR: edit->Clear(); break;
        case ID_EDIT_COPY: edit->Copy(); break;
        case ID_EDIT_CUT: edit->Cut(); break;
        case ID_EDIT_PASTE: edit->Paste(); break;
        case ID_EDIT_UNDO: edit->SendMessage(EM_UNDO); break;
        case ID_EDIT_SELECT_ALL:
            edit->SetSel(0, -1);
            edit->SendMessage(EM_SCROLLCARET);
            break;
    }
}

void CCalcView::OnEntryChange() { m_fresh = false; }

// The hardware Enter key runs the mode's Enter where the entry is one line of
// input; in Programming and Graph it reaches the edit as a new line.
BOOL CCalcView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (m_settings.mode == kModeCalculator || m_settings.mode == kModeEngineering) {
            EnterCalculation();
            pMsg->wParam = 0;
        } else if (m_settings.mode == kModeNotation) {
            ConvertNotation();
            pMsg->wParam = 0;
        } else if (m_settings.mode == kModeUnits) {
            ConvertUnits();
            pMsg->wParam = 0;
        } else if (m_settings.mode == kModeExchange) {
            ConvertCurrency();
            pMsg->wParam = 0;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}
