/*
 * Rebuilds the platform's UTF-16 string calls, case mapping and printf-style formatting over
 * char16_t. Case mapping uses arithmetic below 0x80 and a binary search of the case tables above
 * it, and every case-insensitive compare and conversion here goes through ToLower16 or ToUpper16.
 * Formatting works in two steps: WalkFormat parses each directive into a narrow printf directive
 * and calls back, and FormatWV reads the matching variadic argument and renders it. The sprintf
 * forms then copy that result into the caller's buffer, each with its own truncation rule.
 */
#include "platform/base/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <type_traits>

#include "platform/base/casemap_table.inc"

namespace {

// Binary search on from, so the table must be sorted by it; a unit not in the table maps to
// itself.
char16_t MapCase(char16_t c, const base_detail::CasePair* table, size_t n) {
    const auto* end = table + n;
    const auto* it =
        std::lower_bound(table, end, c, [](const base_detail::CasePair& p, char16_t v) { return p.from < v; });
    return (it != end && it->from == c) ? it->to : c;
}

}  // namespace

char16_t ToLower16(char16_t c) {
    // ASCII cases differ by 32: 'A' (65) becomes 'a' (97).
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return MapCase(c, base_detail::kToLower, std::size(base_detail::kToLower));
}

char16_t ToUpper16(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return MapCase(c, base_detail::kToUpper, std::size(base_detail::kToUpper));
}

// A unit counts as upper case when it has a different lower form, so letters without case are
// neither upper nor lower.
bool IsUpper16(char16_t c) { return ToLower16(c) != c; }
bool IsLower16(char16_t c) { return ToUpper16(c) != c; }
bool IsAlpha16(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    // Adds letters that have no case: two wide ranges, and the Latin block from 0xC0 to 0x24F
    // without the multiplication and division signs (0xD7, 0xF7).
    return IsUpper16(c) || IsLower16(c) || (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0x00C0 && c <= 0x024F && c != 0xD7 && c != 0xF7);
}
bool IsDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace16(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x3000 || c == 0x2028 || c == 0x2029 ||
           (c >= 0x2000 && c <= 0x200A);
}

size_t wcslen(const char16_t* s) {
    const char16_t* p = s;
    while (*p) ++p;
    return size_t(p - s);
}

char16_t* wcscpy(char16_t* dst, const char16_t* src) {
    char16_t* d = dst;
    while ((*d++ = *src++)) {}
    return dst;
}

char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    // Pads with zeros up to n, but leaves no terminator when src has n units or more.
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

char16_t* wcscat(char16_t* dst, const char16_t* src) {
    wcscpy(dst + wcslen(dst), src);
    return dst;
}

int wcscmp(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    // Returns the difference of the first differing units, or 0 when both strings end together;
    // lstrcmpW narrows this to -1, 0 or 1.
    return int(*a) - int(*b);
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t n) {
    for (; n; --n, ++a, ++b) {
        if (*a != *b || !*a) return int(*a) - int(*b);
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        // Compares the lower forms, so "ДЕЛОВЫЕ" and "деловые" give 0. Each unit maps to exactly
        // one unit, so "Straße" never matches "STRASSE".
        int ca = ToLower16(*a), cb = ToLower16(*b);
        if (ca != cb || !ca) return ca - cb;
    }
}

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n) {
    for (; n; --n, ++a, ++b) {
        int ca = ToLower16(*a), cb = ToLower16(*b);
        if (ca != cb || !ca) return ca - cb;
    }
    return 0;
}

const char16_t* wcschr(const char16_t* s, char16_t c) {
    for (;; ++s) {
        // Tested before the terminator, so a search for 0 returns the terminator itself.
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}
char16_t* wcschr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c)); }

const char16_t* wcsrchr(const char16_t* s, char16_t c) {
    const char16_t* found = nullptr;
    for (;; ++s) {
        // Keeps the last match; a search for 0 finds the terminator, because the match is tested
        // before the end.
        if (*s == c) found = s;
        if (!*s) return found;
    }
}
char16_t* wcsrchr(char16_t* s, char16_t c) {
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* find) {
    size_t n = wcslen(find);
    // An empty pattern matches at the start.
    if (!n) return s;
    for (; *s; ++s) {
        // Tries each position in turn; wcsncmp stops at the end of s, so no read goes past it.
        if (wcsncmp(s, find, n) == 0) return s;
    }
    return nullptr;
}

char16_t* _wcslwr(char16_t* s) {
    for (char16_t* p = s; *p; ++p) *p = ToLower16(*p);
    return s;
}
char16_t* _wcsupr(char16_t* s) {
    for (char16_t* p = s; *p; ++p) *p = ToUpper16(*p);
    return s;
}

int lstrlenW(LPCWSTR s) { return s ? int(wcslen(s)) : 0; }
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) { return wcscpy(dst, src); }
// n counts the terminator: n of 4 copies at most 3 units and then a 0, and n of 0 or less writes
// nothing.
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
    if (n <= 0) return dst;
    int i = 0;
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) { return wcscat(dst, src); }
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    int r = wcscmp(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}
int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    int r = _wcsicmp(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}
LPWSTR CharLowerW(LPWSTR s) { return _wcslwr(s); }
LPWSTR CharUpperW(LPWSTR s) { return _wcsupr(s); }
// Converts exactly n units, zeros included, and returns n.
DWORD CharLowerBuffW(LPWSTR s, DWORD n) {
    for (DWORD i = 0; i < n; ++i) s[i] = ToLower16(s[i]);
    return n;
}
DWORD CharUpperBuffW(LPWSTR s, DWORD n) {
    for (DWORD i = 0; i < n; ++i) s[i] = ToUpper16(s[i]);
    return n;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    // Compares the lower forms over the shared length; if those are equal, the shorter text sorts
    // first.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = ToLower16(a[i]), cb = ToLower16(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::u16string ToLower(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = ToLower16(c);
    return r;
}

// The text with Ё as Е, a zero (below every letter), and the text as it
// is, both lower case: the first part decides unless it is the same.
std::u16string SortKeyNoCase(std::u16string_view s) {
    // Example: "Ёлка" and "Елка" share the first part "елка", so the zero and then "ё" against "е"
    // decide their order. "ель" sorts before "ельник" because the zero is below any next letter.
    const std::u16string exact = ToLower(s);
    std::u16string key = exact;
    std::replace(key.begin(), key.end(), u'ё', u'е');
    return key + u'\0' + exact;
}

std::u16string ToUpper(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = ToUpper16(c);
    return r;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Each byte yields at most one unit and a 4-byte sequence yields two, so the input size bounds
    // the output.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    // True when index k exists and holds a continuation byte (10xxxxxx).
    auto cont = [&](size_t k) { return k < n && (uint8_t(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        uint8_t b = uint8_t(s[i]);
        uint32_t cp;
        size_t len;
        if (b < 0x80) {
            cp = b, len = 1;
        } else if ((b & 0xE0) == 0xC0 && b >= 0xC2 && cont(i + 1)) {
            cp = ((b & 0x1Fu) << 6) | (uint8_t(s[i + 1]) & 0x3F), len = 2;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            cp = ((b & 0x0Fu) << 12) | ((uint8_t(s[i + 1]) & 0x3Fu) << 6) | (uint8_t(s[i + 2]) & 0x3F), len = 3;
            // Overlong forms and surrogate code points still use up their 3 bytes, as one U+FFFD.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((b & 0x07u) << 18) | ((uint8_t(s[i + 1]) & 0x3Fu) << 12) | ((uint8_t(s[i + 2]) & 0x3Fu) << 6) |
                 (uint8_t(s[i + 3]) & 0x3F);
            len = 4;
            // Values below 0x10000 or above 0x10FFFF likewise give one U+FFFD for 4 bytes.
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        } else {
            // A bad lead byte or a missing continuation costs one byte: "\xE2\x82" gives two
            // U+FFFD, since 0xE2 lacks its third byte and 0x82 cannot lead.
            cp = 0xFFFD, len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            // Split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and
            // 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate followed by a low one makes one code point; a surrogate on its own
        // becomes U+FFFD (EF BF BD).
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Utf16ToEscapedUtf8(std::u16string_view s) {
    std::string utf8 = Utf16ToUtf8(s);
    // Text without a backslash, newline, carriage return or tab is returned as converted.
    if (utf8.find_first_of("\\\n\r\t") == std::string::npos) return utf8;
    std::string out;
    out.reserve(utf8.size() + 8);
    for (char c : utf8) {
        switch (c) {
            // Each byte is seen once, so a backslash becomes two backslashes and is not escaped
            // again.
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

void WalkFormat(const char16_t* fmt, std::u16string& out, const std::function<int()>& takeInt,
                const std::function<void(const FormatConversion&)>& convert) {
    for (const char16_t* p = fmt; *p;) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        const char16_t* start = p++;
        // "%%" gives one percent sign and no conversion.
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        FormatConversion c;
        // directive collects the narrow printf form of flags, width and precision; the conversion
        // callback adds the length and conversion letters.
        c.directive = "%";
        while (*p && *p < 0x80 && std::strchr("-+ #0", char(*p))) c.directive.push_back(char(*p++));
        // Arguments for '*' are read here, in directive order, before the value that the
        // conversion itself reads.
        if (*p == u'*') {
            // A negative width from the arguments means left alignment.
            int width = takeInt();
            if (width < 0) c.directive.push_back('-');
            // The magnitude is taken in 64 bits so that negating the most negative int does not
            // overflow.
            c.directive += std::to_string(width < 0 ? -int64_t(width) : int64_t(width));
            ++p;
        } else {
            while (IsDigit16(*p)) c.directive.push_back(char(*p++));
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                // A negative precision from the arguments counts as none.
                int precision = takeInt();
                if (precision >= 0) c.directive += "." + std::to_string(precision);
                ++p;
            } else {
                c.directive.push_back('.');
                while (IsDigit16(*p)) c.directive.push_back(char(*p++));
            }
        }
        for (;;) {
            // l may repeat and is counted, I64 counts as ll, and h and z are flags.
            if (*p == u'l') ++c.longs, ++p;
            else if (*p == u'h') c.shortArg = true, ++p;
            else if (*p == u'z') c.sizeArg = true, ++p;
            else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') c.longs = 2, p += 3;
            else break;
        }
        // A directive cut off by the end of fmt is copied out as written.
        if (!*p) {
            out.append(start, p);
            break;
        }
        // A unit beyond ASCII becomes '?', which is not a conversion; taken as a char, U+0164
        // would read as 'd'.
        c.conv = char(*p < 0x80 ? *p : u'?');
        ++p;
        c.written = std::u16string_view(start, size_t(p - start));
        // Unknown conversions are copied with their flags and width, and read no value argument.
        if (std::strchr("diuxXofFeEgGcCsSp", c.conv)) convert(c);
        else out += c.written;  // not a conversion: shown as written
    }
}

namespace {
// Names the type an integer argument is read as.
template <typename T>
constexpr std::type_identity<T> kArgAs{};
}  // namespace

std::u16string FormatWV(const char16_t* fmt, va_list args) {
    std::u16string out;
    // Widths and precisions given by '*' are always read as int.
    auto takeInt = [&]() { return va_arg(args, int); };
    // The next integer argument, read as its size and sign say, widened for %ll.
    auto takeAs = [&]<typename T>(std::type_identity<T>) { return (long long)va_arg(args, T); };
    WalkFormat(fmt, out, takeInt, [&](const FormatConversion& c) {
        std::string narrowFmt = c.directive;
        const char conv = c.conv;
        char buf[512];
        switch (conv) {
            // clang-format off
            case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
                bool isSigned = conv == 'd' || conv == 'i';
                // Every integer is printed as long long with the caller's flags, width and
                // precision: "%04X" becomes "%04llX".
                narrowFmt += "ll";
                narrowFmt.push_back(conv);
                long long v;
                // Reads the argument as its declared type and then widens it: a signed read keeps
                // the sign, an unsigned read keeps the bits.
                if (c.longs >= 2) v = takeAs(kArgAs<long long>);
                else if (c.sizeArg) v = takeAs(kArgAs<size_t>);
                else if (c.longs == 1) v = isSigned ? takeAs(kArgAs<long>) : takeAs(kArgAs<unsigned long>);
                else v = isSigned ? takeAs(kArgAs<int>) : takeAs(kArgAs<unsigned int>);
                // h narrows after the read: %hu of 70000 prints 4464 (70000 - 65536).
                if (c.shortArg) v = isSigned ? (long long)(short)v : (long long)(unsigned short)v;
                // snprintf cuts any output longer than 511 bytes.
                std::snprintf(buf, sizeof buf, narrowFmt.c_str(), v);
                out += Utf8ToUtf16(buf);
                break;
            }
            case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
                narrowFmt.push_back(conv);
                // float arguments arrive promoted to double.
                std::snprintf(buf, sizeof buf, narrowFmt.c_str(), va_arg(args, double));
                out += Utf8ToUtf16(buf);
                break;
            }
            // clang-format on
            case 'p': {
                std::snprintf(buf, sizeof buf, "%p", va_arg(args, void*));
                out += Utf8ToUtf16(buf);
                break;
            }
            case 'c':
            case 'C': {
                std::u16string s(1, char16_t(va_arg(args, int)));
                // Width applies as padding.
                std::snprintf(buf, sizeof buf, (narrowFmt + "s").c_str(), "\x01");
                for (char* q = buf; *q; ++q) out += (*q == '\x01') ? s : std::u16string(1, char16_t(*q));
                break;
            }
            case 's':
            case 'S': {
                std::u16string s;
                // %S and %hs take a narrow UTF-8 string and %s a UTF-16 one; a null pointer prints
                // "(null)".
                if (conv == 'S' || c.shortArg) {
                    const char* a = va_arg(args, const char*);
                    s = a ? Utf8ToUtf16(a) : u"(null)";
                } else {
                    const char16_t* a = va_arg(args, const char16_t*);
                    s = a ? std::u16string(a) : u"(null)";
                }
                // Apply precision and width on UTF-16 units.
                size_t dot = narrowFmt.find('.');
                bool left = narrowFmt.find('-') != std::string::npos;
                int width = 0, prec = -1;
                // The width is the digits between % and the dot, with flags stripped; a lone "0"
                // is the zero flag, not a width.
                std::string w = narrowFmt.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
                w.erase(std::remove_if(w.begin(), w.end(), [](char ch) { return ch < '0' || ch > '9'; }), w.end());
                if (!w.empty() && w != "0") width = std::atoi(w.c_str());
                if (dot != std::string::npos) prec = std::atoi(narrowFmt.c_str() + dot + 1);
                // Precision cuts and width pads in UTF-16 units: "%.2s" of "xyz" gives "xy", and
                // "%-4s" of "c" gives "c" followed by three blanks.
                if (prec >= 0 && size_t(prec) < s.size()) s.resize(size_t(prec));
                if (int(s.size()) < width) {
                    std::u16string pad(size_t(width) - s.size(), u' ');
                    s = left ? s + pad : pad + s;
                }
                out += s;
                break;
            }
            default: break;
        }
    });
    return out;
}

std::u16string FormatW(const char16_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string r = FormatWV(fmt, ap);
    va_end(ap);
    return r;
}

namespace {
int CopyOut(LPWSTR buf, size_t cap, const std::u16string& s) {
    // Truncates to cap - 1 units and ends with a terminator; writes nothing when cap is 0.
    if (!cap) return 0;
    size_t n = std::min(s.size(), cap - 1);
    std::copy_n(s.data(), n, buf);
    buf[n] = 0;
    // Returns the units written, not the full length: swprintf with cap 4 and 123456 writes "123"
    // and returns 3.
    return int(n);
}
}  // namespace

int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string r = FormatWV(fmt, ap);
    va_end(ap);
    // The platform's wsprintf writes at most 1024 units.
    return CopyOut(buf, 1024, r);
}

int _snwprintf(LPWSTR buf, size_t cap, LPCWSTR fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string r = FormatWV(fmt, ap);
    va_end(ap);
    // Longer than cap: cap units are copied with no terminator, and the result is -1.
    if (r.size() > cap) {
        std::copy_n(r.data(), cap, buf);
        return -1;
    }
    std::copy_n(r.data(), r.size(), buf);
    // A result of exactly cap units fits but leaves no room for a terminator; a shorter one gets a
    // terminator.
    if (r.size() < cap) buf[r.size()] = 0;
    return int(r.size());
}

int swprintf(LPWSTR buf, size_t cap, LPCWSTR fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string r = FormatWV(fmt, ap);
    va_end(ap);
    return CopyOut(buf, cap, r);
}
