// CTimeEdit: the masked edit for a time of day ("00:00" over "__:__"), the
// tasks grid's reminder-time editor. It reports the end of the edit when it
// loses the focus; the grid then reads its text. Hours up to 47 pass the
// mask: refusing an impossible time is the task rows' commit.
#pragma once
#include "pim/widgets/grid_editor.h"
#include "pim/widgets/mask_edit.h"
#include "platform/classlib/datetime.h"

class CTimeEdit : public CGridEditor<CMaskEdit> {
public:
    CTimeEdit();

    // With a parent: a visible child with `style`, remembering the row and
    // the id, and focused. The result of the creation.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, int row, UINT id);
    // "%H:%M" of the value's time of day; empty when the value is exactly 0.
    void SetTime(const COleDateTime& value);
    int Hour() const { return m_hour; }
    int Minute() const { return m_minute; }

protected:
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()

private:
    int m_hour = 0;
    int m_minute = 0;
};
