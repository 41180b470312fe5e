// The contact's dates: FILETIME values read from and written to the store
// through automation dates. The store's own "no date" (4501-01-01) is kept as
// it is; every reader shows a year outside 1890..2050 as empty.
#pragma once
#include "platform/classlib/cstring.h"
#include "platform/kernel/timeconv.h"

namespace addrix {

// 4501-01-01 00:00 as a FILETIME: what a cleared record and an empty date
// row hold, written to the store like any other date.
FILETIME NoDateFileTime();

// True when the date's year, written by the locale with "yyyy", lies in
// 1890..2050; a FILETIME that does not convert is no date.
bool IsValidDate(const FILETIME& date);

// The date without its time, as the user's locale writes a short date.
CString FormatDate(const FILETIME& date);

// The date as "yyyy-MM-dd" when IsValidDate, else empty: what the editor's
// date rows show, read back by ParseDate the same in every locale.
CString FormatEditorDate(const FILETIME& date);

// "yyyy-MM-dd": the year from characters 0-3, the month 5-6, the day 8-9,
// each read as a decimal number up to its first non-digit; midnight. Zero
// when the calendar rejects the date.
FILETIME ParseDate(const CString& text);

// The calendar fields ParseDate reads (year, month and day only).
SYSTEMTIME DateFields(const CString& text);

}  // namespace addrix
