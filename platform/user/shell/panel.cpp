/*
 * Keeps the device's single input panel state in a file under the device root. Each query reads
 * the file afresh, so a change stored by one process shows in every other. The work-area room for
 * dialogs is derived from it.
 */
#include "platform/user/shell/panel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/kernel/device.h"
#include "platform/kernel/save_file.h"

namespace user::detail {

namespace {

std::filesystem::path StateFile() { return device::Root() / ".system" / "sip"; }

}  // namespace

bool PanelOn() {
    std::ifstream in(StateFile());
    int v = 0;
    // A missing or unreadable file, or any value but 1, reads as down.
    return (in >> v) && v == 1;
}

bool StorePanel(bool on) {
    std::error_code ec;
    std::filesystem::create_directories(StateFile().parent_path(), ec);
    return files::WriteHostFileReplacing(StateFile(), on ? "1\n" : "0\n");
}

RECT RoomAboveInputPanel() {
    RECT work = screen::WorkArea();
    // std::min keeps the work area's own bottom when the panel's top lies below it.
    if (PanelOn()) work.bottom = std::min(work.bottom, screen::InputPanel().top);
    return work;
}

}  // namespace user::detail
