/*
 * Resource lookup over compiled modules. Each lookup walks the search order that Order builds
 * (preferred language variant, base, other variants) and returns a pointer into that module's
 * constant tables, or null/empty after setting the last error. Strings are found by binary search
 * on their ascending ids. Accelerators, menus, dialogs and files are found by a linear scan with
 * NameMatches. Accelerator tables made at run time are kept in a mutex-guarded map keyed by their
 * handle, so DestroyAcceleratorTable frees those and leaves module tables untouched.
 */
#include "platform/kernel/resource.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/resource_module.h"

namespace {

// The modules to search, best first: the variant in the interface language
// (nls::InterfaceLanguage, read at each lookup so Lexshift's switch shows at
// once), the script's base resources, then its other variants. A module
// without variants is searched alone and never asks for the language.
struct SearchOrder {
    // Eight slots: the base takes one, so at most seven variants are ever searched; the loop in
    // Order stops adding once the array is full.
    std::array<const ResourceModule*, 8> modules{};
    size_t count = 0;
    const ResourceModule* const* begin() const { return modules.data(); }
    const ResourceModule* const* end() const { return modules.data() + count; }
};

// Example: base language 0 with French and German variants, interface French. modules[0]=base,
// count 1; preferred=French; then modules[0]=French, modules[1]=base, count 2; the loop adds
// German and skips French, giving [French, base, German].
SearchOrder Order(HINSTANCE module) {
    SearchOrder order;
    order.modules[order.count++] = module;
    if (module->variantCount == 0) return order;
    const WORD wanted = PRIMARYLANGID(nls::InterfaceLanguage());
    const ResourceModule* preferred = nullptr;
    // A base whose primary language already matches needs no variant and stays first; a base with
    // language 0 always looks for one.
    if (PRIMARYLANGID(module->language) != wanted || module->language == 0) {
        for (size_t i = 0; i < module->variantCount; ++i) {
            if (PRIMARYLANGID(module->variants[i].language) == wanted) {
                preferred = &module->variants[i];
                break;
            }
        }
    }
    if (preferred != nullptr) {
        order.modules[0] = preferred;
        order.modules[order.count++] = module;
    }
    for (size_t i = 0; i < module->variantCount && order.count < order.modules.size(); ++i) {
        if (&module->variants[i] != preferred) order.modules[order.count++] = &module->variants[i];
    }
    return order;
}

// A null wanted name never matches, and a number never matches a string name or the reverse;
// numbers compare by the low bits the pointer carries.
bool NameMatches(const ResourceName& stored, LPCWSTR wanted) {
    if (wanted == nullptr) return false;
    if (IS_INTRESOURCE(wanted)) {
        return stored.IsNumber() && stored.id == static_cast<UINT>(reinterpret_cast<uintptr_t>(wanted));
    }
    return !stored.IsNumber() && _wcsicmp(stored.text, wanted) == 0;
}

// `items` gives a module's array and its length.
template <typename Items, typename NameOf>
auto FindByName(HINSTANCE module, Items items, LPCWSTR name, NameOf nameOf) {
    for (const ResourceModule* m : Order(module)) {
        auto [array, count] = items(*m);
        for (size_t i = 0; i < count; ++i) {
            if (NameMatches(nameOf(array[i]), name)) return &array[i];
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    // The type of the array pointer, so both return paths yield the same element pointer type.
    return decltype(items(*module).first)(nullptr);
}

const ResourceString* FindString(HINSTANCE module, UINT id) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (const ResourceModule* m : Order(module)) {
        const ResourceString* begin = m->strings;
        const ResourceString* end = begin + m->stringCount;
        // lower_bound is only correct because each module's strings are ascending by id with no
        // duplicates.
        const ResourceString* it =
            std::lower_bound(begin, end, id, [](const ResourceString& s, UINT v) { return s.id < v; });
        if (it != end && it->id == id) return it;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Tables made by CreateAcceleratorTableW; anything else passed to
// DestroyAcceleratorTable belongs to a module.
struct OwnedAccelerators {
    // Points into storage; the unique_ptr keeps this member's address fixed, which is what the map
    // is keyed on.
    AcceleratorTable table;
    std::vector<ACCEL> storage;
};

std::mutex& OwnedMutex() {
    static std::mutex m;
    return m;
}
// Function-local statics, built on first use, so a table can be created from another static
// initialiser.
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
    // The missing-string case above has already set ERROR_RESOURCE_NAME_NOT_FOUND; this case
    // returns 0 without setting one.
    if (buf == nullptr || cchBufferMax <= 0) return 0;
    // Leaves room for the NUL: a string of length 10 with cchBufferMax 4 copies 3 units, writes
    // buf[3]=0 and returns 3.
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
    const ResourceAccelerators* found = FindByName(
        module, [](const ResourceModule& m) { return std::pair(m.accelerators, m.acceleratorCount); }, name,
        [](const ResourceAccelerators& a) { return a.name; });
    // The handle is the table member inside the module's constant array, so it lives as long as
    // the module.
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
    // Without a destination cEntries is ignored and the full entry count is returned.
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
    // The handle is the table's heap address, which stays the same when the unique_ptr moves into
    // the map.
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
    // Erasing an unknown handle does nothing, so any non-null handle returns TRUE.
    OwnedTables().erase(table);  // a module's table is not there and stays
    return TRUE;
}

const MenuTemplate* FindMenuTemplate(HINSTANCE module, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return FindByName(
        module, [](const ResourceModule& m) { return std::pair(m.menus, m.menuCount); }, name,
        [](const MenuTemplate& m) { return m.name; });
}

const MenuTemplate* FindMenuTemplate(HINSTANCE module, UINT id) {
    // MAKEINTRESOURCEW keeps only the low 16 bits, so 0x10001 looks up id 1.
    return FindMenuTemplate(module, MAKEINTRESOURCEW(id));
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return FindByName(
        module, [](const ResourceModule& m) { return std::pair(m.dialogs, m.dialogCount); }, name,
        [](const DialogTemplate& d) { return d.name; });
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
    return FindDialogTemplate(module, MAKEINTRESOURCEW(id));
}

std::span<const BYTE> FindResourceBytes(HINSTANCE module, LPCWSTR type, LPCWSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return {};
    }
    // Tracked across every module searched, so NAME_NOT_FOUND means some module had the type but
    // none had the name.
    bool typeSeen = false;
    for (const ResourceModule* m : Order(module)) {
        for (size_t i = 0; i < m->fileCount; ++i) {
            const ResourceFile& f = m->files[i];
            if (!NameMatches(f.type, type)) continue;
            typeSeen = true;
            if (NameMatches(f.name, name)) return {reinterpret_cast<const BYTE*>(f.bytes), f.size};
        }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return {};
}

std::span<const BYTE> FindResourceBytes(HINSTANCE module, LPCWSTR type, UINT id) {
    return FindResourceBytes(module, type, MAKEINTRESOURCEW(id));
}
