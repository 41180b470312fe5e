/*
 * Implements a connection point that borrows its container's reference count. Advised sinks are
 * held as the event interface, each keeping the reference its QueryInterface gave, in a
 * cookie-keyed list guarded by mu_. Unadvise releases one sink; the destructor releases all the
 * rest.
 */
#include "platform/kernel/connpoint.h"

namespace com {

ConnectionPoint::~ConnectionPoint() {
    for (Connection& c : connections_) c.sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        AddRef();
        *object = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = events_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    // The caller receives its own reference and must release it.
    container_->AddRef();
    *container = container_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    void* events = nullptr;
    // The reference this query adds is the one the connection keeps. The query runs before the
    // lock is taken.
    if (FAILED(sink->QueryInterface(events_, &events)) || !events) return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mu_);
    // Cookies start at 1, so the 0 written on failure never names a connection.
    DWORD c = nextCookie_++;
    connections_.push_back(Connection{c, static_cast<IUnknown*>(events)});
    *cookie = c;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    IUnknown* sink = nullptr;
    {
        std::lock_guard lock(mu_);
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            if (it->cookie == cookie) {
                sink = it->sink;
                connections_.erase(it);
                break;
            }
        }
    }
    // An unknown cookie, or one already unadvised, ends up here.
    if (!sink) return CONNECT_E_NOCONNECTION;
    sink->Release();  // outside the lock: the sink may go with it
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

std::vector<IUnknown*> ConnectionPoint::Sinks() {
    std::lock_guard lock(mu_);
    std::vector<IUnknown*> sinks;
    sinks.reserve(connections_.size());
    for (Connection& c : connections_) {
        // The reference is taken under the lock, so a concurrent Unadvise cannot release the sink
        // before the caller holds it.
        c.sink->AddRef();
        sinks.push_back(c.sink);
    }
    return sinks;
}

}  // namespace com
