/*
 * Sends PIM objects to a configured OBEX peer and keeps a text the user can read about why the
 * last send failed. BeamOverObex registers SendOverObex as the beam sender. SendOverObex reads the
 * peers, picks the chosen one (or the only one), turns its port into an endpoint, connects, puts
 * each object in turn and says goodbye. On failure Describe builds the message and Fail stores it.
 * That message lives in one process-wide string guarded by a mutex. Each send clears it first, so
 * LastSendFailure returns only what the latest send left.
 */
#include "pim/common/beam_link.h"

#include <mutex>
#include <span>

#include "platform/base/text.h"
#include "platform/obex/client.h"
#include "platform/obex/peers.h"
#include "platform/stores/pim_files.h"

namespace pim {
namespace {

// The peer's address and port; none when its port is neither a number nor digits.
std::optional<obex::Endpoint> EndpointOf(const obex::PeerConfig& peer) {
    // A numeric port wins. Without one, the default is used unless there is a text port, which is
    // parsed digit by digit. The bound check comes before each multiply: for "700000", the sixth
    // digit finds 70000 already over 65535 and returns. For "70000", the loop ends and the check
    // after it rejects the value. Empty text leaves 0, which is also rejected.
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

// Allocated once and never deleted, so no destructor runs at exit for the lock or the text.
std::mutex& FailureLock() {
    static auto* mu = new std::mutex;
    return *mu;
}
std::u16string& Failure() {
    static auto* text = new std::u16string;
    return *text;
}

// Why a send to `peer` failed, as the user reads it; once connected, how
// many of the `total` objects went through before it (`sent`).
std::u16string Describe(const obex::PeerConfig& peer, HRESULT hr, bool connected, size_t sent = 0, size_t total = 0) {
    // The language is read at call time. The address shows the numeric port, otherwise the text
    // port, otherwise "650".
    const bool ru = pimfiles::InterfaceIsRussian();
    std::u16string cause;
    const std::u16string address =
        peer.address + u":" + (peer.port ? Utf8ToUtf16(std::to_string(*peer.port)) : peer.portText.value_or(u"650"));
    if (hr == HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED))
        cause = ru ? u"устройство отказало в соединении" : u"it refused the connection";
    else if (hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) cause = ru ? u"нет ответа" : u"no answer";
    else if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) || hr == E_INVALIDARG)
        cause = (ru ? u"нет такого адреса: " : u"no such address: ") + address;
    else if (hr == HRESULT_FROM_WIN32(ERROR_NETWORK_UNREACHABLE))
        cause = (ru ? u"сеть не доходит до адреса " : u"the network does not reach ") + address;
    else if (hr == E_FAIL)  // the peer answered, with a refusal
        cause = ru ? u"устройство не приняло отправленное" : u"it refused what was sent";
    else cause = ru ? u"связь прервалась" : u"the connection broke off";
    std::u16string text = (ru ? u"Не удалось отправить на «" : u"Could not send to \u201C") + peer.name +
                          (ru ? u"»: " : u"\u201D: ") + cause + u".";
    // The count appears only after a connection and when there was something to send. For example,
    // 1 of 3 reads " 1 of 3 went through."
    if (connected && total > 0) {
        const std::u16string n = Utf8ToUtf16(std::to_string(sent)), of = Utf8ToUtf16(std::to_string(total));
        text += ru ? u" Дошло до него: " + n + u" из " + of + u"." : u" " + n + u" of " + of + u" went through.";
    }
    return text;
}

// Returns `hr` unchanged, so callers can store the message and return in one statement.
HRESULT Fail(std::u16string why, HRESULT hr) {
    std::lock_guard lock(FailureLock());
    Failure() = std::move(why);
    return hr;
}

}  // namespace

std::u16string LastSendFailure() {
    std::lock_guard lock(FailureLock());
    return Failure();
}

HRESULT SendOverObex(const std::vector<poom::BeamObject>& objects) {
    // Clears the previous message so a successful send leaves none behind.
    Fail({}, S_OK);
    const std::vector<obex::PeerConfig> peers = obex::ReadPeers();
    std::optional<obex::PeerConfig> chosen = obex::ChosenPeer(peers);
    // With exactly one peer configured, it is used even when none was chosen. With several and no
    // choice, the send fails with ERROR_NOT_FOUND.
    if (!chosen && peers.size() == 1) chosen = peers.front();
    if (!chosen)
        return Fail(pimfiles::InterfaceIsRussian()
                        ? u"Не выбрано устройство, на которое отправлять: выберите его в Beamery (Подключить)."
                        : u"No device is chosen to send to: choose one in Beamery (Connect).",
                    HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    const std::optional<obex::Endpoint> peer = EndpointOf(*chosen);
    // A bad port fails before any connection, so no count is added to the message.
    if (!peer) return Fail(Describe(*chosen, E_INVALIDARG, false), E_INVALIDARG);
    obex::Client client(10'000);
    HRESULT hr = client.Connect(*peer);
    // Kept here because the loop overwrites `hr`; it decides whether Describe adds the count.
    const bool connected = SUCCEEDED(hr);
    size_t sent = 0;  // stored by the peer
    // Stops at the first failing step; later objects are not tried. `sent` counts only objects
    // whose EndPut succeeded.
    for (size_t i = 0; SUCCEEDED(hr) && i < objects.size(); ++i) {
        const poom::BeamObject& o = objects[i];
        hr = client.BeginPut({o.name, uint32_t(o.body.size()), o.mimeType});
        if (SUCCEEDED(hr)) hr = client.Write(std::span(reinterpret_cast<const uint8_t*>(o.body.data()), o.body.size()));
        if (SUCCEEDED(hr)) hr = client.EndPut();
        if (SUCCEEDED(hr)) ++sent;
    }
    // Once the peer stored every object, a goodbye it leaves unanswered
    // takes nothing back: the send went.
    if (client.connected()) client.Disconnect();
    // Disconnect's result is not kept, so `hr` still holds the first failure or success.
    if (FAILED(hr)) Fail(Describe(*chosen, hr, connected, sent, objects.size()), hr);
    return hr;
}

// Every later beam goes through SendOverObex until another sender, or null, is set.
void BeamOverObex() { poom::SetBeamSender(SendOverObex); }

}  // namespace pim
