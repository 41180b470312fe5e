/*
 * Implements CString's operations on its std::u16string m_text. Int positions and counts are
 * bounded before use. Single-index reads and writes ignore out-of-range positions, and extractions
 * and inserts clamp into 0..size, so negative or oversized arguments give empty or whole results
 * instead of throwing. Mutators return *this so calls can be chained. GetBuffer hands out m_text's
 * storage, and ReleaseBuffer sets the length afterwards.
 */
#include "platform/classlib/cstring.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"

namespace {

// Clamps a position into 0..size.
size_t Clamp(int pos, size_t size) {
    // Clamp(-3, 5) is 0, Clamp(9, 5) is 5 and Clamp(2, 5) is 2.
    if (pos <= 0) return 0;
    return std::min(size_t(pos), size);
}

bool InSet(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

}  // namespace

CString::CString(const char16_t* s, int length) {
    if (s && length > 0) m_text.assign(s, size_t(length));
}

char16_t CString::GetAt(int index) const {
    // An out-of-range read gives u'\0' rather than throwing.
    return index >= 0 && size_t(index) < m_text.size() ? m_text[size_t(index)] : u'\0';
}

void CString::SetAt(int index, char16_t ch) {
    if (index >= 0 && size_t(index) < m_text.size()) m_text[size_t(index)] = ch;
}

CString CString::Left(int count) const { return CString(m_text.substr(0, Clamp(count, m_text.size()))); }

CString CString::Mid(int first) const { return CString(m_text.substr(Clamp(first, m_text.size()))); }

CString CString::Mid(int first, int count) const {
    size_t from = Clamp(first, m_text.size());
    // count is clamped against what remains after `from`. "abcdef".Mid(2, 10) starts at 2 with the
    // count clamped to 4, giving "cdef".
    return CString(m_text.substr(from, Clamp(count, m_text.size() - from)));
}

CString CString::Right(int count) const {
    size_t n = Clamp(count, m_text.size());
    // "abcdef".Right(2) clamps n to 2 and takes from position 4, giving "ef". A count over the
    // length returns the whole string.
    return CString(m_text.substr(m_text.size() - n));
}

int CString::Find(char16_t ch, int start) const {
    // A start at or past the end gives -1, unlike the substring overload, which allows a start
    // equal to the length.
    if (start < 0 || size_t(start) >= m_text.size()) return -1;
    size_t at = m_text.find(ch, size_t(start));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::Find(const char16_t* sub, int start) const {
    if (!sub || start < 0 || size_t(start) > m_text.size()) return -1;
    size_t at = m_text.find(sub, size_t(start));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::ReverseFind(char16_t ch) const {
    size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::FindOneOf(const char16_t* chars) const {
    if (!chars) return -1;
    size_t at = m_text.find_first_of(chars);
    return at == std::u16string::npos ? -1 : int(at);
}

CString& CString::MakeUpper() {
    for (char16_t& c : m_text) c = ToUpper16(c);
    return *this;
}

CString& CString::MakeLower() {
    for (char16_t& c : m_text) c = ToLower16(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_text.size() && IsSpace16(m_text[n])) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char16_t ch) {
    size_t n = 0;
    while (n < m_text.size() && m_text[n] == ch) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const char16_t* chars) {
    std::u16string_view set = chars ? chars : u"";
    size_t n = 0;
    while (n < m_text.size() && InSet(m_text[n], set)) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_text.size();
    while (n > 0 && IsSpace16(m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::TrimRight(char16_t ch) {
    size_t n = m_text.size();
    while (n > 0 && m_text[n - 1] == ch) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::TrimRight(const char16_t* chars) {
    std::u16string_view set = chars ? chars : u"";
    size_t n = m_text.size();
    while (n > 0 && InSet(m_text[n - 1], set)) --n;
    m_text.resize(n);
    return *this;
}

// The right side is trimmed first, then the left; the result is the same in either order.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char16_t* chars) { return TrimRight(chars).TrimLeft(chars); }

int CString::Replace(char16_t from, char16_t to) {
    int count = 0;
    for (char16_t& c : m_text) {
        if (c == from) c = to, ++count;
    }
    return count;
}

int CString::Replace(const char16_t* from, const char16_t* to) {
    std::u16string_view f = from ? from : u"";
    std::u16string_view t = to ? to : u"";
    // An empty or null pattern replaces nothing and returns 0.
    if (f.empty()) return 0;
    std::u16string out;
    int count = 0;
    size_t pos = 0;
    // Matches are taken left to right and never overlap, because the search resumes after each
    // one. Replacing "aa" in "aaa" gives one match, "aXbXc" with "X" to "--" gives "a--b--c" and
    // 2.
    for (size_t at; (at = m_text.find(f, pos)) != std::u16string::npos; pos = at + f.size()) {
        out.append(m_text, pos, at - pos);
        out += t;
        ++count;
    }
    // With no match, m_text is left untouched.
    if (count == 0) return 0;
    out.append(m_text, pos);
    m_text = std::move(out);
    return count;
}

int CString::Remove(char16_t ch) {
    size_t before = m_text.size();
    std::erase(m_text, ch);
    return int(before - m_text.size());
}

int CString::Insert(int index, char16_t ch) {
    m_text.insert(Clamp(index, m_text.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char16_t* text) {
    if (text) m_text.insert(Clamp(index, m_text.size()), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    // erase stops at the end, so a count past it removes everything to the end. A bad index or a
    // non-positive count leaves the text as it is.
    if (index >= 0 && count > 0 && size_t(index) < m_text.size()) m_text.erase(size_t(index), size_t(count));
    return GetLength();
}

int CString::Compare(const char16_t* other) const {
    int r = std::u16string_view(m_text).compare(other ? other : u"");
    // The comparison result is reduced to -1, 0 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(const char16_t* other) const { return ::CompareNoCase(m_text, other ? other : u""); }

bool CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }

bool CString::LoadString(HINSTANCE module, UINT id) {
    // A null module gives empty text. The result is false whenever the loaded text is empty.
    m_text = module ? LoadStringText(module, id) : std::u16string();
    return !m_text.empty();
}

char16_t* CString::GetBuffer(int minLength) {
    // The buffer only grows: a minLength at or below the current length keeps it unchanged.
    if (minLength > 0 && size_t(minLength) > m_text.size()) m_text.resize(size_t(minLength));
    return m_text.data();
}

char16_t* CString::GetBufferSetLength(int length) {
    m_text.resize(length > 0 ? size_t(length) : 0);
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A negative length cuts the text at the first terminator written into the buffer;
        // otherwise the new length is capped at the current size.
        m_text.resize(std::u16string_view(m_text.c_str()).size());
    } else {
        m_text.resize(std::min(size_t(newLength), m_text.size()));
    }
}
