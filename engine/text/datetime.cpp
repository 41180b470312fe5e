#include "engine/text/datetime.h"

#include <cmath>

namespace {

// Days before each month in a common year; the last entry closes December.
constexpr int kMonthTable[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Far beyond any real date, near enough to zero that the day arithmetic below
// stays well inside 64 bits.
constexpr int64_t kYearClamp = 1'000'000;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool SerialToDate(double d, SYSTEMTIME& out) {
    // The whole of the first and the last day are valid, times included.
    if (!(d > kFirstSerial - 1 && d < kLastSerial + 1)) return false;
    // Half a second away from zero, so that times round to the nearest second.
    double adjusted = d > 0 ? d + 1.0 / 172800 : d - 1.0 / 172800;
    if (std::trunc(adjusted) > kLastSerial) return false;  // rounds into the year 10000
    int32_t n = int32_t(std::trunc(adjusted)) + kSerialDayOffset;
    double whole;
    double frac = std::modf(std::fabs(adjusted), &whole);
    int32_t s = int32_t(frac * 86400);
    if (s > 86399) s = 86399;

    int32_t q400 = n / 146097;
    int32_t r400 = n % 146097;
    int32_t q100 = (r400 - 1) / 36524;
    int32_t r100 = (r400 - 1) % 36524;
    int32_t q4, r4, q1, r1;
    bool leap = false;
    bool leapBlock = true;
    if (q100 == 0) {
        q4 = r400 / 1461;
        r4 = r400 % 1461;
    } else {
        q4 = (r100 + 1) / 1461;
        r4 = (r100 + 1) % 1461;
        if (q4 == 0) {
            leapBlock = false;
            q1 = r100 / 365;
            r1 = r100 % 365;
        }
    }
    if (leapBlock) {
        q1 = (r4 - 1) / 365;
        r1 = q1 != 0 ? (r4 - 1) % 365 : r4;
        leap = q1 == 0;
    }
    int32_t year = ((q400 * 4 + q100) * 25 + q4) * 4 + q1;
    int month, day;
    if (leap && r1 == 59) {
        month = 2;
        day = 29;
    } else {
        if (leap && r1 > 59) --r1;
        int dayOfYear = r1 + 1;
        month = dayOfYear / 32 + 1;
        while (month < 12 && kMonthTable[month] < dayOfYear) ++month;
        day = dayOfYear - kMonthTable[month - 1];
    }
    out.wYear = WORD(year);
    out.wMonth = WORD(month);
    out.wDayOfWeek = WORD((n - 1) % 7);
    out.wDay = WORD(day);
    out.wHour = WORD(s / 3600);
    out.wMinute = WORD((s / 60) % 60);
    out.wSecond = WORD(s % 60);
    out.wMilliseconds = 0;
    return true;
}

bool DateToSerial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, double& out,
                  bool validate) {
    int64_t y = year;
    int64_t m = month;
    if (!validate) {
        // Floor division, so that month 0 is December of the year before.
        y += FloorDiv(m - 1, 12);
        m = (m - 1) - FloorDiv(m - 1, 12) * 12 + 1;
    } else if (y > 9999 || m < 1 || m > 12) {
        return false;
    }
    if (y > kYearClamp) y = kYearClamp;
    if (y < -kYearClamp) y = -kYearClamp;
    bool leap = IsLeapYear(int32_t(y));
    if (validate) {
        int length = kMonthTable[m] - kMonthTable[m - 1] + (leap && m == 2 ? 1 : 0);
        if (day <= 0 || day > length || hour > 23 || minute > 59 || second >= 60) return false;
    }
    int64_t dayNumber = y * 365 + y / 4 - y / 100 + y / 400 + kMonthTable[m - 1] + day;
    if (leap && m <= 2) --dayNumber;
    double days = double(dayNumber - kSerialDayOffset);
    double fraction = (double(hour) * 3600 + double(minute) * 60 + double(second)) / 86400;
    out = days < 0 ? days - fraction : days + fraction;
    return true;
}
