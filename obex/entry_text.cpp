// The texts Beamery logs and lists: its string table in the interface language,
// and the lines that depend on nothing but their inputs.
#include <cstring>

#include "obex/beamery.h"
#include "obex/beamery_ids.h"
#include "platform/base/text.h"
#include "platform/kernel/guid.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/resource.h"
#include "platform/obex/interfaces.h"

// Declared outside the namespace; Text loads every string from this module.
HINSTANCE beameryResourceModule();

namespace beamery {

std::u16string Text(unsigned id) { return LoadStringText(beameryResourceModule(), id); }

// Only the first "%1" is replaced. For example, IDS_SENDING filled with "42" puts 42 where "%1"
// stood. Text without "%1" is returned unchanged.
std::u16string Filled(unsigned id, std::u16string_view value) {
    std::u16string text = Text(id);
    if (const size_t at = text.find(u"%1"); at != std::u16string::npos) text.replace(at, 2, value);
    return text;
}

namespace {

// The Bluetooth service classes a peer may offer, compared over their 38
// characters exactly as they are written.
constexpr std::u16string_view kObjectPushClass = u"{00001105-0000-1000-8000-00805f9b34fb}";
constexpr std::u16string_view kFileBrowsingClass = u"{00001106-0000-1000-8000-00805f9b34fb}";

bool IsText(const VARIANT& v) { return v.vt == VT_BSTR && v.bstrVal; }

}  // namespace

// Example: a Bluetooth transport with the service list
// "{00001105-0000-1000-8000-00805f9b34fb};{00001106-0000-1000-8000-00805f9b34fb}" gives "Name
// <IB:YES> <FB:YES>". Without a service list, an integer port 3 gives "Name:3 (BT)". Any transport
// other than Bluetooth is labelled IRDA.
std::optional<std::u16string> DeviceEntryText(const DeviceProperties& d, bool update) {
    if (!IsText(d.name) || !IsText(d.transport)) return std::nullopt;
    GUID transport{};
    if (FAILED(CLSIDFromString(d.transport.bstrVal, &transport))) return std::nullopt;
    const std::u16string kind = transport == CLSID_BthTransport ? u"BT" : u"IRDA";
    const std::u16string name = d.name.bstrVal;
    if (IsText(d.serviceUuid)) {
        std::u16string_view list = d.serviceUuid.bstrVal;
        bool push = false, browse = false;
        // The bound includes the list's end, so the empty piece after a trailing ';' is still
        // compared. The loop ends at the last piece. Each piece is compared on its first 38
        // characters only.
        for (size_t at = 0; at <= list.size();) {
            size_t end = list.find(u';', at);
            std::u16string_view one = list.substr(at, end == std::u16string_view::npos ? list.npos : end - at);
            push = push || one.substr(0, 38) == kObjectPushClass;
            browse = browse || one.substr(0, 38) == kFileBrowsingClass;
            if (end == std::u16string_view::npos) break;
            at = end + 1;
        }
        if (!push && !browse) return std::nullopt;
        return name + u" <IB:" + (push ? u"YES" : u"NO") + u"> <FB:" + (browse ? u"YES" : u"NO") + u">";
    }
    if (d.port.vt == VT_I4) return name + u":" + Utf8ToUtf16(std::to_string(d.port.lVal)) + u" (" + kind + u")";
    // On arrival, a port that is not an integer is shown as "<unk>". On update, a text port is
    // shown as it is, and any other port gives the unknown-port text alone, without the name.
    if (!update) return name + u":<unk> (" + kind + u")";
    if (IsText(d.port)) return name + u":" + d.port.bstrVal + u" (" + kind + u")";
    return Text(IDS_UNKNOWN_PORT);
}

// The product is taken in 128 bits, so sent × 100 cannot overflow. For example, 2500 of 5000 gives
// 50, and sent at or past size gives 100.
std::u16string PercentLine(uint64_t sent, uint64_t size) {
    // Wide enough for any file size; an empty file is all sent.
    const uint64_t percent =
        size == 0 ? 100 : (sent >= size ? 100 : uint64_t(static_cast<unsigned __int128>(sent) * 100 / size));
    return Filled(IDS_SENDING, Utf8ToUtf16(std::to_string(percent)));
}

// Examples: a count of 1 gives one dot, 19 gives nineteen, 20 gives one again, and 0 gives none.
std::u16string InboxLine(uint64_t count) {
    constexpr uint64_t kMaxDots = 19;
    const uint64_t dots = count == 0 ? 0 : (count - 1) % kMaxDots + 1;
    return Text(IDS_RECEIVED) + std::u16string(size_t(dots), u'.');
}

// Example: "\My Documents\a.jpg" gives "a.jpg", while "dir\" ends in the backslash and is returned
// whole.
std::u16string ObjectName(const std::u16string& path) {
    size_t slash = path.rfind(u'\\');
    if (slash == std::u16string::npos || slash + 1 == path.size()) return path;
    return path.substr(slash + 1);
}

// Read from HKEY_LOCAL_MACHINE. The 520-byte limit allows at most 259 UTF-16 units. An odd last
// byte is dropped, and the text is cut at its first null.
std::u16string ReadFolderSetting(const char16_t* name) {
    constexpr size_t kFolderBytes = 520;
    std::optional<registry::Value> v = registry::ReadValue(HKEY_LOCAL_MACHINE, kFolderKey, name);
    if (!v || v->type != REG_SZ || v->bytes.size() >= kFolderBytes) return u"\\";
    std::u16string text(v->bytes.size() / 2, u'\0');
    std::memcpy(text.data(), v->bytes.data(), text.size() * 2);
    if (size_t zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
    return text;
}

}  // namespace beamery
