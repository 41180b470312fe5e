#include "sheetapp/globaltasks.h"

#include <algorithm>
#include <vector>

#include "engine/tasks.h"
#include "engine/workbook.h"
#include "platform/base/error.h"
#include "platform/kernel/registry.h"
#include "sheetapp/settings.h"

namespace {

constexpr const char16_t* kTasksLenValue = u"TasksLen";
constexpr const char16_t* kTasksGlobalValue = u"TasksGlobal";
// The read allows this many units beyond "TasksLen".
constexpr uint64_t kTasksLenSlack = 5;

// The bytes of "TasksGlobal" (at most `limit`), or false when the value is
// missing, longer than the limit or changed size while it was read.
bool ReadTasksGlobal(HKEY key, uint64_t limit, std::vector<uint8_t>* out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, kTasksGlobalValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    // Sized by what the registry holds, never by "TasksLen" alone.
    if (size > limit) return false;
    out->assign(size, 0);
    if (size == 0) return true;
    DWORD read = size;
    if (RegQueryValueExW(key, kTasksGlobalValue, nullptr, &type, out->data(), &read) != ERROR_SUCCESS) return false;
    out->resize(read);
    return true;
}

}  // namespace

LONG LoadGlobalTasks(WorkbookDoc& doc) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return opened;
    DWORD type = 0, length = 0, size = sizeof length;
    std::vector<uint8_t> data;
    if (RegQueryValueExW(key, kTasksLenValue, nullptr, &type, reinterpret_cast<BYTE*>(&length), &size) ==
            ERROR_SUCCESS &&
        size == sizeof length && ReadTasksGlobal(key, (uint64_t(length) + kTasksLenSlack) * 2, &data) &&
        doc.tasks) {
        // Blocks are read only within the units both "TasksLen" and the
        // data cover.
        const size_t units = std::min<size_t>(data.size() / 2, length);
        ReadTaskBlockList(*doc.tasks, data.data(), units, true);
    }
    return RegCloseKey(key);
}

void SaveGlobalTasks(const WorkbookDoc& doc) {
    if (!doc.tasks) return;
    const std::vector<uint8_t> block = WriteGlobalTaskBlockList(*doc.tasks);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
        return;
    const DWORD units = DWORD(block.size() / 2);
    RegSetValueExW(key, kTasksLenValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&units), sizeof units);
    RegSetValueExW(key, kTasksGlobalValue, 0, REG_SZ, block.data(), DWORD(block.size()));
    RegCloseKey(key);
}
