// Test support for the stores: a fresh device per test, and properties built
// from plain values.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/fault.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/testing.h"
#include "platform/stores/dbapi.h"

namespace stores_test {

inline CEPROPVAL Prop(WORD id, WORD type) {
    CEPROPVAL v{};
    v.propid = PROPID(id, type);
    return v;
}
inline CEPROPVAL I4(WORD id, int32_t x) {
    CEPROPVAL v = Prop(id, CEVT_I4);
    v.val.lVal = x;
    return v;
}
inline CEPROPVAL Text(WORD id, const char16_t* s) {
    CEPROPVAL v = Prop(id, CEVT_LPWSTR);
    v.val.lpwstr = const_cast<LPWSTR>(s);
    return v;
}

// A database of the given name in the store, with optional sort orders.
inline CEOID MakeDb(CEGUID* guid, std::u16string_view name, DWORD type = 0, std::vector<SORTORDERSPEC> sorts = {}) {
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::copy(name.begin(), name.end(), info.szDbaseName);
    info.dwDbaseType = type;
    info.wNumSortOrder = WORD(sorts.size());
    for (size_t i = 0; i < sorts.size() && i < 4; ++i) info.rgSortSpecs[i] = sorts[i];
    return CeCreateDatabaseEx(guid, &info);
}

// The current record's properties (all of them), read with a growing buffer.
struct ReadResult {
    CEOID oid = 0;
    std::vector<CEPROPVAL> props;
    LPBYTE buffer = nullptr;
    ~ReadResult() {
        if (buffer) LocalFree(buffer);
    }
};
inline void ReadAll(HANDLE db, ReadResult* r) {
    WORD count = 0;
    DWORD size = 0;
    r->oid = CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &r->buffer, &size, nullptr);
    if (!r->oid) return;
    auto* vals = reinterpret_cast<CEPROPVAL*>(r->buffer);
    r->props.assign(vals, vals + count);
}

class StoresTest : public ::testing::Test {
protected:
    void SetUp() override { fault::Clear(); }
    void TearDown() override { fault::Clear(); }
    device::ScopedTempDevice dev;
    CEGUID objectStore{};
};

}  // namespace stores_test
