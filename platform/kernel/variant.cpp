/*
 * Initialises, clears and copies VARIANT values of the types Known accepts. Clearing releases a
 * string or interface the value owns. Copying clears the destination first, then duplicates a
 * string or adds a reference to an interface.
 */
#include "platform/kernel/variant.h"

namespace {

bool Known(VARTYPE vt) {
    switch (vt) {
        // clang-format off
        case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_BSTR: case VT_ERROR: case VT_BOOL:
        case VT_UNKNOWN: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
            // clang-format on
    }
}

}  // namespace

void VariantInit(VARIANT* v) {
    if (!v) return;
    *v = VARIANT{};
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // An unknown type is refused before anything is freed, so the value stays as it was.
    if (!Known(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    if (v->vt == VT_UNKNOWN && v->punkVal) v->punkVal->Release();
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!Known(src->vt)) return DISP_E_BADVARTYPE;
    // Copying onto itself must return here, because clearing dest would free src's string.
    if (dest == src) return S_OK;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        // A null string is copied as null; any other string is duplicated, so each VARIANT frees
        // its own.
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    // The added reference belongs to the copy and is released by the copy's own VariantClear.
    if (src->vt == VT_UNKNOWN && src->punkVal) src->punkVal->AddRef();
    *dest = copy;
    return S_OK;
}
