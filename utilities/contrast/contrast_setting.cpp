#include "utilities/contrast/contrast_setting.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/classlib/app.h"
#include "platform/kernel/iocontrol.h"
#include "platform/kernel/registry.h"

namespace contrast {

namespace {

// The panel's values by slider position (see HardwareValue).
constexpr std::array<uint8_t, kMaxPosition + 1> kHardwareValues = [] {
    std::array<uint8_t, kMaxPosition + 1> table{};
    for (int p = kMinPosition; p <= kMaxPosition; ++p) table[size_t(p)] = uint8_t(p <= 31 ? 31 - p : p);
    return table;
}();
static_assert(kHardwareValues[0] == 31 && kHardwareValues[31] == 0 && kHardwareValues[32] == 32 &&
              kHardwareValues[63] == 63);

int Clamp(int position) { return std::clamp(position, kMinPosition, kMaxPosition); }

}  // namespace

uint8_t HardwareValue(int position) { return kHardwareValues[size_t(Clamp(position))]; }

int LoadPosition() {
    std::optional<DWORD> stored = registry::ReadDword(HKEY_CURRENT_USER, kControlPanelKey, kContrastValue);
    if (!stored) {
        registry::WriteDword(HKEY_CURRENT_USER, kControlPanelKey, kContrastValue, kDefaultPosition);
        return kDefaultPosition;
    }
    // Any program may have written it: a value past the end is the end.
    return int(std::min<DWORD>(*stored, kMaxPosition));
}

bool ApplyPosition(int position) {
    position = Clamp(position);
    TRACE(u" pos=%d\r\n", position);
    const bool stored =
        registry::WriteDword(HKEY_CURRENT_USER, kControlPanelKey, kContrastValue, DWORD(position)) == ERROR_SUCCESS;
    // The kernel takes four bytes, the value in the first, the others 0.
    BYTE input[4] = {HardwareValue(position), 0, 0, 0};
    const bool sent = KernelIoControl(IOCTL_PANEL_SET_CONTRAST, input, sizeof input, nullptr, 0, nullptr);
    return stored && sent;
}

}  // namespace contrast
