/*
 * Keeps the one task record the program works on, the no-date value and the range of years that is
 * shown, and compares two records field by field. SameCachedFields looks only at the fields the
 * cache holds; the notes' Body is not among them, so a caller such as CloseTopView compares Body
 * itself.
 */
#include "pim/tasks/store/task_record.h"

#include "platform/kernel/clock.h"

namespace agendo {

SYSTEMTIME NoDate() {
    // Asked for every date field of every task a reload reads.
    static const SYSTEMTIME none = timeconv::MakeSystemTime(4501, 1, 1, 12);
    return none;
}

// NoDate's year, 4501, falls outside 1900 to 3000, so a field holding it is never shown as a date.
bool IsShownDate(const SYSTEMTIME& date) { return date.wYear >= 1900 && date.wYear <= 3000; }

CTaskRecord& CurrentTask() {
    // Made on first call and never deleted, so the reference stays valid to the program's end,
    // whatever the order statics are destroyed in.
    static CTaskRecord* current = new CTaskRecord;
    return *current;
}

void ResetCurrentTask() {
    CTaskRecord& task = CurrentTask();
    task = CTaskRecord{};
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // A fresh task's pattern start and start time begin at the present local time.
    task.PatternStartDate = now;
    task.StartTime = now;
}

void CopyTaskRecord(CTaskRecord* target, const CTaskRecord& source) { *target = source; }

namespace {

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Flags compare by truth: the store gives -1, the program may have set 1.
bool SameFlag(int32_t a, int32_t b) { return (a != 0) == (b != 0); }

bool SamePattern(const CTaskRecord& a, const CTaskRecord& b) {
    return a.DayOfMonth == b.DayOfMonth && a.DayOfWeekMask == b.DayOfWeekMask && a.Duration == b.Duration &&
           SameTime(a.EndTime, b.EndTime) && a.Instance == b.Instance && a.Interval == b.Interval &&
           a.MonthOfYear == b.MonthOfYear && SameFlag(a.NoEndDate, b.NoEndDate) && a.Occurrences == b.Occurrences &&
           SameTime(a.PatternEndDate, b.PatternEndDate) && SameTime(a.PatternStartDate, b.PatternStartDate) &&
           a.RecurrenceType == b.RecurrenceType && SameTime(a.StartTime, b.StartTime);
}

}  // namespace

bool SameCachedFields(const CTaskRecord& a, const CTaskRecord& b) {
    // The pattern is compared only when both tasks are recurring: IsRecurring must already match
    // by truth.
    return a.Categories == b.Categories && SameFlag(a.Complete, b.Complete) && SameTime(a.DueDate, b.DueDate) &&
           a.Importance == b.Importance && SameFlag(a.IsRecurring, b.IsRecurring) &&
           SameFlag(a.ReminderSet, b.ReminderSet) && SameTime(a.StartDate, b.StartDate) &&
           SameTime(a.ReminderTime, b.ReminderTime) && a.Sensitivity == b.Sensitivity && a.Subject == b.Subject &&
           SameFlag(a.TeamTask, b.TeamTask) && (!a.IsRecurring || SamePattern(a, b));
}

}  // namespace agendo
