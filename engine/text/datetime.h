// Day serials and calendar fields: the one conversion every date of the
// program goes through.
//
// A day serial counts days since 30 December 1899 00:00 (serial 0; 36526 is
// 1 January 2000); its fraction is the time of day. Before day 0 the fraction
// counts away from zero. Valid serials cover the days -657434 (1 January 100)
// to 2958465 (31 December 9999), with their times.
#pragma once
#include <cstdint>

#include "platform/kernel/timeconv.h"
#include "platform/base/types.h"

constexpr double kFirstSerial = -657434.0;
constexpr double kLastSerial = 2958465.0;
// Days from the calendar's day 1 (1 January of year 0, proleptic) to
// 30 December 1899.
constexpr int32_t kSerialDayOffset = 693959;

// Calendar fields of a serial, rounded to the nearest second (milliseconds 0);
// false outside the valid days.
bool SerialToDate(double serial, SYSTEMTIME& out);
// A serial from calendar fields. With validate, fails for a year above 9999,
// a month outside 1..12, day 0 or beyond the month, or a time field out of
// range. Without it, months outside 1..12 move into the neighbouring years
// (month 0 is December of the year before) and days and hours run on.
bool DateToSerial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, double& out,
                  bool validate);
bool IsLeapYear(int32_t year);
