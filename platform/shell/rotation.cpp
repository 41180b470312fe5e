#include "platform/shell/rotation.h"

#include <cstring>

#include "platform/kernel/registry.h"
#include "platform/user/screen.h"

namespace {

constexpr char16_t kControlPanelKey[] = u"ControlPanel";
constexpr char16_t kIsRotateValue[] = u"IsRotate";

bool ReadFlag(HKEY key, DWORD* value) {
    std::optional<registry::Value> v = registry::Read(key, kIsRotateValue);
    if (!v || v->bytes.size() != sizeof(DWORD)) return false;
    std::memcpy(value, v->bytes.data(), sizeof(DWORD));
    return true;
}

}  // namespace

DWORD ReadIsRotate() {
    registry::Key key;
    if (key.Create(HKEY_CURRENT_USER, kControlPanelKey) != ERROR_SUCCESS) return screen::Landscape() ? 1 : 0;
    DWORD value = 0;
    // A screen wider than high (the desktop window's shape) is used in
    // landscape, whatever the device's setting says of its own screen.
    if (ReadFlag(key.get(), &value)) return value ? value : screen::Landscape() ? 1 : 0;
    const DWORD zero = 0;
    registry::Write(key.get(), kIsRotateValue, REG_DWORD, &zero, sizeof zero);
    if (screen::Landscape()) return 1;
    return ReadFlag(key.get(), &value) ? value : 0;
}
