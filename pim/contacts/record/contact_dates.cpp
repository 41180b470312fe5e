#include "pim/contacts/record/contact_dates.h"

#include "platform/classlib/datetime.h"
#include "platform/kernel/locale.h"

namespace addrix {
namespace {

// The decimal number at the start of `text` (0 without a digit); small
// enough for the two and four characters read here.
int LeadingNumber(const CString& text) {
    int value = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}

}  // namespace

FILETIME NoDateFileTime() {
    SYSTEMTIME st{4501, 1, 0, 1, 0, 0, 0, 0};
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

bool IsValidDate(const FILETIME& date) {
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&date, &st)) return false;
    char16_t year[16] = {};
    if (GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &st, u"yyyy", year, 16) == 0) return false;
    const int y = LeadingNumber(CString(year));
    return y >= 1890 && y <= 2050;
}

CString FormatDate(const FILETIME& date) {
    // Through the calendar fields, not COleDateTime's FILETIME form: the
    // record's dates are calendar days, not instants to shift by a time zone.
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&date, &st)) return CString();
    return COleDateTime(st).Format(VAR_DATEVALUEONLY, LOCALE_USER_DEFAULT);
}

CString FormatEditorDate(const FILETIME& date) {
    SYSTEMTIME st{};
    if (!IsValidDate(date) || !FileTimeToSystemTime(&date, &st)) return CString();
    CString text;
    text.Format(u"%04d-%02d-%02d", int(st.wYear), int(st.wMonth), int(st.wDay));
    return text;
}

SYSTEMTIME DateFields(const CString& text) {
    SYSTEMTIME st{};
    st.wYear = WORD(LeadingNumber(text.Mid(0, 4)));
    st.wMonth = WORD(LeadingNumber(text.Mid(5, 2)));
    st.wDay = WORD(LeadingNumber(text.Mid(8, 2)));
    return st;
}

FILETIME ParseDate(const CString& text) {
    const SYSTEMTIME st = DateFields(text);
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft)) return FILETIME{};
    return ft;
}

}  // namespace addrix
