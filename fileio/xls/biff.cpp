#include "fileio/xls/biff.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/workbook.h"
#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"

// ---- Cursor ------------------------------------------------------------------

uint16_t BiffCursor::U16() {
    const uint8_t* p = Take(2);
    return p ? le::ReadU16(p) : 0;
}

uint32_t BiffCursor::U32() {
    const uint8_t* p = Take(4);
    return p ? le::ReadU32(p) : 0;
}

double BiffCursor::F64() {
    const uint8_t* p = Take(8);
    return p ? le::ReadF64(p) : 0.0;
}

const uint8_t* BiffCursor::Take(size_t n) {
    assert(p_ <= end_);
    if (!Has(n)) {
        Short();
        return nullptr;
    }
    const uint8_t* p = p_;
    p_ += n;
    return p;
}

// ---- Text --------------------------------------------------------------------

std::u16string MbToWide(const uint8_t* bytes, size_t count, UINT codePage) {
    if (count == 0) return {};
    std::u16string out = DecodeCodePage(codePage, std::string_view(reinterpret_cast<const char*>(bytes), count));
    // An unknown page decodes nothing: show the bytes as Latin-1 rather than lose the text.
    if (out.empty()) out.assign(bytes, bytes + count);
    if (out.size() > kBiffTextMax) out.resize(kBiffTextMax);
    return out;
}

std::string WideToMb(std::u16string_view text, UINT codePage) {
    std::string out = EncodeCodePage(codePage, text);
    if (out.size() > kBiffTextMax) out.resize(kBiffTextMax);
    return out;
}

bool ReadCountedBytes(BiffCursor& in, size_t count, UINT codePage, std::u16string& out) {
    const uint8_t* p = in.Take(count);
    if (!p) return false;
    out = MbToWide(p, count, codePage);
    return true;
}

bool ReadByteString(BiffCursor& in, UINT codePage, std::u16string& out) {
    size_t n = in.U8();
    return !in.Failed() && ReadCountedBytes(in, n, codePage, out);
}

bool ReadByteString16(BiffCursor& in, UINT codePage, std::u16string& out) {
    size_t n = in.U16();
    return !in.Failed() && ReadCountedBytes(in, n, codePage, out);
}

size_t Biff8StringSize(uint32_t count, const uint8_t* option, size_t available) {
    if (available < 1) return 0;
    uint8_t flags = option[0];
    size_t size = 1, runs = 0, extension = 0;
    if (flags & 0x08) {
        if (available < size + 2) return 0;
        runs = le::ReadU16(option + size);
        size += 2;
    }
    if (flags & 0x04) {
        if (available < size + 4) return 0;
        extension = le::ReadU32(option + size);
        size += 4;
    }
    return size + size_t(count) * ((flags & 0x01) ? 2 : 1) + 4 * runs + extension;
}

bool ReadBiff8String(BiffCursor& in, uint32_t count, std::u16string& out, size_t keep) {
    // Writers leave the option byte out of an empty string that ends its
    // record.
    if (count == 0 && !in.Has(1)) {
        out.clear();
        return !in.Failed();
    }
    uint8_t flags = in.U8();
    size_t runs = (flags & 0x08) ? in.U16() : 0;
    size_t extension = (flags & 0x04) ? in.U32() : 0;
    const size_t width = (flags & 0x01) ? 2 : 1;
    const uint8_t* chars = in.Take(size_t(count) * width);
    if (!chars) return false;
    keep = std::min<size_t>(count, keep);
    out.resize(keep);
    for (size_t i = 0; i < keep; ++i) out[i] = width == 2 ? le::ReadU16(chars + 2 * i) : char16_t(chars[i]);
    in.Skip(4 * runs);
    in.Skip(extension);
    return !in.Failed();
}

size_t WriteByteString(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out) {
    std::string bytes = WideToMb(text, codePage);
    if (bytes.size() > 255) bytes.resize(255);
    out.push_back(uint8_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return bytes.size();
}

size_t WriteByteString16(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out) {
    std::string bytes = WideToMb(text, codePage);
    out.push_back(uint8_t(bytes.size()));
    out.push_back(uint8_t(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return bytes.size();
}

Worksheet* AddFileSheet(WorkbookDoc& doc, std::u16string name) {
    name.erase(std::remove_if(name.begin(), name.end(), [](char16_t c) { return c < 32; }), name.end());
    if (name.size() > size_t(kSheetNameMax)) name.resize(kSheetNameMax);
    const bool usable = !name.empty() && WorkbookFindSheet(doc, name.c_str()) < 0;
    return WorkbookAddSheet(doc, usable ? name.c_str() : nullptr);
}

void ShowActiveSheet(WorkbookDoc& doc) {
    Worksheet* active = doc.activeSheet;
    if (!active || active->visibility == kSheetVisible) return;
    for (int32_t i = 0; i < doc.sheets.size; ++i)
        if (doc.sheets[i]->visibility == kSheetVisible) {
            WorkbookSetActiveSheet(doc, doc.sheets[i]);
            return;
        }
    active->visibility = kSheetVisible;
}

// ---- Numbers -------------------------------------------------------------------

double RkToDouble(uint32_t rk) {
    double v;
    if (rk & 2) v = double(int32_t(rk) >> 2);
    else
        v = le::ReadF64(std::array<uint8_t, 8>{0, 0, 0, 0, uint8_t(rk & 0xFC), uint8_t(rk >> 8), uint8_t(rk >> 16),
                                               uint8_t(rk >> 24)}
                            .data());
    return (rk & 1) ? v / 100 : v;
}

// ---- Format codes ---------------------------------------------------------------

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

// Each code is read as the nearest format we can show: General in any case;
// the section for texts and any third section ignored; locale, colour and
// condition tags dropped (a currency tag keeps its symbol); an exponent
// shown as General; quoted and escaped text as prefix or suffix; date fields
// with their widths and names.
void CodeToNumberFormat(std::u16string_view code, NumberFormatRec& out) {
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

// ---- Format map -------------------------------------------------------------------

bool FormatMapSet(FormatMap& map, int32_t index, int16_t value) {
    if (index < 0) return false;
    if (!ShortArraySetAtGrow(map.entries, index, value)) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    return true;
}

int32_t FormatMapGet(const FormatMap& map, int32_t index) {
    return map.entries.InRange(index) ? map.entries[index] : 0;
}

void FormatMapClear(FormatMap& map) { ArrayFree(map.entries); }

namespace {

// Excel's built-in format indexes -> the workbook's built-in formats.
constexpr struct {
    uint8_t excel;
    uint8_t own;
} kBuiltInFormats[] = {
    {0, kFmtGeneral},        {1, kFmtInteger},          {2, kFmtFixed2},     {5, kFmtCurrency0},
    {6, kFmtCurrency0},      {7, kFmtCurrency2},        {8, kFmtCurrency2},  {10, kFmtPercent},
    {14, kFmtShortDate},     {15, kFmtDayMonthYear},    {16, kFmtDayMonth},  {17, kFmtMonthYear},
    {18, kFmtTimeAmPm},      {19, kFmtTimeSecondsAmPm}, {20, kFmtTime24},    {21, kFmtTimeSeconds24},
    {22, kFmtDateTime},      {42, kFmtCurrency0},       {44, kFmtCurrency2}, {45, kFmtTimeSeconds24},
    {46, kFmtTimeSeconds24}, {47, kFmtTimeSeconds24},   {49, kFmtText},
};

}  // namespace

void StartExcelFormatMap(FormatMap& map) {
    for (const auto& f : kBuiltInFormats) FormatMapSet(map, f.excel, int16_t(f.own));
}

int32_t ExcelFormatOf(WorkbookDoc& doc, FormatMap& map, int32_t excel) {
    int32_t own = FormatMapGet(map, excel);
    if (own != 0) return own;
    NumberFormatRec rec;
    switch (excel) {
        case 3: MakeNumberFormat(rec, false, true, 0, nullptr, nullptr, u"-", nullptr); break;
        case 4: MakeNumberFormat(rec, false, true, 2, nullptr, nullptr, u"-", nullptr); break;
        case 9: MakeNumberFormat(rec, false, false, 0, nullptr, u"%", u"-", u"%"); break;
        case 37:
        case 38:
        case 41: MakeNumberFormat(rec, false, true, 0, nullptr, nullptr, u"(", u")"); break;
        case 39:
        case 40:
        case 43: MakeNumberFormat(rec, false, true, 2, nullptr, nullptr, u"(", u")"); break;
        default: return 0;
    }
    own = InternNumberFormat(doc.numberFormats, rec, -1);
    if (own > 0 && own <= INT16_MAX) FormatMapSet(map, excel, int16_t(own));
    return own > INT16_MAX ? 0 : own;
}

void DefineExcelFormat(WorkbookDoc& doc, FormatMap& map, int32_t index, std::u16string_view code) {
    NumberFormatRec rec;
    CodeToNumberFormat(code, rec);
    if (index >= 49) {
        int32_t own = InternNumberFormat(doc.numberFormats, rec, -1);
        if (own > 0 && own <= INT16_MAX) FormatMapSet(map, index, int16_t(own));
        return;
    }
    int32_t own = FormatMapGet(map, index);
    if (own != 0) InternNumberFormat(doc.numberFormats, rec, own);
    else FreeNumberFormatTexts(rec);
}

uint8_t StyleValueKind(const WorkbookDoc& doc, int32_t style) {
    const CellStyle& s = StyleAt(doc.styles, style);
    int32_t format = StyleNumberFormat(s);
    if (doc.numberFormats.InRange(format) && doc.numberFormats[format].kind == kFormatDateTime) return kValueDate;
    return kValueNumber;
}

// ---- Function map -----------------------------------------------------------------

namespace {

struct FunctionMap {
    BiffFunction byNumber[kBiffFunctionCount];
};

// Built once, on first use, from the function table's rows.
const FunctionMap& TheFunctionMap() {
    static const FunctionMap map = [] {
        FunctionMap m;
        for (BiffFunction& f : m.byNumber) f = BiffFunction{kBiffNoFunction, 0, 0, 0, 0, 0};
        for (int32_t id = 0; id < kFunctionCount; ++id) {
            const FunctionEntry& e = FunctionTable[id];
            if (e.kind != FunctionKind::WorksheetFunction || e.biffNumber == kNoBiffNumber) continue;
            m.byNumber[e.biffNumber] = BiffFunction{uint16_t(id),
                                                    e.minArgs,
                                                    e.maxArgs,
                                                    uint8_t((e.biffRefs & kBiffRefFirst) != 0),
                                                    uint8_t((e.biffRefs & kBiffRefSecond) != 0),
                                                    uint8_t((e.biffRefs & kBiffRefRest) != 0)};
        }
        return m;
    }();
    return map;
}

}  // namespace

const BiffFunction& BiffFunctionOf(int number) {
    static constexpr BiffFunction kNone{kBiffNoFunction, 0, 0, 0, 0, 0};
    return number >= 0 && number < kBiffFunctionCount ? TheFunctionMap().byNumber[number] : kNone;
}

int BiffNumberOfFunction(int32_t ownId) {
    const FunctionEntry* e = FunctionEntryAt(ownId);
    return e && e->kind == FunctionKind::WorksheetFunction ? e->biffNumber : -1;
}
