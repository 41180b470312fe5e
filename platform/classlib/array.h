// Growable arrays indexed from 0: CArray<TYPE, ARG_TYPE> and CStringArray.
// An index outside the array is a caller's error (asserted); SetAtGrow and
// SetSize are the ways to grow. CArray::Serialize writes the count and then
// each element with the archive's operator for its type.
#pragma once
#include <cassert>
#include <vector>

#include "platform/classlib/archive.h"
#include "platform/classlib/cstring.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;

    int GetSize() const { return int(m_items.size()); }
    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    int GetUpperBound() const { return int(m_items.size()) - 1; }
    // growBy is accepted for the programs' sake; the vector grows geometrically.
    void SetSize(int newSize, int growBy = -1) { m_items.resize(size_t(newSize > 0 ? newSize : 0)); }
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    const TYPE& GetAt(int i) const { return m_items[Index(i)]; }
    TYPE& GetAt(int i) { return m_items[Index(i)]; }
    TYPE& ElementAt(int i) { return m_items[Index(i)]; }
    void SetAt(int i, ARG_TYPE v) { m_items[Index(i)] = v; }
    const TYPE& operator[](int i) const { return m_items[Index(i)]; }
    TYPE& operator[](int i) { return m_items[Index(i)]; }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }

    void SetAtGrow(int i, ARG_TYPE v) {
        assert(i >= 0);
        if (size_t(i) >= m_items.size()) m_items.resize(size_t(i) + 1);
        m_items[size_t(i)] = v;
    }
    int Add(ARG_TYPE v) {
        m_items.push_back(v);
        return GetUpperBound();
    }
    int Append(const CArray& other) {
        int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) { m_items = other.m_items; }
    // Inserting at or past the end appends (filling the gap with default values).
    void InsertAt(int i, ARG_TYPE v, int count = 1) {
        assert(i >= 0 && count >= 0);
        if (size_t(i) > m_items.size()) m_items.resize(size_t(i));
        m_items.insert(m_items.begin() + i, size_t(count), v);
    }
    void RemoveAt(int i, int count = 1) {
        assert(i >= 0 && count >= 0 && size_t(i) + size_t(count) <= m_items.size());
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }

    // The count, then each element (see archive.h). On loading the count is
    // checked against the bytes left before the array is sized.
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar.WriteCount(m_items.size());
        } else {
            DWORD_PTR count = ar.ReadCount();
            ar.CheckCount(count, ArchivedSize<TYPE>());
            m_items.clear();
            m_items.resize(size_t(count));
        }
        SerializeElements(ar, m_items.data(), GetSize());
    }

private:
    size_t Index(int i) const {
        assert(i >= 0 && size_t(i) < m_items.size());
        return size_t(i);
    }
    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray<CString, const CString&>::Add;
    int Add(const char16_t* s) { return Add(CString(s)); }
};
