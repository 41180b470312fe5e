// The component objects behind interfaces.h, for the library's own files:
// their factories (the class table's entries) and what one object needs
// from another.
#pragma once
#include "platform/obex/client.h"
#include "platform/obex/interfaces.h"

namespace obex {

HRESULT CreateObex(REFIID riid, void** object);
HRESULT CreateHeaderCollection(REFIID riid, void** object);
// A device for the peer at `peer`, one reference for the caller.
HRESULT CreateDevice(const Endpoint& peer, IObexDevice** device);

// The headers a collection of ours holds; E_INVALIDARG for null or a
// collection from elsewhere.
HRESULT HeadersOf(IHeaderCollection* collection, ObjectHeaders* headers);

}  // namespace obex
