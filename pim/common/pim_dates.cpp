/*
 * Converts between file times and automation dates through a SYSTEMTIME. Each function zeroes its
 * output first, so a failed step leaves zero rather than a value half set.
 */
#include "pim/common/pim_dates.h"

namespace pim {

bool FileTimeToDate(const FILETIME& fileTime, DATE* date) {
    *date = 0;
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&fileTime, &st)) return false;
    double out = 0;
    if (!SystemTimeToVariantTime(&st, &out)) return false;
    *date = out;
    return true;
}

bool DateToFileTime(DATE date, FILETIME* fileTime) {
    *fileTime = FILETIME{0, 0};
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(date, &st)) return false;
    FILETIME out{};
    if (!SystemTimeToFileTime(&st, &out)) return false;
    *fileTime = out;
    return true;
}

}  // namespace pim
