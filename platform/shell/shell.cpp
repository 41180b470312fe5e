/*
 * Implements shell calls on plain files and the registry. Special folders are fixed paths, made on
 * request. Recent documents are shortcut files in the recent folder, cut back to the newest ten.
 * SHGetFileInfo builds names and type names from the path and takes its icons from file_icons.
 * User notifications are numbered subkeys of HKLM "System\Notifications", whose ids come from a
 * "Next" counter; RegisteredNotifications reads the event-triggered ones back in id order.
 */
#include "platform/shell/shell.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/shortcut.h"
#include "platform/kernel/timeconv.h"
#include "platform/shell/file_icons.h"

namespace {

// CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY share one path.
struct SpecialFolder {
    int csidl;
    const char16_t* path;
};
constexpr SpecialFolder kFolders[] = {
    {CSIDL_DESKTOP, u"\\Windows\\Desktop"},
    {CSIDL_DESKTOPDIRECTORY, u"\\Windows\\Desktop"},
    {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {CSIDL_PERSONAL, u"\\My Documents"},
    {CSIDL_FAVORITES, u"\\Windows\\Favorites"},
    {CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {CSIDL_RECENT, u"\\Windows\\Recent"},
    {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
    {CSIDL_FONTS, u"\\Windows\\Fonts"},
    {CSIDL_APPDATA, u"\\Application Data"},
    {CSIDL_WINDOWS, u"\\Windows"},
    {CSIDL_PROGRAM_FILES, u"\\Program Files"},
};

// How many documents the recent folder keeps.
constexpr size_t kRecentKept = 10;
// Holds one subkey per registration, named by its decimal id, and the "Next" DWORD for the next
// new id.
constexpr char16_t kNotifications[] = u"System\\Notifications";
constexpr size_t kMaxNotificationText = MAX_PATH;

bool IsFolder(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and the folders above it.
bool MakeFolders(const std::u16string& path) {
    // The search starts at index 1, so the leading backslash never splits. "\Windows\Start Menu"
    // makes "\Windows" and then the whole path, which substr returns once `at` is npos.
    for (size_t at = path.find(u'\\', 1);; at = path.find(u'\\', at + 1)) {
        std::u16string part = path.substr(0, at);
        if (!IsFolder(part) && !CreateDirectoryW(part.c_str(), nullptr)) return false;
        if (at == std::u16string::npos) return true;
    }
}

std::u16string NameOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string ExtensionOf(const std::u16string& name) {
    size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

// A bounded copy of a text the program hands in.
std::u16string Bounded(const char16_t* text, size_t limit) {
    std::u16string out;
    if (text)
        for (size_t i = 0; i < limit && text[i]; ++i) out.push_back(text[i]);
    return out;
}

void CopyOut(WCHAR* dst, size_t capacity, const std::u16string& text) {
    // Truncates to capacity − 1 characters and always terminates, so capacity must be at least 1.
    size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), n, dst);
    dst[n] = 0;
}

struct RecentShortcut {
    std::u16string path;
    FILETIME written{};
};

// Empty when the folder is missing or holds no .lnk files. The write times order the links for
// pruning.
std::vector<RecentShortcut> RecentShortcuts(const std::u16string& folder) {
    std::vector<RecentShortcut> out;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + u"\\*.lnk").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            out.push_back({folder + u"\\" + data.cFileName, data.ftLastWriteTime});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return out;
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int csidl, BOOL create) {
    if (!path) return FALSE;
    for (const SpecialFolder& f : kFolders) {
        if (f.csidl != csidl) continue;
        std::u16string folder = f.path;
        // An unknown csidl also ends in FALSE. `path` must hold MAX_PATH characters.
        if (!IsFolder(folder) && !(create && MakeFolders(folder))) return FALSE;
        CopyOut(path, MAX_PATH, folder);
        return TRUE;
    }
    return FALSE;
}

void SHAddToRecentDocs(UINT flags, LPCVOID pv) {
    WCHAR recent[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, recent, CSIDL_RECENT, TRUE)) return;
    std::vector<RecentShortcut> kept = RecentShortcuts(recent);
    // A null pv clears the recent folder of all its shortcuts.
    if (!pv) {
        for (const RecentShortcut& r : kept) DeleteFileW(r.path.c_str());
        return;
    }
    if (flags != SHARD_PATH) return;  // item lists do not exist here
    std::u16string document = Bounded(static_cast<const char16_t*>(pv), MAX_PATH);
    DWORD a = GetFileAttributesW(document.c_str());
    // Only an existing file is recorded, never a folder or a missing path.
    if (document.empty() || a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return;
    // The link is named after the document's name only. "\My Documents\a.txt" gives "a.txt.lnk",
    // so documents with the same name in different folders share one link, the latest written. The
    // target is quoted.
    std::u16string link = std::u16string(recent) + u"\\" + NameOf(document) + u".lnk";
    if (!shortcut::Write(link, u"\"" + document + u"\"")) return;
    // Keep the newest only.
    kept = RecentShortcuts(recent);
    if (kept.size() <= kRecentKept) return;
    std::sort(kept.begin(), kept.end(), [](const RecentShortcut& x, const RecentShortcut& y) {
        return CompareFileTime(&x.written, &y.written) > 0;
    });
    for (size_t i = kRecentKept; i < kept.size(); ++i)
        if (CompareNoCase(kept[i].path, link) != 0) DeleteFileW(kept[i].path.c_str());
}

// Returns 0 on failure. With SHGFI_SYSICONINDEX it returns the image list handle, otherwise 1.
DWORD_PTR SHGetFileInfo(LPCWSTR pathIn, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) {
    if (!pathIn || !info || size < sizeof(SHFILEINFOW)) return 0;
    std::u16string path = Bounded(pathIn, MAX_PATH);
    if (path.empty()) return 0;
    // Without SHGFI_USEFILEATTRIBUTES the path must exist, and its real attributes replace the
    // caller's.
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
        attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    }
    bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    std::u16string name = path == u"\\" ? u"My Device" : NameOf(path);
    std::u16string ext = folder ? std::u16string() : ExtensionOf(name);
    if (flags & SHGFI_DISPLAYNAME) {
        std::u16string shown = name;
        // "Notes.lnk" is shown as "Notes". Folders have no extension here, so their names are kept
        // whole.
        if (EqualNoCase(ext, u"lnk") || EqualNoCase(ext, u"exe")) shown.resize(shown.size() - ext.size() - 1);
        CopyOut(info->szDisplayName, MAX_PATH, shown);
    }
    if (flags & SHGFI_TYPENAME) {
        // Any other extension is upper-cased: "xls" gives "XLS File".
        std::u16string type = folder                     ? u"Folder"
                              : EqualNoCase(ext, u"lnk") ? u"Shortcut"
                              : EqualNoCase(ext, u"exe") ? u"Application"
                              : ext.empty()              ? u"File"
                                                         : ToUpper(ext) + u" File";
        CopyOut(info->szTypeName, 80, type);
    }
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = attributes;
    if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) {
        shell::FileKind kind = shell::KindOf(name, attributes);
        bool small = flags & SHGFI_SMALLICON;
        // The index is the FileKind, which is also the picture's position in the image lists.
        info->iIcon = int(kind);
        if (flags & SHGFI_ICON) {
            info->hIcon = shell::FileIcon(kind, small);
            if (!info->hIcon) return 0;
        }
        if (flags & SHGFI_SYSICONINDEX) {
            HIMAGELIST list = shell::SystemImageList(small);
            // Without a list the call returns 0. The icon just made is destroyed so the caller is
            // not left holding a handle.
            if (!list && info->hIcon) {
                DestroyIcon(info->hIcon);
                info->hIcon = nullptr;
            }
            return reinterpret_cast<DWORD_PTR>(list);
        }
    }
    return 1;
}

// ---- User notifications ------------------------------------------------------------------------------------

HANDLE CeSetUserNotificationEx(HANDLE replace, const CE_NOTIFICATION_TRIGGER* trigger, const CE_USER_NOTIFICATION*) {
    if (!trigger || trigger->dwSize < sizeof(CE_NOTIFICATION_TRIGGER) || trigger->dwType < CNT_EVENT ||
        trigger->dwType > CNT_CLASSICTIME)
        return nullptr;
    // The limit is one over the maximum, so an over-long text is caught below. A 261-character
    // application is read as 261 characters and rejected.
    std::u16string application = Bounded(trigger->lpszApplication, kMaxNotificationText + 1);
    std::u16string arguments = Bounded(trigger->lpszArguments, kMaxNotificationText + 1);
    if (application.empty() || application.size() > kMaxNotificationText || arguments.size() > kMaxNotificationText)
        return nullptr;
    registry::Key key;
    if (key.Create(HKEY_LOCAL_MACHINE, kNotifications) != ERROR_SUCCESS) return nullptr;
    DWORD id = 0;
    // The replaced handle is taken as the id, so its subkey's values are overwritten in place.
    if (replace) {
        id = DWORD(reinterpret_cast<uintptr_t>(replace));
    } else {
        DWORD next = 1;
        // A missing or zero counter starts at 1, so new ids are never 0 and their handles never
        // null. The counter moves on before the subkey is written.
        if (auto v = registry::ReadDword(HKEY_LOCAL_MACHINE, kNotifications, u"Next"); v && *v > 0) next = *v;
        id = next;
        if (registry::WriteDword(HKEY_LOCAL_MACHINE, kNotifications, u"Next", next + 1) != ERROR_SUCCESS)
            return nullptr;
    }
    std::u16string sub = std::u16string(kNotifications) + u"\\" + Utf8ToUtf16(std::to_string(id));
    if (registry::WriteDword(HKEY_LOCAL_MACHINE, sub, u"Type", trigger->dwType) != ERROR_SUCCESS ||
        registry::WriteDword(HKEY_LOCAL_MACHINE, sub, u"Event", trigger->dwEvent) != ERROR_SUCCESS ||
        registry::WriteString(HKEY_LOCAL_MACHINE, sub, u"Application", application) != ERROR_SUCCESS ||
        registry::WriteString(HKEY_LOCAL_MACHINE, sub, u"Arguments", arguments) != ERROR_SUCCESS)
        return nullptr;
    return reinterpret_cast<HANDLE>(uintptr_t(id));
}

BOOL CeClearUserNotification(HANDLE notification) {
    if (!notification) return FALSE;
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kNotifications) != ERROR_SUCCESS) return FALSE;
    // Deletes the subkey whose name is the handle's decimal value: handle 7 removes
    // "System\Notifications\7".
    std::u16string name = Utf8ToUtf16(std::to_string(reinterpret_cast<uintptr_t>(notification)));
    return RegDeleteKeyW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

std::vector<std::u16string> RegisteredNotifications(DWORD event) {
    std::vector<std::pair<unsigned long, std::u16string>> found;
    registry::Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kNotifications) != ERROR_SUCCESS) return {};
    for (const std::u16string& name : registry::SubkeyNames(key.get())) {
        std::u16string sub = std::u16string(kNotifications) + u"\\" + name;
        auto type = registry::ReadDword(HKEY_LOCAL_MACHINE, sub, u"Type");
        auto ev = registry::ReadDword(HKEY_LOCAL_MACHINE, sub, u"Event");
        auto app = registry::ReadString(HKEY_LOCAL_MACHINE, sub, u"Application");
        // Only event triggers for this event that have an Application are listed. Each entry is
        // the application, followed by a space and the arguments when there are any.
        if (!type || *type != CNT_EVENT || !ev || *ev != event || !app) continue;
        std::u16string args = registry::ReadString(HKEY_LOCAL_MACHINE, sub, u"Arguments").value_or(u"");
        // Sorting by the numeric id puts 2 before 10, where sorting the names would not. A name
        // that is not a number counts as 0.
        unsigned long id = std::strtoul(Utf16ToUtf8(name).c_str(), nullptr, 10);
        found.emplace_back(id, args.empty() ? *app : *app + u" " + args);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::u16string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

BOOL SHGetShortcutTarget(LPCWSTR shortcutPath, LPWSTR target, int cbMax) {
    // cbMax is in bytes. 20 bytes is room for 10 WCHARs: a target of up to 9 characters and its
    // terminator.
    if (!shortcutPath || !target || cbMax < int(sizeof(WCHAR))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared first, so every failure after this leaves an empty string.
    target[0] = 0;
    const auto found = shortcut::ReadTarget(Bounded(shortcutPath, MAX_PATH));
    if (!found) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (found->size() + 1 > size_t(cbMax) / sizeof(WCHAR)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(found->begin(), found->end(), target);
    target[found->size()] = 0;
    return TRUE;
}
