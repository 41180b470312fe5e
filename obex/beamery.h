// Beamery: finds an OBEX peer, connects to it, pushes files to it, and logs
// what others push into this device's inbox. A plain window with a panel of
// a log line and two buttons; discovery is a modal dialog.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/variant.h"

namespace beamery {

constexpr char16_t kFolderKey[] = u"Software\\Microsoft\\Obex\\FileBrowser";

// String `id` of Beamery's resources in the device's interface language
// (res/beamery.rc holds the Russian texts and an English variant).
std::u16string Text(unsigned id);
// The same with its "%1" replaced by `value`.
std::u16string Filled(unsigned id, std::u16string_view value);

// The program: brings a running Beamery forward, or runs it to its end.
int BeameryMain(const std::u16string& commandLine);

// A device's properties as its bag gave them.
struct DeviceProperties {
    VARIANT name, transport, port, serviceUuid;
};

// The text of a device's list entry, or nullopt when it is not listed (no
// name or transport, a transport that is no GUID, or a service list offering
// neither object push nor file browsing). An update shows a text port as it
// is and any other port as an unknown type.
std::optional<std::u16string> DeviceEntryText(const DeviceProperties& device, bool update);

// "          Отправка 1 файла N %" ("Sending 1 file: N %"): the share of `size` sent, 100 for an empty file.
std::u16string PercentLine(uint64_t sent, uint64_t size);

// The inbox line after `count` objects received in a row: "Принят 1 файл"
// ("Received 1 file")
// and a dot per object, starting again after nineteen dots.
std::u16string InboxLine(uint64_t count);

// The name an object is sent under: the text after the path's last "\", or
// the whole path when there is none or nothing follows it.
std::u16string ObjectName(const std::u16string& path);

// A folder setting of kFolderKey: the stored text when it is REG_SZ and
// shorter than 520 bytes, else "\".
std::u16string ReadFolderSetting(const char16_t* name);

}  // namespace beamery
