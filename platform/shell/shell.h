// The shell calls the programs make: the device's special folders, the list
// of recent documents, what the shell shows of a file (its names and icons),
// notification-area icons, and user notifications that start a program at
// an event.
#pragma once
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/clock.h"
#include "platform/shell/notify_icon.h"
#include "platform/user/user.h"

// ---- Special folders --------------------------------------------------------------------------------
constexpr int CSIDL_DESKTOP = 0x0000, CSIDL_PROGRAMS = 0x0002, CSIDL_PERSONAL = 0x0005, CSIDL_FAVORITES = 0x0006,
              CSIDL_STARTUP = 0x0007, CSIDL_RECENT = 0x0008, CSIDL_STARTMENU = 0x000B, CSIDL_DESKTOPDIRECTORY = 0x0010,
              CSIDL_FONTS = 0x0014, CSIDL_APPDATA = 0x001A, CSIDL_WINDOWS = 0x0024, CSIDL_PROGRAM_FILES = 0x0026;
// Writes the folder's handheld path into `path` (MAX_PATH characters);
// `create` makes it when it is missing. FALSE for a folder the device does
// not have, or when it is missing and not made.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int csidl, BOOL create);
inline BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
    return SHGetSpecialFolderPath(owner, path, csidl, create);
}

// ---- Recent documents ----------------------------------------------------------------------------------
constexpr UINT SHARD_PIDL = 0x00000001, SHARD_PATH = 0x00000002;
// SHARD_PATH: a shortcut to the document in the recent folder
// ("\Windows\Recent"), which keeps the newest ten; null empties the list.
// A path that is no file of the device is ignored.
void SHAddToRecentDocs(UINT flags, LPCVOID pv);

// ---- Shortcuts -------------------------------------------------------------------------------------------
// The target of a shortcut file ("\Windows\Programs\Lumo.lnk"): its program
// or document path, quoted when it holds blanks, and any arguments, as the
// shortcut holds them. `cbMax` is the buffer's size in bytes; FALSE when the
// file is missing or no shortcut, or the target with its terminator does not
// fit (the buffer then holds an empty text when it has room for one).
BOOL SHGetShortcutTarget(LPCWSTR shortcut, LPWSTR target, int cbMax);

// ---- What the shell shows of a file ----------------------------------------------------------------------
struct SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};
using SHFILEINFO = SHFILEINFOW;
constexpr UINT SHGFI_LARGEICON = 0x0000, SHGFI_SMALLICON = 0x0001, SHGFI_USEFILEATTRIBUTES = 0x0010,
               SHGFI_ICON = 0x0100, SHGFI_DISPLAYNAME = 0x0200, SHGFI_TYPENAME = 0x0400, SHGFI_ATTRIBUTES = 0x0800,
               SHGFI_SYSICONINDEX = 0x4000;
// The display name is the file's name without its folder, and without the
// extension for shortcuts (".lnk") and programs (".exe"); the type name
// says what it is ("Folder", "Shortcut", "Application", "XLS File").
// SHGFI_ICON makes hIcon a new icon of the file's kind (large, or small
// with SHGFI_SMALLICON), which the caller destroys; it and
// SHGFI_SYSICONINDEX set iIcon, the kind's index in the system image list.
// Returns non-zero on success, with SHGFI_SYSICONINDEX the system image list
// itself (small or large; shared, never destroyed by the caller); 0 when the
// path is no file or folder of the device (unless SHGFI_USEFILEATTRIBUTES,
// which takes `attributes` instead).
DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);
inline DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) {
    return SHGetFileInfo(path, attributes, info, size, flags);
}

// ---- Notification-area icons: notify_icon.h --------------------------------------------------------------

// ---- User notifications --------------------------------------------------------------------------------------
constexpr DWORD CNT_EVENT = 1, CNT_TIME = 2, CNT_PERIOD = 3, CNT_CLASSICTIME = 4;
constexpr DWORD NOTIFICATION_EVENT_NONE = 0, NOTIFICATION_EVENT_TIME_CHANGE = 1, NOTIFICATION_EVENT_SYNC_END = 2,
                NOTIFICATION_EVENT_DEVICE_CHANGE = 7, NOTIFICATION_EVENT_RS232_DETECTED = 9,
                NOTIFICATION_EVENT_RESTORE_END = 10, NOTIFICATION_EVENT_WAKEUP = 11, NOTIFICATION_EVENT_TZ_CHANGE = 12;

struct CE_NOTIFICATION_TRIGGER {
    DWORD dwSize;
    DWORD dwType;   // CNT_
    DWORD dwEvent;  // NOTIFICATION_EVENT_ for CNT_EVENT
    LPWSTR lpszApplication;
    LPWSTR lpszArguments;
    SYSTEMTIME stStartTime;
    SYSTEMTIME stEndTime;
};
struct CE_USER_NOTIFICATION;

// Registers a program to start at an event: kept in the device's registry
// under HKEY_LOCAL_MACHINE "System\Notifications" (so every program of the
// device sees it) until cleared. A handle, or null for a trigger that is
// malformed or names no program. `replace` (a handle) is replaced.
HANDLE CeSetUserNotificationEx(HANDLE replace, const CE_NOTIFICATION_TRIGGER* trigger,
                               const CE_USER_NOTIFICATION* notification);
BOOL CeClearUserNotification(HANDLE notification);
// The registrations for an event, as "program arguments" texts, oldest first
// (what the device would start when the event comes).
std::vector<std::u16string> RegisteredNotifications(DWORD event);
