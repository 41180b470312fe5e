// Named values that an object hands out (a device's name, address, port...).
// Read fills a VARIANT the caller then clears; a name the bag does not hold
// gives E_INVALIDARG and leaves the value VT_EMPTY.
#pragma once
#include "platform/kernel/guid.h"
#include "platform/kernel/variant.h"

constexpr IID IID_IPropertyBag{0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct IErrorLog;  // nothing here logs property errors: callers pass null

struct IPropertyBag : IUnknown {
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

namespace com {

// A bag held in memory, safe to read on one thread while another writes (the
// values are copied in and out under a lock). One reference for the caller.
HRESULT CreatePropertyBag(IPropertyBag** bag);

}  // namespace com
