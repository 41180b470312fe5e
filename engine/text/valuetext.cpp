/*
 * Produces the text of cell values: plain text for values that need no number format, and display
 * text in a number format, optionally fitted to a pixel width. FormatInto chooses the path: a
 * format code read from a file first, then the record's fixed or date/time layout, then General,
 * whose numbers come from GeneralNumberText with the locale's decimal separator. FittedText then
 * measures with the host, shortens General numbers through FitGeneralNumber and fills anything
 * else with '#'. Dates go through the system's date and time formatting for the user's default
 * locale.
 */
#include "engine/text/valuetext.h"

#include <cmath>

#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/datetime.h"
#include "engine/text/formatcode.h"
#include "engine/text/formulahooks.h"
#include "engine/model/host.h"
#include "engine/model/locale.h"
#include "engine/text/numtext.h"
#include "engine/model/reference.h"
#include "engine/model/style.h"
#include "engine/text/reftext.h"
#include "platform/base/text.h"
#include "platform/kernel/locale.h"

namespace {

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The first "." becomes the locale's decimal separator.
std::u16string WithDecimalSeparator(const std::string& s) {
    std::u16string out = Ascii(s);
    const LocaleInfo& loc = TheLocale();
    // Looks for the locale's runtime point character rather than a literal '.', and replaces only
    // the first one.
    size_t point = out.find(loc.runtimePoint);
    if (point != std::u16string::npos) out[point] = loc.decimalSeparator;
    return out;
}

const NumberFormatRec& GeneralFormat() {
    // Built once, on first use; a missing table or an out-of-range index always falls back to it.
    static const NumberFormatRec general = [] {
        NumberFormatRec r;
        r.kind = kFormatNumber;
        r.general = 1;
        return r;
    }();
    return general;
}

const NumberFormatRec& FormatAt(const NumberFormatTable* table, int32_t index) {
    if (!table || !table->InRange(index)) return GeneralFormat();
    return (*table)[index];
}

// The same in the open workbook's table.
const NumberFormatRec& FormatAt(int32_t index) { return FormatAt(ActiveNumberFormats(), index); }

std::u16string ErrorName(uint32_t code) {
    // Codes not listed are shown as "Err" followed by the number.
    switch (code) {
        case 0: return u"!!Null";
        case 7: return u"!!Div0";
        case 15: return u"!!Val";
        case 23: return u"!!Ref";
        case 29: return u"!!Name";
        case 36: return u"!!Num";
        case 42: return u"!!NA";
        default: return FormatW(u"Err%i", int(code));
    }
}

std::u16string FixedFormatText(double value, const NumberFormatRec& f) {
    // Decimals are capped at 9, and a percent format multiplies the value by 100 before rounding.
    int n = f.decimals > 9 ? 9 : f.decimals;
    double x = f.percent ? value * 100 : value;
    std::u16string text = Ascii(FixedNumberText(x, n));
    const LocaleInfo& loc = TheLocale();
    // The point sits n + 1 units from the end of the fixed text, so it is swapped for the locale's
    // separator in place.
    if (n > 0 && text.size() >= size_t(n) + 1) text[text.size() - size_t(n) - 1] = loc.decimalSeparator;
    bool negative = !text.empty() && text[0] == u'-';
    std::u16string digits = negative ? text.substr(1) : text;
    const WCHAR* prefix = negative ? f.NegativePrefix() : f.PositivePrefix();
    const WCHAR* suffix = negative ? f.NegativeSuffix() : f.PositiveSuffix();
    std::u16string out;
    if (prefix) out += prefix;
    // intDigits counts the digits before the separator; a thousands separator follows digit i when
    // intDigits - 1 - i is a positive multiple of 3, so "1234567.89" becomes "1,234,567.89" with
    // ',' as the separator.
    int intDigits = int(digits.size()) - (n > 0 ? n + 1 : 0);
    for (int i = 0; i < int(digits.size()); ++i) {
        out += digits[size_t(i)];
        int after = intDigits - 1 - i;
        if (f.thousands && i < intDigits && after > 0 && after % 3 == 0) out += loc.thousandsSeparator;
    }
    if (suffix) out += suffix;
    return out;
}

int DateFormatInto(const SYSTEMTIME& st, const WCHAR* pattern, int capacity, std::u16string& out) {
    std::u16string buffer(size_t(capacity), u'\0');
    int n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, pattern, buffer.data(), capacity);
    // The count from the system includes the terminating null, so n - 1 units are appended; on
    // failure it is 0 and nothing is.
    if (n > 0) out.append(buffer.data(), size_t(n - 1));
    return n;
}

int TimeFormatInto(const SYSTEMTIME& st, const WCHAR* pattern, int capacity, std::u16string& out) {
    std::u16string buffer(size_t(capacity), u'\0');
    int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, pattern, buffer.data(), capacity);
    if (n > 0) out.append(buffer.data(), size_t(n - 1));
    return n;
}

// A date in General: the short date (from day 1 on), then the time when
// there is one or nothing else.
void GeneralDateText(double serial, const SYSTEMTIME& st, const WCHAR* datePattern, std::u16string& out) {
    // Serials below 1 have no date part.
    if (serial >= 1.0) DateFormatInto(st, datePattern, 380, out);
    double whole;
    // A time is added when the serial has a fraction, and also for serial 0 so the text is not
    // empty: 45000 shows only the date, 45000.5 the date, a blank and the time.
    if (std::modf(serial, &whole) != 0 || serial == 0) {
        if (!out.empty()) out += u' ';
        TimeFormatInto(st, TheLocale().patterns[kPatternTimeSeconds24], 380, out);
    }
}

int Width(const FontRec& font, const std::u16string& text) {
    return Host().MeasureText(font, text.c_str(), int(text.size())).cx;
}

// Fits a General number to the width: the most decimals (up to 8) that fit.
int FitGeneralNumber(double x, int w, const FontRec& font, std::u16string& out) {
    // Tries cap, cap - 1, down to 0 decimals and takes the first text that fits; when the cap
    // itself fits with room to spare, the cap grows by 2, up to 8, and the search restarts. If
    // even 0 decimals is too wide, the text becomes that many '#'s.
    int cap = 2;
    std::string found;
    bool fits = false;
    for (;;) {
        bool grow = false;
        for (int n = cap; n >= 0; --n) {
            std::string text = FixedNumberText(x, n);
            int width = Width(font, Ascii(text));
            if (width <= w) {
                // Exactly filling the width counts as a fit but not as room to grow.
                if (n == cap && width < w && cap < 8) {
                    grow = true;
                } else {
                    found = text;
                    fits = true;
                }
                break;
            }
            if (n == 0) {
                out.assign(text.size(), u'#');
                return 0;
            }
        }
        if (!grow) break;
        cap += 2;
    }
    if (!fits) return 0;
    TrimFraction(found);
    size_t point = found.find('.');
    int decimals = point == std::string::npos ? 0 : int(found.size() - point - 1);
    out = WithDecimalSeparator(found);
    // Returns 1 only when more than 5 decimals survive the trim.
    return decimals > 5 ? 1 : 0;
}

// A formatted text fitted to w pixels in the font, when one is given: a
// General number loses decimals, anything else that does not fit becomes "#"s.
int FittedText(const CellValue& value, bool general, int w, std::u16string& out, const FontRec* font) {
    const ValueType type = value.Type();
    // Texts and booleans are never fitted, and without a font nothing is measured.
    if (type == kValueText || type == kValueBool || !font) return 1;
    if (Width(*font, out) <= w) return 1;
    if (general) return FitGeneralNumber(value.Number(), w, *font, out);
    out.assign(out.size(), u'#');
    return 0;
}

}  // namespace

std::u16string ValueToText(const CellValue& value) {
    std::u16string out;
    switch (value.Type()) {
        case kValueEmpty:
        case kValueSavedIp: break;
        case kValueBool: out = value.Bool() ? u"true" : u"false"; break;
        case kValueError: out = ErrorName(value.ErrorCode()); break;
        case kValueText: out = ValueText(value); break;
        case kValueNumber:
        // Numbers and dates take format kFmtGeneral with no font, so the text is not fitted.
        case kValueDate: FormatValueText(value, kFmtGeneral, 99999, out); break;
        case kValueFormula:
            // Without a formula-text hook a formula gives an empty text.
            if (auto text = TheCellInputHooks().formulaText) out = text(value.Formula());
            break;
        case kValueInteger: out = FormatW(u"%d", value.Integer()); break;
        case kValueCellRef:
        case kValueAreaRef:
        case kValueCellRef3D:
        case kValueAreaRef3D: {
            WCHAR buffer[kRefTextMax];
            if (value.Type() == kValueCellRef) CellToText(value.Cell(), buffer, false);
            else if (value.Type() == kValueAreaRef) RangeToText(value.Range(), buffer, false);
            else SheetRangeToText(value.Sheets(), buffer, false);
            out = buffer;
            break;
        }
        default: break;
    }
    return out;
}

std::u16string ValueToText(const Session& session, const CellValue& value) {
    if (value.Type() != kValueText) return ValueToText(value);
    const WCHAR* text = ValueText(session, value);
    return text ? text : u"";
}

std::u16string ValueToEditText(const CellValue& value) {
    // A two-digit year would be read back into another century: 1920 must
    // not come back as 2020 from an edit that changed nothing.
    SYSTEMTIME st{};
    // Non-dates, and serials SerialToDate rejects, take the plain text; dates use the
    // four-digit-year short date pattern.
    if (value.Type() != kValueDate || !SerialToDate(value.Number(), st)) return ValueToText(value);
    std::u16string out;
    GeneralDateText(value.Number(), st, TheLocale().patterns[kPatternShortDate4], out);
    return out;
}

int ValueToText(const CellValue& value, WCHAR* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    std::u16string text = ValueToText(value);
    // At most capacity - 1 units are copied so the terminator fits; capacity 1 gives an empty
    // string.
    int n = int(text.size()) < capacity - 1 ? int(text.size()) : capacity - 1;
    for (int i = 0; i < n; ++i) out[i] = text[size_t(i)];
    out[n] = 0;
    return n;
}

namespace {

// The display text of a value in format f; general tells whether a number
// was written in General (which fitting may shorten).
void FormatInto(const CellValue& value, const NumberFormatRec& f, std::u16string& out, bool& general) {
    out.clear();
    general = false;
    const LocaleInfo& locale = TheLocale();
    ValueType type = value.Type();
    // A stored format code wins for numbers and dates unless the format is a text format.
    if (f.code && (type == kValueNumber || type == kValueDate) && f.kind != kFormatText) {
        // A file's code the record cannot hold: shown as the code says where
        // it can be; a number section it cannot show is shown in General.
        CodeDisplay shown;
        if (FormatByCode(f.code, value.Number(), locale, shown)) {
            out = shown.text;
            return;
        }
        // When the code cannot show the value, a number format falls back to General, while a
        // date/time format goes on to the record's own patterns below.
        if (f.kind == kFormatNumber) {
            out = WithDecimalSeparator(GeneralNumberText(value.Number()));
            general = true;
            return;
        }
    }
    if (type == kValueNumber) {
        if (f.kind == kFormatNumber && !f.general) {
            out = FixedFormatText(value.Number(), f);
        } else {
            out = WithDecimalSeparator(GeneralNumberText(value.Number()));
            general = true;
        }
    } else if (type == kValueDate) {
        double serial = value.Number();
        SYSTEMTIME st{};
        // Serials SerialToDate cannot convert show a fixed error text.
        if (!SerialToDate(serial, st)) {
            out = u"!!ErrDateTime";
        } else if (f.kind == kFormatDateTime && !f.general) {
            if (f.DatePattern()) DateFormatInto(st, f.DatePattern(), 100, out);
            if (f.TimePattern()) {
                // One blank between the date and the time, whether the
                // date's pattern ends in one (as a code read from a file
                // does) or not.
                if (!out.empty() && out.back() != u' ') out += u' ';
                TimeFormatInto(st, f.TimePattern(), 100, out);
            }
        } else {
            // Dates in General, or in a format that is not date/time, use the plain short date
            // pattern.
            GeneralDateText(serial, st, locale.patterns[kPatternShortDate], out);
        }
    } else {
        out = ValueToText(value);
    }
}

}  // namespace

int FormatValueColor(const CellValue& value, int32_t formatIndex) {
    const NumberFormatRec& f = FormatAt(formatIndex);
    // -1 without a code, for a value that is not a number or date, or when the code cannot format
    // it.
    if (!f.code || (value.Type() != kValueNumber && value.Type() != kValueDate)) return -1;
    // The colour does not hang on the separators.
    static const LocaleInfo kAnyLocale;
    CodeDisplay shown;
    return FormatByCode(f.code, value.Number(), kAnyLocale, shown) ? shown.color : -1;
}

std::u16string FormatValueWith(const CellValue& value, const NumberFormatRec& format) {
    std::u16string out;
    bool general = false;
    FormatInto(value, format, out, general);
    return out;
}

int FormatValueText(const CellValue& value, int32_t formatIndex, int w, std::u16string& out, const FontRec* font) {
    bool general = false;
    // general tells FittedText whether decimals may be dropped instead of filling with '#'.
    FormatInto(value, FormatAt(formatIndex), out, general);
    return FittedText(value, general, w, out, font);
}

int FormatValueText(const NumberFormatTable* formats, const CellValue& value, int32_t formatIndex, int w,
                    std::u16string& out, const FontRec* font) {
    bool general = false;
    FormatInto(value, FormatAt(formats, formatIndex), out, general);
    return FittedText(value, general, w, out, font);
}

std::u16string NumberToFixedText(double x, int decimals, bool trim) {
    if (decimals < 0) decimals = 0;
    // Decimals are clamped to 0..9; trimming runs before the separator is swapped, so it still
    // looks for '.'.
    if (decimals > 9) decimals = 9;
    std::string text = FixedNumberText(x, decimals);
    if (trim && text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    std::u16string out = Ascii(text);
    const LocaleInfo& loc = TheLocale();
    for (auto& c : out)
        if (c == u'.') c = loc.decimalSeparator;
    return out;
}

std::u16string DateSerialToText(double serial) {
    CellValue v;
    v.SetDate(serial);
    // A date value in General gives the short date and, when the serial has a fraction or is 0,
    // the time.
    return ValueToText(v);
}

int FormatValueText(const CellValue& value, int format, int widthLimit, WCHAR* out, const FontRec* font) {
    std::u16string text;
    int result = FormatValueText(value, format, widthLimit, text, font);
    // out must hold kDisplayTextMax units; longer text is cut to kDisplayTextMax - 1 units plus a
    // terminator.
    size_t n = text.size() < size_t(kDisplayTextMax - 1) ? text.size() : size_t(kDisplayTextMax - 1);
    for (size_t i = 0; i < n; ++i) out[i] = text[i];
    out[n] = 0;
    return result;
}

size_t CellTaskCut(std::u16string_view text) {
    const size_t task = text.find(u"#Task:");
    if (task == std::u16string_view::npos) return task;
    // Once a "#Task:" exists, the "#Icon:" position is used wherever it lies.
    const size_t icon = text.find(u"#Icon:");
    return icon != std::u16string_view::npos ? icon : task;
}

void CutCellTaskText(WCHAR* text) {
    // Writes the terminator at the cut; a text without "#Task:" is left as it is.
    if (const size_t at = CellTaskCut(text); at != std::u16string_view::npos) text[at] = 0;
}

void SheetCellText(const Worksheet& sheet, int column, int row, WCHAR* out) {
    CellValue value;
    int style = 0;
    SheetCellResultAndStyle(sheet, column, row, value, style);
    // The format comes from the cell's style; width 100 with no font, so the text is never fitted.
    FormatValueText(value, StyleNumberFormat(DocumentStyle(style)), 100, out, nullptr);
    CutCellTaskText(out);
}
