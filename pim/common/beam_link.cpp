#include "pim/common/beam_link.h"

#include <span>

#include "platform/base/text.h"
#include "platform/obex/client.h"
#include "platform/obex/peers.h"

namespace pim {
namespace {

// The peer's address and port; none when its port is neither a number nor digits.
std::optional<obex::Endpoint> EndpointOf(const obex::PeerConfig& peer) {
    obex::Endpoint e;
    e.address = Utf16ToUtf8(peer.address);
    DWORD port = peer.port.value_or(obex::kDefaultPeerPort);
    if (!peer.port && peer.portText) {
        port = 0;
        for (char16_t c : *peer.portText) {
            if (c < u'0' || c > u'9' || port > 65535) return std::nullopt;
            port = port * 10 + DWORD(c - u'0');
        }
    }
    if (port == 0 || port > 65535) return std::nullopt;
    e.port = uint16_t(port);
    return e;
}

}  // namespace

HRESULT SendOverObex(const std::vector<poom::BeamObject>& objects) {
    const std::vector<obex::PeerConfig> peers = obex::ReadPeers();
    if (peers.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    const std::optional<obex::Endpoint> peer = EndpointOf(peers.front());
    if (!peer) return E_INVALIDARG;
    obex::Client client(10'000);
    HRESULT hr = client.Connect(*peer);
    for (size_t i = 0; SUCCEEDED(hr) && i < objects.size(); ++i) {
        const poom::BeamObject& o = objects[i];
        hr = client.BeginPut({o.name, uint32_t(o.body.size()), o.mimeType});
        if (SUCCEEDED(hr)) hr = client.Write(std::span(reinterpret_cast<const uint8_t*>(o.body.data()), o.body.size()));
        if (SUCCEEDED(hr)) hr = client.EndPut();
    }
    if (client.connected()) {
        const HRESULT bye = client.Disconnect();
        if (SUCCEEDED(hr)) hr = bye;
    }
    return hr;
}

void BeamOverObex() { poom::SetBeamSender(SendOverObex); }

}  // namespace pim
