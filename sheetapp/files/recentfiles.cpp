/*
 * Keeps the four recent workbook paths in a fixed array and mirrors them into the File menu.
 * RecentFilesAdd edits the array, and RecentFileGet reads it only up to the first empty slot. The
 * menu is redrawn by taking the entries out and inserting them again before the placeholder.
 * AddRecentFile calls Remove, Add and Build in that order, since Build inserts before the
 * placeholder that Remove puts back.
 */
#include "sheetapp/files/recentfiles.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/kernel/documents.h"
#include "platform/shell/shell.h"
#include "platform/user/menu.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/filestate.h"
#include "sheetapp/window/bandbars.h"
#include "sheetapp/res/ids.h"

namespace {

// Longer paths show their end only, so the menu stays within the screen.
constexpr size_t kShownPathEnd = 30;

}  // namespace

void RecentFilesClear(RecentFileList& list) {
    for (auto& entry : list) entry[0] = 0;
}

const WCHAR* RecentFileGet(const RecentFileList& list, int n) {
    if (n < 0 || n >= kRecentFileCount || !list[n][0]) return nullptr;
    // An empty entry ends the list: nothing after it counts.
    for (int i = 0; i < n; ++i)
        if (!list[i][0]) return nullptr;
    return list[n];
}

void RecentFilesAdd(RecentFileList& list, const WCHAR* path) {
    // A path of kPathMax characters or more would be cut short by lstrcpynW, so it is left out
    // rather than kept truncated.
    if (!path || !*path || wcslen(path) >= size_t(kPathMax)) return;
    for (int i = 0; i < kRecentFileCount; ++i) {
        // With C at index 2 of A,B,C,D, the entries after it move up to give A,B,D,empty, and the
        // shift below then makes C,A,B,D; without a match the shift drops D and gives E,A,B,C for
        // a new E.
        if (_wcsicmp(list[i], path) != 0) continue;
        for (int j = i; j + 1 < kRecentFileCount; ++j) lstrcpynW(list[j], list[j + 1], kPathMax);
        list[kRecentFileCount - 1][0] = 0;
        break;
    }
    for (int j = kRecentFileCount - 1; j > 0; --j) lstrcpynW(list[j], list[j - 1], kPathMax);
    lstrcpynW(list[0], path, kPathMax);
}

std::u16string RecentMenuText(int n, const WCHAR* path) {
    std::u16string text = u"&" + std::u16string(1, char16_t(u'1' + n)) + u" ";
    const std::u16string p = path;
    // A path of 40 characters shows as "..." and then its last 30; entry 0 starts with "&1 ", so
    // its mnemonic is 1.
    if (p.size() > kShownPathEnd) text += u"..." + p.substr(p.size() - kShownPathEnd);
    else text += p;
    return text;
}

void RecentMenuRemove(BookWindow& book) {
    HMENU menu = GetMainMenu(book);
    if (!menu) return;
    // Without the first entry in the menu there are no entries to take out, and the placeholder is
    // not inserted a second time.
    if (GetMenuState(menu, ID_FILE_RECENT1, MF_BYCOMMAND) == kMenuStateNotFound) return;
    InsertMenuW(menu, ID_FILE_RECENT1, MF_BYCOMMAND | MF_STRING, ID_FILE_RECENT_EMPTY,
                LoadAppString(IDS_RECENT_EMPTY).c_str());
    for (UINT id = ID_FILE_RECENT1; id <= ID_FILE_RECENT4; ++id) DeleteMenu(menu, id, MF_BYCOMMAND);
}

void RecentMenuBuild(BookWindow& book, FileState& files) {
    HMENU menu = GetMainMenu(book);
    if (!menu) return;
    for (int n = 0; n < kRecentFileCount; ++n) {
        const WCHAR* path = RecentFileGet(files.recentFiles, n);
        if (!path) break;
        InsertMenuW(menu, ID_FILE_RECENT_EMPTY, MF_BYCOMMAND | MF_STRING, ID_FILE_RECENT1 + n,
                    RecentMenuText(n, path).c_str());
    }
    if (RecentFileGet(files.recentFiles, 0)) DeleteMenu(menu, ID_FILE_RECENT_EMPTY, MF_BYCOMMAND);
    else EnableMenuItem(menu, ID_FILE_RECENT_EMPTY, MF_BYCOMMAND | MF_GRAYED);
}

void AddRecentFile(BookWindow& book, FileState& files, const WCHAR* path) {
    // A host folder's handheld name lasts only for the run that mapped it:
    // its document is kept by the name that reopens it next time.
    const std::u16string lasting = device::LastingDocumentName(path);
    RecentMenuRemove(book);
    RecentFilesAdd(files.recentFiles, lasting.c_str());
    RecentMenuBuild(book, files);
    SHAddToRecentDocs(SHARD_PATH, path);
}
