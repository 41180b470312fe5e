// The component core: interfaces with reference counts, objects created by
// class id from a table that the layer's libraries fill at start-up (nothing
// is registered on disk), system strings (BSTR) and automation dates (DATE).
//
// Interfaces are C++ abstract classes whose first three operations are
// QueryInterface, AddRef and Release; callers hold them by pointer and release
// what they were given.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // objects go through Release
};

// Automation objects; the layer's objects are called directly, not through
// dispatch identifiers, so it adds nothing.
struct IDispatch : IUnknown {
protected:
    ~IDispatch() = default;
};

// Component errors.
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// Per thread: S_OK the first time, S_FALSE when already initialised (each
// success wants one CoUninitialize). A reserved pointer other than null fails
// with E_INVALIDARG; the fault point "com-init" fails it with E_OUTOFMEMORY.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// Creates an object of a class of the table and asks it for `riid`.
// CO_E_NOTINITIALIZED on a thread that did not initialise, REGDB_E_CLASSNOTREG
// for a class not in the table or a context without CLSCTX_INPROC_SERVER,
// CLASS_E_NOAGGREGATION with an outer object.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* object);

namespace com {

// Makes a new object of the class and queries it for riid; *object null on failure.
using Factory = HRESULT (*)(REFIID riid, void** object);

// Adds a class to the table (a library's static initialiser); a second
// registration of the same class id replaces the first.
void RegisterClass(REFCLSID clsid, Factory factory);

// True while the calling thread is initialised (CoInitializeEx not yet undone).
bool ThreadInitialised();

}  // namespace com

// System strings: UTF-16 with their length in bytes kept in front, always
// terminated. SysAllocString(null) gives null; SysFreeString(null) does nothing.
using OLECHAR = WCHAR;
using BSTR = OLECHAR*;
BSTR SysAllocString(const OLECHAR* s);
BSTR SysAllocStringLen(const OLECHAR* s, UINT length);  // s may be null: zero-filled
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);

// Automation values: dates are days since 1899-12-30 (timeconv.h converts),
// booleans are -1 and 0.
using DATE = double;
using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
