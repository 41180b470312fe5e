// IObex: peers from the configuration (peers.h), told to the advised sinks
// when the enumeration starts and then, on an enumeration thread that reads
// the configuration again every kRescanMs until StopDeviceEnum, as they
// change; binding makes a device over TCP.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/connpoint.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/obex/com_objects.h"
#include "platform/obex/peers.h"

namespace obex {
namespace {

// How often the enumeration thread rereads the configuration, which bounds how long a change waits
// before sinks hear of it. Setting stop_ wakes the wait at once.
constexpr DWORD kRescanMs = 500;

class Obex final : public IObex, public IConnectionPointContainer {
public:
    ~Obex() { StopDeviceEnum(); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IObex) {
            *object = static_cast<IObex*>(this);
        } else if (riid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Initialize() override {
        initialised_ = true;
        return S_OK;
    }
    HRESULT Shutdown() override {
        StopDeviceEnum();
        initialised_ = false;
        return S_OK;
    }

    // Sinks hear the first arrivals from inside this call while enumLock_ is held.
    HRESULT StartDeviceEnum() override {
        if (!initialised_) return E_UNEXPECTED;
        std::lock_guard lock(enumLock_);
        // A second Start while running returns S_OK and tells the sinks nothing again.
        if (thread_.joinable()) return S_OK;
        // Manual-reset, so once set it stays signalled and every later wait in EnumLoop ends at
        // once.
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stop_) return E_OUTOFMEMORY;
        // The peers configured now are told before this returns, so a list
        // shown next holds them; the thread then follows the changes.
        Rescan();
        // The thread starts only after the first Rescan, so known_ is used by one thread at a
        // time.
        thread_ = std::thread([this] { EnumLoop(); });
        return S_OK;
    }

    HRESULT StopDeviceEnum() override {
        std::lock_guard lock(enumLock_);
        // A Stop without a Start, or a repeated Stop, does nothing and succeeds.
        if (!thread_.joinable()) return S_OK;
        SetEvent(stop_);
        thread_.join();  // so a sink must not drop the last reference from inside Notify
        CloseHandle(stop_);
        stop_ = nullptr;
        // No departures are told on stop. The bags are released and known_ emptied, so a later
        // Start tells every configured peer again as an arrival, with a new bag.
        for (Known& k : known_) k.bag->Release();
        known_.clear();
        return S_OK;
    }

    HRESULT BindToDevice(IPropertyBag* bag, IObexDevice** device) override {
        if (!device) return E_POINTER;
        *device = nullptr;
        if (!bag) return E_INVALIDARG;
        Endpoint peer;
        VARIANT v;
        // Address must be a non-empty text; anything else makes the bag unusable for binding.
        if (FAILED(bag->Read(kPropAddress, &v, nullptr)) || v.vt != VT_BSTR || !v.bstrVal || !v.bstrVal[0]) {
            VariantClear(&v);
            return E_INVALIDARG;
        }
        peer.address = Utf16ToUtf8(v.bstrVal);
        VariantClear(&v);
        HRESULT hr = bag->Read(kPropPort, &v, nullptr);
        std::optional<uint16_t> port;
        if (SUCCEEDED(hr)) port = PortOf(v);
        VariantClear(&v);
        // A missing or bad Port fails the bind. For example, "650" as text gives 650, while "0",
        // "65536" and "65a" all give E_INVALIDARG.
        if (!port) return E_INVALIDARG;
        peer.port = *port;
        // Only Address and Port are used; Transport and ServiceUUID play no part, so every device
        // is made over TCP.
        return CreateDevice(peer, device);
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (points) *points = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        // The sink point is the only connection point, and EnumConnectionPoints is not offered.
        if (iid != IID_IObexSink) return CONNECT_E_NOCONNECTION;
        point_.AddRef();
        *point = &point_;
        return S_OK;
    }

private:
    struct Known {
        PeerConfig config;
        IPropertyBag* bag;
    };

    // A port as a bag holds it: a number, or a text of digits; 1 to 65535.
    static std::optional<uint16_t> PortOf(const VARIANT& v) {
        // -1 makes any other variant type fail the range check below.
        long value = -1;
        if (v.vt == VT_I4) value = v.lVal;
        if (v.vt == VT_BSTR && v.bstrVal) {
            std::string text = Utf16ToUtf8(v.bstrVal);
            // The whole text must be digits with an optional '-'. " 650" and "+650" fail to parse,
            // and "-5" parses but fails the range check.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc() || end != text.data() + text.size()) value = -1;
        }
        if (value < 1 || value > 65535) return std::nullopt;
        return uint16_t(value);
    }

    // A timeout means rescan. Either the stop event or a failed wait ends the loop.
    void EnumLoop() {
        while (WaitForSingleObject(stop_, kRescanMs) == WAIT_TIMEOUT) Rescan();
    }

    // Compares the configuration with what the sinks were told; runs in
    // StartDeviceEnum, then on the enumeration thread only.
    void Rescan() {
        // Peers are matched by subkey, so a renamed peer is an update, not a departure and an
        // arrival.
        std::vector<PeerConfig> now = ReadPeers();
        for (size_t i = 0; i < known_.size();) {
            auto still = std::find_if(now.begin(), now.end(),
                                      [&](const PeerConfig& p) { return p.key == known_[i].config.key; });
            if (still == now.end()) {
                Tell(OE_DEVICE_DEPARTURE, known_[i].bag);
                known_[i].bag->Release();
                // i stays put after an erase, because the next entry has moved into slot i.
                known_.erase(known_.begin() + long(i));
                continue;
            }
            // Any changed field counts, through PeerConfig's defaulted ==. The same bag is
            // refilled in place, so a sink holding it sees the new values.
            if (!(*still == known_[i].config)) {
                known_[i].config = *still;
                FillBag(*still, known_[i].bag);
                Tell(OE_DEVICE_UPDATE, known_[i].bag);
            }
            ++i;
        }
        for (const PeerConfig& peer : now) {
            bool told =
                std::any_of(known_.begin(), known_.end(), [&](const Known& k) { return k.config.key == peer.key; });
            if (told) continue;
            IPropertyBag* bag = nullptr;
            // A peer whose bag cannot be made or filled is not recorded, so the next rescan tries
            // it again as an arrival.
            if (FAILED(com::CreatePropertyBag(&bag))) continue;
            if (FAILED(FillBag(peer, bag))) {
                bag->Release();
                continue;
            }
            known_.push_back(Known{peer, bag});
            Tell(OE_DEVICE_ARRIVAL, bag);
        }
    }

    void Tell(OBEX_EVENT event, IPropertyBag* bag) {
        for (IUnknown* sink : point_.Sinks()) {
            static_cast<IObexSink*>(sink)->Notify(event, bag, nullptr);
            // Each sink is released once it has been notified.
            sink->Release();
        }
    }

    // Starts at 1 for CreateObex's own reference.
    std::atomic<ULONG> refs_{1};
    // Atomic because Initialize and Shutdown do not take enumLock_.
    std::atomic<bool> initialised_{false};
    com::ConnectionPoint point_{this, IID_IObexSink};
    std::mutex enumLock_;
    std::thread thread_;
    HANDLE stop_ = nullptr;
    std::vector<Known> known_;
};

}  // namespace

HRESULT CreateObex(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* obex = new (std::nothrow) Obex;
    if (!obex) return E_OUTOFMEMORY;
    // QueryInterface adds a reference and Release drops the creation one. On success the caller
    // holds the only reference; on failure the object is deleted here.
    HRESULT hr = obex->QueryInterface(riid, object);
    obex->Release();
    return hr;
}

}  // namespace obex
