#include "pim/widgets/time_edit.h"

BEGIN_MESSAGE_MAP(CTimeEdit, CGridEditor<CMaskEdit>)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CTimeEdit::CTimeEdit() : CGridEditor<CMaskEdit>(PimBuild::Tasks, kGridTimeEditId) {
    SetMask(u"00:00", u"__:__");
    SetTimeMode(TRUE);
}

BOOL CTimeEdit::Create(DWORD style, const RECT& rect, CWnd* parent, int row, UINT id) {
    if (!parent) return FALSE;
    m_row = row;
    m_id = id;
    BOOL created = CMaskEdit::Create(style | WS_CHILD | WS_VISIBLE, rect, parent, id);
    if (created) {
        SetWindowText(m_text);
        SetFocus();
    }
    return created;
}

void CTimeEdit::SetTime(const COleDateTime& value) {
    CString text = DATE(value) == 0 ? CString() : value.Format(u"%H:%M");
    m_hour = value.GetHour();
    m_minute = value.GetMinute();
    SetMaskedText(text);
}

void CTimeEdit::OnKillFocus(CWnd*) {
    Default();
    SendDone();
}
