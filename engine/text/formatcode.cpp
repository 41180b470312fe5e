#include "engine/text/formatcode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/model/heap.h"
#include "engine/text/numtext.h"
#include "platform/base/text.h"

std::u16string EscapeFormatText(const WCHAR* text) {
    std::u16string out;
    if (!text) return out;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p != u'%' && *p != u'$') out += u'\\';
        out += *p;
    }
    return out;
}

namespace {

bool TextSet(const WCHAR* t) { return t && *t; }

// The length of the run of letter c (any case) starting at i.
size_t RunLength(std::u16string_view s, size_t i) {
    char16_t c = ToLower16(s[i]);
    size_t n = 0;
    while (i + n < s.size() && ToLower16(s[i + n]) == c) ++n;
    return n;
}

void CopyPatternChar(std::u16string& out, char16_t c) {
    if (c != u'/' && c != u':') out += u'\\';
    out += c;
}

bool StartsNoCase(std::u16string_view s, size_t i, std::u16string_view what) {
    return s.size() - i >= what.size() && EqualNoCase(s.substr(i, what.size()), what);
}

bool IsDateTimeLetter(char16_t c) {
    c = ToLower16(c);
    return c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's';
}

// A pattern's walk: runs of one field letter, and literal text that the
// picture quoted with "'" ("''" is a quote).
template <class Field, class Literal>
void WalkPattern(std::u16string_view p, Field field, Literal literal) {
    for (size_t i = 0; i < p.size();) {
        if (p[i] != u'\'') {
            size_t n = RunLength(p, i);
            field(p[i], n);
            i += n;
            continue;
        }
        for (++i; i < p.size(); ++i) {
            if (p[i] != u'\'') {
                literal(p[i]);
            } else if (i + 1 < p.size() && p[i + 1] == u'\'') {
                literal(p[i++]);
            } else {
                ++i;
                break;
            }
        }
    }
}

// The item of a format code at i: quoted text, an escaped character, a
// bracketed tag, a skipped pair or a single character. `text` receives what
// the item shows literally, or a tag's content; the length is returned.
enum class CodeItem { Char, Literal, Tag, Skip };
size_t ReadCodeItem(std::u16string_view code, size_t i, CodeItem& kind, std::u16string& text) {
    text.clear();
    const char16_t c = code[i];
    if (c == u'"' || c == u'[') {
        // Up to the closing mark, or the end of a code that lacks one.
        size_t end = code.find(c == u'"' ? u'"' : u']', i + 1);
        if (end == std::u16string_view::npos) end = code.size();
        kind = c == u'"' ? CodeItem::Literal : CodeItem::Tag;
        text = code.substr(i + 1, end - i - 1);
        return std::min(end + 1, code.size()) - i;
    }
    if (c == u'\\') {
        kind = CodeItem::Literal;
        if (i + 1 < code.size()) text = code[i + 1];
        return std::min<size_t>(2, code.size() - i);
    }
    if (c == u'_' || c == u'*') {
        // Room as wide as the next character, or the next character repeated
        // to fill the cell: neither is shown by us.
        kind = CodeItem::Skip;
        return std::min<size_t>(2, code.size() - i);
    }
    kind = CodeItem::Char;
    text = c;
    return 1;
}

// The text a bracketed tag shows: a currency tag "[$€-407]" its symbol;
// colours, conditions, locale tags ("[$-F800]") and elapsed-time fields
// nothing (the latter are read by the date walk).
std::u16string TagText(std::u16string_view tag) {
    if (tag.size() < 2 || tag[0] != u'$') return {};
    const size_t dash = tag.find(u'-');
    return std::u16string(tag.substr(1, (dash == std::u16string_view::npos ? tag.size() : dash) - 1));
}

bool IsElapsedTag(std::u16string_view tag) {
    return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char16_t c) {
        const char16_t l = ToLower16(c);
        return l == u'h' || l == u'm' || l == u's';
    });
}

// The sections of a code, split at ";" outside quotes, escapes and tags.
std::vector<std::u16string_view> CodeSections(std::u16string_view code) {
    std::vector<std::u16string_view> sections;
    size_t start = 0;
    std::u16string text;
    CodeItem kind;
    for (size_t i = 0; i < code.size();) {
        const size_t n = ReadCodeItem(code, i, kind, text);
        if (kind == CodeItem::Char && code[i] == u';') {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
        i += n;
    }
    sections.push_back(code.substr(start));
    return sections;
}

// What a section holds outside quotes, escapes and tags.
struct SectionShape {
    bool text = false;        // an "@": the section for texts
    bool dateTime = false;    // any of d, m, y, h, s, or an elapsed-time tag
    bool general = false;     // "General", in any case
    bool scientific = false;  // an exponent ("E+", "E-")
};

SectionShape ShapeOf(std::u16string_view section) {
    SectionShape shape;
    std::u16string text;
    CodeItem kind;
    for (size_t i = 0; i < section.size();) {
        const size_t n = ReadCodeItem(section, i, kind, text);
        if (kind == CodeItem::Tag && IsElapsedTag(text)) shape.dateTime = true;
        if (kind == CodeItem::Char) {
            const char16_t c = section[i];
            if (StartsNoCase(section, i, u"General")) {
                shape.general = true;
                i += 7;
                continue;
            }
            if (StartsNoCase(section, i, u"AM/PM") || StartsNoCase(section, i, u"A/P")) {
                shape.dateTime = true;
                i += section[i + 1] == u'/' ? 3 : 5;
                continue;
            }
            if (c == u'@') shape.text = true;
            if (IsDateTimeLetter(c)) shape.dateTime = true;
            if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                (section[i + 1] == u'+' || section[i + 1] == u'-'))
                shape.scientific = true;
        }
        i += n;
    }
    return shape;
}

// A number section's prefix (before its first digit) and suffix (after its
// last), the decimals and the thousands flag.
struct NumberSection {
    std::u16string prefix, suffix;
    int decimals = 0;
    bool thousands = false;
};

NumberSection ReadNumberSection(std::u16string_view section) {
    NumberSection s;
    bool digitSeen = false, afterPoint = false;
    std::u16string text;
    CodeItem kind;
    auto collect = [&](std::u16string_view t) { (digitSeen ? s.suffix : s.prefix) += t; };
    for (size_t i = 0; i < section.size();) {
        const size_t n = ReadCodeItem(section, i, kind, text);
        i += n;
        if (kind == CodeItem::Literal) collect(text);
        if (kind == CodeItem::Tag) collect(TagText(text));
        if (kind != CodeItem::Char) continue;
        const char16_t c = text[0];
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            if (afterPoint) ++s.decimals;
            digitSeen = true;
            s.suffix.clear();
        } else if (c == u',') {
            s.thousands = true;
        } else if (c == u'(' || c == u')' || c == u'+' || c == u'-' || c == u'%' || c == u'$' || c == u' ') {
            collect(text);
        }
    }
    // Blanks that only pad the number are no text of its own.
    if (s.prefix.find_first_not_of(u' ') == std::u16string::npos) s.prefix.clear();
    if (s.suffix.find_first_not_of(u' ') == std::u16string::npos) s.suffix.clear();
    return s;
}

// A literal run for a date or time picture: quoted when it holds letters the
// picture would take for fields.
void AppendPictureLiteral(std::u16string& to, std::u16string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\'';
    });
    if (plain) {
        to += text;
        return;
    }
    to += u'\'';
    for (char16_t c : text) {
        if (c == u'\'') to += u'\'';
        to += c;
    }
    to += u'\'';
}

// The date and time pictures of a date/time section. Fields keep their
// widths where the pictures have them: "dd" a leading zero, "dddd" the day's
// name, "mmmm" the month's; an "m" run is minutes behind an hour or before
// seconds, else the month.
void ReadDateTimeSection(std::u16string_view section, bool hour12, std::u16string& date, std::u16string& time) {
    bool timeSeen = false;
    char16_t lastField = 0;
    std::u16string text;
    CodeItem kind;
    // The next field letter from i on, skipping everything else.
    auto nextField = [&](size_t i) -> char16_t {
        std::u16string t;
        CodeItem k;
        while (i < section.size()) {
            const size_t n = ReadCodeItem(section, i, k, t);
            if (k == CodeItem::Char && IsDateTimeLetter(section[i])) return ToLower16(section[i]);
            i += n;
        }
        return 0;
    };
    for (size_t i = 0; i < section.size();) {
        std::u16string& to = timeSeen ? time : date;
        const char16_t c = section[i];
        const char16_t lower = ToLower16(c);
        if (StartsNoCase(section, i, u"AM/PM") || StartsNoCase(section, i, u"A/P")) {
            const bool full = StartsNoCase(section, i, u"AM/PM");
            time += full ? u"tt" : u"t";
            timeSeen = true;
            i += full ? 5 : 3;
            continue;
        }
        const size_t n = ReadCodeItem(section, i, kind, text);
        if (kind == CodeItem::Tag && IsElapsedTag(text)) {
            // Elapsed hours, minutes or seconds: the clock's field is nearest.
            const char16_t f = ToLower16(text[0]);
            if (f == u'h' || f == u's') timeSeen = true;
            std::u16string& into = timeSeen ? time : date;
            if (f == u'h') into += hour12 ? u"h" : u"H";
            else if (f == u'm') into += u"mm";
            else into += u"ss";
            lastField = f;
            i += n;
            continue;
        }
        if (kind == CodeItem::Literal) {
            AppendPictureLiteral(to, text);
            i += n;
            continue;
        }
        if (kind != CodeItem::Char) {
            i += n;
            continue;
        }
        if (lower == u'e') {
            // Excel's "e" is the year in full (of the Gregorian calendar in
            // the locales we have).
            to += u"yyyy";
            lastField = u'y';
            i += RunLength(section, i);
            continue;
        }
        if (!IsDateTimeLetter(c)) {
            // Letters of fields we lack (eras, other calendars) show nothing.
            const bool letter = (lower >= u'a' && lower <= u'z');
            if (!letter) AppendPictureLiteral(to, text);
            ++i;
            continue;
        }
        const size_t run = RunLength(section, i);
        const bool minutes = lower == u'm' && (lastField == u'h' || nextField(i + run) == u's');
        if (lower == u'h' || lower == u's' || minutes) timeSeen = true;
        std::u16string& into = timeSeen ? time : date;
        switch (lower) {
            case u'd': into += std::u16string(std::min<size_t>(run, 4), u'd'); break;
            case u'y': into += run <= 2 ? u"yy" : u"yyyy"; break;
            case u'm':
                if (minutes) into += run >= 2 ? u"mm" : u"m";
                else into += std::u16string(run >= 5 ? 3 : std::min<size_t>(run, 4), u'M');  // "mmmmm" is a letter
                break;
            case u'h': into += std::u16string(std::min<size_t>(run, 2), hour12 ? u'h' : u'H'); break;
            case u's': into += run >= 2 ? u"ss" : u"s"; break;
        }
        lastField = lower;
        i += run;
    }
}

}  // namespace

std::u16string NumberFormatToCode(const NumberFormatRec& f) {
    if (f.code) return f.code;
    std::u16string code;
    if (f.kind == kFormatNumber) {
        if (f.general) return u"General";
        std::u16string digits = f.thousands ? u"#,##0" : u"0";
        if (f.decimals > 0) digits += u"." + std::u16string(f.decimals, u'0');
        code = EscapeFormatText(f.PositivePrefix()) + digits + EscapeFormatText(f.PositiveSuffix());
        const WCHAR* np = f.NegativePrefix();
        const WCHAR* ps = f.PositiveSuffix();
        const WCHAR* ns = f.NegativeSuffix();
        bool suffixesAgree = (!TextSet(ps) && !TextSet(ns)) ||
                             (TextSet(ps) && TextSet(ns) && std::u16string_view(ps) == std::u16string_view(ns));
        bool omit = TextSet(np) && std::u16string_view(np) != u"-" && !TextSet(f.PositivePrefix()) && suffixesAgree;
        if (!omit) code += u";" + EscapeFormatText(np) + digits + EscapeFormatText(ns);
        return code;
    }
    if (f.kind == kFormatDateTime) {
        auto literal = [&](char16_t c) { CopyPatternChar(code, c); };
        const std::u16string_view date = f.DatePattern() ? std::u16string_view(f.DatePattern()) : std::u16string_view();
        WalkPattern(
            date,
            [&](char16_t c, size_t n) {
                switch (c) {
                    case u'd': code += std::u16string(std::min<size_t>(n, 4), u'd'); break;
                    case u'M': code += std::u16string(std::min<size_t>(n, 4), u'm'); break;
                    case u'y': code += n <= 2 ? u"yy" : u"yyyy"; break;
                    default:
                        for (size_t k = 0; k < n; ++k) literal(c);
                }
            },
            literal);
        const std::u16string_view time = f.TimePattern() ? std::u16string_view(f.TimePattern()) : std::u16string_view();
        // One blank between the date and the time, as the display puts it.
        if (!date.empty() && !time.empty() && !code.empty() && code.back() != u' ') code += u' ';
        WalkPattern(
            time,
            [&](char16_t c, size_t n) {
                switch (ToLower16(c)) {
                    case u'h': code += n >= 2 ? u"hh" : u"h"; break;
                    case u'm': code += n >= 2 ? u"mm" : u"m"; break;
                    case u's': code += n >= 2 ? u"ss" : u"s"; break;
                    case u't': code += n >= 2 ? u"AM/PM" : u"A/P"; break;
                    default:
                        for (size_t k = 0; k < n; ++k) literal(c);
                }
            },
            literal);
        return code;
    }
    return u"@";
}

namespace {

constexpr size_t kKeptCodeMax = 4096;

void NearestNumberFormat(std::u16string_view code, NumberFormatRec& out);

}  // namespace

// The nearest format keeps the code itself when it would write back another
// (a code longer than any program writes is not kept: Excel's end at 255).
void CodeToNumberFormat(std::u16string_view code, NumberFormatRec& out) {
    NearestNumberFormat(code, out);
    if (code.empty() || code.size() > kKeptCodeMax || EqualNoCase(NumberFormatToCode(out), code)) return;
    const std::u16string copy(code);
    out.code = StrDup(copy.c_str());
}

namespace {

// Each code is read as the nearest format we can show: General in any case;
// the section for texts and any third section ignored; locale, colour and
// condition tags dropped (a currency tag keeps its symbol); an exponent
// shown as General; quoted and escaped text as prefix or suffix; date fields
// with their widths and names.
void NearestNumberFormat(std::u16string_view code, NumberFormatRec& out) {
    std::vector<std::u16string_view> sections = CodeSections(code);
    std::vector<std::u16string_view> shown;  // the positive and the negative section
    for (std::u16string_view s : sections)
        if (!ShapeOf(s).text && shown.size() < 2) shown.push_back(s);
    if (shown.empty()) {
        MakeTextFormat(out);
        return;
    }
    const SectionShape shape = ShapeOf(shown[0]);
    if (shape.dateTime) {
        bool hour12 = false;
        for (size_t i = 0; i < shown[0].size(); ++i)
            hour12 = hour12 || StartsNoCase(shown[0], i, u"AM/PM") || StartsNoCase(shown[0], i, u"A/P");
        std::u16string date, time;
        ReadDateTimeSection(shown[0], hour12, date, time);
        MakeDateTimeFormat(out, date.empty() ? nullptr : date.c_str(), time.empty() ? nullptr : time.c_str());
        return;
    }
    if (shape.general || shape.scientific) {
        MakeNumberFormat(out, true, false, 0, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    const NumberSection positive = ReadNumberSection(shown[0]);
    NumberSection negative;
    if (shown.size() > 1) {
        negative = ReadNumberSection(shown[1]);
    } else {
        negative.prefix = u"-" + positive.prefix;
        negative.suffix = positive.suffix;
    }
    auto opt = [](const std::u16string& t) { return t.empty() ? nullptr : t.c_str(); };
    MakeNumberFormat(out, false, positive.thousands, positive.decimals, opt(positive.prefix), opt(positive.suffix),
                     opt(negative.prefix), opt(negative.suffix));
}

}  // namespace

// The display by a code. A section is read into tokens once per value; codes
// are short, so nothing is cached.
namespace {

struct Token {
    enum Kind { Digit, Point, Comma, Percent, Exponent, Slash, Denominator, Literal, General, At } kind;
    char16_t c = 0;  // Digit: '0', '#' or '?'; Exponent: the "E" and (in sign) '+' or '-'
    char16_t sign = 0;
    int number = 0;       // Denominator: a fixed one
    std::u16string text;  // Literal
};

enum class Compare { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct Section {
    std::vector<Token> tokens;
    int color = -1;  // Excel colour index (8 black ... 63)
    Compare compare = Compare::None;
    double operand = 0;
    bool dateTime = false;  // dates and clock times: the record shows them
    bool elapsed = false;   // an elapsed-time field
    bool shown = true;      // false: holds something this display cannot show
};

int ColorIndexOf(std::u16string_view tag) {
    static const char16_t* const kNames[] = {u"Black", u"White",  u"Red",     u"Green",
                                             u"Blue",  u"Yellow", u"Magenta", u"Cyan"};
    for (int i = 0; i < 8; ++i)
        if (EqualNoCase(tag, kNames[i])) return 8 + i;
    if (tag.size() > 5 && EqualNoCase(tag.substr(0, 5), u"Color")) {
        int n = 0;
        for (char16_t c : tag.substr(5)) {
            if (c < u'0' || c > u'9' || n > 100) return -2;
            n = n * 10 + (c - u'0');
        }
        return n >= 1 && n <= 56 ? n + 7 : -2;
    }
    return -1;
}

bool ReadCondition(std::u16string_view tag, Section& s) {
    size_t i = 0;
    auto next = [&](char16_t c) {
        if (i < tag.size() && tag[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    if (next(u'<')) s.compare = next(u'=') ? Compare::LessEqual : next(u'>') ? Compare::NotEqual : Compare::Less;
    else if (next(u'>')) s.compare = next(u'=') ? Compare::GreaterEqual : Compare::Greater;
    else if (next(u'=')) s.compare = Compare::Equal;
    else return false;
    std::string number;
    for (; i < tag.size(); ++i) {
        const char16_t c = tag[i];
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
        number += char(c);
    }
    if (number.empty()) return false;
    char* end = nullptr;
    s.operand = std::strtod(number.c_str(), &end);
    return end && *end == 0;
}

bool Meets(const Section& s, double x) {
    switch (s.compare) {
        case Compare::Less: return x < s.operand;
        case Compare::LessEqual: return x <= s.operand;
        case Compare::Greater: return x > s.operand;
        case Compare::GreaterEqual: return x >= s.operand;
        case Compare::Equal: return x == s.operand;
        case Compare::NotEqual: return x != s.operand;
        case Compare::None: return true;
    }
    return true;
}

Section ReadSection(std::u16string_view section) {
    Section s;
    s.dateTime = ShapeOf(section).dateTime;
    std::u16string text;
    CodeItem kind;
    bool point = false, afterSlash = false;
    auto literal = [&](std::u16string_view t) {
        if (t.empty()) return;
        if (!s.tokens.empty() && s.tokens.back().kind == Token::Literal) s.tokens.back().text += t;
        else s.tokens.push_back({Token::Literal, 0, 0, 0, std::u16string(t)});
    };
    for (size_t i = 0; i < section.size();) {
        const size_t n = ReadCodeItem(section, i, kind, text);
        if (kind == CodeItem::Tag) {
            i += n;
            // A colour beyond the palette, or a tag of a kind we lack
            // (numeral systems...), is what this display cannot show.
            const int color = ColorIndexOf(text);
            const bool known =
                color >= 0 ||
                (color == -1 && (IsElapsedTag(text) || (!text.empty() && text[0] == u'$') || ReadCondition(text, s)));
            if (!known) s.shown = false;
            else if (color >= 0) s.color = color;
            else if (IsElapsedTag(text)) s.elapsed = true;
            else if (text[0] == u'$') literal(TagText(text));
            continue;
        }
        if (kind == CodeItem::Literal) {
            literal(text);
            i += n;
            continue;
        }
        if (kind == CodeItem::Skip) {
            i += n;
            continue;
        }
        const char16_t c = section[i];
        if (StartsNoCase(section, i, u"General")) {
            s.tokens.push_back({Token::General});
            i += 7;
            continue;
        }
        ++i;
        if (afterSlash && c >= u'1' && c <= u'9') {
            // A fixed denominator: "# ?/8", "?/16".
            int d = c - u'0';
            while (i < section.size() && section[i] >= u'0' && section[i] <= u'9' && d < 100000)
                d = d * 10 + (section[i++] - u'0');
            s.tokens.push_back({Token::Denominator, 0, 0, d});
            afterSlash = false;
            continue;
        }
        afterSlash = false;
        if (c == u'0' || c == u'#' || c == u'?') {
            s.tokens.push_back({Token::Digit, c});
        } else if (c == u'.' && !point) {
            point = true;
            s.tokens.push_back({Token::Point});
        } else if (c == u',') {
            s.tokens.push_back({Token::Comma});
        } else if (c == u'%') {
            s.tokens.push_back({Token::Percent});
            literal(u"%");
        } else if ((c == u'E' || c == u'e') && i < section.size() && (section[i] == u'+' || section[i] == u'-')) {
            s.tokens.push_back({Token::Exponent, c, section[i]});
            ++i;
        } else if (c == u'/') {
            s.tokens.push_back({Token::Slash});
            afterSlash = true;
        } else if (c == u'@') {
            s.tokens.push_back({Token::At});
        } else {
            literal(std::u16string_view(&c, 1));
        }
    }
    return s;
}

// Digits into a run of placeholders, right-aligned: the first placeholder
// takes every digit left over; one without a digit shows "0" for '0', a blank
// for '?' and nothing for '#'.
std::vector<std::u16string> PlaceRight(const std::vector<char16_t>& placeholders, std::u16string_view digits) {
    std::vector<std::u16string> out(placeholders.size());
    size_t left = digits.size();
    for (size_t k = placeholders.size(); k-- > 0;) {
        if (left > 0) {
            out[k] = k == 0 ? std::u16string(digits.substr(0, left)) : std::u16string(1, digits[--left]);
            if (k == 0) left = 0;
        } else {
            out[k] = placeholders[k] == u'0' ? u"0" : placeholders[k] == u'?' ? u" " : u"";
        }
    }
    return out;
}

// Decimal digits into placeholders from the left; trailing zeros go where the
// placeholder is '#' (nothing) or '?' (a blank).
std::vector<std::u16string> PlaceLeft(const std::vector<char16_t>& placeholders, std::u16string_view digits) {
    std::vector<std::u16string> out(placeholders.size());
    bool trailing = true;
    for (size_t k = placeholders.size(); k-- > 0;) {
        const char16_t d = k < digits.size() ? digits[k] : u'0';
        if (trailing && d == u'0' && placeholders[k] != u'0') {
            out[k] = placeholders[k] == u'?' ? u" " : u"";
            continue;
        }
        trailing = false;
        out[k] = std::u16string(1, d);
    }
    return out;
}

std::u16string Group(std::u16string_view digits, WCHAR separator) {
    std::u16string out;
    const size_t first = digits.find_first_not_of(u' ');
    const size_t start = first == std::u16string_view::npos ? digits.size() : first;
    out = digits.substr(0, start);
    const size_t n = digits.size() - start;
    for (size_t i = 0; i < n; ++i) {
        out += digits[start + i];
        const size_t after = n - 1 - i;
        if (after > 0 && after % 3 == 0) out += separator;
    }
    return out;
}

std::u16string AsciiDigits(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The best fraction for f (0 <= f < 1 or any f without a whole part) with a
// denominator up to maxDen, by continued fractions.
void BestFraction(double f, int64_t maxDen, int64_t& num, int64_t& den) {
    int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double x = f;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(x);
        if (a > 1e15) break;
        const int64_t ai = int64_t(a);
        const int64_t q2 = q0 + ai * q1;
        if (q2 > maxDen) {
            // The best semiconvergent within the bound, if nearer.
            const int64_t k = (maxDen - q0) / q1;
            const int64_t ps = p0 + k * p1, qs = q0 + k * q1;
            if (std::fabs(double(ps) / double(qs) - f) < std::fabs(double(p1) / double(q1) - f)) {
                p1 = ps;
                q1 = qs;
            }
            break;
        }
        const int64_t p2 = p0 + ai * p1;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        if (x - a < 1e-12) break;
        x = 1.0 / (x - a);
    }
    num = p1;
    den = q1 ? q1 : 1;
}

// Elapsed hours, minutes and seconds with the clock's fields below them:
// "[h]:mm:ss" shows 42 hours as 42:00:00. Dates and AM/PM are the record's.
bool ElapsedText(std::u16string_view section, double x, const LocaleInfo& locale, std::u16string& out) {
    if (x < 0 || x > 1e9) return false;
    int decimals = 0;
    for (size_t i = section.find(u'.');
         i != std::u16string_view::npos && i + 1 < section.size() && section[i + 1] == u'0' && decimals < 3; ++i)
        ++decimals;
    int64_t scale = 1;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    const int64_t units = int64_t(std::llround(x * 86400.0 * double(scale)));
    const int64_t seconds = units / scale;
    const int64_t fraction = units % scale;
    auto padded = [](int64_t v, size_t width) {
        std::u16string t = AsciiDigits(std::to_string(v));
        if (t.size() < width) t.insert(0, width - t.size(), u'0');
        return t;
    };
    out.clear();
    std::u16string text;
    CodeItem kind;
    for (size_t i = 0; i < section.size();) {
        if (StartsNoCase(section, i, u"AM/PM") || StartsNoCase(section, i, u"A/P")) return false;
        const size_t n = ReadCodeItem(section, i, kind, text);
        if (kind == CodeItem::Tag) {
            if (IsElapsedTag(text)) {
                const char16_t f = ToLower16(text[0]);
                const int64_t v = f == u'h' ? seconds / 3600 : f == u'm' ? seconds / 60 : seconds;
                out += padded(v, text.size());
            }
            i += n;
            continue;
        }
        if (kind == CodeItem::Literal) out += text;
        if (kind != CodeItem::Char) {
            i += n;
            continue;
        }
        const char16_t lower = ToLower16(section[i]);
        if (lower == u'd' || lower == u'y' || lower == u'e') return false;
        if (lower == u'h' || lower == u'm' || lower == u's') {
            const size_t run = RunLength(section, i);
            const int64_t v = lower == u'h' ? seconds / 3600 % 24 : lower == u'm' ? seconds / 60 % 60 : seconds % 60;
            out += padded(v, std::min<size_t>(run, 2));
            i += run;
            continue;
        }
        if (lower == u'.' && decimals > 0) {
            out += locale.decimalSeparator;
            out += padded(fraction, size_t(decimals));
            i += 1 + size_t(decimals);
            continue;
        }
        out += section[i];
        i += n;
    }
    return true;
}

}  // namespace

namespace {

// A number section's display of a >= 0 (the sign is the caller's).
bool NumberText(const Section& s, double a, const LocaleInfo& locale, std::u16string& out) {
    const std::vector<Token>& t = s.tokens;
    out.clear();
    size_t exponent = t.size(), slash = t.size(), point = t.size();
    int percents = 0;
    bool general = false;
    for (size_t i = 0; i < t.size(); ++i) {
        switch (t[i].kind) {
            case Token::Exponent:
                if (exponent == t.size()) exponent = i;
                break;
            case Token::Slash:
                if (slash == t.size()) slash = i;
                break;
            case Token::Point: point = i; break;
            case Token::Percent: ++percents; break;
            case Token::General: general = true; break;
            default: break;
        }
    }
    if (slash < t.size() && (exponent < t.size() || point < t.size())) return false;
    for (int k = 0; k < percents; ++k) a *= 100;
    // A value the percent signs carry past the largest number shows in General.
    if (!std::isfinite(a)) return false;
    const size_t mantissaEnd = std::min(exponent, slash);
    // Commas right after the last digit of the mantissa divide by 1000 each;
    // a comma between integer digits groups them.
    size_t lastDigit = t.size();
    for (size_t i = 0; i < mantissaEnd; ++i)
        if (t[i].kind == Token::Digit) lastDigit = i;
    std::vector<bool> scaling(t.size(), false);
    if (lastDigit < t.size())
        for (size_t i = lastDigit + 1; i < mantissaEnd && t[i].kind == Token::Comma; ++i) {
            scaling[i] = true;
            a /= 1000;
        }
    bool grouped = false;
    bool digitSeen = false;
    for (size_t i = 0; i < std::min(point, mantissaEnd); ++i) {
        if (t[i].kind == Token::Digit) digitSeen = true;
        if (t[i].kind == Token::Comma && !scaling[i] && digitSeen) grouped = true;
    }
    if (general) {
        // "General" with literals or a colour around it.
        for (const Token& k : t) {
            if (k.kind == Token::General) {
                std::u16string g = AsciiDigits(GeneralNumberText(a));
                for (char16_t& c : g)
                    if (c == u'.') c = locale.decimalSeparator;
                out += g;
            } else if (k.kind == Token::Literal) {
                out += k.text;
            } else if (k.kind != Token::Comma) {
                return false;
            }
        }
        return true;
    }
    std::vector<std::u16string> shown(t.size());  // what each token shows
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].kind == Token::Literal) shown[i] = t[i].text;
    auto digitsOf = [&](size_t from, size_t to, std::vector<size_t>& at) {
        std::vector<char16_t> marks;
        for (size_t i = from; i < to; ++i)
            if (t[i].kind == Token::Digit) {
                at.push_back(i);
                marks.push_back(t[i].c);
            }
        return marks;
    };
    auto put = [&](const std::vector<size_t>& at, const std::vector<std::u16string>& texts) {
        for (size_t k = 0; k < at.size(); ++k) shown[at[k]] = texts[k];
    };
    // The integer digits right-aligned into their placeholders, grouped when
    // the code says so (then all of them show at the first placeholder).
    auto putInteger = [&](size_t from, size_t to, const std::u16string& digits) {
        std::vector<size_t> at;
        const std::vector<char16_t> marks = digitsOf(from, to, at);
        if (at.empty()) return;
        std::vector<std::u16string> texts = PlaceRight(marks, digits);
        if (grouped) {
            std::u16string all;
            for (const std::u16string& x : texts) all += x;
            texts.assign(texts.size(), u"");
            texts[0] = Group(all, locale.thousandsSeparator);
        }
        put(at, texts);
    };
    if (slash < t.size()) {
        // Fractions: [whole] numerator / denominator.
        size_t numStart = slash;
        while (numStart > 0 && t[numStart - 1].kind == Token::Digit) --numStart;
        bool whole = false;
        for (size_t i = 0; i < numStart; ++i) whole = whole || t[i].kind == Token::Digit;
        std::vector<size_t> denAt;
        std::vector<char16_t> denMarks = digitsOf(slash + 1, t.size(), denAt);
        int fixed = 0;
        for (size_t i = slash + 1; i < t.size(); ++i)
            if (t[i].kind == Token::Denominator) fixed = t[i].number;
        if (!fixed && (denMarks.empty() || denMarks.size() > 5)) return false;
        if (a > 1e15) return false;
        double w = whole ? std::floor(a) : 0;
        const double f = a - w;
        int64_t num = 0, den = 1;
        if (fixed) {
            den = fixed;
            num = std::llround(f * double(fixed));
        } else {
            int64_t maxDen = 1;
            for (size_t k = 0; k < denMarks.size(); ++k) maxDen *= 10;
            BestFraction(f, maxDen - 1, num, den);
        }
        if (whole && num == den) {
            w += 1;
            num = 0;
        }
        const std::u16string wholeDigits = w >= 1 ? AsciiDigits(FixedNumberText(w, 0)) : u"";
        std::vector<size_t> numAt;
        const std::vector<char16_t> numMarks = digitsOf(numStart, slash, numAt);
        if (whole && num == 0) {
            // A whole number: its digits, the fraction's place blank.
            putInteger(0, numStart, wholeDigits.empty() ? u"0" : wholeDigits);
            size_t width = 0;
            for (size_t i = numStart; i < t.size(); ++i) {
                width += t[i].kind == Token::Digit || t[i].kind == Token::Slash ? 1
                         : t[i].kind == Token::Denominator                      ? std::to_string(t[i].number).size()
                                                                                : 0;
                if (t[i].kind != Token::Literal) shown[i].clear();
            }
            shown[slash] = std::u16string(width, u' ');
        } else {
            putInteger(0, numStart, wholeDigits);
            put(numAt, PlaceRight(numMarks, AsciiDigits(std::to_string(num))));
            shown[slash] = u"/";
            if (!fixed) {
                // The denominator left-aligned: blanks after it for '?'.
                const std::u16string d = AsciiDigits(std::to_string(den));
                std::vector<std::u16string> texts(denAt.size());
                for (size_t k = 0; k < denAt.size(); ++k)
                    texts[k] = k < d.size() ? std::u16string(1, d[k]) : denMarks[k] == u'?' ? u" " : u"";
                if (d.size() > denAt.size()) texts.back() += d.substr(denAt.size());
                put(denAt, texts);
            } else {
                for (size_t i = slash + 1; i < t.size(); ++i)
                    if (t[i].kind == Token::Denominator) shown[i] = AsciiDigits(std::to_string(t[i].number));
            }
        }
    } else {
        std::vector<size_t> intAt, decAt, expAt;
        const std::vector<char16_t> intMarks = digitsOf(0, std::min(point, exponent), intAt);
        const std::vector<char16_t> decMarks =
            point < exponent ? digitsOf(point + 1, exponent, decAt) : std::vector<char16_t>{};
        const int decimals = int(std::min<size_t>(decMarks.size(), 17));
        double m = a;
        int e = 0;
        if (exponent < t.size()) {
            const std::vector<char16_t> expMarks = digitsOf(exponent + 1, t.size(), expAt);
            const int k = int(intMarks.size());
            bool engineering = false;
            for (char16_t c : intMarks) engineering = engineering || c == u'#';
            engineering = engineering && k > 1;
            if (a != 0) {
                const int e0 = int(std::floor(std::log10(a)));
                auto fit = [&](int ex) {
                    if (engineering) e = (ex >= 0 ? ex / k : -((-ex + k - 1) / k)) * k;
                    else e = k == 0 ? ex + 1 : ex - (k - 1);
                    m = a / std::pow(10.0, e);
                };
                fit(e0);
                // Rounding may carry into another digit: 9.999 as "0.00E+00".
                if (std::stod(FixedNumberText(m, decimals)) >= std::pow(10.0, k)) fit(e0 + 1);
            }
            std::u16string ed = AsciiDigits(std::to_string(e < 0 ? -e : e));
            const Token& x = t[exponent];
            shown[exponent] = std::u16string(1, x.c) + (e < 0 ? u"-" : x.sign == u'+' ? u"+" : u"");
            put(expAt, PlaceRight(expMarks, ed == u"0" ? u"" : ed));
            if (expAt.empty()) shown[exponent] += ed;
        }
        const std::string fixedText = FixedNumberText(m, decimals);
        const size_t dot = fixedText.find('.');
        std::u16string intDigits = AsciiDigits(fixedText.substr(0, dot));
        if (intDigits == u"0") intDigits.clear();
        const std::u16string decDigits = dot == std::string::npos ? u"" : AsciiDigits(fixedText.substr(dot + 1));
        putInteger(0, std::min(point, exponent), intDigits);
        // No integer placeholder: the digits go before the point; a section
        // without any placeholder shows its text alone.
        if (intAt.empty() && !intDigits.empty() && point < t.size()) shown[point] = intDigits;
        if (point < t.size()) shown[point] += locale.decimalSeparator;
        put(decAt, PlaceLeft(decMarks, decDigits));
    }
    for (const std::u16string& x : shown) out += x;
    return true;
}

// The sections of a code read, and which one a value takes.
struct CodeParts {
    std::vector<Section> sections;
    std::vector<std::u16string_view> sources;
};

CodeParts ReadCode(std::u16string_view code) {
    CodeParts c;
    for (std::u16string_view s : CodeSections(code)) {
        c.sources.push_back(s);
        c.sections.push_back(ReadSection(s));
    }
    // The section for texts is none of the number's.
    while (c.sections.size() > 1 && !c.sections.back().tokens.empty() &&
           std::any_of(c.sections.back().tokens.begin(), c.sections.back().tokens.end(),
                       [](const Token& k) { return k.kind == Token::At; })) {
        c.sections.pop_back();
        c.sources.pop_back();
    }
    if (c.sections.size() > 3) {
        c.sections.resize(3);
        c.sources.resize(3);
    }
    return c;
}

// The section for x and whether it shows x's sign itself (a section chosen for
// negative numbers shows what its own text says, without a minus).
size_t SectionFor(const CodeParts& c, double x, bool& ownSign) {
    const size_t n = c.sections.size();
    ownSign = false;
    const bool conditions = c.sections[0].compare != Compare::None || (n > 1 && c.sections[1].compare != Compare::None);
    if (conditions) {
        if (Meets(c.sections[0], x) && c.sections[0].compare != Compare::None) return 0;
        if (n > 1 && (c.sections[1].compare == Compare::None || Meets(c.sections[1], x))) {
            // A section without a condition after one with: negatives lose
            // their minus there as in the default second section.
            ownSign = c.sections[1].compare == Compare::None && x < 0;
            return 1;
        }
        if (n > 2) return 2;
        return n > 1 ? 1 : 0;
    }
    if (n == 1) return 0;
    if (x < 0) {
        ownSign = true;
        return 1;
    }
    if (x == 0 && n > 2) return 2;
    return 0;
}

}  // namespace

bool FormatByCode(std::u16string_view code, double x, const LocaleInfo& locale, CodeDisplay& out) {
    out.text.clear();
    out.color = -1;
    if (!std::isfinite(x)) return false;
    const CodeParts c = ReadCode(code);
    bool ownSign = false;
    const size_t k = SectionFor(c, x, ownSign);
    const Section& s = c.sections[k];
    if (!s.shown) return false;
    if (s.dateTime) {
        if (!s.elapsed || !ElapsedText(c.sources[k], x, locale, out.text)) return false;
        out.color = s.color;
        return true;
    }
    if (!NumberText(s, std::fabs(x), locale, out.text)) return false;
    if (x < 0 && !ownSign) out.text.insert(0, 1, u'-');
    out.color = s.color;
    return true;
}

bool CodeShownWhole(std::u16string_view code) {
    static const LocaleInfo kAnyLocale;
    const CodeParts c = ReadCode(code);
    for (const Section& s : c.sections) {
        if (!s.shown) return false;
        if (s.dateTime) continue;
        std::u16string text;
        if (!NumberText(s, 1.5, kAnyLocale, text)) return false;
    }
    return true;
}
