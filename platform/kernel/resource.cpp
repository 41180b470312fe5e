#include "platform/kernel/resource.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/resource_module.h"

namespace {

bool NameMatches(const ResourceName& stored, LPCWSTR wanted) {
    if (wanted == nullptr) return false;
    if (IS_INTRESOURCE(wanted)) {
        return stored.IsNumber() && stored.id == static_cast<UINT>(reinterpret_cast<uintptr_t>(wanted));
    }
    return !stored.IsNumber() && _wcsicmp(stored.text, wanted) == 0;
}

template <typename T, typename NameOf>
const T* FindByName(const T* items, size_t count, LPCWSTR name, NameOf nameOf) {
    for (size_t i = 0; i < count; ++i) {
        if (NameMatches(nameOf(items[i]), name)) return &items[i];
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

const ResourceString* FindString(HINSTANCE module, UINT id) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const ResourceString* begin = module->strings;
    const ResourceString* end = begin + module->stringCount;
    const ResourceString* it =
        std::lower_bound(begin, end, id, [](const ResourceString& s, UINT v) { return s.id < v; });
    if (it == end || it->id != id) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it;
}

// Tables made by CreateAcceleratorTableW; anything else passed to
// DestroyAcceleratorTable belongs to a module.
struct OwnedAccelerators {
    AcceleratorTable table;
    std::vector<ACCEL> storage;
};

std::mutex& OwnedMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<const AcceleratorTable*, std::unique_ptr<OwnedAccelerators>>& OwnedTables() {
    static std::unordered_map<const AcceleratorTable*, std::unique_ptr<OwnedAccelerators>> tables;
    return tables;
}

}  // namespace

std::optional<std::u16string_view> FindStringResource(HINSTANCE module, UINT id) {
    const ResourceString* s = FindString(module, id);
    if (s == nullptr) return std::nullopt;
    return std::u16string_view(s->text, s->length);
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buf, int cchBufferMax) {
    const ResourceString* s = FindString(module, id);
    if (s == nullptr) return 0;
    if (buf == nullptr || cchBufferMax <= 0) return 0;
    size_t n = std::min<size_t>(s->length, static_cast<size_t>(cchBufferMax) - 1);
    std::memcpy(buf, s->text, n * sizeof(char16_t));
    buf[n] = u'\0';
    return static_cast<int>(n);
}

std::u16string LoadStringText(HINSTANCE module, UINT id) {
    const ResourceString* s = FindString(module, id);
    if (s == nullptr) return {};
    return std::u16string(s->text, s->length);
}

HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const ResourceAccelerators* found = FindByName(module->accelerators, module->acceleratorCount, name,
                                                   [](const ResourceAccelerators& a) { return a.name; });
    return found ? &found->table : nullptr;
}

std::span<const ACCEL> AcceleratorEntries(HACCEL table) {
    if (table == nullptr || table->entries == nullptr) return {};
    return {table->entries, table->count};
}

int CopyAcceleratorTableW(HACCEL table, LPACCEL dst, int cEntries) {
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::span<const ACCEL> entries = AcceleratorEntries(table);
    if (dst == nullptr) return static_cast<int>(entries.size());
    if (cEntries <= 0) return 0;
    size_t n = std::min(entries.size(), static_cast<size_t>(cEntries));
    std::copy_n(entries.begin(), n, dst);
    return static_cast<int>(n);
}

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto owned = std::make_unique<OwnedAccelerators>();
    owned->storage.assign(entries, entries + count);
    owned->table = {owned->storage.data(), static_cast<UINT>(count)};
    HACCEL handle = &owned->table;
    std::lock_guard<std::mutex> lock(OwnedMutex());
    OwnedTables().emplace(handle, std::move(owned));
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(OwnedMutex());
    OwnedTables().erase(table);  // a module's table is not there and stays
    return TRUE;
}

const MenuTemplate* FindMenuTemplate(HINSTANCE module, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return FindByName(module->menus, module->menuCount, name, [](const MenuTemplate& m) { return m.name; });
}

const MenuTemplate* FindMenuTemplate(HINSTANCE module, UINT id) {
    return FindMenuTemplate(module, MAKEINTRESOURCEW(id));
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return FindByName(module->dialogs, module->dialogCount, name, [](const DialogTemplate& d) { return d.name; });
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
    return FindDialogTemplate(module, MAKEINTRESOURCEW(id));
}

std::span<const BYTE> FindResourceBytes(HINSTANCE module, LPCWSTR type, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return {};
    }
    bool typeSeen = false;
    for (size_t i = 0; i < module->fileCount; ++i) {
        const ResourceFile& f = module->files[i];
        if (!NameMatches(f.type, type)) continue;
        typeSeen = true;
        if (NameMatches(f.name, name)) return {reinterpret_cast<const BYTE*>(f.bytes), f.size};
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return {};
}

std::span<const BYTE> FindResourceBytes(HINSTANCE module, LPCWSTR type, UINT id) {
    return FindResourceBytes(module, type, MAKEINTRESOURCEW(id));
}
