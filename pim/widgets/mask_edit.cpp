/*
 * Filters typing into a masked edit and keeps a mirror of its text. WM_CHAR reaches OnChar, which
 * asks Validate first unless the character came from InsertInternally. Validate may itself type
 * the template's literal at the caret before checking. An accepted printable character overwrites
 * the one under the caret, both in the window (one character selected, Clear, then Default) and in
 * m_text. Backspace moves left and writes the template character back instead of deleting. After
 * each typed character, the next literal is inserted automatically. Delete and Insert are
 * swallowed while the mask is active.
 */
#include "pim/widgets/mask_edit.h"

#include "platform/base/text.h"

namespace {

bool IsDigit(UINT ch) { return ch >= u'0' && ch <= u'9'; }
bool IsLetter(UINT ch) { return IsAlpha16(char16_t(ch)); }

// The character classes of the mask characters other than "0".
bool FitsClass(char16_t mask, UINT ch, bool* known) {
    *known = true;
    // Mask characters not listed here set known to false and return false, so Validate beeps and
    // refuses them. "0" never reaches this switch.
    switch (mask) {
        case u'9':
        case u'#': return IsDigit(ch);
        case u'?':
        case u'L': return IsLetter(ch);
        case u'A':
        case u'a': return IsLetter(ch) || IsDigit(ch);
        // "&" takes any code at or above 0x20.
        case u'&': return ch >= 0x20;
        default: *known = false; return false;
    }
}

}  // namespace

// Routes WM_CHAR and WM_KEYDOWN to the handlers below.
BEGIN_MESSAGE_MAP(CMaskEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CMaskEdit::SetMask(LPCWSTR mask, LPCWSTR templ, LPCWSTR extra) {
    // Turns the mask on. The time or day-month mode and the hour and minute limits are left as
    // they were.
    m_mask = mask;
    m_template = templ;
    m_extra = extra;
    m_maskActive = TRUE;
}

// Sets the mirror and m_saved together. The window text is set only once the window exists.
void CMaskEdit::SetMaskedText(LPCWSTR text) {
    m_text = text;
    m_saved = text;
    if (m_hWnd) SetWindowText(text);
}

int CMaskEdit::Caret() const {
    int start = 0, end = 0;
    GetSel(start, end);
    return start;
}

void CMaskEdit::InsertInternally(char16_t ch) {
    // SendMessage runs OnChar before it returns. The flag makes that nested call skip Validate and
    // count as not typed, so it inserts no further literal.
    m_internal = TRUE;
    SendMessage(WM_CHAR, WPARAM(ch), 1);
    m_internal = FALSE;
}

BOOL CMaskEdit::Validate(UINT ch) {
    // Control codes such as backspace pass unchecked here, and everything passes while the mask is
    // off.
    if (!m_maskActive || ch < 0x20) return TRUE;
    int p = Caret();
    // Collapses any selection to the caret so that exactly one character gets overwritten.
    SetSel(p, p);
    if (p >= m_mask.GetLength()) {
        MessageBeep(0);
        return FALSE;
    }
    // A literal under the caret is inserted first, which moves the caret past it; room is then
    // checked again. Example: template "__:__", caret 2, so ":" is inserted and p becomes 3.
    if (!m_template.IsEmpty() && p < m_template.GetLength() && m_template[p] != u'_') {
        InsertInternally(m_template[p]);
        p = Caret();
        if (p >= m_mask.GetLength()) {
            MessageBeep(0);
            return FALSE;
        }
    }
    // Characters in m_extra are taken at any input position, ahead of the class check.
    if (m_extra.Find(char16_t(ch)) >= 0) return TRUE;
    char16_t kind = m_mask[p];
    if (kind == u'0') {
        if (!IsDigit(ch)) {
            MessageBeep(0);
            return FALSE;
        }
        auto at = [this](int i) { return i < m_text.GetLength() ? m_text[i] : char16_t(0); };
        bool fits = true;
        // Time mode: the hour's first digit is at most "4", and the second at most "7" only when
        // the first is "4"; minutes follow "5" then "9". Day-month mode caps the day at 31 and the
        // month at 12 the same way. at() reads the mirror and returns 0 past its end.
        if (!m_dayMonth) {
            if (p == 0) fits = ch <= m_highHour[0];
            if (p == 1 && at(0) == m_highHour[0]) fits = ch <= m_highHour[1];
            if (p == 3) fits = ch <= m_highMinute[0];
            if (p == 4 && at(3) == m_highMinute[0]) fits = ch <= m_highMinute[1];
        } else {
            if (p == 0) fits = ch < u'4';
            if (p == 1 && at(0) == u'3') fits = ch < u'2';
            if (p == 3) fits = ch < u'2';
            if (p == 4 && at(3) == u'1') fits = ch < u'3';
        }
        return fits;  // out of its range: refused without a beep
    }
    bool known = false;
    if (FitsClass(kind, ch, &known)) return TRUE;
    MessageBeep(0);
    return FALSE;
}

void CMaskEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (!m_internal && !Validate(ch)) return;
    bool typed = !m_internal;
    if (m_maskActive) {
        if (ch >= 0x20) {
            int p = Caret();
            // Selecting one character and clearing it makes Default's insert overwrite. At the end
            // of the text, Clear removes nothing and the character is appended.
            SetSel(p, p + 1);
            Clear();
            if (p < m_text.GetLength()) {
                CString before = m_text.Left(p), after = m_text.Mid(p + 1);
                m_text = before + CString(char16_t(ch)) + after;
            } else {
                m_text += char16_t(ch);
            }
        } else if (ch == u'\b') {
            int start = 0, end = 0;
            GetSel(start, end);
            // Backspace needs no selection and a caret between 1 and the mirror's length;
            // otherwise it beeps.
            if (start != end || start <= 0 || start > m_text.GetLength()) {
                MessageBeep(0);
                return;
            }
            SetSel(start - 1, start - 1);
            // Writes the template character back at the previous position, then moves the caret
            // there again, since the insert moved it. Default is not called.
            if (!m_template.IsEmpty() && start - 1 < m_template.GetLength()) InsertInternally(m_template[start - 1]);
            SetSel(start - 1, start - 1);
            return;
        }
    }
    Default();
    // Only after a typed character: for example, a second hour digit at position 1 brings ":" in
    // at position 2.
    if (typed && m_maskActive && !m_template.IsEmpty()) {
        int p = Caret();
        if (p < m_template.GetLength() && m_template[p] != u'_') InsertInternally(m_template[p]);
    }
}

void CMaskEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_maskActive && (key == VK_DELETE || key == VK_INSERT)) return;
    Default();
}
