// A device's property bag pointing at a peer on loopback, as discovery would
// hand it over: for tests and benchmarks that bind without discovery.
#pragma once
#include <cstdint>

#include "platform/obex/interfaces.h"

namespace obex::testing {

// The caller releases the bag; null when none could be made.
inline IPropertyBag* LoopbackBag(uint16_t port) {
    IPropertyBag* bag = nullptr;
    if (FAILED(com::CreatePropertyBag(&bag))) return nullptr;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"127.0.0.1");
    bag->Write(kPropAddress, &v);
    VariantClear(&v);
    v.vt = VT_I4;
    v.lVal = port;
    bag->Write(kPropPort, &v);
    return bag;
}

}  // namespace obex::testing
