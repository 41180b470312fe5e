/*
 * A grid editor over the masked edit that takes only hours and minutes. The mask and time mode are
 * set at construction, Create makes the window and shows the stored text, and losing the focus
 * reports that the edit has ended.
 */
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
    m_id = id;
    if (!CreateEditor(style | WS_CHILD | WS_VISIBLE, rect, parent, row)) return FALSE;
    SetWindowText(m_text);
    return TRUE;
}

void CTimeEdit::SetTime(const COleDateTime& value) {
    CString text = DATE(value) == 0 ? CString() : value.Format(u"%H:%M");
    m_hour = value.GetHour();
    m_minute = value.GetMinute();
    SetMaskedText(text);
}

void CTimeEdit::OnKillFocus(CWnd*) {
    // The control's own focus handling runs before SendDone reports the end of the edit.
    Default();
    SendDone();
}
