// How a text file of fields is laid out, which no file says of itself: the
// separator between fields, the decimal and group marks of its numbers, its
// encoding and the order of its dates' parts. A layout is proposed from the
// file's first bytes (DetectTextLayout), shown to the user to confirm, and
// then reads every field (ReadTextField): numbers with their marks, dates in
// their order, each with the number format that shows it as it was written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/locale.h"
#include "engine/model/value.h"
#include "platform/base/types.h"

struct TextLayout {
    WCHAR separator = u',';
    WCHAR decimal = u'.';
    WCHAR group = 0;                // 0: numbers are written without group marks
    UINT codePage = 65001;          // UTF-8, or a code page of the platform's
    uint8_t dateOrder = kOrderMDY;  // DateOrder of a date's day, month and year
    bool byteOrderMark = false;     // the file begins with UTF-8's mark (kept when written)

    bool operator==(const TextLayout&) const = default;
};

// The encodings offered: UTF-8 and the platform's code pages a text file of
// this program's users is likely to be in.
constexpr UINT kTextCodePages[] = {65001, 1252, 1251, 1250, 866, 20866, 437};

// The layout this device writes: its list separator and decimal mark, no
// group marks, UTF-8, its short-date order.
TextLayout LocaleTextLayout(const LocaleInfo& locale);
// The same for the locale the program runs in.
TextLayout DeviceTextLayout();

// The layout proposed for a file that begins with `head` (its first bytes):
// UTF-8 when they read as UTF-8 (or carry its mark), else the device's code
// page, or Cyrillic's when most letters past ASCII look Cyrillic; the
// separator that splits the lines most evenly (tab, semicolon, comma, bar);
// the decimal and group marks its numbers show (a comma decimal mark with a
// semicolon separator); the date order its dates allow. What the head does
// not tell comes from `device` (the device's layout).
TextLayout DetectTextLayout(std::string_view head, const TextLayout& device);

// How a field read as a number or a date is to be shown.
struct FieldShape {
    enum Kind : uint8_t { kGeneral, kNumber, kPercent, kDateTime } kind = kGeneral;
    uint8_t decimals = 0;
    bool grouped = false;
    std::u16string prefix, suffix;  // a currency symbol and its blank
    std::u16string datePattern, timePattern;
};

// Reads one field (without its quotes) as the layout says: a number with the
// layout's marks (and an optional sign, parentheses for a negative, currency
// symbol or percent sign), a date in the layout's order or in ISO form, a
// time; anything else as typed input (a truth value, text), except that a
// field that looks like a number but is none stays text. `origin` is the
// cell's. Returns the shape of a number or date; kGeneral otherwise.
FieldShape ReadTextField(Session& session, std::u16string_view field, const TextLayout& layout, const CellPos& origin,
                         CellValue& out);

// A layout's marks in force for display while it lives: a number shown by
// the cells' formats is written with the layout's decimal and group marks.
class TextLayoutMarks {
public:
    explicit TextLayoutMarks(const TextLayout& layout);
    ~TextLayoutMarks();
    TextLayoutMarks(const TextLayoutMarks&) = delete;
    TextLayoutMarks& operator=(const TextLayoutMarks&) = delete;

private:
    LocaleInfo& locale_;  // the one the cells' texts are shown in
    WCHAR decimal_, thousands_;
};

// The names shown for the layout's parts in the dialog and on the command line.
std::u16string TextCodePageName(UINT codePage);
