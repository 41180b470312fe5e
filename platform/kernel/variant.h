// Automation values: a type tag and one value. The tag says who owns what:
// a VT_BSTR holds its own string, a VT_UNKNOWN one reference; VariantClear
// gives them back and VariantCopy makes the copy's own.
#pragma once
#include "platform/kernel/com.h"

using VARTYPE = USHORT;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

constexpr HRESULT DISP_E_BADVARTYPE = HRESULT(0x80020008u);
constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);

struct VARIANT {
    VARTYPE vt;
    WORD reserved1, reserved2, reserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        SHORT iVal;
        int intVal;
        UINT uintVal;
        LONGLONG llVal;
        ULONGLONG ullVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};

// VT_EMPTY, nothing held.
void VariantInit(VARIANT* v);
// Gives back what the value holds and leaves it VT_EMPTY; DISP_E_BADVARTYPE
// for a tag not listed above (the value is left as it was).
HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then copies `src` into it with a string or reference of its
// own; E_OUTOFMEMORY leaves `dest` VT_EMPTY.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
