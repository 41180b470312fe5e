/*
 * Turns task-record fields into the texts the editor's rows show, and reads a row's state back
 * from such texts with substring tests. The tests accept the header's Cyrillic constants and the
 * English words, so a row filled from either source reads the same. Dates and reminders are
 * formatted through COleDateTime, and day and month names come from the interface locale.
 */
#include "pim/tasks/editor/row_texts.h"

#include <cmath>

#include "platform/classlib/app.h"
#include "platform/kernel/locale.h"

namespace agendo {

namespace {

// A case-sensitive test for the part anywhere in the text; the readers below lower the text first
// so that case does not matter.
bool Contains(const CString& text, const char16_t* part) { return text.Find(part) >= 0; }

CString Lower(const CString& text) {
    CString lower = text;
    lower.MakeLower();
    return lower;
}

// A day's or month's name, said in the language of the row's sentence.
CString LocaleText(LCTYPE type) {
    char16_t buffer[80] = {};
    // A failed lookup gives an empty name rather than a partly filled buffer.
    if (GetLocaleInfoW(nls::InterfaceLocale(), type, buffer, int(std::size(buffer))) <= 0) return CString();
    return CString(buffer);
}

}  // namespace

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

bool ShowsNoDate(const CString& text) { return Contains(text, kNoDateText) || Contains(text, u"None"); }
bool ShowsOnce(const CString& text) { return Contains(text, kOnceText) || Contains(text, u"Once"); }
bool ShowsNoReminder(const CString& text) { return Contains(text, kNoDateText) || Contains(text, u"None"); }

int ImportanceOf(const CString& text) {
    const CString t = Lower(text);
    // The tests run in order and the first hit wins, so a text that matches no stem falls to 0,
    // the same as low.
    if (Contains(t, u"низ") || Contains(t, u"low")) return 0;
    if (Contains(t, u"обычны") || Contains(t, u"normal")) return 1;
    if (Contains(t, u"высо") || Contains(t, u"high")) return 2;
    return 0;
}

int CompleteOf(const CString& text) {
    const CString t = Lower(text);
    // Only a negative stem matters: any other text, an empty one included, reads as completed.
    return Contains(t, u"нет") || Contains(t, u"not") ? 0 : 1;
}

int SensitivityOf(const CString& text) {
    const CString t = Lower(text);
    return Contains(t, u"обычны") || Contains(t, u"normal") ? 0 : 2;
}

CString DateText(const SYSTEMTIME& date) {
    if (!IsShownDate(date)) return LoadText(IDS_START_NONE);
    return ToOle(date).Format(VAR_DATEVALUEONLY);
}

CString ReminderText(const CTaskRecord& task) {
    if (!task.ReminderSet) return u"  ";
    const COleDateTime reminder = ToOle(task.ReminderTime);
    return reminder.Format(VAR_DATEVALUEONLY) + reminder.Format(u"      %H:%M");
}

CString WeekdayName(int weekday) {
    // The locale numbers its day names from Monday.
    return LocaleText(LOCALE_SDAYNAME1 + LCTYPE((weekday + 6) % 7));
}

CString MonthName(int month) {
    // An out-of-range month, such as 0 or 13, shows as the twelfth month rather than reading
    // outside the locale's month names.
    if (month < 1 || month > 12) month = 12;
    return LocaleText(LOCALE_SMONTHNAME1 + LCTYPE(month - 1));
}

CString OccurrenceText(const CTaskRecord& task) {
    if (!task.IsRecurring) return LoadText(IDS_ONCE);
    CString text;
    const int mask = task.DayOfWeekMask & 0x7F;
    // Only a weekly, every-week pattern with exactly one of the seven day bits gets a named day,
    // because mask & (mask - 1) clears the lowest bit: mask 8 passes and mask 10 does not. Mask 8
    // stops the loop at bit 3, which is Wednesday.
    if (task.RecurrenceType == 1 && task.Interval == 1 && mask != 0 && (mask & (mask - 1)) == 0) {
        int weekday = 0;
        while (!(mask & (1 << weekday))) ++weekday;
        text.Format(LoadText(IDS_EVERY_WEEKDAY), WeekdayName(weekday));
    } else if (task.RecurrenceType == 2 && task.Interval == 1) {
        text.Format(LoadText(IDS_DAY_EVERY_MONTH), int(task.DayOfMonth));
    } else if (task.RecurrenceType == 5) {
        text.Format(LoadText(IDS_EVERY_MONTH_DAY), MonthName(task.MonthOfYear), int(task.DayOfMonth));
    } else {
        text = LoadText(IDS_EDIT_PATTERN);
    }
    return text;
}

COleDateTime ToOle(const SYSTEMTIME& st) { return COleDateTime(st); }

SYSTEMTIME ToSystem(const COleDateTime& date) {
    SYSTEMTIME st = NoDate();
    date.GetAsSystemTime(st);
    return st;
}

COleDateTime AtTime(const COleDateTime& day, int hour, int minute, int second) {
    return COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, minute, second);
}

COleDateTime DayOf(const COleDateTime& date) { return AtTime(date, 0, 0, 0); }

}  // namespace agendo
