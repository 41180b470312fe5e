// The class library's string: UTF-16 text (char16_t) with value semantics.
//
// Positions and lengths are in UTF-16 units, as ints. Positions out of range
// are clamped (Mid(100) of a short string is empty), never read past. Case
// mapping and case-insensitive comparison cover the whole BMP (Latin,
// Cyrillic, Greek...), through platform/base/text.h.
#pragma once
#include <compare>
#include <concepts>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/classlib/format_args.h"
#include "platform/kernel/resource.h"

class CString {
public:
    CString() = default;
    CString(const char16_t* s) : m_text(s ? s : u"") {}  // null: empty
    CString(const char16_t* s, int length);
    CString(char16_t ch, int repeat = 1) : m_text(size_t(repeat > 0 ? repeat : 0), ch) {}
    CString(std::u16string_view s) : m_text(s) {}
    CString(std::u16string s) : m_text(std::move(s)) {}

    int GetLength() const { return int(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    // Out of range: GetAt gives 0 and SetAt does nothing.
    char16_t GetAt(int index) const;
    void SetAt(int index, char16_t ch);
    template <std::integral I>
    char16_t operator[](I index) const {
        return GetAt(int(index));
    }

    operator const char16_t*() const { return m_text.c_str(); }
    const char16_t* GetString() const { return m_text.c_str(); }
    std::u16string_view View() const { return m_text; }
    const std::u16string& Str() const { return m_text; }

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // Each returns the position found, or -1.
    int Find(char16_t ch, int start = 0) const;
    int Find(const char16_t* sub, int start = 0) const;
    int ReverseFind(char16_t ch) const;
    int FindOneOf(const char16_t* chars) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Without an argument, white space (IsSpace16) is trimmed.
    CString& Trim();
    CString& Trim(char16_t ch);
    CString& Trim(const char16_t* chars);
    CString& TrimLeft();
    CString& TrimLeft(char16_t ch);
    CString& TrimLeft(const char16_t* chars);
    CString& TrimRight();
    CString& TrimRight(char16_t ch);
    CString& TrimRight(const char16_t* chars);

    // Both return the number of replacements; an empty `from` replaces nothing.
    int Replace(char16_t from, char16_t to);
    int Replace(const char16_t* from, const char16_t* to);
    // Removes every `ch`, returning how many went.
    int Remove(char16_t ch);
    // Both return the new length; an index past the end appends.
    int Insert(int index, char16_t ch);
    int Insert(int index, const char16_t* text);
    int Delete(int index, int count = 1);

    // <0, 0, >0 by UTF-16 unit; CompareNoCase after BMP case folding.
    int Compare(const char16_t* other) const;
    int CompareNoCase(const char16_t* other) const;

    // printf-style over UTF-16 (see format_args.h): each argument is taken
    // with its type, so a format never reads past the arguments given.
    template <class... Args>
    void Format(const char16_t* fmt, const Args&... args) {
        m_text = FormatText(fmt, args...);
    }
    template <class... Args>
    void AppendFormat(const char16_t* fmt, const Args&... args) {
        m_text += FormatText(fmt, args...);
    }

    // The string `id` of the program's resources (AfxGetResourceHandle) or of
    // `module`; false, leaving the string empty, when there is none.
    bool LoadString(UINT id);
    bool LoadString(HINSTANCE module, UINT id);

    // A writable buffer of at least minLength units plus a terminator, holding
    // the current text. ReleaseBuffer(-1) then cuts the string at its first
    // NUL; ReleaseBuffer(n) at n units (clamped to the buffer).
    char16_t* GetBuffer(int minLength = 0);
    char16_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // clang-format off
    CString& operator=(const char16_t* s) { m_text = s ? s : u""; return *this; }
    CString& operator=(char16_t ch) { m_text.assign(1, ch); return *this; }
    CString& operator+=(const CString& s) { m_text += s.m_text; return *this; }
    CString& operator+=(const char16_t* s) { if (s) m_text += s; return *this; }
    CString& operator+=(char16_t ch) { m_text += ch; return *this; }
    // clang-format on

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    // clang-format off
    friend CString operator+(const CString& a, const char16_t* b) { CString r(a); r += b; return r; }
    friend CString operator+(const char16_t* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char16_t b) { CString r(a); r += b; return r; }
    friend CString operator+(char16_t a, const CString& b) { CString r(a); r += b; return r; }
    // clang-format on

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char16_t* b) { return a.m_text == std::u16string_view(b ? b : u""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_text <=> b.m_text; }
    friend std::strong_ordering operator<=>(const CString& a, const char16_t* b) {
        return std::u16string_view(a.m_text) <=> std::u16string_view(b ? b : u"");
    }

private:
    std::u16string m_text;
};
