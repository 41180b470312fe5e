// CMaskEdit: a one-line edit that takes typing only where its mask allows,
// overwrites instead of inserting, and steps over the template's literal
// characters by itself. The mask has one character per position ("0" a
// digit; "9" and "#" digits too, "?" and "L" letters, "A" and "a" letters or
// digits, "&" any printable character; anything else a literal position);
// the template shows "_" at each input position. In time mode positions 0-1
// and 3-4 keep to the highest hour and minute ("47" and "59"); in day-month
// mode to a day and a month.
#pragma once
#include "platform/classlib/controls.h"

class CMaskEdit : public CEdit {
public:
    CMaskEdit() = default;

    void SetMask(LPCWSTR mask, LPCWSTR templ, LPCWSTR extra = u"");
    void SetTimeMode(BOOL on) { m_dayMonth = !on; }
    void SetDayMonthMode(BOOL on) { m_dayMonth = on; }
    void SetMaskActive(BOOL on) { m_maskActive = on; }
    // The text as the mask edit mirrors it.
    const CString& MirrorText() const { return m_text; }
    // Sets the window text and the mirror.
    void SetMaskedText(LPCWSTR text);

protected:
    // FALSE: the character is dropped. May insert a literal itself first.
    BOOL Validate(UINT ch);
    void InsertInternally(char16_t ch);
    int Caret() const;

    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

protected:
    BOOL m_maskActive = 0;
    BOOL m_dayMonth = 0;
    CString m_text;
    CString m_mask;
    CString m_template;
    CString m_extra;
    BOOL m_internal = 0;
    char16_t m_highHour[2] = {u'4', u'7'};
    char16_t m_highMinute[2] = {u'5', u'9'};
    CString m_saved;
};
