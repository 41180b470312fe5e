/*
 * Tests how file names are taken from paths, how a '|' separated filter string becomes terminated
 * pieces, which code pages are reported as available, and what FileExists answers on a temporary
 * device for files, directories, missing names, empty text and null.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/model/fileutil.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/testing.h"

namespace {

TEST(FileUtilities, FileNames) {
    EXPECT_EQ(std::u16string(FileNameOfPath(u"\\My Documents\\a.lu")), u"a.lu");
    EXPECT_EQ(std::u16string(FileNameOfPath(u"/home/x/b.xls")), u"b.xls");
    // Both separators count, and the name is whatever follows the last one of either kind.
    EXPECT_EQ(std::u16string(FileNameOfPath(u"\\a/b\\c")), u"c");
    EXPECT_EQ(std::u16string(FileNameOfPath(u"plain")), u"plain");
}

TEST(FileUtilities, FilterString) {
    WCHAR filter[] = u"Lumo|*.lu|";
    MakeFilterString(filter);
    EXPECT_EQ(std::u16string(filter), u"Lumo");
    EXPECT_EQ(std::u16string(filter + 5), u"*.lu");
    // The '|' at index 9 became the pattern's terminator, so the list ends in two zeros, at 9 and
    // 10.
    EXPECT_EQ(filter[10], 0);
}

TEST(FileUtilities, CodePages) {
    EXPECT_TRUE(IsCodePageAvailable(1252));
    EXPECT_TRUE(IsCodePageAvailable(1251));
    EXPECT_FALSE(IsCodePageAvailable(12345));
}

TEST(FileUtilitiesOnDevice, FileExistsChangesNothing) {
    device::ScopedTempDevice device;
    ASSERT_TRUE(CreateDirectoryW(u"\\Docs", nullptr));
    HANDLE h = CreateFileW(u"\\Docs\\a.lu", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(FileExists(u"\\Docs\\a.lu"));
    // Names are matched regardless of letter case.
    EXPECT_TRUE(FileExists(u"\\docs\\A.LU"));
    // A directory is not reported as a file.
    EXPECT_FALSE(FileExists(u"\\Docs"));
    EXPECT_FALSE(FileExists(u"\\Docs\\missing.lu"));
    // Asking about a missing file creates nothing, so its attributes stay invalid.
    EXPECT_EQ(GetFileAttributesW(u"\\Docs\\missing.lu"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FileExists(u""));
    EXPECT_FALSE(FileExists(nullptr));
}

}  // namespace
