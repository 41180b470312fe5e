/*
 * Tests the shell calls, each on its own temporary device: special-folder paths, recent documents
 * kept as shortcut files and read back through SHGetShortcutTarget, the names and icons
 * SHGetFileInfo reports, and user notifications kept until cleared. Touch and Contents make and
 * read the files the checks depend on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/controls/commctrl.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/testing.h"
#include "platform/shell/shell.h"

namespace {

// Creates the file or truncates it to empty; a failed ASSERT_NE ends only this helper, not the
// test that called it.
void Touch(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// Returns at most the first 512 bytes, or "<missing>" when the file cannot be opened, so a test
// can check that a file is absent by comparing texts.
std::string Contents(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[512];
    DWORD read = 0;
    ReadFile(h, buf, sizeof buf, &read, nullptr);
    CloseHandle(h);
    return std::string(buf, read);
}

TEST(ShellTest, SpecialFoldersAreFoundOrMade) {
    device::ScopedTempDevice dev;
    WCHAR path[MAX_PATH];
    // CSIDL_PERSONAL is the documents folder, "\My Documents" on this device.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_EQ(std::u16string(path), u"\\My Documents");
    // StartUp is removed first, so the FALSE below comes from a missing folder with create off.
    RemoveDirectoryW(u"\\Windows\\StartUp");
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_STARTUP, FALSE));  // missing, not made
    // With create on, the Programs folder is made when it is missing, and it then exists on disk.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, TRUE));
    EXPECT_EQ(std::u16string(path), u"\\Windows\\Start Menu\\Programs");
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    // An unknown csidl fails even with create on.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7777, TRUE));
}

TEST(ShellTest, RecentDocumentsAreShortcutsToTheNewest) {
    device::ScopedTempDevice dev;
    Touch(u"\\My Documents\\book.lu");
    SHAddToRecentDocs(SHARD_PATH, u"\\My Documents\\book.lu");
    // The shortcut is named after the document plus ".lnk" and holds the target's length in
    // characters, "#", then the quoted target, which is 23 characters here.
    EXPECT_EQ(Contents(u"\\Windows\\Recent\\book.lu.lnk"), "23#\"\\My Documents\\book.lu\"");
    // Not a document of the device: nothing is added.
    SHAddToRecentDocs(SHARD_PATH, u"\\My Documents\\missing.lu");
    // A folder is not a document either.
    SHAddToRecentDocs(SHARD_PATH, u"\\My Documents");
    EXPECT_EQ(Contents(u"\\Windows\\Recent\\missing.lu.lnk"), "<missing>");
    // A null document empties the list.
    SHAddToRecentDocs(SHARD_PATH, nullptr);
    EXPECT_EQ(Contents(u"\\Windows\\Recent\\book.lu.lnk"), "<missing>");
}

TEST(ShellTest, ShortcutTargetsAreReadWithinTheBuffer) {
    device::ScopedTempDevice dev;
    Touch(u"\\My Documents\\book.lu");
    SHAddToRecentDocs(SHARD_PATH, u"\\My Documents\\book.lu");
    WCHAR target[MAX_PATH];
    // sizeof target is MAX_PATH characters counted in bytes, since cbMax counts bytes.
    ASSERT_TRUE(SHGetShortcutTarget(u"\\Windows\\Recent\\book.lu.lnk", target, sizeof target));
    EXPECT_EQ(std::u16string(target), u"\"\\My Documents\\book.lu\"");
    // 23 characters and the terminator: 48 bytes fit, 46 do not.
    EXPECT_TRUE(SHGetShortcutTarget(u"\\Windows\\Recent\\book.lu.lnk", target, 48));
    EXPECT_FALSE(SHGetShortcutTarget(u"\\Windows\\Recent\\book.lu.lnk", target, 46));
    // When the target does not fit, the error is ERROR_INSUFFICIENT_BUFFER and the buffer holds an
    // empty text.
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(target[0], 0);
    // A shortcut file that does not exist.
    EXPECT_FALSE(SHGetShortcutTarget(u"\\Windows\\Recent\\none.lnk", target, sizeof target));
    EXPECT_FALSE(SHGetShortcutTarget(u"\\My Documents\\book.lu", target, sizeof target));  // no shortcut
}

TEST(ShellTest, DisplayAndTypeNames) {
    device::ScopedTempDevice dev;
    CreateDirectoryW(u"\\Windows\\Ventra", nullptr);
    Touch(u"\\Windows\\Ventra\\Calendar.lnk");
    Touch(u"\\Windows\\calc.exe");
    Touch(u"\\My Documents\\report.xls");
    // Each case pairs a path with the display name and type name it should get; a folder's display
    // name is its own last component.
    struct Case {
        const char16_t* path;
        const char16_t* display;
        const char16_t* type;
    } cases[] = {
        {u"\\Windows\\Ventra\\Calendar.lnk", u"Calendar", u"Shortcut"},
        {u"\\Windows\\calc.exe", u"calc", u"Application"},
        {u"\\My Documents\\report.xls", u"report.xls", u"XLS File"},
        {u"\\My Documents", u"My Documents", u"Folder"},
    };
    for (const Case& c : cases) {
        SHFILEINFOW info{};
        ASSERT_TRUE(SHGetFileInfo(c.path, 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_TYPENAME))
            << std::string(c.path, c.path + 1);
        EXPECT_EQ(std::u16string(info.szDisplayName), c.display);
        EXPECT_EQ(std::u16string(info.szTypeName), c.type);
    }
    SHFILEINFOW info{};
    // A missing file and a null path both give 0.
    EXPECT_FALSE(SHGetFileInfo(u"\\No Such.lnk", 0, &info, sizeof info, SHGFI_DISPLAYNAME));
    EXPECT_FALSE(SHGetFileInfo(nullptr, 0, &info, sizeof info, SHGFI_DISPLAYNAME));
}

TEST(ShellTest, IconsFollowTheKindOfFile) {
    device::ScopedTempDevice dev;
    Touch(u"\\My Documents\\Budget.LU");
    Touch(u"\\My Documents\\beach.jpg");
    Touch(u"\\My Documents\\notes");
    CreateDirectoryW(u"\\Storage Card", nullptr);
    // A folder with the temporary attribute is expected to get the card picture rather than the
    // folder one.
    SetFileAttributesW(u"\\Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
    // The pictures of the system image list, in order.
    enum { kFolder, kFile, kCard, kWorkbook, kPicture, kText, kProgram, kShortcut, kKinds };
    struct Case {
        const char16_t* path;
        DWORD attributes;  // with SHGFI_USEFILEATTRIBUTES; 0: the file's own
        int icon;
    } cases[] = {
        {u"\\My Documents", 0, kFolder},
        {u"\\Storage Card", 0, kCard},
        {u"\\My Documents\\Budget.LU", 0, kWorkbook},
        {u"\\My Documents\\beach.jpg", 0, kPicture},
        {u"\\My Documents\\notes", 0, kFile},
        {u"report.xls", FILE_ATTRIBUTE_NORMAL, kWorkbook},
        {u"readme.txt", FILE_ATTRIBUTE_NORMAL, kText},
        {u"calc.exe", FILE_ATTRIBUTE_NORMAL, kProgram},
        {u"Calendar.lnk", FILE_ATTRIBUTE_NORMAL, kShortcut},
        {u"data.bin", FILE_ATTRIBUTE_NORMAL, kFile},
        {u"Archive", FILE_ATTRIBUTE_DIRECTORY, kFolder},
    };
    HIMAGELIST small = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        // Cases with attributes use SHGFI_USEFILEATTRIBUTES, so their bare names need not exist on
        // the device; a 0 means the real file is looked up.
        UINT use = c.attributes ? SHGFI_USEFILEATTRIBUTES : 0;
        SHFILEINFOW info{};
        small = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfo(c.path, c.attributes, &info, sizeof info, use | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(info.iIcon, c.icon);
        info = SHFILEINFOW{};
        // Then SHGFI_ICON without SHGFI_SMALLICON: the same index, and a new 32-pixel icon that
        // the caller owns and destroys right away.
        ASSERT_TRUE(SHGetFileInfo(c.path, c.attributes, &info, sizeof info, use | SHGFI_ICON));
        EXPECT_EQ(info.iIcon, c.icon);
        ASSERT_NE(info.hIcon, nullptr);
        EXPECT_EQ(gdi::IconSize(info.hIcon).cx, 32);
        DestroyIcon(info.hIcon);
    }
    // One list of each size for the whole process, every kind in it.
    SHFILEINFOW info{};
    // Without SHGFI_SMALLICON the large list comes back, which must be a different list from the
    // small one.
    auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(u"x.lu", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                                            SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX));
    ASSERT_NE(large, nullptr);
    EXPECT_NE(large, small);
    // Asking again for another name returns the same small list handle.
    EXPECT_EQ(
        reinterpret_cast<HIMAGELIST>(SHGetFileInfo(u"y.lu", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)),
        small);
    int cx = 0, cy = 0;
    // The small list holds one picture for each of the kKinds (8) kinds.
    EXPECT_EQ(ImageList_GetImageCount(small), int(kKinds));
    ASSERT_TRUE(ImageList_GetIconSize(small, &cx, &cy));
    EXPECT_EQ(cx, 16);
    ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
    EXPECT_EQ(cx, 32);
    // A small icon keeps the picture's transparency: the folder's top corner
    // is clear, its body yellow.
    ASSERT_TRUE(SHGetFileInfo(u"\\My Documents", 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON));
    std::vector<uint32_t> px;
    // Pixels are 32-bit ARGB words in rows of 16: px[0] is the top-left corner, fully transparent,
    // and index 8*16+8 = 136 is row 8, column 8, opaque yellow.
    ASSERT_TRUE(gdi::IconPixels(info.hIcon, 16, 16, &px));
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[8 * 16 + 8], 0xFFFFFF00u);
    DestroyIcon(info.hIcon);
    // No such file: nothing, and no icon to leak.
    info = SHFILEINFOW{};
    EXPECT_FALSE(SHGetFileInfo(u"\\My Documents\\gone.lu", 0, &info, sizeof info, SHGFI_ICON));
    // On failure hIcon stays null, so there is nothing to destroy.
    EXPECT_EQ(info.hIcon, nullptr);
}

TEST(ShellTest, NotificationsAreKeptUntilCleared) {
    device::ScopedTempDevice dev;
    // Writable arrays, since the trigger's fields are non-const pointers.
    WCHAR app[] = u"OSKA_VEL_RUM_QUORVANT.exe";
    WCHAR args[] = u"Tasks Notify";
    CE_NOTIFICATION_TRIGGER trigger{};
    trigger.dwSize = sizeof trigger;
    trigger.dwType = CNT_EVENT;
    trigger.dwEvent = NOTIFICATION_EVENT_WAKEUP;
    trigger.lpszApplication = app;
    trigger.lpszArguments = args;
    // A null replace handle makes a new registration rather than replacing one.
    HANDLE h = CeSetUserNotificationEx(nullptr, &trigger, nullptr);
    ASSERT_NE(h, nullptr);
    // The registration reads back as the program and its arguments joined by one blank, and it is
    // listed only under its own event.
    EXPECT_EQ(RegisteredNotifications(NOTIFICATION_EVENT_WAKEUP),
              (std::vector<std::u16string>{u"OSKA_VEL_RUM_QUORVANT.exe Tasks Notify"}));
    EXPECT_TRUE(RegisteredNotifications(NOTIFICATION_EVENT_TIME_CHANGE).empty());
    // Clearing the handle removes the registration from the list.
    EXPECT_TRUE(CeClearUserNotification(h));
    EXPECT_TRUE(RegisteredNotifications(NOTIFICATION_EVENT_WAKEUP).empty());
    // Malformed triggers are refused.
    trigger.lpszApplication = nullptr;
    // A trigger that names no program is refused with a null handle.
    EXPECT_EQ(CeSetUserNotificationEx(nullptr, &trigger, nullptr), nullptr);
    trigger.lpszApplication = app;
    // A dwSize of 8, smaller than the structure, counts as malformed.
    trigger.dwSize = 8;
    EXPECT_EQ(CeSetUserNotificationEx(nullptr, &trigger, nullptr), nullptr);
}

}  // namespace
