// UTF-16 text: the platform's string functions over char16_t, case mapping for
// the whole Basic Multilingual Plane, and UTF-8 <-> UTF-16 conversion.
#pragma once
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

// Case mapping of one UTF-16 unit (simple one-to-one Unicode mappings).
char16_t ToLower16(char16_t c);
char16_t ToUpper16(char16_t c);
bool IsUpper16(char16_t c);
bool IsLower16(char16_t c);
bool IsAlpha16(char16_t c);
bool IsDigit16(char16_t c);  // '0'..'9' only
bool IsSpace16(char16_t c);

// Length, copy and compare, with the C library's names on char16_t.
size_t wcslen(const char16_t* s);
char16_t* wcscpy(char16_t* dst, const char16_t* src);
char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t n);
char16_t* wcscat(char16_t* dst, const char16_t* src);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t n);
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n);
const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* find);
char16_t* _wcslwr(char16_t* s);
char16_t* _wcsupr(char16_t* s);

// The platform's names for the same.
int lstrlenW(LPCWSTR s);
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);  // copies at most n-1 units and terminates
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
LPWSTR CharLowerW(LPWSTR s);
LPWSTR CharUpperW(LPWSTR s);
DWORD CharLowerBuffW(LPWSTR s, DWORD n);
DWORD CharUpperBuffW(LPWSTR s, DWORD n);

// Views and strings.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string ToLower(std::u16string_view s);
std::u16string ToUpper(std::u16string_view s);
// A text's key for sorting as a Russian reader expects, case ignored: the
// letters by their code, but Ё with Е (its code stands after Я). Texts that
// differ only there put Е first. Keys compare with <.
std::u16string SortKeyNoCase(std::u16string_view s);

// UTF-8 <-> UTF-16. Invalid input is replaced by U+FFFD, never rejected.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// The same for one field of line-per-record output: backslash, line break,
// carriage return and tab come out as \\, \n, \r and \t.
std::string Utf16ToEscapedUtf8(std::u16string_view s);

// printf-style formatting into UTF-16. Conversions: %d %i %u %x %X %o %c %s
// (a UTF-16 string; %hs and %S a narrow UTF-8 one) %f %e %g %E %G %p %%, with
// flags, width, precision and the l/ll/h/z/I64 size prefixes.
std::u16string FormatW(const char16_t* fmt, ...);

// One conversion of a printf-style format, as WalkFormat parses it.
struct FormatConversion {
    std::string directive;        // "%", flags, width and precision (a '*' resolved), narrow
    int longs = 0;                // l, ll or I64 (2)
    bool shortArg = false;        // h
    bool sizeArg = false;         // z
    char conv = 0;                // d i u x X o f F e E g G c C s S p
    std::u16string_view written;  // the conversion as it stands in the format
};
// Walks a format for a formatter: text and %% go to out, each conversion is
// parsed (a '*' width or precision takes its value from takeInt) and handed
// to convert, which appends its text. Anything else after a % is copied as
// written, as is a conversion cut short by the end of the format.
void WalkFormat(const char16_t* fmt, std::u16string& out, const std::function<int()>& takeInt,
                const std::function<void(const FormatConversion&)>& convert);
std::u16string FormatWV(const char16_t* fmt, va_list args);
// Writes at most cap units including the terminator; returns the units written
// without the terminator.
int wsprintfW(LPWSTR buf, LPCWSTR fmt, ...);
int _snwprintf(LPWSTR buf, size_t cap, LPCWSTR fmt, ...);
int swprintf(LPWSTR buf, size_t cap, LPCWSTR fmt, ...);
