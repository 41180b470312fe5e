// Day serials and calendar fields, and a few small routines the engine and the
// application share (file names and kinds, the code-page test, the password
// checksum).
//
// A day serial counts days since 30 December 1899 00:00 (serial 0; 36526 is
// 1 January 2000); its fraction is the time of day. Before day 0 the fraction
// counts away from zero. Valid serials cover the days -657434 (1 January 100)
// to 2958465 (31 December 9999), with their times.
#pragma once
#include <cstdint>
#include <optional>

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
bool DateToSerial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                  double& out, bool validate);
bool IsLeapYear(int32_t year);

int SignOfDouble(double x);

// Files. Both separators, "\" and "/", end a folder name.
enum FileKind { kFileNative = 0, kFileCsv = 1, kFilePxl = 2, kFileXls = 3 };
int FileKindOfPath(const WCHAR* path);
const WCHAR* FileNameOfPath(const WCHAR* path);
// Whether a file (not a folder) of that name exists; changes nothing.
bool FileExists(const WCHAR* path);
// The program the system opens web pages with: the command of the class that
// ".html" names (HKEY_CLASSES_ROOT), into out (capacity units, terminated;
// empty when a key or value is missing), cut right after its first ".exe"
// (".exe", ".EXE", ".Exe" tried in that order). Returns the position of that
// ".exe", nothing when there is none.
std::optional<int> FindAssociatedApp(WCHAR* out, int capacity);
// Turns every "|" of a filter text into a NUL, in place.
void MakeFilterString(WCHAR* text);
// Whether texts of the code page can be read (the file readers accept a
// file's code page only then).
bool IsCodePageAvailable(UINT codePage);
// The check value kept for a workbook password; 0 for an empty one.
uint32_t PasswordChecksum(const WCHAR* password);
