// One task's values inside the program. The current task is the one record
// every screen edits in place: the store loads into it and saves from it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/kernel/timeconv.h"

namespace agendo {

// The store's "no date", 4501-01-01 12:00.
SYSTEMTIME NoDate();
// Screens show a year below 1900 or above 3000 as no date.
bool IsShownDate(const SYSTEMTIME& date);

// Fields in their record order. Flags read from the store are -1 for true;
// any non-zero value is true.
struct CTaskRecord {
    std::u16string Body;
    std::u16string Categories;  // names joined with ", "
    std::u16string Subject;
    int32_t Importance = 1;   // 0 low, 1 normal, 2 high
    int32_t Sensitivity = 0;  // 0 normal, 2 private
    int32_t Complete = 0;
    int32_t Reserved1 = 0, Reserved2 = 0;  // kept only by the reset and the copy
    int32_t ReminderSet = 0;
    int32_t IsRecurring = 0;
    int32_t TeamTask = 0;  // read from the store, never written back
    SYSTEMTIME SpareDate = NoDate();
    SYSTEMTIME DueDate = NoDate();
    SYSTEMTIME ReminderTime = NoDate();
    SYSTEMTIME StartDate = NoDate();
    // The recurrence pattern.
    int32_t DayOfMonth = 0;
    int32_t DayOfWeekMask = 0;  // bit 0 Sunday .. bit 6 Saturday
    int32_t Duration = 0;
    SYSTEMTIME EndTime = NoDate();
    int32_t Instance = 0;  // 1..4, 5 the last
    int32_t Interval = 0;
    int32_t MonthOfYear = 0;
    int32_t NoEndDate = 1;
    int32_t Occurrences = 1;
    SYSTEMTIME PatternEndDate = NoDate();
    SYSTEMTIME PatternStartDate = NoDate();
    int32_t RecurrenceType = 1;  // 0 daily, 1 weekly, 2 monthly, 3 monthly nth, 5 yearly, 6 yearly nth
    int32_t Reserved3 = 0;
    SYSTEMTIME StartTime = NoDate();
};

// The program's current task.
CTaskRecord& CurrentTask();
// Every field to its reset value; the pattern's start date and time to now.
void ResetCurrentTask();
// Every field in order, texts as copies.
void CopyTaskRecord(CTaskRecord* target, const CTaskRecord& source);
// The fields the task cache keeps (all but the notes; the pattern only for
// a recurring task) are equal.
bool SameCachedFields(const CTaskRecord& a, const CTaskRecord& b);

}  // namespace agendo
