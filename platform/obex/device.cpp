// IObexDevice over the client, and the stream that carries an object's
// body. One lock per device: the stream's calls and the device's own take it,
// so a program may abort from another thread while a write waits.
#include <atomic>
#include <mutex>
#include <new>

#include "platform/kernel/com_object.h"
#include "platform/obex/com_objects.h"
#include "platform/obex/protocol.h"

namespace obex {
namespace {

class Device;

// The body of one object. `object` tells it apart from a later object of
// the same device, so a stale stream can never end someone else's object.
class PutStream final : public com::Object<IStream> {
public:
    PutStream(Device* device, uint64_t object);
    ~PutStream() override;

    HRESULT Read(void*, ULONG, ULONG* read) override {
        if (read) *read = 0;
        return STG_E_ACCESSDENIED;  // a body being sent is written only
    }
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return STG_E_INVALIDFUNCTION; }
    HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_INVALIDFUNCTION; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Revert() override { return STG_E_INVALIDFUNCTION; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, DWORD) override;
    HRESULT Clone(IStream** copy) override {
        if (copy) *copy = nullptr;
        return E_NOTIMPL;
    }

private:
    Device* device_;  // one reference
    uint64_t object_;
    uint64_t written_ = 0;
};

// Released for the last time, it disconnects (the client's destructor does).
class Device final : public com::Object<IObexDevice> {
public:
    explicit Device(const Endpoint& peer) : Object({IID_IObexDevice}), peer_(peer) {}

    HRESULT Connect(LPCWSTR password, DWORD, IHeaderCollection*) override {
        if (password && password[0]) return E_NOTIMPL;
        std::lock_guard lock(mu_);
        if (client_.connected()) return S_OK;
        HRESULT hr = client_.Connect(peer_);
        if (hr == E_FAIL && client_.lastResponse() == kRspUnauthorized) return OBEX_E_CONNECT_UNAUTHORIZED;
        return hr;
    }

    HRESULT Disconnect(IHeaderCollection*) override {
        std::lock_guard lock(mu_);
        return client_.Disconnect();
    }

    HRESULT Put(IHeaderCollection* collection, IStream** stream) override {
        if (!stream) return E_POINTER;
        *stream = nullptr;
        ObjectHeaders headers;
        if (HRESULT hr = HeadersOf(collection, &headers); FAILED(hr)) return hr;
        std::lock_guard lock(mu_);
        if (HRESULT hr = client_.BeginPut(headers); FAILED(hr)) return hr;
        auto* s = new (std::nothrow) PutStream(this, ++object_);
        if (!s) {
            client_.Abort();
            return E_OUTOFMEMORY;
        }
        *stream = s;
        return S_OK;
    }

    HRESULT Abort(IHeaderCollection*) override {
        std::lock_guard lock(mu_);
        return client_.Abort();
    }

    // The stream's calls: each refuses an object that is no longer the one
    // being sent (aborted, ended, or followed by another).
    HRESULT WriteBody(uint64_t object, std::span<const uint8_t> bytes) {
        std::lock_guard lock(mu_);
        if (!Current(object)) return STG_E_REVERTED;
        return client_.Write(bytes);
    }
    HRESULT EndBody(uint64_t object) {
        std::lock_guard lock(mu_);
        if (!Current(object)) return STG_E_REVERTED;
        return client_.EndPut();
    }

private:
    bool Current(uint64_t object) const { return object == object_ && client_.putting(); }

    Endpoint peer_;
    std::mutex mu_;
    Client client_;
    uint64_t object_ = 0;
};

PutStream::PutStream(Device* device, uint64_t object)
    : Object({IID_ISequentialStream, IID_IStream}), device_(device), object_(object) {
    device_->AddRef();
}

PutStream::~PutStream() {
    device_->EndBody(object_);  // nothing when committed or aborted already
    device_->Release();
}

HRESULT PutStream::Write(const void* buffer, ULONG size, ULONG* written) {
    if (written) *written = 0;
    if (!buffer && size) return E_POINTER;
    HRESULT hr = device_->WriteBody(object_, {static_cast<const uint8_t*>(buffer), size});
    if (FAILED(hr)) return hr;
    written_ += size;
    if (written) *written = size;
    return S_OK;
}

HRESULT PutStream::Commit(DWORD) { return device_->EndBody(object_); }

HRESULT PutStream::Stat(STATSTG* stat, DWORD) {
    if (!stat) return E_POINTER;
    *stat = STATSTG{};
    stat->cbSize.QuadPart = written_;
    return S_OK;
}

}  // namespace

HRESULT CreateDevice(const Endpoint& peer, IObexDevice** device) {
    if (!device) return E_POINTER;
    *device = new (std::nothrow) Device(peer);
    return *device ? S_OK : E_OUTOFMEMORY;
}

}  // namespace obex
