// Open and Save As: the device's folders in a list (folders first, then the
// files the chosen filter lets through), the folder's place and its way up
// above, the name and the filter below. A tap opens a folder or takes a
// file's name; a double tap on a file, Enter or the caption's OK chooses.
// Save As can make a new folder, named in place. Whatever is typed stays
// inside the device folder (file_browser.h refuses the rest).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/commdlg/dialogs.h"
#include "platform/commdlg/file_browser.h"
#include "platform/commdlg/res/commdlg_ids.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/control.h"
#include "platform/controls/listview.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "platform/shell/shell.h"
#include "platform/user/dialog.h"

namespace commdlg {
namespace {

constexpr UINT kMsgRefill = WM_APP + 1;  // after a rename: list again, the renamed folder selected
// The size column's width in pixels. LayOut gives the name column what is left of the list after
// this column and a scroll bar.
constexpr int kSizeColumn = 58;
// NewFolder gives up once "New Folder (999)" is also taken.
constexpr int kMaxNewFolders = 999;

// One per dialog call. It lives on FileDialog's stack, and the window reaches it through DWL_USER;
// every handler reads and writes it there.
struct FileDialogState {
    LPOPENFILENAMEW ofn = nullptr;
    bool save = false;
    std::vector<Filter> filters;
    // A 0-based index into `filters`, kept in range at WM_INITDIALOG and by PickFilter. It is not
    // read while `filters` is empty.
    int filter = 0;
    std::u16string typedPattern;  // a wildcard name typed into the name box, in place of the filter
    std::u16string folder;
    // Mirrors the list view row for row: Fill inserts row i from entries[i], so a row index is
    // also an entries index.
    std::vector<Entry> entries;
    HWND hwnd = nullptr;
    // -1 when no edit is open. Set by NewFolder and cleared by Fill and Rename, so
    // LVN_BEGINLABELEDITW allows the edit on that row alone.
    int editing = -1;       // the new folder whose name is being typed
    // The next Fill uses and clears it, whether or not the name is found.
    std::u16string select;  // the entry to select after the next listing
};

// Null until WM_INITDIALOG stores the pointer, which is why the procedure checks `s` for each
// later message.
FileDialogState* StateOf(HWND hwnd) { return reinterpret_cast<FileDialogState*>(GetWindowLongW(hwnd, DWL_USER)); }

HWND Item(const FileDialogState& s, int id) { return GetDlgItem(s.hwnd, id); }

// The entry's picture in the shell's small file icons, by its name and kind
// (the listing already knows them: nothing is read again).
int IconIndex(const Entry& e) {
    // Attributes stand in for the file, and SHGFI_USEFILEATTRIBUTES makes the shell pick the icon
    // by name and kind. A card's folder passes the temporary flag that ListFolder found.
    DWORD attributes =
        e.folder ? FILE_ATTRIBUTE_DIRECTORY | (e.card ? FILE_ATTRIBUTE_TEMPORARY : 0) : FILE_ATTRIBUTE_NORMAL;
    SHFILEINFOW info{};
    SHGetFileInfo(e.name.c_str(), attributes, &info, sizeof info,
                  SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return info.iIcon;
}

// Only spaces are trimmed, at both ends.
std::u16string Trimmed(std::u16string text) {
    while (!text.empty() && text.back() == u' ') text.pop_back();
    size_t first = text.find_first_not_of(u' ');
    return first == std::u16string::npos ? std::u16string() : text.substr(first);
}

// The root shows as a resource text; any other path shows as it is.
std::u16string PlaceName(const std::u16string& path) { return path == u"\\" ? LoadText(IDS_PLACE_ROOT) : path; }

// Below 1024 bytes the exact count is shown. Kilobytes and megabytes round up, so 1025 bytes gives
// 2 KB and 1048577 bytes gives 2 MB; the megabyte count is capped to fit an unsigned.
std::u16string SizeText(uint64_t size) {
    constexpr uint64_t kKilo = 1024, kMega = kKilo * kKilo;
    WCHAR buf[32];
    if (size < kKilo) wsprintfW(buf, LoadText(IDS_BYTES).c_str(), unsigned(size));
    else if (size < kMega) wsprintfW(buf, LoadText(IDS_KB).c_str(), unsigned((size + kKilo - 1) / kKilo));
    else wsprintfW(buf, LoadText(IDS_MB).c_str(), unsigned(std::min<uint64_t>((size + kMega - 1) / kMega, 0xFFFFFFFF)));
    return buf;
}

std::vector<std::u16string> Patterns(const FileDialogState& s) {
    // A typed wildcard takes the place of the chosen filter. With no filters, the empty list makes
    // ListFolder show every file.
    if (!s.typedPattern.empty()) return {s.typedPattern};
    if (s.filters.empty()) return {};
    return s.filters[size_t(s.filter)].patterns;
}

// Lists the folder into the list view; false (and nothing changed) when it
// cannot be listed.
// A drop button's text and its arrow. Where the whole does not fit the
// button (a long folder or filter name, a longer language), the text's end
// gives way to an ellipsis: the button centres its text, which would
// otherwise lose both its start and the arrow.
void ShowOnDropButton(HWND button, const std::u16string& text) {
    // A space and a down-pointing triangle are always appended as the arrow.
    const std::u16string arrow = u" \u25BE";
    std::u16string shown = text + arrow;
    RECT r{};
    GetClientRect(button, &r);
    HDC dc = GetDC(button);
    if (dc && r.right > 0) {
        // The dialog's font is selected into the button's DC, so the measured width matches the
        // text the button draws.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(button), WM_GETFONT, 0, 0)));
        auto width = [dc](const std::u16string& t) {
            SIZE size{};
            GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &size);
            return int(size.cx);
        };
        constexpr int kMargin = 8;  // the button's edges
        if (width(shown) > r.right - kMargin) {
            std::u16string cut = text;
            // Drops one character per pass (a surrogate pair goes whole) until text, ellipsis and
            // arrow fit, or until the text is gone and only the ellipsis and arrow remain.
            do {
                if (cut.size() >= 2 && (cut.back() & 0xFC00) == 0xDC00) cut.pop_back();  // a pair goes whole
                if (!cut.empty()) cut.pop_back();
                shown = cut + u"\u2026" + arrow;
            } while (!cut.empty() && width(shown) > r.right - kMargin);
        }
        // The DC's previous font is put back before the DC is released.
        SelectObject(dc, old);
    }
    if (dc) ReleaseDC(button, dc);
    SetWindowTextW(button, shown.c_str());
}

void ShowFolder(FileDialogState& s) {
    // Skips an empty folder, as when LayOut runs at WM_INITDIALOG before the first Fill.
    if (!s.folder.empty()) ShowOnDropButton(Item(s, IDC_FOLDER), PlaceName(s.folder));
}

// Lists first and changes nothing when that fails, so the dialog stays on its folder. On success
// it replaces folder and entries, clears `editing` and rebuilds the rows with redraw off.
bool Fill(FileDialogState& s, const std::u16string& folder) {
    std::vector<Entry> entries;
    if (!ListFolder(folder, Patterns(s), &entries)) {
        Tell(s.hwnd, IDS_CANNOT_LIST, PlaceName(folder), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    s.folder = folder;
    s.entries = std::move(entries);
    s.editing = -1;
    HWND list = Item(s, IDC_FILES);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    int selected = -1;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const Entry& e = s.entries[i];
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = int(i);
        item.pszText = const_cast<LPWSTR>(e.name.c_str());
        item.iImage = IconIndex(e);
        item.lParam = LPARAM(i);
        int at = ListView_InsertItem(list, &item);
        // Folders get no size text.
        if (!e.folder) {
            std::u16string size = SizeText(e.size);
            ListView_SetItemText(list, at, 1, size.c_str());
        }
        // The match is exact, case included.
        if (!s.select.empty() && e.name == s.select) selected = at;
    }
    s.select.clear();
    if (selected >= 0) {
        ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(selected), FALSE);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    ShowFolder(s);
    // The Up button is disabled at the root.
    EnableWindow(Item(s, IDC_UP), s.folder != u"\\");
    return true;
}

void ShowFilter(FileDialogState& s) {
    // With no filters, the button reads as all files.
    std::u16string text = s.filters.empty() ? LoadText(IDS_ALL_FILES) : s.filters[size_t(s.filter)].description;
    ShowOnDropButton(Item(s, IDC_TYPE), text);
}

// A top-row button's width: 34 pixels, or its text's width and a margin
// where a language's word is longer.
int ButtonWidth(HWND button, HFONT font) {
    constexpr int kLeast = 34, kMargin = 10;
    WCHAR text[64] = {};
    // At most 64 characters of the button's text are measured.
    const int length = GetWindowTextW(button, text, 64);
    HDC dc = GetDC(button);
    // With no DC the least width is used.
    if (!dc) return kLeast;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    return std::max(kLeast, int(size.cx) + kMargin);
}

// Top row: New Folder (Save As only) and Up at the right, each sized by ButtonWidth, with the
// folder button taking what is left. The bottom two rows hold the type and the name, each after a
// 38-pixel label, and the list fills the space between. A row is the font's height plus 8.
void LayOut(FileDialogState& s) {
    RECT c;
    GetClientRect(s.hwnd, &c);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(s.hwnd, WM_GETFONT, 0, 0));
    const int row = controls::FontHeight(font) + 8, pad = 2, label = 38;
    int right = c.right - pad;
    if (s.save) {
        const int width = ButtonWidth(Item(s, IDC_NEWFOLDER), font);
        MoveWindow(Item(s, IDC_NEWFOLDER), right - width, pad, width, row, TRUE);
        right -= width + pad;
    }
    const int up = ButtonWidth(Item(s, IDC_UP), font);
    MoveWindow(Item(s, IDC_UP), right - up, pad, up, row, TRUE);
    right -= up + pad;
    MoveWindow(Item(s, IDC_FOLDER), pad, pad, right - pad, row, TRUE);
    int typeTop = c.bottom - pad - row, nameTop = typeTop - pad - row;
    // Labels move down by half the spare height, so their text lines up with the controls: a
    // 12-pixel font gives a 20-pixel row and an offset of 4.
    int textOffset = (row - controls::FontHeight(font)) / 2;
    MoveWindow(Item(s, IDC_TYPE_LABEL), pad, typeTop + textOffset, label, row - textOffset, TRUE);
    MoveWindow(Item(s, IDC_TYPE), pad + label, typeTop, c.right - 2 * pad - label, row, TRUE);
    MoveWindow(Item(s, IDC_NAME_LABEL), pad, nameTop + textOffset, label, row - textOffset, TRUE);
    MoveWindow(Item(s, IDC_NAME), pad + label, nameTop + 1, c.right - 2 * pad - label, row - 2, TRUE);
    int listTop = pad + row + pad;
    HWND list = Item(s, IDC_FILES);
    // Clamped at 0 so a very short dialog never asks for a negative height.
    MoveWindow(list, pad, listTop, c.right - 2 * pad, std::max(0, nameTop - pad - listTop), TRUE);
    RECT inside;
    GetClientRect(list, &inside);
    int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    // The name column gets the list's inside width less the size column and a scroll bar, and
    // never less than 40 pixels.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, std::max(40, int(inside.right) - kSizeColumn - scrollBar));
    ShowFolder(s);  // the buttons' texts fit their new widths
    ShowFilter(s);
}

void AddColumns(FileDialogState& s) {
    HWND list = Item(s, IDC_FILES);
    std::u16string name = LoadText(IDS_COL_NAME), size = LoadText(IDS_COL_SIZE);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    // The name column starts 120 pixels wide; LayOut resizes it.
    col.cx = 120;
    col.pszText = name.data();
    ListView_InsertColumn(list, 0, &col);
    col.fmt = LVCFMT_RIGHT;
    col.cx = kSizeColumn;
    col.pszText = size.data();
    col.iSubItem = 1;
    col.mask |= LVCF_SUBITEM;
    ListView_InsertColumn(list, 1, &col);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // The shell's small file icons; the list is the system's, kept after the dialog.
    SHFILEINFOW info{};
    auto icons =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfo(u"\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                                                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    // Without the system list, the rows show no icons.
    if (icons) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
}

// Where the dialog starts: the program's folder when it is one, else the
// folder of the name it gives, else "\My Documents", else the root.
std::u16string StartFolder(const FileDialogState& s, const std::u16string& initialName) {
    if (s.ofn->lpstrInitialDir) {
        std::u16string dir;
        // Reads at most 260 characters of the program's folder.
        for (size_t i = 0; i < 260 && s.ofn->lpstrInitialDir[i]; ++i) dir.push_back(s.ofn->lpstrInitialDir[i]);
        // A folder that fails to normalize or does not exist falls through to the next choice.
        if (auto normal = Normalize(dir); normal && IsFolder(*normal)) return *normal;
    }
    // Only a name that holds a slash gives a folder. It is read from the root, so "docs\a.lu"
    // points to "\docs".
    if (initialName.find_first_of(u"\\/") != std::u16string::npos)
        if (auto normal = Combine(u"\\", initialName); normal && IsFolder(ParentOf(*normal))) return ParentOf(*normal);
    return IsFolder(u"\\My Documents") ? u"\\My Documents" : u"\\";
}

void Enter(FileDialogState& s, const std::u16string& folder) {
    // Focus moves to the list only when the folder could be listed.
    if (Fill(s, folder)) SetFocus(Item(s, IDC_FILES));
}

// Works through the name box in this order: an empty box enters a selected folder; a bare wildcard
// becomes the filter; a host path is mapped; a folder path is entered. Any other path gets the
// default extension, is checked against the flags and is given back, which ends the dialog.
void Choose(FileDialogState& s) {
    std::u16string typed = Trimmed(controls::WindowText(Item(s, IDC_NAME)));
    if (typed.empty()) {
        int at = ListView_GetNextItem(Item(s, IDC_FILES), -1, LVNI_SELECTED);
        if (at >= 0 && size_t(at) < s.entries.size() && s.entries[size_t(at)].folder)
            Enter(s, s.folder + (s.folder == u"\\" ? u"" : u"\\") + s.entries[size_t(at)].name);
        return;
    }
    // A wildcard without a slash filters the list, as "*.txt" does; with a slash, it is refused
    // below.
    if (HasWildcards(typed) && typed.find_first_of(u"\\/") == std::u16string::npos) {
        s.typedPattern = typed;
        Fill(s, s.folder);
        return;
    }
    // A host path typed ("~/Documents/budget.xlsx"): its folder is mapped
    // for the run, and the rest goes as for any path of the device.
    std::string hostError;
    std::optional<std::u16string> path = HostPathTyped(typed, &hostError);
    // An empty result is a host path that cannot be used, and the message names what was typed.
    if (path && path->empty()) {
        Tell(s.hwnd, IDS_NO_FOLDER, typed, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Not a host path, so it is read against the current folder.
    if (!path) path = Combine(s.folder, typed);
    // Normalize refused it, or a wildcard sits in a folder part.
    if (!path || HasWildcards(*path)) {
        Tell(s.hwnd, IDS_BAD_NAME, {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A folder path clears the box and the typed pattern, then opens that folder.
    if (IsFolder(*path)) {
        SetDlgItemTextW(s.hwnd, IDC_NAME, u"");
        s.typedPattern.clear();
        Enter(s, *path);
        return;
    }
    std::u16string chosen = *path;
    const LPOPENFILENAMEW ofn = s.ofn;
    std::u16string defExt;
    if (ofn->lpstrDefExt)
        for (size_t i = 0; i < 16 && ofn->lpstrDefExt[i]; ++i) defExt.push_back(ofn->lpstrDefExt[i]);
    // Only a name with no extension gets the default. The result is normalized again, so the
    // longer name still keeps to the length limit.
    if (!defExt.empty() && ExtensionOf(chosen).empty()) {
        auto extended = Normalize(WithDefaultExtension(chosen, defExt));
        if (!extended) {
            Tell(s.hwnd, IDS_BAD_NAME, {}, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        chosen = *extended;
    }
    if (!IsFolder(ParentOf(chosen))) {
        Tell(s.hwnd, IDS_NO_FOLDER, PlaceName(ParentOf(chosen)), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Open with OFN_FILEMUSTEXIST turns away a missing file.
    if (!s.save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(chosen)) {
        Tell(s.hwnd, IDS_NOT_FOUND, NameOf(chosen), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Save As with OFN_OVERWRITEPROMPT asks about an existing file; any answer but Yes keeps the
    // dialog open.
    if (s.save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(chosen) &&
        Tell(s.hwnd, IDS_REPLACE, NameOf(chosen), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // nFilterIndex is 1-based, so filter 0 is reported as 1.
    if (!s.filters.empty()) ofn->nFilterIndex = DWORD(s.filter + 1);
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    // Set only when there is a default extension and the chosen extension differs from it ignoring
    // case: "a.txt" with "lu" sets it.
    if (!defExt.empty() && CompareNoCase(ExtensionOf(chosen), defExt) != 0) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    // The dialog's result is whether GiveBackPath succeeded.
    EndDialog(s.hwnd, user::commdlg::GiveBackPath(ofn, chosen) ? TRUE : FALSE);
}

std::u16string Child(const FileDialogState& s, const std::u16string& name) {
    // Avoids a doubled separator at the root: "\" and "x" give "\x".
    return s.folder == u"\\" ? u"\\" + name : s.folder + u"\\" + name;
}

// Makes "New Folder" (or "New Folder (2)", ...) and lets the user name it in place.
void NewFolder(FileDialogState& s) {
    std::u16string base = LoadText(IDS_NEW_FOLDER), name = base;
    // Tries the plain name first, then suffixes counting up from 2.
    for (int n = 2; Exists(Child(s, name)); ++n) {
        if (n > kMaxNewFolders) return;
        WCHAR suffix[16];
        wsprintfW(suffix, u" (%d)", n);
        name = base + suffix;
    }
    if (!CreateDirectoryW(Child(s, name).c_str(), nullptr)) {
        Tell(s.hwnd, IDS_CANNOT_CREATE, {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The refill selects the new folder, and that selected row is then put into label edit.
    s.select = name;
    if (!Fill(s, s.folder)) return;
    HWND list = Item(s, IDC_FILES);
    int at = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    // If the new name was not found in the listing, no edit is opened.
    if (at < 0) return;
    s.editing = at;
    SetFocus(list);
    SendMessageW(list, LVM_EDITLABELW, WPARAM(at), 0);
}

// The new folder's typed name: true keeps it (the folder is renamed).
bool Rename(FileDialogState& s, int at, const char16_t* text) {
    // Only the row that NewFolder marked may be renamed, and `editing` is cleared whatever the
    // outcome.
    bool wasNew = at == s.editing;
    s.editing = -1;
    // A cancelled edit gives null text.
    if (!wasNew || !text || at < 0 || size_t(at) >= s.entries.size()) return false;
    std::u16string name = Trimmed(text);
    const std::u16string& old = s.entries[size_t(at)].name;
    // An empty or unchanged name keeps the folder as it was made.
    if (name.empty() || name == old) return false;
    auto path = Normalize(Child(s, name));
    // Refused: slashes, wildcards, "." and "..", any name Normalize rejects, or one that lands
    // outside the current folder.
    if (name.find_first_of(u"\\/*?") != std::u16string::npos || name == u"." || name == u".." || !path ||
        ParentOf(*path) != s.folder) {
        Tell(s.hwnd, IDS_BAD_NAME, {}, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A name that differs from the old one only in case passes, since Exists would find the folder
    // itself.
    if (Exists(*path) && CompareNoCase(name, old) != 0) {
        Tell(s.hwnd, IDS_FOLDER_EXISTS, name, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!MoveFileW(Child(s, old).c_str(), path->c_str())) {
        Tell(s.hwnd, IDS_CANNOT_CREATE, {}, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The entry takes the new name at once. The posted kMsgRefill lists the folder again after
    // this notification returns, selecting the renamed folder.
    s.entries[size_t(at)].name = name;
    s.select = name;
    PostMessageW(s.hwnd, kMsgRefill, 0, 0);
    return true;
}

void PickPlace(FileDialogState& s) {
    std::vector<std::u16string> paths;
    // The current folder and each of its parents up to the root come first, so "\a\b" gives
    // "\a\b", "\a" and "\". Row 0, the current folder, is checked.
    for (std::u16string p = s.folder;; p = ParentOf(p)) {
        paths.push_back(p);
        if (p == u"\\") break;
    }
    for (const std::u16string& place : Places())
        if (std::find(paths.begin(), paths.end(), place) == paths.end()) paths.push_back(place);
    std::vector<std::u16string> names;
    names.reserve(paths.size());
    for (const std::u16string& p : paths) names.push_back(PlaceName(p));
    int chosen = PickFromMenu(Item(s, IDC_FOLDER), names, 0);
    if (chosen >= 0 && size_t(chosen) < paths.size()) Enter(s, paths[size_t(chosen)]);
}

void PickFilter(FileDialogState& s) {
    if (s.filters.empty()) return;
    std::vector<std::u16string> names;
    for (const Filter& f : s.filters) names.push_back(f.description);
    int chosen = PickFromMenu(Item(s, IDC_TYPE), names, s.filter);
    // Choosing a filter drops any typed pattern and lists the folder again.
    if (chosen < 0) return;
    s.filter = chosen;
    s.typedPattern.clear();
    ShowFilter(s);
    Fill(s, s.folder);
}

LRESULT Result(HWND hwnd, LRESULT value) {
    // A dialog procedure gives a notification's answer through DWL_MSGRESULT and returns TRUE so
    // that answer is used.
    SetWindowLongW(hwnd, DWL_MSGRESULT, value);
    return TRUE;
}

BOOL OnNotify(FileDialogState& s, const NMHDR* hdr) {
    // Only the file list's notifications are handled.
    if (hdr->idFrom != IDC_FILES) return FALSE;
    auto entryAt = [&](int at) -> const Entry* {
        return at >= 0 && size_t(at) < s.entries.size() ? &s.entries[size_t(at)] : nullptr;
    };
    switch (hdr->code) {
        // A single tap on a folder opens it. A tap on a file is left to LVN_ITEMCHANGED, which
        // copies its name into the box.
        case NM_CLICK: {
            const Entry* e = entryAt(reinterpret_cast<const NMITEMACTIVATE*>(hdr)->iItem);
            if (e && e->folder) Enter(s, Child(s, e->name));
            return TRUE;
        }
        case NM_DBLCLK: {
            const Entry* e = entryAt(reinterpret_cast<const NMITEMACTIVATE*>(hdr)->iItem);
            if (e && !e->folder) Choose(s);
            return TRUE;
        }
        case NM_RETURN: {
            // Enter acts on the focused row.
            const Entry* e = entryAt(ListView_GetNextItem(hdr->hwndFrom, -1, LVNI_FOCUSED));
            if (e && e->folder) Enter(s, Child(s, e->name));
            else if (e) Choose(s);
            return TRUE;
        }
        case LVN_ITEMCHANGED: {
            auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
            const Entry* e = entryAt(nm->iItem);
            // Only a file that has just become selected fills the name box, so other state changes
            // leave typing alone.
            if (e && !e->folder && (nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) &&
                !(nm->uOldState & LVIS_SELECTED)) {
                SetDlgItemTextW(s.hwnd, IDC_NAME, e->name.c_str());
                s.typedPattern.clear();
            }
            return TRUE;
        }
        case LVN_BEGINLABELEDITW:
            // Only the folder just made is named in place.
            return Result(s.hwnd, reinterpret_cast<const NMLVDISPINFOW*>(hdr)->item.iItem == s.editing ? FALSE : TRUE);
        case LVN_ENDLABELEDITW: {
            auto* info = reinterpret_cast<const NMLVDISPINFOW*>(hdr);
            // TRUE keeps the typed label.
            return Result(s.hwnd, Rename(s, info->item.iItem, info->item.pszText) ? TRUE : FALSE);
        }
        default: return FALSE;
    }
}

BOOL CALLBACK FileDialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    FileDialogState* s = StateOf(hwnd);
    switch (msg) {
        case WM_INITDIALOG: {
            // `l` is the state pointer from FileDialog; storing it in DWL_USER first lets every
            // later message find it.
            s = reinterpret_cast<FileDialogState*>(l);
            SetWindowLongW(hwnd, DWL_USER, l);
            s->hwnd = hwnd;
            const LPOPENFILENAMEW ofn = s->ofn;
            // The program's title is cut to 80 characters; without one, the Open or Save As text
            // is used.
            std::u16string title = ofn->lpstrTitle ? std::u16string(ofn->lpstrTitle).substr(0, 80)
                                                   : LoadText(s->save ? IDS_SAVEAS : IDS_OPEN);
            SetWindowTextW(hwnd, title.c_str());
            std::u16string initial;
            // Reads the initial name up to nMaxFile, 1024 characters or a NUL, whichever comes
            // first.
            if (ofn->lpstrFile)
                for (DWORD i = 0; i < ofn->nMaxFile && i < 1024 && ofn->lpstrFile[i]; ++i)
                    initial.push_back(ofn->lpstrFile[i]);
            s->filters = ParseFilter(ofn->lpstrFilter);
            if (!s->filters.empty())
                s->filter = int(std::clamp<DWORD>(ofn->nFilterIndex, 1, DWORD(s->filters.size()))) - 1;
            ShowWindow(GetDlgItem(hwnd, IDC_NEWFOLDER), s->save ? SW_SHOW : SW_HIDE);
            AddColumns(*s);
            // The window is sized to the work area before LayOut places the controls, and the user
            // folders are mapped before the first listing.
            FillWorkArea(hwnd);
            LayOut(*s);
            ShowFilter(*s);
            OfferUserFolders();
            std::u16string start = StartFolder(*s, initial);
            // Falls back to the root. If that fails too, the dialog ends with -1, which FileDialog
            // reports as a dialog failure.
            if (!Fill(*s, start) && !Fill(*s, u"\\")) {
                EndDialog(hwnd, -1);
                return TRUE;
            }
            std::u16string name = NameOf(initial);
            // A wildcard name is not put into the box.
            if (!HasWildcards(name)) SetDlgItemTextW(hwnd, IDC_NAME, name.c_str());
            FocusWhenShown(hwnd, GetDlgItem(hwnd, s->save ? IDC_NAME : IDC_FILES));
            // FALSE leaves the focus to the message that FocusWhenShown posted.
            return FALSE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (LOWORD(w)) {
                case IDOK: Choose(*s); return TRUE;
                case IDCANCEL: EndDialog(hwnd, FALSE); return TRUE;
                case IDC_UP:
                    if (s->folder != u"\\") Enter(*s, ParentOf(s->folder));
                    return TRUE;
                case IDC_NEWFOLDER: NewFolder(*s); return TRUE;
                case IDC_FOLDER: PickPlace(*s); return TRUE;
                case IDC_TYPE: PickFilter(*s); return TRUE;
                default: return FALSE;
            }
        case WM_NOTIFY: return s ? OnNotify(*s, reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case kMsgRefill:
            // Lists the current folder again, selecting whatever Rename left in `select`.
            if (s) Fill(*s, s->folder);
            return TRUE;
        case WM_SETTINGCHANGE:
            // The input panel came or went, or the screen took another size:
            // the dialog keeps to the work area.
            if (s && (w == SPI_SETSIPINFO || w == SETTINGCHANGE_RESET)) FillWorkArea(hwnd);
            return TRUE;
        case WM_SIZE:
            // Lays out again for the dialog's new size.
            if (s) LayOut(*s);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

BOOL FileDialog(LPOPENFILENAMEW ofn, bool save) {
    // The state lives in this frame for the whole modal loop.
    FileDialogState s;
    s.ofn = ofn;
    s.save = save;
    int result = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(IDD_FILE), ofn->hwndOwner, FileDialogProc,
                                 reinterpret_cast<LPARAM>(&s));
    // -1 comes when the box could not be made or when no folder could be listed; either one sets
    // CDERR_DIALOGFAILURE.
    if (result < 0) {
        user::commdlg::SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    // Only TRUE from Choose counts; Cancel and a failed GiveBackPath give FALSE.
    return result == TRUE ? TRUE : FALSE;
}

}  // namespace commdlg
