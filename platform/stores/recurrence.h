// Recurrence patterns of tasks: which days a pattern gives, and where its
// first occurrence falls. Days are counted from 1 January 1601 (timeconv).
#pragma once
#include <cstdint>
#include <optional>

namespace recurrence {

struct Pattern {
    long type = 0;  // 0 daily, 1 weekly, 2 monthly, 3 monthly nth, 5 yearly, 6 yearly nth
    long interval = 1;
    long dayOfWeekMask = 0;  // bit 0 Sunday .. bit 6 Saturday
    long dayOfMonth = 1;
    long instance = 1;  // 1..5, 5 the last
    long monthOfYear = 1;
};

// True when the pattern gives `day`; periods (days, weeks from Sunday,
// months) are counted from the anchor's. startWeekday (0 Sunday) stands in for
// a weekly mask of 0.
bool OccursOn(const Pattern& p, int64_t anchor, int startWeekday, int64_t day);

// The first day on or after `from` that the pattern gives, looking no further
// than 400 years; none for a pattern that gives no day.
std::optional<int64_t> FirstOn(const Pattern& p, int64_t anchor, int startWeekday, int64_t from);

// Occurrences from `first` to `last` inclusive, counting no further than
// 400 years.
long CountBetween(const Pattern& p, int64_t anchor, int startWeekday, int64_t first, int64_t last);

}  // namespace recurrence
