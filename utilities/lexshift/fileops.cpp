#include "utilities/lexshift/fileops.h"

#include <cassert>

#include "platform/kernel/files.h"

namespace lexshift {
namespace {

// The row of one operation in a language; null when it has none.
const FileOpEntry* RowIn(std::span<const FileOpEntry> rows, DWORD language) {
    for (const FileOpEntry& row : rows)
        if (row.language == language) return &row;
    return nullptr;
}

// One operation's file call; false when it failed.
bool Run(std::span<const FileOpEntry> rows, DWORD oldLanguage, DWORD newLanguage) {
    assert(!rows.empty());  // an operation is at least one row, all of one id
    const DWORD id = rows.front().id;
    const FileOpEntry* from = RowIn(rows, oldLanguage);
    const FileOpEntry* to = RowIn(rows, newLanguage);
    if (id & kOpCopy) return from && to && CopyFileW(from->path, to->path, FALSE);
    if (id & kOpCreateFolder) return to && CreateDirectoryW(to->path, nullptr);
    if (id & kOpRemoveFolder) return from && RemoveDirectoryW(from->path);
    if (id & kOpCopyLanguageFile) {
        // Only the new language's variant is copied; the other rows do nothing.
        for (const FileOpEntry& row : rows)
            if (row.language == newLanguage && row.second && !CopyFileW(row.path, row.second, FALSE)) return false;
        return true;
    }
    // A name that is the same in both languages moves onto itself, which succeeds.
    return from && to && MoveFileW(from->path, to->path);
}

}  // namespace

int RunFileOperations(DWORD oldLanguage, DWORD newLanguage, std::span<const FileOpEntry> table) {
    int result = 1;
    size_t i = 0;
    while (i < table.size() && table[i].id != 0) {
        size_t end = i + 1;
        while (end < table.size() && table[end].id == table[i].id) ++end;
        if (!Run(table.subspan(i, end - i), oldLanguage, newLanguage)) result = 0;
        i = end;
    }
    return result;
}

}  // namespace lexshift
