// The date-time picker's pictures: a picture split into fields and literal
// text, each field shown in a locale and changed by a step or a typed
// number. Pictures use the letters of the locale's date and time pictures
// (d M y g for the date, h H m s t for the time); text in single quotes is
// literal ('' is one quote) and any other character stands as it is.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/locale.h"
#include "platform/kernel/timeconv.h"

namespace controls::datefmt {

enum class Field { Literal, Day, DayName, Month, Year, Era, Hour12, Hour24, Minute, Second, AmPm };

struct Token {
    Field field = Field::Literal;
    std::u16string text;  // the field's picture ("MMM"), or the literal text
};

std::vector<Token> Parse(std::u16string_view picture);

// A token as it shows for `st` in locale `lcid`; `genitive` asks for the month
// name as it stands after a day number (the picture also shows the day).
std::u16string Render(const Token& token, const SYSTEMTIME& st, LCID lcid, bool genitive);
// The whole picture.
std::u16string RenderAll(const std::vector<Token>& tokens, const SYSTEMTIME& st, LCID lcid);
// True when the picture shows the day as a number (d or dd).
bool ShowsDayNumber(const std::vector<Token>& tokens);

// True for the fields a person can change in the picker.
bool Editable(Field field);
// The field moved by `delta` steps: days, months, hours, minutes and seconds
// wrap within their range; the year moves and stays within 1601..9999; the
// day name moves the date by days; AM/PM moves the hour by 12. The day is
// kept within its month. The day of the week is filled in.
SYSTEMTIME Step(Field field, const SYSTEMTIME& st, int delta);
// A typed number for the field; nothing when it is out of the field's range.
// Two-digit years take the century of the year shown.
std::optional<SYSTEMTIME> SetNumber(const Token& token, const SYSTEMTIME& st, int value);
// How many digits the field takes when typed (0 for fields typed by name or
// not at all).
int TypedDigits(const Token& token);

}  // namespace controls::datefmt
