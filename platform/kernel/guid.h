// Class and interface ids as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// 38 characters, hexadecimal digits of either case.
#pragma once
#include "platform/kernel/com.h"

using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

constexpr HRESULT CO_E_CLASSSTRING = HRESULT(0x800401F3u);
constexpr HRESULT CO_E_IIDSTRING = HRESULT(0x800401F4u);

// Parses the braced form only; anything else (null, other lengths, missing
// braces or dashes, a non-hex digit) gives CO_E_CLASSSTRING and a zero id.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// The same with CO_E_IIDSTRING.
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// Writes the braced form in upper case with its terminating zero; returns the
// characters written including the zero (39), or 0 when `size` is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR out, int size);
