/*
 * Moves values between a dialog's controls and its members, in the direction m_bSaveAndValidate
 * chooses: when false each DDX_ function writes the member into its control, and when true it
 * reads the control back and checks it. Every exchange starts with PrepareCtrl or PrepareEditCtrl,
 * which remember the control. A later Fail, from a parse error or from a DDV_ check placed after
 * its DDX_ call, can therefore focus that control. Fail shows a message and throws
 * CDataExchange::Failure, so the exchange ends at the first refused value. Numbers typed as text
 * are trimmed of blanks and converted with strtoll or strtod.
 */
#include "platform/classlib/ddx.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/base/text.h"
#include "platform/classlib/app.h"

namespace {

// The library's texts for values a dialog refuses.
constexpr char16_t kNeedInteger[] = u"Enter a whole number.";
constexpr char16_t kNeedNumber[] = u"Enter a number.";
constexpr char16_t kRangeInt[] = u"Enter a number from %d to %d.";
constexpr char16_t kRangeUInt[] = u"Enter a number from %u to %u.";
constexpr char16_t kMaxChars[] = u"Enter no more than %d characters.";

CString ControlText(HWND control) {
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    return text;
}

// A whole decimal number, blanks around it allowed, nothing else.
bool ParseInteger(const CString& text, bool allowSign, long long* out) {
    std::string s = Utf16ToUtf8(text.View());
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    // Only spaces and tabs count as blanks, and a text that is empty or all blanks is refused.
    if (b == std::string::npos) return false;
    s = s.substr(b, e - b + 1);
    // With allowSign false a leading minus is refused but a plus is kept, so "+7" reads as 7 for a
    // UINT.
    if (!allowSign && s[0] == '-') return false;
    for (size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    // A sign and 19 digits ("-9223372036854775808" is 20 characters) is the longest text a long
    // long can hold, so longer texts are refused before conversion; overflow within 20 characters
    // shows up in errno.
    if (s.size() > 20) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // *end catches a lone sign such as "-", which passes the digit loop but converts nothing.
    if (errno || *end) return false;
    *out = v;
    return true;
}

template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, bool allowSign, long long lo, long long hi) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!control) return;
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        // Unsigned members are printed through unsigned long long, so a UINT of 4000000000 is not
        // shown as a negative number.
        if (allowSign) text.Format(u"%lld", (long long)value);
        else text.Format(u"%llu", (unsigned long long)value);
        ::SetWindowTextW(control, text);
        return;
    }
    long long v = 0;
    // The value is range-checked against the member's type before the cast, so "3000000000" is
    // refused for an int (above INT_MAX) instead of wrapping; every refusal gives the same
    // whole-number message.
    if (!ParseInteger(ControlText(control), allowSign, &v) || v < lo || v > hi) pDX->Fail(kNeedInteger);
    value = T(v);
}

// A value a control keeps by a get and a set message (a check state, a
// list's or combo box's selected item).
void ExchangeByMessages(CDataExchange* pDX, int nIDC, int& value, UINT getMsg, UINT setMsg) {
    // The control's answer is cut to int, so a list or combo box with no selection reads back as
    // -1 (CB_ERR, LB_ERR).
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!control) return;
    if (pDX->m_bSaveAndValidate) value = int(::SendMessageW(control, getMsg, 0, 0));
    else ::SendMessageW(control, setMsg, WPARAM(value), 0);
}

}  // namespace

// The control is looked up by id on each call, and the edit flag is cleared so that a later Fail
// selects no text in a control that is not an edit.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_hWndLastControl = control;
    m_bEditLastControl = false;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND control = PrepareCtrl(nIDC);
    m_bEditLastControl = true;
    return control;
}

// Focus and text selection happen only while reading back; while filling controls only the message
// is shown. The throw always happens, so no caller runs on after Fail.
void CDataExchange::Fail(LPCWSTR message) {
    if (message) AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (m_hWndLastControl && m_bSaveAndValidate) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw Failure{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!control) return;
    if (pDX->m_bSaveAndValidate) value = ControlText(control);
    else ::SetWindowTextW(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeInteger(pDX, nIDC, value, true, INT_MIN, INT_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeInteger(pDX, nIDC, value, false, 0, UINT_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    ExchangeInteger(pDX, nIDC, value, true, LONG_MIN, LONG_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!control) return;
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format(u"%g", value);
        ::SetWindowTextW(control, text);
        return;
    }
    std::string s = Utf16ToUtf8(ControlText(control).View());
    size_t b = s.find_first_not_of(" \t");
    // Fail throws, so an all-blank text never reaches strtod.
    if (b == std::string::npos) pDX->Fail(kNeedNumber);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str() + b, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (errno || !end || *end || !std::isfinite(v)) pDX->Fail(kNeedNumber);
    value = v;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeByMessages(pDX, nIDC, value, BM_GETCHECK, BM_SETCHECK);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND first = pDX->PrepareCtrl(nIDC);
    if (!first) return;
    // Starts at -1 so that a group with nothing checked reads back as -1.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group: this button and the radio buttons after it up to the next WS_GROUP.
    for (HWND b = first; b; b = ::GetWindow(b, GW_HWNDNEXT)) {
        DWORD style = DWORD(GetWindowLongW(b, GWL_STYLE));
        // The first button may itself carry WS_GROUP; any later control with WS_GROUP ends the
        // group.
        if (b != first && (style & WS_GROUP)) break;
        DWORD type = style & BS_TYPEMASK;
        // Other controls in the group take no index, so only radio buttons are counted: in the
        // order button, label, button, the second button is index 1.
        if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageW(b, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    ExchangeByMessages(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    ExchangeByMessages(pDX, nIDC, index, LB_GETCURSEL, LB_SETCURSEL);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!control) return;
    // The low two style bits give the combo box kind; a drop-down list has no edit text, so its
    // value is the selected item's string.
    bool list = (GetWindowLongW(control, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        if (!list) {
            value = ControlText(control);
            return;
        }
        LRESULT sel = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
        value.Empty();
        // With no selection the value is left empty.
        if (sel == CB_ERR) return;
        LRESULT n = ::SendMessageW(control, CB_GETLBTEXTLEN, WPARAM(sel), 0);
        if (n < 0) return;
        // One extra character for the terminating zero that CB_GETLBTEXT writes; the resize drops
        // it again.
        std::u16string buf(size_t(n) + 1, u'\0');
        ::SendMessageW(control, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(buf.data()));
        buf.resize(size_t(n));
        value = CString(std::move(buf));
    } else {
        // With wParam -1 the whole list is searched for an item starting with the value; when none
        // matches, a box with an edit part shows the value as text, and a drop-down list is left
        // as it was.
        LRESULT at = ::SendMessageW(control, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(LPCWSTR(value)));
        if (at == CB_ERR && !list) ::SetWindowTextW(control, value);
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control) {
    // A member that already holds a window is left alone, so repeated exchanges subclass only
    // once.
    if (control.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h) control.SubclassWindow(h);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Checks only while reading back; Fail then focuses the control prepared by the DDX_ call just
    // before this one.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format(kRangeInt, minVal, maxVal);
    pDX->Fail(text);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format(kRangeUInt, minVal, maxVal);
    pDX->Fail(text);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (!pDX->m_bSaveAndValidate) {
        // While filling controls, this limits the edit control prepared by the preceding DDX_ call
        // to nChars characters, so the user cannot type more than the later check allows.
        if (HWND control = pDX->LastControl()) ::SendMessageW(control, EM_LIMITTEXT, WPARAM(nChars), 0);
        return;
    }
    if (value.GetLength() <= nChars) return;
    CString text;
    text.Format(kMaxChars, nChars);
    pDX->Fail(text);
}
