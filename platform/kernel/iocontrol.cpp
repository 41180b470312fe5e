/*
 * Simulates KernelIoControl with one known code, the panel contrast, which is stored device-wide
 * as a four-byte little-endian record that Contrast reads back. Each call, known code or not, is
 * first offered to the current IoControlRecorder. The recorder's State is shared through
 * g_recorder, so Record copies the pointer under g_mutex and appends under the state's own mutex.
 * A State stays alive for a call already holding it, even after its recorder is destroyed.
 */
#include "platform/kernel/iocontrol.h"

#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/save_file.h"

namespace panel {

struct IoControlRecorder::State {
    mutable std::mutex mutex;
    std::vector<IoControlCall> calls;
};

namespace {

std::mutex g_mutex;
std::shared_ptr<IoControlRecorder::State> g_recorder;  // guarded by g_mutex

std::filesystem::path ContrastFile() { return device::SystemDir() / "panel-contrast"; }

// Written beside and renamed, so a reader never sees half a record.
bool StoreContrast(uint8_t value) {
    char bytes[4];
    le::WriteU32(bytes, value);
    return files::WriteHostFileReplacing(ContrastFile(), std::string_view(bytes, sizeof bytes));
}

void Record(DWORD code, const void* input, DWORD size) {
    std::shared_ptr<IoControlRecorder::State> recorder;
    {
        std::lock_guard lock(g_mutex);
        recorder = g_recorder;
    }
    if (!recorder) return;
    IoControlCall call{code, {}};
    if (input) call.input.assign(static_cast<const BYTE*>(input), static_cast<const BYTE*>(input) + size);
    std::lock_guard lock(recorder->mutex);
    recorder->calls.push_back(std::move(call));
}

}  // namespace

std::optional<uint8_t> Contrast() {
    std::ifstream in(ContrastFile(), std::ios::binary);
    char bytes[4];
    if (!in.read(bytes, sizeof bytes)) return std::nullopt;
    const uint32_t value = le::ReadU32(bytes);
    if (value > 0xFF) return std::nullopt;  // not a record of ours
    return uint8_t(value);
}

IoControlRecorder::IoControlRecorder() : state_(std::make_shared<State>()) {
    std::lock_guard lock(g_mutex);
    // A newer recorder replaces an older one; the older keeps what it has recorded but sees no
    // further calls.
    g_recorder = state_;
}

IoControlRecorder::~IoControlRecorder() {
    std::lock_guard lock(g_mutex);
    // Only the recorder that is still current clears the slot, so destroying an older one does not
    // stop a newer one's recording.
    if (g_recorder == state_) g_recorder.reset();
}

std::vector<IoControlCall> IoControlRecorder::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

}  // namespace panel

BOOL KernelIoControl(DWORD ioControlCode, LPVOID inBuf, DWORD inBufSize, LPVOID, DWORD, LPDWORD bytesReturned) {
    if (bytesReturned) *bytesReturned = 0;
    // Recorded before any check, so a recorder sees unknown codes and bad inputs too; a null
    // buffer is recorded as empty, whatever size was given.
    panel::Record(ioControlCode, inBuf, inBuf ? inBufSize : 0);
    if (ioControlCode != IOCTL_PANEL_SET_CONTRAST) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!inBuf || inBufSize != 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The panel takes the low byte; the others are expected to be 0.
    const uint8_t value = static_cast<const BYTE*>(inBuf)[0];
    // Input bytes 80 01 00 00 store 0x80 (128), because only the first byte is kept and the other
    // three are not checked.
    if (!panel::StoreContrast(value)) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
