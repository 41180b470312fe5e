#include "platform/shell/rotation.h"

#include <cstring>

#include "platform/kernel/registry.h"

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
    if (key.Create(HKEY_CURRENT_USER, kControlPanelKey) != ERROR_SUCCESS) return 0;
    DWORD value = 0;
    if (ReadFlag(key.get(), &value)) return value;
    const DWORD zero = 0;
    registry::Write(key.get(), kIsRotateValue, REG_DWORD, &zero, sizeof zero);
    return ReadFlag(key.get(), &value) ? value : 0;
}
