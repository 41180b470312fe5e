/*
 * Keeps a process-wide class table behind a mutex, a per-thread count of initialisations, and
 * system strings stored as a length prefix followed by the text. CoCreateInstance checks the
 * calling thread's count, finds the factory in the table while holding the lock, and calls it
 * after the lock is released.
 */
#include "platform/kernel/com.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/base/endian.h"
#include "platform/kernel/fault.h"

namespace com {
namespace {

struct Class {
    CLSID clsid;
    Factory factory;
};

struct Table {
    std::mutex mu;
    std::vector<Class> classes;
};

Table& T() {
    // The table is created on first use, so static initialisers of other libraries can register
    // classes in any order. It is never deleted, so it also stays usable during static
    // destruction.
    static Table* t = new Table;
    return *t;
}

thread_local int t_inits = 0;

}  // namespace

void RegisterClass(REFCLSID clsid, Factory factory) {
    Table& t = T();
    std::lock_guard lock(t.mu);
    for (Class& c : t.classes) {
        if (c.clsid == clsid) {
            c.factory = factory;
            return;
        }
    }
    t.classes.push_back(Class{clsid, factory});
}

bool ThreadInitialised() { return t_inits > 0; }

}  // namespace com

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
    if (reserved) return E_INVALIDARG;
    if (fault::Hit("com-init")) return E_OUTOFMEMORY;
    (void)coInit;  // one kind of thread here: calls are made on the caller's thread
    // The post-increment tests the old count: 0 gives S_OK, and any later call on the same thread
    // gives S_FALSE.
    return com::t_inits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (com::t_inits > 0) --com::t_inits;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!com::ThreadInitialised()) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    com::Factory factory = nullptr;
    {
        com::Table& t = com::T();
        std::lock_guard lock(t.mu);
        // RegisterClass keeps class ids unique, so at most one entry can match.
        for (const com::Class& c : t.classes)
            if (c.clsid == clsid) factory = c.factory;
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    // The factory runs without the table's lock, so it may itself register or create classes.
    return factory(riid, object);
}

// Layout: u32 byte length (little-endian), the units, a terminating zero unit.
BSTR SysAllocStringLen(const OLECHAR* s, UINT length) {
    // The largest length accepted is 1073741820 units: 4 + 2147483640 + 2 bytes, and the byte
    // count still fits the u32 prefix.
    if (length > (0x7FFFFFFFu - 6) / 2) return nullptr;
    auto* block = static_cast<BYTE*>(std::calloc(1, 4 + size_t(length) * 2 + 2));
    if (!block) return nullptr;
    le::WriteU32(block, length * 2);
    auto* text = reinterpret_cast<OLECHAR*>(block + 4);
    if (s) std::memcpy(text, s, size_t(length) * 2);
    return text;
}

BSTR SysAllocString(const OLECHAR* s) {
    if (!s) return nullptr;
    UINT n = 0;
    while (s[n]) ++n;
    return SysAllocStringLen(s, n);
}

void SysFreeString(BSTR s) {
    if (s) std::free(reinterpret_cast<BYTE*>(s) - 4);
}

// The prefix sits in the 4 bytes just before the pointer SysAllocStringLen returned.
UINT SysStringByteLen(BSTR s) { return s ? le::ReadU32(reinterpret_cast<const BYTE*>(s) - 4) : 0; }

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / 2; }
