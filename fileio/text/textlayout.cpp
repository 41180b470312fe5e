/*
 * Proposes a TextLayout from the head of a text file and reads single fields under a layout.
 * DetectTextLayout guesses the encoding from byte patterns and decodes at most 40 lines. It picks
 * the separator by SeparatorScore, then counts how the numbers and dates in the split fields use
 * commas, dots and blanks to choose the marks and the date order; whatever the head leaves open
 * keeps the device's value. ReadTextField tries a field as a number, then a date, then a bare
 * time, each reader filling a FieldShape for the caller's number format, and hands anything else
 * to typed-input parsing.
 */
#include "fileio/text/textlayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/text/datetime.h"
#include "platform/base/codepage.h"
#include "platform/base/text.h"

namespace {

bool Digit(WCHAR c) { return c >= u'0' && c <= u'9'; }

std::u16string_view Trim(std::u16string_view s) {
    // Only space, no-break space and tab count as blanks; other whitespace stays in the field.
    auto blank = [](WCHAR c) { return c == u' ' || c == 0x00A0 || c == u'\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}
// A group mark of blanks stands for every blank a writer may put there.
bool IsGroup(WCHAR c, WCHAR group) {
    // A blank group mark accepts space, no-break space and narrow no-break space alike, so "1 234"
    // matches whichever blank the writer used.
    if (group == u' ') return c == u' ' || c == 0x00A0 || c == 0x202F;
    // A layout without group marks (0) never matches, so any group character makes ReadNumber
    // fail.
    return group != 0 && c == group;
}

// Symbols are tried in this order and the first match wins, so "руб." is tested before its shorter
// "р.".
constexpr std::u16string_view kCurrencies[] = {u"$", u"€", u"£", u"¥", u"₽", u"руб.", u"р.", u"CHF"};

// A currency symbol at the front or the back of t, with its blank; taken off t.
bool TakeCurrency(std::u16string_view& t, std::u16string& prefix, std::u16string& suffix) {
    for (std::u16string_view c : kCurrencies) {
        // The text must be longer than the symbol, so a symbol standing alone is never taken as a
        // currency.
        if (t.size() > c.size() && t.substr(0, c.size()) == c) {
            prefix = c;
            t.remove_prefix(c.size());
            if (!t.empty() && (t.front() == u' ' || t.front() == 0x00A0)) prefix += u' ', t.remove_prefix(1);
            return true;
        }
        if (t.size() > c.size() && t.substr(t.size() - c.size()) == c) {
            suffix = c;
            t.remove_suffix(c.size());
            // The blank between number and symbol is kept in the suffix, so "5 €" gives the suffix
            // " €" and the format shows it again.
            if (!t.empty() && (t.back() == u' ' || t.back() == 0x00A0)) suffix.insert(0, 1, u' '), t.remove_suffix(1);
            return true;
        }
    }
    return false;
}

// Digits with the layout's group marks (groups of three after the first),
// a decimal part and an exponent; false for anything else.
bool ReadNumber(std::u16string_view t, const TextLayout& layout, double& value, FieldShape& shape) {
    // Group marks are dropped and the layout's decimal mark becomes '.', so strtod sees e.g.
    // "1234.5" for "1 234,5".
    std::string plain;  // the number as the C library reads it
    size_t i = 0;
    // firstGroup counts the digits before the first group mark; groupDigits is -1 until a group
    // mark is seen, then counts the digits since the last one.
    int firstGroup = 0, groupDigits = -1;
    while (i < t.size() && (Digit(t[i]) || IsGroup(t[i], layout.group))) {
        if (IsGroup(t[i], layout.group)) {
            // Rejects a group mark at the start, two marks in a row, or a group of other than
            // three digits; "12,34,567" fails at the second comma.
            if (i == 0 || groupDigits == 0 || (groupDigits > 0 && groupDigits != 3)) return false;
            shape.grouped = true;
            groupDigits = 0;
        } else {
            plain += char(t[i]);
            if (groupDigits < 0) ++firstGroup;
            else ++groupDigits;
        }
        ++i;
    }
    // Traced for "1,234,567": firstGroup 1 and a last group of 3 pass; "1234,567" fails because
    // its first group has four digits, and "12,34" fails because its last has two.
    if (shape.grouped && (groupDigits != 3 || firstGroup > 3)) return false;
    const bool integerDigits = !plain.empty();
    if (i < t.size() && t[i] == layout.decimal) {
        plain += '.';
        ++i;
        while (i < t.size() && Digit(t[i])) plain += char(t[i++]), ++shape.decimals;
    }
    // Digits are needed on at least one side of the decimal mark: ".5" and "5." pass, a lone mark
    // does not.
    if (!integerDigits && shape.decimals == 0) return false;
    // An exponent is refused after group marks, so "1,234e5" is not a number.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E') && !shape.grouped) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) exponent += char(t[j++]);
        const size_t digits = j;
        while (j < t.size() && Digit(t[j])) exponent += char(t[j++]);
        if (j == digits) return false;
        plain += exponent;
        shape.decimals = 0;  // shown in General
        i = j;
    }
    // Anything left over, such as letters or a second decimal mark, makes the field no number.
    if (i != t.size()) return false;
    char* end = nullptr;
    value = std::strtod(plain.c_str(), &end);
    // isfinite rejects an exponent that overflows, e.g. "1e999".
    return end == plain.c_str() + plain.size() && std::isfinite(value);
}

bool ReadNumberField(std::u16string_view t, const TextLayout& layout, CellValue& out, FieldShape& shape) {
    bool negative = false, percent = false;
    // Parentheses are taken off first, then a percent sign, then a currency, then a sign, so
    // "(€12)" and "-$5" both read as negative.
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') {
        negative = true;
        t = t.substr(1, t.size() - 2);
    }
    if (!t.empty() && t.back() == u'%') {
        percent = true;
        t.remove_suffix(1);
    }
    std::u16string prefix, suffix;
    // A percent field takes no currency, so "$5%" fails in ReadNumber.
    if (!percent) TakeCurrency(t, prefix, suffix);
    if (!t.empty() && (t.front() == u'-' || t.front() == u'+' || t.front() == 0x2212)) {
        // A sign inside parentheses keeps the value negative rather than cancelling it; '−'
        // (U+2212) counts as minus.
        negative = negative || t.front() != u'+';
        t.remove_prefix(1);
        // A currency after the sign, as in "-$5", is taken here when none came before it.
        if (prefix.empty() && suffix.empty() && !percent) TakeCurrency(t, prefix, suffix);
    }
    double value = 0;
    if (t.empty() || !ReadNumber(t, layout, value, shape)) return false;
    if (negative) value = -value;
    // "12.5%" stores 0.125 with kind kPercent.
    if (percent) value /= 100;
    out.SetNumber(value);
    shape.prefix = prefix;
    shape.suffix = suffix;
    // Written as a plain number: General, unless its decimals end in a zero
    // that General would drop.
    const bool trailingZero = shape.decimals > 0 && t.back() == u'0';
    shape.kind = percent                                                               ? FieldShape::kPercent
                 : shape.grouped || !prefix.empty() || !suffix.empty() || trailingZero ? FieldShape::kNumber
                                                                                       : FieldShape::kGeneral;
    return true;
}

// Digits from t[i]; their count (at most `most`) in n.
int ReadDigits(std::u16string_view t, size_t& i, size_t most, size_t& n) {
    int v = 0;
    n = 0;
    while (i < t.size() && Digit(t[i]) && n < most) v = v * 10 + (t[i++] - u'0'), ++n;
    return v;
}

// "13:45" or "13:45:30", from t[i] to its end; the pattern that shows it.
bool ReadTime(std::u16string_view t, size_t i, int& h, int& m, int& s, std::u16string& pattern) {
    size_t n = 0;
    // The hour may have one or two digits; minutes and seconds need exactly two, so "9:05" passes
    // and "9:5" does not.
    h = ReadDigits(t, i, 2, n);
    if (n == 0 || i >= t.size() || t[i] != u':') return false;
    ++i;
    m = ReadDigits(t, i, 2, n);
    if (n != 2) return false;
    s = 0;
    pattern = u"H:mm";
    if (i < t.size() && t[i] == u':') {
        ++i;
        s = ReadDigits(t, i, 2, n);
        if (n != 2) return false;
        pattern = u"H:mm:ss";
    }
    // The time must end the text; "24:00" and "12:60" are refused.
    return i == t.size() && h < 24 && m < 60 && s < 60;
}

bool ReadDateField(std::u16string_view t, const TextLayout& layout, CellValue& out, FieldShape& shape) {
    size_t i = 0, n[3] = {};
    int part[3] = {};
    WCHAR separator = 0;
    // Three runs of one to four digits joined by '.', '/' or '-'; the second joint must repeat the
    // first, so "1/2-2024" fails.
    for (int k = 0; k < 3; ++k) {
        part[k] = ReadDigits(t, i, 4, n[k]);
        if (n[k] == 0) return false;
        if (k < 2) {
            if (i >= t.size() || (t[i] != u'.' && t[i] != u'/' && t[i] != u'-')) return false;
            if (separator && t[i] != separator) return false;
            separator = t[i++];
        }
    }
    // ISO's year first whatever the layout says; else the layout's order.
    const uint8_t order = n[0] == 4 ? uint8_t(kOrderYMD) : layout.dateOrder;
    const int dayAt = order == kOrderDMY ? 0 : order == kOrderMDY ? 1 : 2;
    const int monthAt = order == kOrderMDY ? 0 : 1;
    const int yearAt = order == kOrderYMD ? 0 : 2;
    // Day and month take one or two digits and the year two or four, so "1.2.345" is not a date.
    if (n[dayAt] > 2 || n[monthAt] > 2 || (n[yearAt] != 2 && n[yearAt] != 4)) return false;
    int year = part[yearAt];
    // A two-digit year below 30 lands in the 2000s, 30 and above in the 1900s: "29" gives 2029,
    // "30" gives 1930.
    if (n[yearAt] == 2) year += year < 30 ? 2000 : 1900;
    int h = 0, m = 0, s = 0;
    std::u16string timePattern;
    if (i < t.size()) {
        // A time may follow after one blank or a 'T', as in ISO's "2024-03-05T13:45".
        if ((t[i] != u' ' && t[i] != u'T') || !ReadTime(t, i + 1, h, m, s, timePattern)) return false;
    }
    double serial = 0;
    if (!DateToSerial(year, part[monthAt], part[dayAt], h, m, s, serial, true)) return false;
    out.SetDate(serial);
    shape.kind = FieldShape::kDateTime;
    const std::u16string sep(1, separator);
    // The pattern copies each part's digit count: "5/3/2024" in day-first order gives n = {1,1,4}
    // and the pattern "d/M/yyyy".
    const std::u16string day(n[dayAt], u'd'), month(n[monthAt], u'M'), yearText(n[yearAt], u'y');
    std::u16string pieces[3];
    pieces[dayAt] = day;
    pieces[monthAt] = month;
    pieces[yearAt] = yearText;
    shape.datePattern = pieces[0] + sep + pieces[1] + sep + pieces[2];
    shape.timePattern = timePattern;
    return true;
}

bool LooksNumeric(std::u16string_view t) {
    if (t.empty()) return false;
    const WCHAR c = t.front();
    // A sign, parenthesis or mark counts only when a digit or another mark follows, so "-" alone
    // or "-x" is text.
    return Digit(c) || ((c == u'-' || c == u'+' || c == u'(' || c == u'.' || c == u',') && t.size() > 1 &&
                        (Digit(t[1]) || t[1] == u'.' || t[1] == u','));
}

// ---- Detection ----------------------------------------------------------------------

// The head as lines of characters (at most a few dozen), quotes kept.
std::vector<std::u16string> HeadLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (WCHAR c : text) {
        if (c == u'\n') {
            // LF ends a line and a CR before it is dropped, so both CR LF and LF files split the
            // same way.
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            lines.push_back(line);
            line.clear();
            // At most 40 lines are looked at.
            if (lines.size() >= 40) return lines;
        } else {
            line += c;
        }
    }
    // The last line may be cut by the head's end: used only when it is the only one.
    if (lines.empty() && !line.empty()) lines.push_back(line);
    return lines;
}

// The fields of a line split at `separator` outside quotes.
std::vector<std::u16string> SplitLine(const std::u16string& line, WCHAR separator) {
    std::vector<std::u16string> fields(1);
    bool quoted = false;
    for (WCHAR c : line) {
        // A quote toggles quoting and is dropped; a doubled quote toggles twice and adds nothing,
        // so separators inside quotes stay in the field.
        if (c == u'"') quoted = !quoted;
        else if (c == separator && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// How well the separator splits the lines: the lines it splits into the most
// common number of fields (above one), or 0.
int SeparatorScore(const std::vector<std::u16string>& lines, WCHAR separator) {
    std::vector<size_t> counts;
    for (const std::u16string& line : lines)
        if (!line.empty()) counts.push_back(SplitLine(line, separator).size());
    if (counts.empty()) return 0;
    std::sort(counts.begin(), counts.end());
    size_t best = 0, bestRun = 0;
    for (size_t i = 0; i < counts.size();) {
        size_t j = i;
        while (j < counts.size() && counts[j] == counts[i]) ++j;
        // Counts are sorted so equal counts form runs; the longest run wins, a tie going to the
        // larger count.
        if (j - i > bestRun || (j - i == bestRun && counts[i] > best)) best = counts[i], bestRun = j - i;
        i = j;
    }
    // The run outweighs the field count, which is capped at 99: lines splitting into {1,3,3,3}
    // fields score 3*100+3 = 303, while a most common count of one scores 0.
    return best > 1 ? int(bestRun * 100 + std::min<size_t>(best, 99)) : 0;
}

bool IsCyrillicByte1251(uint8_t b) { return b >= 0xC0 || b == 0xA8 || b == 0xB8; }

}  // namespace

TextLayout LocaleTextLayout(const LocaleInfo& locale) {
    TextLayout l;
    l.separator = locale.listSeparator ? locale.listSeparator : u',';
    l.decimal = locale.decimalSeparator ? locale.decimalSeparator : u'.';
    // A separator equal to the decimal mark is replaced, giving ';' for a comma decimal mark.
    if (l.separator == l.decimal) l.separator = l.decimal == u',' ? u';' : u',';
    l.group = 0;
    l.codePage = 65001;
    // A short-date order beyond kOrderYMD falls back to month first.
    l.dateOrder = locale.shortDateOrder <= kOrderYMD ? locale.shortDateOrder : uint8_t(kOrderMDY);
    return l;
}

TextLayout DeviceTextLayout() { return LocaleTextLayout(TheLocale()); }

TextLayout DetectTextLayout(std::string_view head, const TextLayout& device) {
    TextLayout l = device;
    // A UTF-8 byte order mark is noted, so a written file keeps it, and skipped before the bytes
    // are examined.
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        l.byteOrderMark = true;
        head.remove_prefix(3);
    }
    // The encoding: UTF-8 when every sequence past ASCII is one (a cut one at
    // the head's end aside).
    bool ascii = true, utf8 = true;
    size_t cyrillic = 0, high = 0;
    for (size_t i = 0; i < head.size();) {
        const uint8_t b = uint8_t(head[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        ++high;
        // Cyrillic words are runs of such letters; a Latin text's accented
        // letters mostly stand alone among ASCII ones.
        const bool inRun =
            (i > 0 && uint8_t(head[i - 1]) >= 0x80) || (i + 1 < head.size() && uint8_t(head[i + 1]) >= 0x80);
        cyrillic += IsCyrillicByte1251(b) && inRun ? 1 : 0;
        // A lead byte below 0xC2 ends the UTF-8 guess; continuation bytes beyond the head's end
        // are not checked, so a sequence cut at the end does not count against UTF-8.
        const size_t len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        if (len == 0) {
            utf8 = false;
            ++i;
            continue;
        }
        for (size_t k = 1; k < len; ++k)
            if (i + k < head.size() && (uint8_t(head[i + k]) & 0xC0) != 0x80) utf8 = false;
        i += len;
    }
    if (ascii || utf8) l.codePage = 65001;
    else l.codePage = cyrillic * 2 > high ? 1251 : (GetACP() == 65001 ? 1252 : GetACP());
    const std::u16string text = l.codePage == 65001 ? Utf8ToUtf16(head) : DecodeCodePage(l.codePage, head);
    const std::vector<std::u16string> lines = HeadLines(text);

    // The separator.
    int best = 0;
    // Only a strictly higher score replaces the choice, so the earlier candidate wins a tie and
    // the device's separator stays when none scores.
    for (WCHAR candidate : {u'\t', u';', u',', u'|'}) {
        const int score = SeparatorScore(lines, candidate);
        if (score > best) best = score, l.separator = candidate;
    }
    // The marks: a comma decimal mark shows as digits, a comma and one or two
    // digits, or three digits not followed by another group; a dot the same.
    // A number with both marks says which is which.
    int commaDecimal = 0, dotDecimal = 0, spaceGroups = 0, dotGroups = 0, commaGroups = 0;
    int dayFirst = 0, monthFirst = 0;
    for (const std::u16string& line : lines)
        for (const std::u16string& raw : SplitLine(line, l.separator)) {
            const std::u16string_view f = Trim(raw);
            if (f.empty() || !LooksNumeric(f)) continue;
            size_t lastComma = f.rfind(u','), lastDot = f.rfind(u'.');
            // Exactly two dots or two slashes make a field date-like; it votes on the date order
            // and is left out of the mark counts.
            const bool dateLike =
                std::count(f.begin(), f.end(), u'.') == 2 || std::count(f.begin(), f.end(), u'/') == 2;
            if (dateLike) {
                const WCHAR sep = std::count(f.begin(), f.end(), u'/') == 2 ? u'/' : u'.';
                const size_t first = f.find(sep), second = f.find(sep, first + 1);
                const int a = std::atoi(Utf16ToUtf8(f.substr(0, first)).c_str());
                const int b = std::atoi(Utf16ToUtf8(f.substr(first + 1, second - first - 1)).c_str());
                // "25/12/2023" votes day first and "03/14/2024" month first; "05/06/2024" votes
                // neither way.
                if (a > 12 && b <= 12) ++dayFirst;
                if (b > 12 && a <= 12) ++monthFirst;
                if (sep == u'.') ++dayFirst;  // the dotted form is day first wherever it is written
                continue;
            }
            if (f.find(u' ') != std::u16string_view::npos || f.find(0x00A0) != std::u16string_view::npos) ++spaceGroups;
            if (lastComma != std::u16string_view::npos && lastDot != std::u16string_view::npos) {
                // With both marks the later one is decimal: "1.234,5" counts a comma decimal and
                // dot groups.
                if (lastComma > lastDot) ++commaDecimal, ++dotGroups;
                else ++dotDecimal, ++commaGroups;
            } else if (lastComma != std::u16string_view::npos) {
                const size_t after = f.size() - lastComma - 1;
                // One comma before three digits is a group mark, unless the
                // fields are separated by semicolons (a decimal comma's layout).
                if (after != 3 || (f.find(u',') == lastComma && l.separator == u';')) ++commaDecimal;
                else ++commaGroups;
            } else if (lastDot != std::u16string_view::npos) {
                const size_t after = f.size() - lastDot - 1;
                // "1.234.567" counts dot groups, while a single dot before three digits, as in
                // "1.234", counts as decimal.
                if (after == 3 && f.find(u'.') != lastDot) ++dotGroups;
                else ++dotDecimal;
            }
        }
    // With no vote either way, the device's decimal mark stays.
    if (commaDecimal > dotDecimal) l.decimal = u',';
    else if (dotDecimal > 0) l.decimal = u'.';
    // The decimal mark may not equal the chosen separator; it then becomes the other of comma and
    // dot.
    if (l.decimal == l.separator) l.decimal = l.separator == u',' ? u'.' : u',';
    if (spaceGroups > 0) l.group = u' ';
    else if (l.decimal == u',' && dotGroups > 0) l.group = u'.';
    else if (l.decimal == u'.' && commaGroups > 0) l.group = u',';
    if (dayFirst > monthFirst) l.dateOrder = kOrderDMY;
    else if (monthFirst > dayFirst) l.dateOrder = kOrderMDY;
    return l;
}

FieldShape ReadTextField(Session& session, std::u16string_view field, const TextLayout& layout, const CellPos& origin,
                         CellValue& out) {
    FieldShape shape;
    std::u16string_view t = Trim(field);
    // An empty or all-blank field leaves the cell empty with shape kGeneral.
    out = CellValue::Empty();
    if (t.empty()) return shape;
    // A leading $, € or £ lets a currency-led field try the number reader, since LooksNumeric
    // refuses it.
    if (LooksNumeric(t) || (!t.empty() && (t.front() == u'$' || t.front() == u'€' || t.front() == u'£'))) {
        if (ReadNumberField(t, layout, out, shape)) return shape;
        // The shape is reset between tries because a failed reader may already have set grouped,
        // decimals or patterns.
        shape = FieldShape();
        if (ReadDateField(t, layout, out, shape)) return shape;
        shape = FieldShape();
        int h = 0, m = 0, s = 0;
        std::u16string pattern;
        double serial = 0;
        // A bare time gets the date 1899-12-30 before DateToSerial makes its serial.
        if (ReadTime(t, 0, h, m, s, pattern) && DateToSerial(1899, 12, 30, h, m, s, serial, true)) {
            out.SetDate(serial);
            shape.kind = FieldShape::kDateTime;
            shape.timePattern = pattern;
            return shape;
        }
        // Looks like a number but is none in this layout: the text as written.
        SetTextValue(session, out, std::u16string(field).c_str());
        return shape;
    }
    const std::u16string text(field);
    // Everything else goes through the typed-input parser at origin, untrimmed.
    ParseCellInput(session, out, text.c_str(), origin, nullptr, false);
    return shape;
}

TextLayoutMarks::TextLayoutMarks(const TextLayout& layout) : locale_(TheLocale()) {
    LocaleInfo& locale = locale_;
    // The locale's own marks are saved for the destructor to put back.
    decimal_ = locale.decimalSeparator;
    thousands_ = locale.thousandsSeparator;
    locale.decimalSeparator = layout.decimal;
    // With no group mark in the layout, the thousands mark becomes the one that is not the
    // decimal, so the two never coincide.
    locale.thousandsSeparator = layout.group ? layout.group : (layout.decimal == u',' ? u'.' : u',');
}

TextLayoutMarks::~TextLayoutMarks() {
    LocaleInfo& locale = locale_;
    // Restoring relies on destruction in reverse order of construction when instances nest.
    locale.decimalSeparator = decimal_;
    locale.thousandsSeparator = thousands_;
}

std::u16string TextCodePageName(UINT codePage) {
    switch (codePage) {
        case 65001: return u"UTF-8";
        case 1252: return u"Windows-1252";
        case 1251: return u"Windows-1251";
        case 1250: return u"Windows-1250";
        case 866: return u"DOS 866";
        case 20866: return u"KOI8-R";
        case 437: return u"DOS 437";
        // Code pages without a name show their number, e.g. 932 as "CP932".
        default: return u"CP" + Utf8ToUtf16(std::to_string(codePage));
    }
}
