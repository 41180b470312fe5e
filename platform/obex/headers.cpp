// IHeaderCollection: the headers of one object to send.
#include <atomic>
#include <mutex>
#include <new>

#include "platform/kernel/com_object.h"
#include "platform/obex/com_objects.h"

namespace obex {
namespace {

// Every method takes mu_, so Headers hands HeadersOf a copy that a concurrent AddName or RemoveAll
// cannot change halfway.
class HeaderCollection final : public com::Object<IHeaderCollection> {
public:
    HeaderCollection() : Object({IID_IHeaderCollection}) {}

    HRESULT AddName(LPCWSTR name) override {
        if (!name) return E_POINTER;
        std::lock_guard lock(mu_);
        headers_.name = name;
        return S_OK;
    }
    HRESULT AddLength(DWORD length) override {
        std::lock_guard lock(mu_);
        // A DWORD length always fits the optional 32-bit field.
        headers_.length = length;
        return S_OK;
    }
    HRESULT RemoveAll() override {
        std::lock_guard lock(mu_);
        // Back to no name, no length and no type.
        headers_ = {};
        return S_OK;
    }

    ObjectHeaders Headers() {
        std::lock_guard lock(mu_);
        return headers_;
    }

private:
    std::mutex mu_;
    ObjectHeaders headers_;
};

}  // namespace

HRESULT CreateHeaderCollection(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* collection = new (std::nothrow) HeaderCollection;
    if (!collection) return E_OUTOFMEMORY;
    HRESULT hr = collection->QueryInterface(riid, object);
    collection->Release();
    return hr;
}

HRESULT HeadersOf(IHeaderCollection* collection, ObjectHeaders* headers) {
    // The cast yields null for a null pointer and for any collection that is not a
    // HeaderCollection.
    auto* ours = dynamic_cast<HeaderCollection*>(collection);
    if (!ours) return E_INVALIDARG;
    *headers = ours->Headers();
    return S_OK;
}

}  // namespace obex
