#include "pim/widgets/grid_editors.h"

#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/user/sip.h"

namespace {

// The class library's edit command ids.
constexpr UINT kCmdClear = 57632, kCmdCopy = 57634, kCmdCut = 57635, kCmdPaste = 57637, kCmdSelectAll = 57642,
               kCmdUndo = 57643, kCmdRedo = 57644;

}  // namespace

bool& GridClosePending() {
    static bool pending = false;
    return pending;
}

// ---- Text edit -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGridEdit, CGridEditor<CEdit>)
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_COMMAND(kCmdSelectAll, OnSelectAll)
    ON_COMMAND(kCmdCut, OnCut)
    ON_COMMAND(kCmdCopy, OnCopy)
    ON_COMMAND(kCmdPaste, OnPaste)
    ON_COMMAND(kCmdClear, OnDelete)
    ON_COMMAND(kCmdUndo, OnUndo)
    ON_COMMAND(kCmdRedo, OnRedo)
END_MESSAGE_MAP()

BOOL CGridEdit::Create(CWnd* grid, const RECT& rect, int row) {
    return CreateEditor(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, grid, row);
}

void CGridEdit::RunFocusLossStep() {
    // A discarded editor loses the focus as its window goes: nothing to end.
    if (IsDiscarded()) return;
    Hold hold(this);
    SendDone();
    if (GridClosePending()) {
        GridClosePending() = false;
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE);
    }
}

void CGridEdit::OnKillFocus(CWnd*) {
    Default();
    RunFocusLossStep();
}

void CGridEdit::OnSetFocus(CWnd*) {
    Default();
    SipShowIM(SIPF_ON);
}

void CGridEdit::OnSelectAll() {
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
}

void CGridEdit::OnDelete() {
    OnSelectAll();
    Clear();
}

// ---- Date picker -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGridDate, CGridEditor<CDateTimeCtrl>)
    ON_NOTIFY_REFLECT(DTN_CLOSEUP, OnCloseUp)
    ON_NOTIFY_REFLECT(DTN_DATETIMECHANGE, OnDateChange)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CGridDate::Create(CWnd* grid, const RECT& rect, int row) {
    return CreateEditor(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | DTS_SHORTDATEFORMAT, rect, grid, row);
}

// A picked day is reported once the picker holds it: the picker takes the
// day (and closes its calendar) before the grid hears of it.
LRESULT CGridDate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Hold hold(this);
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->hwndFrom != m_hWnd) {
            if (hdr->code == MCN_SELCHANGE || hdr->code == MCN_GETDAYSTATE) return 0;
            if (hdr->code == MCN_SELECT) {
                LRESULT result = CGridEditor<CDateTimeCtrl>::WindowProc(message, wParam, lParam);
                SendDone();
                return result;
            }
        }
    }
    return CGridEditor<CDateTimeCtrl>::WindowProc(message, wParam, lParam);
}

void CGridDate::OnCloseUp(NMHDR*, LRESULT* result) {
    *result = 0;
    SendDone();
}

void CGridDate::OnDateChange(NMHDR*, LRESULT* result) {
    *result = 0;
    m_changed = true;
}

BOOL CGridDate::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) m_entered = true;
    return CGridEditor<CDateTimeCtrl>::PreTranslateMessage(msg);
}

// Enter and Escape end the edit by moving the focus to the grid; so does a
// tap elsewhere. The date shown is kept when the person asked for it (Enter)
// or changed it; an Escape only has the grid let the picker go.
void CGridDate::OnKillFocus(CWnd*) {
    Default();  // closes a dropped calendar, which reports done itself
    if (IsDiscarded()) return;
    if (m_cancelled || m_entered || m_changed) SendDone();
}

bool CGridDate::ReportIfChanged() {
    if (!m_changed || IsDiscarded()) return false;
    SendDone();
    return true;
}

// ---- Choice list -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGridChoiceCombo, CGridEditor<CComboBox>)
    ON_CONTROL_REFLECT(CBN_SELENDOK, OnEnded)
    ON_CONTROL_REFLECT(CBN_SELENDCANCEL, OnEnded)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CGridChoiceCombo::Create(CWnd* grid, const RECT& rect, int row) {
    return CreateEditor(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, rect, grid, row);
}

BOOL CGridChoiceCombo::OnEraseBkgnd(CDC* dc) {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    return TRUE;
}

// ---- Subject combo ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGridTextCombo, CGridEditor<CComboBox>)
    ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnEnded)
    ON_CONTROL_REFLECT(CBN_SELENDOK, OnEnded)
    ON_CONTROL_REFLECT(CBN_SELENDCANCEL, OnEnded)
    ON_COMMAND(kCmdCopy, OnCopy)
    ON_COMMAND(kCmdPaste, OnPaste)
END_MESSAGE_MAP()

BOOL CGridTextCombo::Create(CWnd* grid, const RECT& rect, int row) {
    return CreateEditor(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_HASSTRINGS | CBS_AUTOHSCROLL, rect,
                        grid, row);
}
