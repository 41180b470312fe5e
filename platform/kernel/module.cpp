/*
 * Keeps one process-wide table of built-in modules, each with a count of unmatched loads, guarded
 * by a single mutex. LoadLibraryW finds an entry by file name and raises its count. GetProcAddress
 * and GetProcAddressW resolve exports only while that count is above zero. FreeLibrary lowers the
 * count, so each lookup needs a LoadLibraryW that no FreeLibrary has yet matched.
 */
#include "platform/kernel/module.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/fault.h"

namespace module {
namespace {

struct Entry {
    Builtin module;
    int loads = 0;
};

struct Table {
    std::mutex mu;
    std::vector<Entry> entries;

    Entry* ByHandle(HMODULE h) {
        for (Entry& e : entries)
            if (e.module.handle == h) return &e;
        return nullptr;
    }
};

// Never destroyed: libraries register from static initialisers and programs
// may free modules from static destructors.
Table& T() {
    static Table* t = new Table;
    return *t;
}

// "\Windows\PimStore.DLL" names the module "pimstore.dll".
std::u16string_view BaseName(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void Register(const Builtin& m) {
    Table& t = T();
    std::lock_guard lock(t.mu);
    for (Entry& e : t.entries) {
        if (EqualNoCase(e.module.fileName, m.fileName)) {
            // Replacing also resets the count to zero, so exports through that handle fail until
            // LoadLibraryW runs again.
            e = Entry{m, 0};
            return;
        }
    }
    t.entries.push_back(Entry{m, 0});
}

int LoadCount(HMODULE h) {
    Table& t = T();
    std::lock_guard lock(t.mu);
    Entry* e = t.ByHandle(h);
    return e ? e->loads : 0;
}

}  // namespace module

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (!fileName || fault::Hit("module-load")) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::u16string_view name = module::BaseName(fileName);
    module::Table& t = module::T();
    std::lock_guard lock(t.mu);
    for (module::Entry& e : t.entries) {
        // For example "PimStore" (8 units, no dot) matches "pimstore.dll" (12 = 8 + 4).
        // "pimstore.x" has a dot, so it gets no ".dll" suffix.
        std::u16string_view own = e.module.fileName;
        // A name without an extension means ".dll", as it always has.
        bool match = EqualNoCase(own, name) ||
                     (name.find(u'.') == std::u16string_view::npos && own.size() == name.size() + 4 &&
                      EqualNoCase(own.substr(0, name.size()), name) && EqualNoCase(own.substr(name.size()), u".dll"));
        if (match) {
            // The count has no cap, so every successful load needs its own FreeLibrary.
            ++e.loads;
            return e.module.handle;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

namespace {

// The export by name (narrow) or ordinal (a pointer value below 0x10000).
FARPROC FindExport(HMODULE h, const char* name, std::u16string_view wideName, bool wide) {
    module::Table& t = module::T();
    std::lock_guard lock(t.mu);
    module::Entry* e = t.ByHandle(h);
    if (!e || e->loads <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto bits = wide ? reinterpret_cast<uintptr_t>(wideName.data()) : reinterpret_cast<uintptr_t>(name);
    // For example MAKEINTRESOURCE(5) gives bits 5, whose high bits are zero, so it is compared
    // with each export's ordinal. A null name gives 0, which no export matches because ordinal 0
    // is skipped.
    const bool byOrdinal = (bits >> 16) == 0;
    for (const module::Export& x : e->module.exports) {
        if (byOrdinal) {
            if (x.ordinal != 0 && x.ordinal == WORD(bits)) return x.proc;
        } else if (x.name) {
            // Names compare exactly, with case. A wide name is compared against a UTF-16 copy of
            // the export's UTF-8 name, made for every candidate.
            if (wide ? Utf8ToUtf16(x.name) == wideName : std::string_view(x.name) == name) return x.proc;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

}  // namespace

FARPROC GetProcAddress(HMODULE h, LPCSTR procName) { return FindExport(h, procName, {}, false); }

FARPROC GetProcAddressW(HMODULE h, LPCWSTR procName) {
    // The length is 0 so that only the pointer's value, the ordinal, is used and no characters are
    // read.
    if (IS_INTRESOURCE(procName)) return FindExport(h, nullptr, std::u16string_view(procName, 0), true);
    return FindExport(h, nullptr, procName ? std::u16string_view(procName) : std::u16string_view(), true);
}

BOOL FreeLibrary(HMODULE h) {
    module::Table& t = module::T();
    std::lock_guard lock(t.mu);
    module::Entry* e = t.ByHandle(h);
    if (!e || e->loads <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The check above keeps the count from falling below zero.
    --e->loads;
    return TRUE;
}
