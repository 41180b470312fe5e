// The format table: kinds by extension, the dialogs' filter positions, and
// what each row allows.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// The extension's case does not matter, and only an extension after the last path separator
// counts, so a.b\c and a.xls/c are native. A path with no extension, or a null path, is native
// too.
TEST(FileFormats, KindsByExtension) {
    EXPECT_EQ(FileKindOfPath(u"\\My Documents\\book.XLS"), kFileXls);
    EXPECT_EQ(FileKindOfPath(u"a.csv"), kFileCsv);
    EXPECT_EQ(FileKindOfPath(u"a.Pxl"), kFilePxl);
    EXPECT_EQ(FileKindOfPath(u"a.lu"), kFileNative);
    EXPECT_EQ(FileKindOfPath(u"noext"), kFileNative);
    EXPECT_EQ(FileKindOfPath(u"a.b\\c"), kFileNative);
    EXPECT_EQ(FileKindOfPath(u"a.xls/c"), kFileNative);
    EXPECT_EQ(FileKindOfPath(nullptr), kFileNative);
}

// The open and save dialogs list their filters in different orders. Filter 3 opens .pxl files but
// saves .xls, and filter 6 opens .xlsx but saves .lu.
TEST(FileFormats, DialogFiltersName) {
    struct Case {
        uint32_t filter;
        const char16_t* open;
        const char16_t* save;
    };
    const Case cases[] = {
        {0, u".lu", u".lu"},    {1, u".lu", u".lu"},   {2, u".lu", u".pxl"},  {3, u".pxl", u".xls"},
        {4, u".xls", u".xlsx"}, {5, u".csv", u".csv"}, {6, u".xlsx", u".lu"}, {7, u".lu", u".lu"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(ExtensionOfOpenFilter(c.filter)), c.open) << c.filter;
        EXPECT_EQ(std::u16string(ExtensionOfSaveFilter(c.filter)), c.save) << c.filter;
    }
}

// Each row's own extension must map back to its kind. Format 99 is not in the table and falls back
// to the native row. PathNamesFormat accepts a path with no extension or a listed one in any case,
// but not an unlisted extension, a bare dot or .bak after .xls.
TEST(FileFormats, OnlyTheNativeFormatKeepsAPasswordAndEveryFormatIsWritten) {
    for (const FileFormat& f : FileFormats()) {
        EXPECT_EQ(FileKindOfPath((u"book" + std::u16string(f.extension)).c_str()), f.kind);
        EXPECT_EQ(f.keepsPassword, f.kind == kFileNative) << f.kind;
        EXPECT_TRUE(f.Writable()) << f.kind;
        // Text files share the one filter of the dialogs.
        EXPECT_EQ(f.saveFilter != 0, f.kind != kFileText) << f.kind;
        EXPECT_EQ(f.formulaTexts, f.kind == kFileNative || f.kind == kFileXlsx) << f.kind;
        EXPECT_TRUE(PathNamesFormat((u"a\\book" + std::u16string(f.extension)).c_str()));
    }
    EXPECT_EQ(FileFormatOf(99).kind, kFileNative);
    EXPECT_EQ(FileKindOfPath(u"a.TXT"), kFileText);
    for (const char16_t* named : {u"book", u"a.b\\book", u"book.XLSX"}) EXPECT_TRUE(PathNamesFormat(named));
    for (const char16_t* unnamed : {u"book.ods", u"book.", u"a\\b.xls.bak"}) EXPECT_FALSE(PathNamesFormat(unnamed));
}

class FileFormatSaveTest : public FileTest {};

// Format 99 is refused at save time even though FileFormatOf maps it to the native row. The
// refusal leaves no pending error and no file behind.
TEST_F(FileFormatSaveTest, WorkbookSaveRefusesWhatTheTableForbids) {
    ASSERT_NE(NewBook(1), nullptr);
    EXPECT_FALSE(WorkbookSave(*CurrentSession().document, u"\\book.lu", 99));
    EXPECT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(GetFileAttributesW(u"\\book.lu"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
