// Excel's number-format codes ("#,##0.00", "yyyy-mm-dd", "0%;(0%)"): the
// language the Excel formats store cell formats in and Text formats with,
// read into the workbook's number formats (engine/model/locale.h) and written
// back from them. Codes use "." and "," as Excel writes them, whatever the
// locale; the display puts in the locale's separators.
#pragma once
#include <string>
#include <string_view>

#include "engine/model/locale.h"
#include "platform/base/types.h"

// The Excel format code of a number format, and a number format from a code
// (its texts on the private heap, as MakeNumberFormat makes them).
std::u16string NumberFormatToCode(const NumberFormatRec& format);
void CodeToNumberFormat(std::u16string_view code, NumberFormatRec& out);
// A backslash before every character but "%" and "$".
std::u16string EscapeFormatText(const WCHAR* text);
