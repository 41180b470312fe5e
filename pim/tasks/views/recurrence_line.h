// The task card's recurrence line: the pattern of a recurring task in words,
// with the date it takes effect.
#pragma once
#include <string>

#include "pim/tasks/store/task_record.h"

namespace agendo {

// Empty for a task that does not recur. Weekday and month names are the
// user locale's.
std::u16string RecurrenceLine(const CTaskRecord& task);

// The ordinal word ("Первы" .. "Посл", "first" .. "last") for Instance 1..5;
// empty for any other Instance.
std::u16string OrdinalWord(int32_t instance);
// The word for a day mask: every day, work days, the weekend, or one
// weekday's name; empty for any other mask.
std::u16string DayWord(int32_t mask);

}  // namespace agendo
