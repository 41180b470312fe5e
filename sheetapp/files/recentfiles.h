// The four most recently opened or saved workbooks, most recent first, and
// their entries in the File menu's Recent Files submenu: commands 5341 to
// 5344 before a greyed "(empty)" placeholder (40104), which goes while at
// least one entry exists. The list lives in the file state
// (window/filestate.h) and in the registry ("RecFile1" .. "RecFile4").
#pragma once
#include <string>

#include "platform/base/types.h"
#include "sheetapp/window/filestate.h"

struct BookWindow;

using RecentFileList = WCHAR[kRecentFileCount][kPathMax];

// All four entries empty.
void RecentFilesClear(RecentFileList& list);
// Entry n; null for n >= 4 or an empty entry (an empty entry ends the list).
const WCHAR* RecentFileGet(const RecentFileList& list, int n);
// Makes path the first entry; an entry equal to it regardless of case moves
// up instead of being repeated, and the fourth falls off. A path too long to
// keep is not added.
void RecentFilesAdd(RecentFileList& list, const WCHAR* path);
// The menu text of entry n: "&", n + 1, a space and the path, of which a path
// of 31 characters or more shows "..." and its last 30.
std::u16string RecentMenuText(int n, const WCHAR* path);

// Puts the placeholder back and takes the entries out of the menu.
void RecentMenuRemove(BookWindow& book);
// Inserts the entries before the placeholder, which goes when there is one
// and is greyed otherwise.
void RecentMenuBuild(BookWindow& book, FileState& files);
// The path becomes the first entry of the list and the menu, and goes on the
// shell's list of recent documents. A document of a host folder mapped for
// the run is listed by its host path (device::LastingDocumentName).
void AddRecentFile(BookWindow& book, FileState& files, const WCHAR* path);
