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

// The display of a number by a format code, for what a number-format record
// cannot hold: exponents, fractions, digits with text between them, scaling
// by thousands, conditions, colours and elapsed time. False when the code's
// section for x is a date or clock time (the record shows those) or holds
// what this display cannot show (the caller shows General then). color is the
// Excel colour index of a "[Red]"-like tag (8 black ... 63), else -1.
struct CodeDisplay {
    std::u16string text;
    int color = -1;
};
bool FormatByCode(std::u16string_view code, double x, const LocaleInfo& locale, CodeDisplay& out);
// Whether every section of a code that is no date or clock time shows as the
// code says (what FormatByCode cannot show is shown in General).
bool CodeShownWhole(std::u16string_view code);
