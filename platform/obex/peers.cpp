/*
 * Keeps the peer list in the registry. ReadPeers turns each subkey of kPeersKey into a PeerConfig
 * through ReadPeer, creating a Loopback peer that points at this device's own push server when the
 * key is missing. ChoosePeer and ChosenPeer remember the last chosen peer by its subkey, and
 * FillBag copies a PeerConfig into the property bag the enumeration hands to sinks.
 */
#include "platform/obex/peers.h"

#include <cstring>

#include "platform/kernel/guid.h"
#include "platform/kernel/registry.h"
#include "platform/obex/interfaces.h"
#include "platform/obex/push_server.h"

namespace obex {
namespace {

constexpr char16_t kLoopbackName[] = u"Loopback";

// Registry bytes are read as UTF-16 units: an odd trailing byte is dropped, and the text ends at
// the first NUL, so a value works whether or not it is terminated. For example, ten bytes "ab",
// NUL, junk give "ab".
std::u16string TextOf(const registry::Value& v) {
    std::u16string text(v.bytes.size() / 2, u'\0');
    std::memcpy(text.data(), v.bytes.data(), text.size() * 2);
    if (size_t zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
    return text;
}

std::optional<std::u16string> ReadText(HKEY key, std::u16string_view name) {
    std::optional<registry::Value> v = registry::Read(key, name);
    // Any other value type gives nullopt, so ReadPeer keeps that field's default.
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
    return TextOf(*v);
}

std::u16string GuidText(REFGUID g) {
    // 39 units hold a braced GUID of 38 characters plus its terminator.
    OLECHAR text[39];
    StringFromGUID2(g, text, 39);
    return text;
}

// A fresh device knows its own server, so sending works out of the box.
void CreateLoopback() {
    registry::Key key;
    std::u16string path = std::u16string(kPeersKey) + u"\\" + kLoopbackName;
    // A failure here is silent; ReadPeers then fails its second open and returns no peers.
    if (key.Create(HKEY_LOCAL_MACHINE, path) != ERROR_SUCCESS) return;
    const std::u16string address = u"127.0.0.1";
    // sizeof includes the terminator, so the stored value is NUL-terminated, as is the address
    // written with size()+1 units.
    registry::Write(key.get(), kPropName, REG_SZ, kLoopbackName, sizeof kLoopbackName);
    registry::Write(key.get(), kPropAddress, REG_SZ, address.c_str(), (address.size() + 1) * 2);
    // The port is copied once, when the key is created, so a later change to the server's listen
    // port does not follow into this peer.
    const DWORD port = LoadServerConfig().listen.port;
    registry::Write(key.get(), kPropPort, REG_DWORD, &port, sizeof port);
}

PeerConfig ReadPeer(HKEY parent, const std::u16string& subkey) {
    PeerConfig peer;
    peer.key = subkey;
    peer.name = subkey;
    // Transport defaults to the infrared GUID's text, which is what a peer without "Transport"
    // reports.
    peer.transport = GuidText(CLSID_IrdaTransport);
    registry::Key key;
    // A subkey that cannot be opened still gives a peer, named by its subkey, with no address and
    // no port.
    if (key.Open(parent, subkey) != ERROR_SUCCESS) return peer;
    if (auto name = ReadText(key.get(), kPropName)) peer.name = *name;
    if (auto address = ReadText(key.get(), kPropAddress)) peer.address = *address;
    if (auto transport = ReadText(key.get(), kPropTransport)) peer.transport = *transport;
    peer.serviceUuid = ReadText(key.get(), kPropServiceUuid);
    std::optional<registry::Value> port = registry::Read(key.get(), kPropPort);
    // Port has three outcomes. An absent value gives 650, a 4-byte REG_DWORD gives its number, and
    // REG_SZ keeps its text for the bag. Any other type leaves both port fields empty, and FillBag
    // then writes Port as VT_EMPTY.
    if (!port) {
        peer.port = kDefaultPeerPort;
    } else if (port->type == REG_DWORD && port->bytes.size() == 4) {
        DWORD value;
        static_assert(sizeof value == 4);
        std::memcpy(&value, port->bytes.data(), 4);
        peer.port = value;
    } else if (port->type == REG_SZ) {
        peer.portText = TextOf(*port);
    }
    return peer;
}

HRESULT WriteText(IPropertyBag* bag, const char16_t* name, const std::optional<std::u16string>& text) {
    VARIANT v;
    VariantInit(&v);
    if (text) {
        v.vt = VT_BSTR;
        // With no text the variant stays VT_EMPTY. Writing it clears the property, so a value the
        // peer lost does not linger in a reused bag.
        v.bstrVal = SysAllocStringLen(text->data(), UINT(text->size()));
        if (!v.bstrVal) return E_OUTOFMEMORY;
    }
    HRESULT hr = bag->Write(name, &v);
    VariantClear(&v);
    return hr;
}

}  // namespace

std::vector<PeerConfig> ReadPeers() {
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kPeersKey) != ERROR_SUCCESS) {
        CreateLoopback();
        if (key.Open(HKEY_LOCAL_MACHINE, kPeersKey) != ERROR_SUCCESS) return {};
    }
    std::vector<PeerConfig> peers;
    for (const std::u16string& subkey : registry::SubkeyNames(key.get())) peers.push_back(ReadPeer(key.get(), subkey));
    return peers;
}

namespace {
constexpr char16_t kObexKey[] = u"Software\\Microsoft\\Obex";
constexpr char16_t kChosenValue[] = u"ChosenPeer";
}  // namespace

void ChoosePeer(const std::u16string& subkey) {
    registry::Key key;
    if (key.Create(HKEY_LOCAL_MACHINE, kObexKey) != ERROR_SUCCESS) return;
    // The byte count includes the terminator: a subkey of 8 units is written as 18 bytes.
    registry::Write(key.get(), kChosenValue, REG_SZ, subkey.c_str(), DWORD((subkey.size() + 1) * 2));
}

std::optional<PeerConfig> ChosenPeer(const std::vector<PeerConfig>& peers) {
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kObexKey) != ERROR_SUCCESS) return std::nullopt;
    const std::optional<std::u16string> chosen = ReadText(key.get(), kChosenValue);
    if (!chosen) return std::nullopt;
    // The choice is matched by subkey and not by Name, so renaming a peer keeps it chosen.
    for (const PeerConfig& peer : peers)
        if (peer.key == *chosen) return peer;
    return std::nullopt;
}

HRESULT FillBag(const PeerConfig& peer, IPropertyBag* bag) {
    HRESULT hr = WriteText(bag, kPropName, peer.name);
    if (SUCCEEDED(hr)) hr = WriteText(bag, kPropAddress, peer.address);
    if (SUCCEEDED(hr)) hr = WriteText(bag, kPropTransport, peer.transport);
    if (SUCCEEDED(hr)) hr = WriteText(bag, kPropServiceUuid, peer.serviceUuid);
    if (SUCCEEDED(hr)) {
        // A number goes in as VT_I4 and a configured text as VT_BSTR; BindToDevice's PortOf
        // accepts either.
        if (peer.port) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = LONG(*peer.port);
            hr = bag->Write(kPropPort, &v);
        } else {
            hr = WriteText(bag, kPropPort, peer.portText);
        }
    }
    return hr;
}

}  // namespace obex
