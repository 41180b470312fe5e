#include "sheetapp/tasks/globaltasks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/kernel/registry.h"
#include "sheetapp/window/settings.h"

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

// The blocks of a task list (a count, then blocks each as long as its first
// unit says), each as its units; stops at a block that does not fit.
std::vector<std::u16string> SplitBlocks(const uint8_t* list, size_t units) {
    std::vector<std::u16string> blocks;
    if (units < 1) return blocks;
    const uint32_t count = le::ReadU16(list);
    size_t at = 1;
    for (uint32_t i = 0; i < count; ++i) {
        if (at >= units) break;
        const uint32_t length = le::ReadU16(list + 2 * at);
        if (length < kTaskBlockMinUnits || length > units - at) break;
        std::u16string block(length, u'\0');
        for (uint32_t u = 0; u < length; ++u) block[u] = char16_t(le::ReadU16(list + 2 * (at + u)));
        blocks.push_back(std::move(block));
        at += length;
    }
    return blocks;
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
        size == sizeof length && ReadTasksGlobal(key, (uint64_t(length) + kTasksLenSlack) * 2, &data) && doc.tasks) {
        // Blocks are read only within the units both "TasksLen" and the
        // data cover.
        const size_t units = std::min<size_t>(data.size() / 2, length);
        ReadTaskBlockList(*doc.tasks, data.data(), units, true);
    }
    return RegCloseKey(key);
}

std::vector<std::u16string> GlobalTaskBlocks(const WorkbookDoc& doc) {
    if (!doc.tasks) return {};
    const std::vector<uint8_t> list = WriteGlobalTaskBlockList(*doc.tasks);
    return SplitBlocks(list.data(), list.size() / 2);
}

void SaveGlobalTaskChanges(const std::vector<std::u16string>& before, const std::vector<std::u16string>& after) {
    if (before == after) return;
    // What this workbook removed or changed, and what it added or changed.
    std::vector<std::u16string> removed = before, added = after;
    for (auto it = removed.begin(); it != removed.end();) {
        auto same = std::find(added.begin(), added.end(), *it);
        if (same == added.end()) {
            ++it;
            continue;
        }
        added.erase(same);
        it = removed.erase(it);
    }
    registry::Key key;
    if (key.Create(HKEY_LOCAL_MACHINE, kSettingsKey) != ERROR_SUCCESS) return;
    registry::Update(
        key.get(), {kTasksLenValue, kTasksGlobalValue}, [&](std::vector<std::optional<registry::Value>>& v) {
            // The list as it stands now, which another program may have changed
            // since this one read it.
            std::vector<std::u16string> blocks;
            if (v[0] && v[1] && v[0]->bytes.size() == sizeof(DWORD)) {
                const size_t units = std::min<size_t>(v[1]->bytes.size() / 2, le::ReadU32(v[0]->bytes.data()));
                blocks = SplitBlocks(v[1]->bytes.data(), units);
            }
            for (const std::u16string& gone : removed)
                if (auto it = std::find(blocks.begin(), blocks.end(), gone); it != blocks.end()) blocks.erase(it);
            for (const std::u16string& block : added)
                if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
            std::vector<uint8_t> list(2);
            uint16_t count = 0;
            for (const std::u16string& block : blocks) {
                if (count == 0xFFFF) break;
                const size_t at = list.size();
                list.resize(at + 2 * block.size());
                for (size_t u = 0; u < block.size(); ++u) le::WriteU16(list.data() + at + 2 * u, uint16_t(block[u]));
                ++count;
            }
            le::WriteU16(list.data(), count);
            uint8_t length[sizeof(DWORD)];
            le::WriteU32(length, uint32_t(list.size() / 2));
            v[0] = registry::Value{REG_DWORD, std::vector<BYTE>(length, length + sizeof length)};
            v[1] = registry::Value{REG_SZ, std::move(list)};
            return true;
        });
}
