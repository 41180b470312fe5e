/*
 * Decides which days a recurrence pattern yields, working on day numbers turned into civil dates
 * through timeconv. OccursOn is the one test that both searches use: it switches on the pattern
 * type and relies on the helpers for weekday masks, the nth masked day of a month, a clamped day
 * of month and month counting. FirstOn and CountBetween try one day at a time and stop at a
 * 400-year horizon.
 */
#include "platform/stores/recurrence.h"

#include <algorithm>

#include "platform/kernel/timeconv.h"

namespace recurrence {
namespace {

// The Gregorian calendar, weekdays included, repeats after this many days (20871 weeks).
constexpr int64_t kHorizon = 146097;  // 400 years of days

struct Civil {
    int year, month, day;
};

Civil CivilOf(int64_t d) {
    Civil c{};
    timeconv::DateOfDay(d, &c.year, &c.month, &c.day);
    return c;
}

// Weekday 0 is Sunday, so mask 0x02 selects Mondays.
bool Masked(long mask, int weekday) { return (mask >> weekday) & 1; }

// True when `day` is the instance-th day of its month whose weekday is in the
// mask (instance 5: the last such day).
bool NthMaskedOfMonth(long mask, long instance, int64_t day) {
    if (!Masked(mask, timeconv::DayOfWeek(day))) return false;
    const Civil c = CivilOf(day);
    const int64_t first = day - (c.day - 1);
    const int dim = timeconv::DaysInMonth(c.year, c.month);
    // The last such day: no masked day follows it in the month.
    if (instance == 5) {
        for (int64_t d = day + 1; d < first + dim; ++d)
            if (Masked(mask, timeconv::DayOfWeek(d))) return false;
        return true;
    }
    // Counts masked days from the 1st through day. For Mondays and instance 2, the second Monday
    // brings count to 2.
    long count = 0;
    for (int64_t d = first; d <= day; ++d)
        if (Masked(mask, timeconv::DayOfWeek(d))) ++count;
    return count == instance;
}

// The day of month a DayOfMonth gives in that month: past the end, the last day.
bool IsDayOfMonth(long dayOfMonth, int64_t day) {
    const Civil c = CivilOf(day);
    // dayOfMonth 31 in February 2023 clamps to 28, so the 28th matches.
    return c.day == std::min<long>(dayOfMonth, timeconv::DaysInMonth(c.year, c.month));
}

int64_t MonthIndex(int64_t day) {
    const Civil c = CivilOf(day);
    // Months counted from year 0, so differences cross years: January 2024 is 24288 and March 2024
    // is 24290.
    return int64_t(c.year) * 12 + (c.month - 1);
}

// Rounds toward minus infinity, unlike plain division: FloorDiv(-1, 7) is -1, where -1 / 7 is 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

bool OccursOn(const Pattern& p, int64_t anchor, int startWeekday, int64_t day) {
    // A zero or negative interval counts as 1.
    const long every = p.interval > 0 ? p.interval : 1;
    const int weekday = timeconv::DayOfWeek(day);
    switch (p.type) {
        case 0:
            // A mask naming some but not all seven days picks those weekdays and ignores anchor
            // and interval. A mask of 0 or 127 falls through to every n days from the anchor.
            if (p.dayOfWeekMask != 0 && p.dayOfWeekMask != 127) return Masked(p.dayOfWeekMask, weekday);
            return day >= anchor && (day - anchor) % every == 0;
        case 1: {
            const long mask = p.dayOfWeekMask ? p.dayOfWeekMask : (1L << startWeekday);
            if (!Masked(mask, weekday)) return false;
            // day - weekday is that week's Sunday, so both indexes number Sunday-started weeks.
            const int64_t weekOfDay = FloorDiv(day - weekday, 7);
            const int64_t weekOfAnchor = FloorDiv(anchor - timeconv::DayOfWeek(anchor), 7);
            return (weekOfDay - weekOfAnchor) % every == 0;
        }
        case 2:
            if (p.dayOfMonth < 1 || p.dayOfMonth > 31) return false;
            return (MonthIndex(day) - MonthIndex(anchor)) % every == 0 && IsDayOfMonth(p.dayOfMonth, day);
        case 3:
            if (p.instance < 1 || p.instance > 5) return false;
            return (MonthIndex(day) - MonthIndex(anchor)) % every == 0 &&
                   NthMaskedOfMonth(p.dayOfWeekMask, p.instance, day);
        case 5:
            if (p.dayOfMonth < 1 || p.dayOfMonth > 31) return false;
            // Yearly types ignore interval and anchor.
            return CivilOf(day).month == p.monthOfYear && IsDayOfMonth(p.dayOfMonth, day);
        case 6:
            if (p.instance < 1 || p.instance > 5) return false;
            return CivilOf(day).month == p.monthOfYear && NthMaskedOfMonth(p.dayOfWeekMask, p.instance, day);
        default: return false;
    }
}

std::optional<int64_t> FirstOn(const Pattern& p, int64_t anchor, int startWeekday, int64_t from) {
    for (int64_t d = from; d < from + kHorizon; ++d)
        if (OccursOn(p, anchor, startWeekday, d)) return d;
    return std::nullopt;
}

long CountBetween(const Pattern& p, int64_t anchor, int startWeekday, int64_t first, int64_t last) {
    long n = 0;
    // Stops at the horizon even when last lies beyond it; a last before first gives 0.
    for (int64_t d = first; d <= last && d < first + kHorizon; ++d)
        if (OccursOn(p, anchor, startWeekday, d)) ++n;
    return n;
}

}  // namespace recurrence
