#include "platform/classlib/string_map.h"

#include <cassert>

bool CMapStringToString::Lookup(const char16_t* key, CString& value) const {
    auto it = m_map.find(Key(key));
    if (it == m_map.end()) return false;
    value = it->second;
    return true;
}

// A POSITION is the address of an entry; the next one is found by its key.
POSITION CMapStringToString::GetStartPosition() const {
    return m_map.empty() ? nullptr : reinterpret_cast<POSITION>(const_cast<Map::value_type*>(&*m_map.begin()));
}

void CMapStringToString::GetNextAssoc(POSITION& pos, CString& key, CString& value) const {
    assert(pos);
    const auto* entry = reinterpret_cast<const Map::value_type*>(pos);
    key = CString(entry->first);
    value = entry->second;
    auto next = m_map.upper_bound(entry->first);
    pos = next == m_map.end() ? nullptr : reinterpret_cast<POSITION>(const_cast<Map::value_type*>(&*next));
}
