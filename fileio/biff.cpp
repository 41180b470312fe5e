/*
 * Reads and writes pieces of BIFF records. BiffCursor hands out little-endian values from a byte
 * range; a read past the end calls Short() and returns 0 or null, and the string readers then test
 * Failed(). Text moves between code pages and UTF-16 in byte-counted, 16-bit-counted and BIFF8
 * forms. Numbers come from RK values, number formats go to format-code strings and back, and a
 * compile-time table maps BIFF function numbers to own functions.
 */
#include "fileio/biff.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/apperror.h"
#include "engine/workbook.h"
#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"

// ---- Cursor ------------------------------------------------------------------

uint16_t BiffCursor::U16() {
    const uint8_t* p = Take(2);
    // A short read yields 0, which the value alone cannot tell from a stored 0.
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
    // The count is read first; if that read ran short, no bytes are taken.
    return !in.Failed() && ReadCountedBytes(in, n, codePage, out);
}

bool ReadByteString16(BiffCursor& in, UINT codePage, std::u16string& out) {
    size_t n = in.U16();
    return !in.Failed() && ReadCountedBytes(in, n, codePage, out);
}

// The bytes a BIFF8 string body takes after its character count: the option byte, a 2-byte run
// count under flag 0x08, a 4-byte extension size under 0x04, characters at 2 bytes each under 0x01
// or else 1, 4 bytes per run, then the extension. Flags 0x09, count 3 and 2 runs give 1 + 2 + 6 +
// 8 = 17; 0 when the header does not fit in available.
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
    uint8_t flags = in.U8();
    size_t runs = (flags & 0x08) ? in.U16() : 0;
    size_t extension = (flags & 0x04) ? in.U32() : 0;
    const size_t width = (flags & 0x01) ? 2 : 1;
    // All count characters are consumed even when fewer are kept: count 10 with keep 5 yields 5
    // characters and leaves the cursor after all 10, then past the runs and extension.
    const uint8_t* chars = in.Take(size_t(count) * width);
    if (!chars) return false;
    keep = std::min<size_t>(count, keep);
    out.resize(keep);
    for (size_t i = 0; i < keep; ++i) out[i] = width == 2 ? le::ReadU16(chars + 2 * i) : char16_t(chars[i]);
    in.Skip(4 * runs);
    in.Skip(extension);
    // Fails when any part, the skips included, ran short.
    return !in.Failed();
}

size_t WriteByteString(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out) {
    std::string bytes = WideToMb(text, codePage);
    // The length field is one byte, so the text is cut to 255 bytes.
    if (bytes.size() > 255) bytes.resize(255);
    out.push_back(uint8_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return bytes.size();
}

size_t WriteByteString16(std::u16string_view text, UINT codePage, std::vector<uint8_t>& out) {
    std::string bytes = WideToMb(text, codePage);
    // A 16-bit length, low byte first; WideToMb has already cut the bytes to kBiffTextMax.
    out.push_back(uint8_t(bytes.size()));
    out.push_back(uint8_t(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return bytes.size();
}

Worksheet* AddFileSheet(WorkbookDoc& doc, std::u16string name) {
    // Control characters below 32 are dropped and the name is cut to kSheetNameMax; an empty or
    // already used name is passed on as null.
    name.erase(std::remove_if(name.begin(), name.end(), [](char16_t c) { return c < 32; }), name.end());
    if (name.size() > size_t(kSheetNameMax)) name.resize(kSheetNameMax);
    const bool usable = !name.empty() && WorkbookFindSheet(doc, name.c_str()) < 0;
    return WorkbookAddSheet(doc, usable ? name.c_str() : nullptr);
}

// ---- Numbers -------------------------------------------------------------------

double RkToDouble(uint32_t rk) {
    double v;
    // With bit 1 set, the top 30 bits are a signed integer, shifted with its sign. Otherwise they
    // are the high 30 bits of a double whose other bits are zero, with the two flag bits masked
    // off. Bit 0 divides by 100: 0x0B gives 2 / 100 = 0.02.
    if (rk & 2) v = double(int32_t(rk) >> 2);
    else v = le::ReadF64(std::array<uint8_t, 8>{0, 0, 0, 0, uint8_t(rk & 0xFC), uint8_t(rk >> 8), uint8_t(rk >> 16),
                                               uint8_t(rk >> 24)}
                             .data());
    return (rk & 1) ? v / 100 : v;
}

// ---- Format codes ---------------------------------------------------------------

std::u16string EscapeFormatText(const WCHAR* text) {
    std::u16string out;
    if (!text) return out;
    for (const WCHAR* p = text; *p; ++p) {
        // Every character but '%' and '$' gets a backslash, so "kg" becomes "\k\g".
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
        std::u16string_view date = f.DatePattern() ? std::u16string_view(f.DatePattern()) : std::u16string_view();
        // Each run of one letter maps as a whole: a 'd' run to "d", 'm' to "m" or "mmm", 'y' to
        // "yy" or "yyyy"; other characters are copied escaped, so "dd.MM.yyyy" gives "d\.m\.yyyy".
        for (size_t i = 0; i < date.size();) {
            size_t n = RunLength(date, i);
            switch (ToLower16(date[i])) {
            case u'd': code += u"d"; break;
            case u'm': code += n <= 2 ? u"m" : u"mmm"; break;
            case u'y': code += n <= 2 ? u"yy" : u"yyyy"; break;
            default:
                for (size_t k = 0; k < n; ++k) CopyPatternChar(code, date[i + k]);
            }
            i += n;
        }
        std::u16string_view time = f.TimePattern() ? std::u16string_view(f.TimePattern()) : std::u16string_view();
        // Time runs likewise: "HH:mm:ss" gives "h:mm:ss", and a 't' run gives "AM/PM".
        for (size_t i = 0; i < time.size();) {
            size_t n = RunLength(time, i);
            switch (ToLower16(time[i])) {
            case u'h': code += u"h"; break;
            case u'm': code += u"mm"; break;
            case u's': code += u"ss"; break;
            case u't': code += u"AM/PM"; break;
            default:
                for (size_t k = 0; k < n; ++k) CopyPatternChar(code, time[i + k]);
            }
            i += n;
        }
        return code;
    }
    return u"@";
}

// Two passes: the first finds the kind, decimals, thousands and literals of up to two sections;
// the second, for date/time codes only, rebuilds the date and time patterns.
void CodeToNumberFormat(std::u16string_view code, NumberFormatRec& out) {
    struct Section {
        std::u16string prefix, suffix;
        bool digitSeen = false;
        void Collect(char16_t c) { (digitSeen ? suffix : prefix) += c; }
        void Collect(std::u16string_view s) { (digitSeen ? suffix : prefix) += s; }
    } sections[2];
    int section = 0;
    bool afterPoint = false, thousands = false, hour12 = false, dateTime = false, negative = false;
    int decimals = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        char16_t c = code[i];
        Section& s = sections[section];
        if (c == u'"') {
            size_t end = code.find(u'"', i + 1);
            if (end == std::u16string_view::npos) end = code.size();
            s.Collect(code.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == u'[') {
            size_t end = code.find(u']', i + 1);
            i = end == std::u16string_view::npos ? code.size() : end;
        } else if (c == u'_') {
            ++i;
        } else if (c == u'\\') {
            if (i + 1 < code.size()) s.Collect(code[++i]);
        } else if (c == u';') {
            if (section == 1) break;
            section = 1;
            negative = true;
            afterPoint = false;
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u'0' || c == u'#') {
            // Only placeholders after the point in the first section count as decimals.
            if (afterPoint && section == 0) ++decimals;
            s.digitSeen = true;
            s.suffix.clear();
        } else if (c == u',') {
            thousands = true;
        } else if (StartsNoCase(code, i, u"AM") || StartsNoCase(code, i, u"PM")) {
            // An AM or PM outside quotes marks a 12-hour date/time code.
            hour12 = true;
            dateTime = true;  // the "m" of AM and PM
            ++i;
        } else if (IsDateTimeLetter(c)) {
            dateTime = true;
        } else if (c == u'(' || c == u')' || c == u'+' || c == u'-' || c == u'%' || c == u'$') {
            s.Collect(c);
        }
    }
    auto opt = [](const std::u16string& t) { return t.empty() ? nullptr : t.c_str(); };
    if (!dateTime) {
        // Without a negative section, the negative form is "-" before the positive prefix, with
        // the positive suffix.
        std::u16string negPrefix = negative ? sections[1].prefix : u"-" + sections[0].prefix;
        std::u16string negSuffix = negative ? sections[1].suffix : sections[0].suffix;
        MakeNumberFormat(out, false, thousands, decimals, opt(sections[0].prefix), opt(sections[0].suffix),
                         opt(negPrefix), opt(negSuffix));
        return;
    }
    std::u16string date, time;
    bool timeSeen = false;
    for (size_t i = 0; i < code.size();) {
        char16_t c = code[i];
        char16_t lower = ToLower16(c);
        // Everything from the first 'h' or 's' on goes to the time pattern: "d/m/yyyy h:mm" gives
        // date "d/M/yyyy " with its trailing blank, which FormatInto allows for, and time "H:mm".
        std::u16string& to = timeSeen || lower == u'h' || lower == u's' ? time : date;
        if (lower == u'h' || lower == u's') timeSeen = true;
        if (StartsNoCase(code, i, u"AM/PM")) {
            time += u"tt";
            timeSeen = true;
            i += 5;
            continue;
        }
        if (c == u'"') {
            size_t end = code.find(u'"', i + 1);
            if (end == std::u16string_view::npos) end = code.size();
            to += code.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'[' || c == u']') {
            ++i;
            continue;
        }
        if (c == u'_' || lower == u'a') {
            i += 2;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < code.size()) to += code[i + 1];
            i += 2;
            continue;
        }
        size_t n = IsDateTimeLetter(c) ? RunLength(code, i) : 1;
        switch (lower) {
        case u'd': to += u"d"; break;
        case u'y': to += n <= 2 ? u"yy" : u"yyyy"; break;
        case u'm':
            // An 'm' in the time part is minutes; in the date part, runs of 1 or 2 give "M" and
            // longer runs "MMM".
            if (&to == &time) to += u"mm";
            else to += n <= 2 ? u"M" : u"MMM";
            break;
        case u'h': to += hour12 ? u"h" : u"H"; break;
        case u's': to += u"ss"; break;
        default: to += c;
        }
        i += n;
    }
    MakeDateTimeFormat(out, opt(date), opt(time));
}

// ---- Format map -------------------------------------------------------------------

bool FormatMapSet(FormatMap& map, int32_t index, int16_t value) {
    // Negative indexes are refused; a failed growth sets the out-of-memory application error.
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

uint8_t StyleValueKind(const WorkbookDoc& doc, int32_t style) {
    const CellStyle& s = StyleAt(doc.styles, style);
    int32_t format = StyleNumberFormat(s);
    // A style counts as a date only when its format index exists in the workbook's table and names
    // a date/time format.
    if (doc.numberFormats.InRange(format) && doc.numberFormats[format].kind == kFormatDateTime) return kValueDate;
    return kValueNumber;
}

// ---- Function map -----------------------------------------------------------------

namespace {

struct SupportedFunction {
    uint16_t biff;
    uint16_t ownId;
    uint8_t minArgs, maxArgs, firstIsRef, secondIsRef, restAreRefs;
};

// BIFF built-in function number -> own function, argument counts and which
// arguments are references.
constexpr SupportedFunction kSupported[] = {
#include "fileio/biff_functions.inc"
};

struct FunctionMapTable {
    BiffFunction entries[kBiffFunctionCount];
};

constexpr FunctionMapTable MakeFunctionMap() {
    // Built at compile time: every slot starts as no function, then each supported entry goes to
    // its BIFF number, so a number at or beyond kBiffFunctionCount stops compilation and a later
    // duplicate overwrites an earlier one.
    FunctionMapTable t{};
    for (BiffFunction& e : t.entries) e = BiffFunction{kBiffNoFunction, 0, 0, 0, 0, 0};
    for (const SupportedFunction& f : kSupported)
        t.entries[f.biff] = BiffFunction{f.ownId, f.minArgs, f.maxArgs, f.firstIsRef, f.secondIsRef, f.restAreRefs};
    return t;
}

constexpr FunctionMapTable kFunctionMap = MakeFunctionMap();
static_assert(sizeof kSupported / sizeof kSupported[0] == 128);

}  // namespace

const BiffFunction (&BiffFunctionMap)[kBiffFunctionCount] = kFunctionMap.entries;

int BiffNumberOfFunction(int32_t ownId) {
    // Linear search; the lowest BIFF number with that function wins, and -1 when none has it.
    for (int i = 0; i < kBiffFunctionCount; ++i)
        if (BiffFunctionMap[i].ownId == ownId) return i;
    return -1;
}
