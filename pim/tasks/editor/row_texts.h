// The texts the task editor's rows show, and the tests by which the row
// rules read a row's state back from its text. Rows are filled from the
// string table (English), a date row without a date too ("None", for a new
// task and a stored one alike), while a removed recurrence shows "Один"; the
// tests take either language, as the texts a row is handed may.
#pragma once
#include "pim/tasks/store/task_record.h"
#include "platform/classlib/datetime.h"

namespace agendo {

// String table ids of the editor's rows.
constexpr UINT IDS_SUBJECT = 61224;   // suggestions follow: 61225..61230
constexpr UINT IDS_PRIORITY = 61231;  // Low, Normal, High: 61232..61234
constexpr UINT IDS_STATUS = 61235;    // Not Completed, Completed: 61236, 61237
constexpr UINT IDS_START = 61238;
constexpr UINT IDS_START_NONE = 61239;
constexpr UINT IDS_DUE = 61240;
constexpr UINT IDS_DUE_NONE = 61241;
constexpr UINT IDS_OCCURS = 61242;
constexpr UINT IDS_ONCE = 61243;
constexpr UINT IDS_EVERY_WEEKDAY = 61244;  // "Every %s"
constexpr UINT IDS_DAY_EVERY_MONTH = 61245;
constexpr UINT IDS_EVERY_MONTH_DAY = 61246;
constexpr UINT IDS_REMINDER = 61247;  // None, Reminder me: 61248, 61249
constexpr UINT IDS_REMINDER_ME = 61249;
constexpr UINT IDS_REMINDER_ROW = 61250;
constexpr UINT IDS_CATEGORY = 61251;
constexpr UINT IDS_SENSITIVITY = 61252;  // Normal, Private: 61253, 61254
constexpr UINT IDS_EDIT_PATTERN = 61255;
constexpr UINT IDS_EMPTY_VALUE = 61256;

// The editor's rows, in order.
enum TaskRow {
    // clang-format off
    kRowSubject, kRowPriority, kRowStatus, kRowStart, kRowDue, kRowOccurs, kRowReminder, kRowReminderTime,
    kRowCategory, kRowSensitivity, kTaskRowCount
    // clang-format on
};

constexpr char16_t kNoDateText[] = u"Нет";
constexpr char16_t kOnceText[] = u"Один";

CString LoadText(UINT id);

// ---- Tests on row texts ----
// A date row without a date ("Нет", or "None" from the string table).
bool ShowsNoDate(const CString& text);
// The Occurs row says the task happens once ("Один" or "Once").
bool ShowsOnce(const CString& text);
// The Reminder row says there is none ("Нет" or "None").
bool ShowsNoReminder(const CString& text);
// Priority 0 low, 1 normal, 2 high, by the stems of either language; else 0.
int ImportanceOf(const CString& text);
// Status: 0 when the text says not completed, else 1.
int CompleteOf(const CString& text);
// Sensitivity: 0 normal, else 2 private.
int SensitivityOf(const CString& text);

// ---- Row values ----
// The date in the user locale's short date; the string table's "None"
// outside the years shown.
CString DateText(const SYSTEMTIME& date);
// "      %H:%M" after the reminder's date, or "  " without a reminder.
CString ReminderText(const CTaskRecord& task);
// The Occurs row's text of the task's pattern.
CString OccurrenceText(const CTaskRecord& task);
// The user locale's full name of a weekday (0 Sunday) and of a month (1..12).
CString WeekdayName(int weekday);
CString MonthName(int month);

// Date-time values of the record's dates.
COleDateTime ToOle(const SYSTEMTIME& st);
SYSTEMTIME ToSystem(const COleDateTime& date);
// The day of a date-time at the given time of day.
COleDateTime AtTime(const COleDateTime& day, int hour, int minute, int second = 0);
COleDateTime DayOf(const COleDateTime& date);

}  // namespace agendo
