#include "pim/tasks/list/quick_bar.h"

#include <string>

#include "pim/tasks/list/task_list.h"
#include "pim/tasks/list/flat_button.h"
#include "pim/tasks/res/ids.h"
#include "platform/classlib/dc.h"
#include "platform/user/sip.h"
#include "pim/tasks/store/texts.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CQuickBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr DWORD kButtonStyle = 0x50000F0B;  // centred both ways
constexpr SIZE kButtonSize{18, 21};
constexpr SIZE kEditSize{199, 21};

}  // namespace

BOOL CQuickBar::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CQuickBar::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    struct Button {
        CIconButton* button;
        const char16_t* text;
        UINT id, hot, normal;
    };
    for (const Button& b : {Button{&m_high, u"FEEL", kQuickHighId, IDI_QUICK_HIGH_HOT, IDI_QUICK_HIGH},
                            Button{&m_low, u"ARROW", kQuickLowId, IDI_QUICK_LOW_HOT, IDI_QUICK_LOW}}) {
        if (!b.button->Create(b.text, kButtonStyle, CRect(0, 0, kButtonSize.cx, kButtonSize.cy), this, b.id)) return -1;
        MakeFlat(*b.button, b.hot, b.normal, false);
    }
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(0, 0, kEditSize.cx, kEditSize.cy),
                       this, kQuickEditId))
        return -1;
    m_edit.SetWindowText(Text(IDS_QUICK_PROMPT).c_str());
    m_importance = 1;
    return 0;
}

void CQuickBar::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (!m_edit.m_hWnd) return;
    m_high.MoveWindow(2, 0, kButtonSize.cx, kButtonSize.cy);
    m_low.MoveWindow(19, 0, kButtonSize.cx, kButtonSize.cy);
    m_edit.MoveWindow(40, 0, kEditSize.cx, kEditSize.cy);
}

void CQuickBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
}

void CQuickBar::Mark(int importance, CIconButton& button) {
    m_importance = importance;
    button.SetState(TRUE);
    m_edit.SetWindowText(u"");
    m_edit.SetFocus();
}

void CQuickBar::OnEditFocus() {
    m_edit.SetWindowText(u"");
    SipShowIM(SIPF_ON);
}

// Leaving the edit makes the task; the bar is then ready for the next one.
void CQuickBar::OnEditLeft() {
    m_high.SetState(FALSE);
    m_low.SetState(FALSE);
    CString text;
    m_edit.GetWindowText(text);
    const int importance = m_importance;
    if (!text.IsEmpty()) {
        const std::u16string subject = static_cast<LPCWSTR>(text);
        if (CWnd* frame = GetParent())
            frame->SendMessage(kMsgQuickCreate, WPARAM(importance), reinterpret_cast<LPARAM>(subject.c_str()));
    }
    if (!m_hWnd) return;
    m_edit.SetWindowText(Text(IDS_QUICK_PROMPT).c_str());
    m_importance = 1;
    SipShowIM(SIPF_OFF);
}

BOOL CQuickBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kQuickHighId && code == BN_CLICKED) {
        Mark(2, m_high);
        return TRUE;
    }
    if (id == kQuickLowId && code == BN_CLICKED) {
        Mark(0, m_low);
        return TRUE;
    }
    if (id == kQuickEditId && code == EN_SETFOCUS) {
        OnEditFocus();
        return TRUE;
    }
    if (id == kQuickEditId && code == EN_KILLFOCUS) {
        OnEditLeft();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

}  // namespace agendo
