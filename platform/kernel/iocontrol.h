// Kernel I/O control: the device's hardware requests that programs make by
// code. Only the display panel's contrast is simulated; every other code fails
// with ERROR_NOT_SUPPORTED.
//
// The contrast is device-wide: <root>/.system/panel-contrast holds the last
// value handed in (u32, little-endian), so every process's desktop window
// shows the screen with it. Screenshots stay the framebuffer's own pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/types.h"

// The panel's contrast: a 4-byte input, the hardware value in its low byte.
constexpr DWORD IOCTL_PANEL_SET_CONTRAST = 0x01012024;

// FALSE with the last error set when the code is unknown (ERROR_NOT_SUPPORTED)
// or the contrast input is not 4 bytes (ERROR_INVALID_PARAMETER). Output
// buffers are not used; *bytesReturned (optional) becomes 0.
BOOL KernelIoControl(DWORD ioControlCode, LPVOID inBuf, DWORD inBufSize, LPVOID outBuf, DWORD outBufSize,
                     LPDWORD bytesReturned);

namespace panel {

// The hardware contrast value last set on this device (0..255), or nullopt
// when none was set or the record cannot be read.
std::optional<uint8_t> Contrast();

// One KernelIoControl call as a recorder sees it (known codes or not).
struct IoControlCall {
    DWORD code = 0;
    std::vector<BYTE> input;
};

// Records this process's KernelIoControl calls for the lifetime of the object.
class IoControlRecorder {
public:
    IoControlRecorder();
    ~IoControlRecorder();
    IoControlRecorder(const IoControlRecorder&) = delete;
    IoControlRecorder& operator=(const IoControlRecorder&) = delete;
    std::vector<IoControlCall> calls() const;

    struct State;  // shared with KernelIoControl

private:
    std::shared_ptr<State> state_;
};

}  // namespace panel
