// A map from strings to strings (keys compare exactly, case included),
// walked by POSITION in key order:
//
//   POSITION pos = map.GetStartPosition();
//   while (pos) { CString key, value; map.GetNextAssoc(pos, key, value); ... }
//
// A POSITION stays valid until its own key is removed.
#pragma once
#include <map>
#include <string>

#include "platform/classlib/cstring.h"
#include "platform/classlib/lists.h"  // POSITION

class CMapStringToString {
public:
    // The block size is accepted for the programs' sake; entries are allocated one by one.
    explicit CMapStringToString(int blockSize = 10) {}
    CMapStringToString(const CMapStringToString&) = delete;
    CMapStringToString& operator=(const CMapStringToString&) = delete;

    int GetCount() const { return int(m_map.size()); }
    int GetSize() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.empty(); }

    // False, leaving `value` as it was, when the key is absent.
    bool Lookup(const char16_t* key, CString& value) const;
    void SetAt(const char16_t* key, const char16_t* value) { (*this)[key] = value; }
    // The value of key, added empty when absent.
    CString& operator[](const char16_t* key) { return m_map[Key(key)]; }
    bool RemoveKey(const char16_t* key) { return m_map.erase(Key(key)) != 0; }
    void RemoveAll() { m_map.clear(); }

    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& pos, CString& key, CString& value) const;

private:
    using Map = std::map<std::u16string, CString>;
    static std::u16string Key(const char16_t* key) { return key ? key : u""; }
    Map m_map;
};
