// The peers this device knows: a subkey each of HKEY_LOCAL_MACHINE
// "Software\Microsoft\Obex\Devices", with "Name" and "Address" (REG_SZ), "Port"
// (REG_DWORD, or REG_SZ; 650 when absent), and optionally "Transport" (a
// braced GUID, infrared when absent) and "ServiceUUID" (REG_SZ). A device
// without the key gets one peer, "Loopback": its own push server.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/propbag.h"

namespace obex {

constexpr char16_t kPeersKey[] = u"Software\\Microsoft\\Obex\\Devices";
constexpr DWORD kDefaultPeerPort = 650;

struct PeerConfig {
    std::u16string key;  // the subkey: what identifies the peer across rescans
    std::u16string name;
    std::u16string address;
    // A number, a text, or neither (configured as another type).
    std::optional<DWORD> port;
    std::optional<std::u16string> portText;
    std::u16string transport;
    std::optional<std::u16string> serviceUuid;

    bool operator==(const PeerConfig&) const = default;
};

// The peers configured now (creating "Loopback" when the key is missing), in
// subkey order. A subkey without "Name" is named by the subkey.
std::vector<PeerConfig> ReadPeers();

// The peer the user last chose to send to (in Beamery's list), kept by its
// subkey as HKEY_LOCAL_MACHINE "Software\Microsoft\Obex" "ChosenPeer";
// none when none was chosen or the chosen one is no longer configured.
void ChoosePeer(const std::u16string& key);
std::optional<PeerConfig> ChosenPeer(const std::vector<PeerConfig>& peers);

// Writes the peer's properties into a bag (all of them, so an update leaves
// no stale value: a property the peer lost becomes VT_EMPTY).
HRESULT FillBag(const PeerConfig& peer, IPropertyBag* bag);

}  // namespace obex
