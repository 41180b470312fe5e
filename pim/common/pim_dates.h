// The contacts store keeps dates as file times while the object model passes
// automation dates; both conversions go through a calendar record.
#pragma once
#include "platform/kernel/com.h"
#include "platform/kernel/timeconv.h"

namespace pim {

// False (and *date 0) when the file time names no calendar date the automation
// date can hold (years 100..9999).
bool FileTimeToDate(const FILETIME& fileTime, DATE* date);
// False (and *fileTime zero) when the date is out of range or before 1601.
bool DateToFileTime(DATE date, FILETIME* fileTime);

}  // namespace pim
